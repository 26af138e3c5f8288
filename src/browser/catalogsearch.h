// A search of the catalog as the browser shows it: the matches across every
// indexed folder, read a page at a time as the grid reaches them, each with
// the thumbnail stored when it was indexed (no file is decoded to show it)
// and how the file stands now against what was indexed.
#pragma once

#include "imagefile.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace catalog {
class Catalog;
struct Match;
}  // namespace catalog

// How a file that a search found stands against what was indexed.
enum class SinceIndexed {
    Unchanged,
    Changed,  // there, but its size or time (or its label's) is not what was indexed
    Gone,     // not at its path any more: moved or deleted
};

// One match, as the grid shows it.
struct SearchMatch {
    ImagePath file;
    FileState indexed;  // what the file was when indexed: sound, damaged or unreadable, and why
    SinceIndexed since = SinceIndexed::Unchanged;
    // The stored thumbnail, 8-bit indexed with the grey colour table; null
    // when none was stored or it was not read (thumbnailRead false).
    QImage thumbnail;
    bool thumbnailRead = false;
};

// The condition a stored file's kind and reason give: refused and unreadable
// files cannot be read; a frame read with a reason is damaged.
FileState IndexedState(const QString& kind, const QString& reason);

// The words for a file's standing, as its cell's hint and the status line
// give them; "" when unchanged.
QString SinceText(SinceIndexed since);

// A stored thumbnail (a grey picture) as the grid's cells hold pictures: 8-bit
// indices into the grey colour table. A null picture stays null.
QImage IndexedThumbnail(const QImage& stored);

SearchMatch MatchOf(const catalog::Match& match, bool thumbnailRead);

class CatalogSearch {
public:
    // A search of `catalog` (which must outlive it) for `query`, sorted by
    // `sort` (a keyword or fact, "-" first for descending; "" or START_TIME:
    // when the frame was taken, then the file name).
    CatalogSearch(catalog::Catalog& catalog, QString query, QString sort);

    // Reads up to `count` matches from the `offset`th on, with their
    // thumbnails when asked, and learns the total. On failure, `problem` says
    // why in plain words and `badRequest` whether the query or the sort key
    // is at fault rather than the catalog.
    bool Read(std::int64_t offset, int count, bool thumbnails, std::vector<SearchMatch>* matches,
              QString* problem, bool* badRequest = nullptr);

    const QString& Query() const { return m_query; }
    const QString& Sort() const { return m_sort; }
    // The matches of the whole search, as of the last read.
    std::int64_t Total() const { return m_total; }
    // The time the catalog has taken to answer this search's reads, in
    // milliseconds: what of a redraw's time is the catalog's.
    double ReadMs() const { return m_readMs; }

private:
    catalog::Catalog& m_catalog;
    QString m_query;
    QString m_sort;
    std::int64_t m_total = 0;
    double m_readMs = 0;
};
