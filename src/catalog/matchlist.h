// A search's matches as lines of text, one a match: its path, then the values
// of the columns asked for, as CSV (with a header line) or tab-separated.
// orn-index --query prints these lines; the browser's Export list writes them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace catalog {

class Catalog;
struct Problem;

// A CSV field: quoted when it holds a comma, a quote or a line break, its
// quotes doubled.
QString CsvField(const QString& value);
// A field of the tab-separated output: on one line, without tabs.
QString PlainField(const QString& value);
// The text with every control character but the tab written as \xHH, so that
// a label's text cannot move a terminal's cursor, retitle it or colour it.
QString ShownControls(const QString& value);
// fields as one line of the list, its line break included. CSV fields always
// show control characters escaped; plain ones when `showControls` (the
// list goes to a terminal).
QString MatchListLine(const QStringList& fields, bool csv, bool showControls);

struct MatchListCounts {
    std::int64_t total = 0;
    std::int64_t notAsIndexed = 0;  // changed or gone since indexed
    QStringList notices;            // of the first page (see SearchPage::notices)
};

// Reads every match of query sorted by sort, a page at a time, and hands
// out the list's lines in order: with csv, the header (PATH and the columns
// in capitals) first. Returns false, with problem saying why, when the
// catalog refuses the search; the lines handed out until then stay.
bool WriteMatchList(Catalog& catalog, const QString& query, const QString& sort,
                    const QStringList& columns, bool csv, bool showControls,
                    const std::function<void(const QString& line)>& out, MatchListCounts* counts,
                    Problem* problem);

}  // namespace catalog
