// The browser's file list, with no widget: the image files of the directory
// shown or the matches of a catalog search, the page the grid starts at, the
// selection, and the counts the status line gives. A search's matches are
// read from the catalog a block at a time, when first reached.
#pragma once

#include "catalogsearch.h"
#include "imagefile.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class TThumbImage;

// How a click or a key picks a file: alone, added or taken out (Ctrl), or
// as the end of a range from the anchor (Shift).
enum class Pick { Only, Toggle, Range };

namespace catalog {
class Catalog;
}

// One image file of the browsed directory, or one match of a search.
struct ThumbEntry {
    QString Path;                  // the directory, a separator, the name as listed (as text)
    TThumbImage* Thumb = nullptr;  // the grid's cell, made the first time it is drawn
    ImagePath File;                // Path as the file system holds it: the file is opened by it
    // A match: what the catalog holds of the file (its stored thumbnail until
    // the cell is made). Null for a directory's file.
    std::unique_ptr<SearchMatch> Stored = nullptr;

    // A directory's file, listed in dir (which ends in a separator) as name.
    static std::unique_ptr<ThumbEntry> listed(const QString& dir, const QString& name,
                                              const ImagePath& file);
    // A match of a search.
    static std::unique_ptr<ThumbEntry> matched(const SearchMatch& match);
};

// A search whose total and first page have been read, not shown yet.
struct FirstPage {
    std::unique_ptr<CatalogSearch> search;
    std::vector<SearchMatch> matches;
};

class ThumbList {
public:
    // Matches read at a time when an entry is reached outside the grid's
    // page (the keyboard's End, the viewer's list).
    static constexpr int kReadBlock = 256;

    ThumbList();
    ~ThumbList();
    ThumbList(const ThumbList&) = delete;
    ThumbList& operator=(const ThumbList&) = delete;

    // The image files of dir: a detached label is listed by its data file,
    // unless that is not beside it. A search shown until now ends.
    void listDirectory(const QString& dir);
    // Searches catalog for query sorted by sort and reads its total and the
    // first `count` matches with their thumbnails; the list is not changed.
    // Returns false, with problem saying why, when the catalog refuses it.
    static bool readFirstPage(catalog::Catalog& catalog, const QString& query, const QString& sort,
                              int count, FirstPage* page, QString* problem);
    // Shows the matches of a search read by readFirstPage, in place of the list.
    void showSearch(FirstPage page);
    // No entry, no search, nothing selected, the first page, no count. The
    // cells of the entries must have been deleted.
    void clear();

    int count() const { return static_cast<int>(FThumbs.size()); }
    // The entry at index, read from the catalog (with its block) if it was
    // not yet. Throws std::out_of_range outside [0, count - 1].
    ThumbEntry* at(int index);
    // The entry at index as far as it is made: null for a match not read yet.
    ThumbEntry* made(int index) const;
    // Reads, in one read, the matches of first to last that are not read or
    // whose cells still want their stored thumbnails.
    void readShown(int first, int last);
    // The index of the entry whose file is file, among those made; -1 if none.
    int indexOf(const ImagePath& file) const;

    // The entries stay, as a directory's would: nothing more is read.
    void endSearch() { m_search.reset(); }
    bool searching() const { return m_search != nullptr; }
    const CatalogSearch* search() const { return m_search.get(); }
    // Told what a read of the catalog could not do (the list goes on, its
    // unread entries saying why).
    void setReadProblemHandler(std::function<void(const QString&)> handler);

    // The entry the grid's page starts at.
    int firstShown() const { return m_firstShown; }
    void setFirstShown(int first) { m_firstShown = first; }

    // The current file (empty: none) and where it is in the list (-1: not
    // listed, or nothing current): the one whose label shows and that View
    // opens. It is the selection's last click or key.
    const ImagePath& selectedFile() const { return m_selectedFile; }
    int selectedIndex() const;
    // Makes index current and the only file selected; the anchor of a range.
    void select(int index);
    // Makes index current and adds it to the selection, or takes it out if
    // it was in; the anchor moves to it.
    void toggle(int index);
    // Makes index current and selects the range from the anchor to it (the
    // files selected before are dropped); with no anchor, index alone.
    void extendTo(int index);
    // Selects every entry; the current file and the anchor stay.
    void selectAll();
    // select, toggle or extendTo, as how says.
    void pick(int index, Pick how);
    void clearSelection();
    // Whether the entry at index is selected; the selected entries in list
    // order, and how many there are.
    bool isSelected(int index) const { return m_selected.count(index) > 0; }
    std::vector<int> selectedIndices() const;
    int selectedCount() const { return static_cast<int>(m_selected.size()); }
    int anchor() const { return m_anchor; }

    // Cells made so far, and of them the damaged, the unreadable and the
    // gone ones (matches moved or deleted since indexed).
    int drawnCount() const { return m_drawnCount; }
    int damagedCount() const { return m_damagedCount; }
    int unreadableCount() const { return m_unreadableCount; }
    int goneCount() const { return m_goneCount; }
    void countDrawn() { ++m_drawnCount; }
    void countGone() { ++m_goneCount; }
    // Adds (sign +1) or takes back (-1) a cell's condition.
    void countState(const FileState& state, int sign);

private:
    void readMatches(int first, int last, bool thumbnails);

    // A search's entries are made as the catalog is read: a slot not read yet
    // is null until at() or readShown() reaches it.
    std::vector<std::unique_ptr<ThumbEntry>> FThumbs;
    std::unique_ptr<CatalogSearch> m_search;  // the search listed; null: the directory
    std::function<void(const QString&)> m_readProblem;
    int m_firstShown = 0;
    ImagePath m_selectedFile;
    int m_selectedIndex = -1;  // where m_selectedFile was last found in the list
    // Entries are not reordered while listed (a new list clears these), so
    // the selection is held by index.
    std::set<int> m_selected;
    int m_anchor = -1;  // where a Shift range starts; -1: none
    int m_drawnCount = 0;
    int m_damagedCount = 0;
    int m_unreadableCount = 0;
    int m_goneCount = 0;
};
