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
// fields as one line of the list, its line break included.
QString MatchListLine(const QStringList& fields, bool csv);

struct MatchListCounts {
    std::int64_t total = 0;
    std::int64_t notAsIndexed = 0;  // changed or gone since indexed
};

// Reads every match of query sorted by sort, a page at a time, and hands
// out the list's lines in order: with csv, the header (PATH and the columns
// in capitals) first. Returns false, with problem saying why, when the
// catalog refuses the search; the lines handed out until then stay.
bool WriteMatchList(Catalog& catalog, const QString& query, const QString& sort,
                    const QStringList& columns, bool csv,
                    const std::function<void(const QString& line)>& out, MatchListCounts* counts,
                    Problem* problem);

}  // namespace catalog
