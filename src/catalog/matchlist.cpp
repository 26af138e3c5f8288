// A search's matches as lines of text.
#include "matchlist.h"

#include <algorithm>

#include "catalog.h"

namespace catalog {

namespace {

// Matches fetched from the catalog at a time while writing.
constexpr int kListPage = 1000;

}  // namespace

// A value without special characters comes back unchanged; a"b becomes "a""b".
QString CsvField(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))) {
        return value;
    }
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ShownControls(const QString& value) {
    // Covers the codes below 0x20 except the tab, and 0x7f to 0x9f.
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || (u >= 0x7f && u < 0xa0);
    };
    if (std::none_of(value.begin(), value.end(), control)) {
        return value;
    }
    QString shown;
    shown.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (control(c)) {
            // Two hex digits, padded with a zero: a line feed becomes \x0a.
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

// Each tab or line break turns into one space, so the length stays the same.
QString PlainField(const QString& value) {
    QString flat = value;
    for (QChar& c : flat) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            c = QLatin1Char(' ');
        }
    }
    return flat;
}

// Controls are escaped before the field is quoted or flattened. A line feed in a CSV value is
// therefore already \x0a when CsvField sees it, and the record stays on one line. Tabs pass
// ShownControls and are left to CsvField or PlainField.
QString MatchListLine(const QStringList& fields, bool csv, bool showControls) {
    QStringList out;
    for (const QString& field : fields) {
        out.push_back(csv            ? CsvField(ShownControls(field))
                      : showControls ? PlainField(ShownControls(field))
                                     : PlainField(field));
    }
    return out.join(csv ? QLatin1Char(',') : QLatin1Char('\t')) + QLatin1Char('\n');
}

bool WriteMatchList(Catalog& catalog, const QString& query, const QString& sort,
                    const QStringList& columns, bool csv, bool showControls,
                    const std::function<void(const QString& line)>& out, MatchListCounts* counts,
                    Problem* problem) {
    SearchRequest request;
    request.query = query;
    request.sort = sort;
    request.columns = columns;
    request.thumbnails = false;
    request.count = kListPage;
    *counts = MatchListCounts();
    if (csv) {
        QStringList header{QStringLiteral("PATH")};
        for (const QString& c : columns) {
            header.push_back(c.toUpper());
        }
        // The header goes out before the snapshot and the first search, so it has been written
        // even when either of them fails.
        out(MatchListLine(header, true, true));
    }
    // Every page from one snapshot: a listing taken while an indexer writes
    // neither repeats a file nor leaves one out.
    if (!catalog.beginSnapshot(problem)) {
        return false;
    }
    // Ends the snapshot on every return below. It is declared after beginSnapshot() succeeded, so
    // a snapshot that failed to begin is not ended.
    struct EndSnapshot {
        Catalog& catalog;
        ~EndSnapshot() { catalog.endSnapshot(); }
    } endSnapshot{catalog};
    for (;;) {
        SearchPage page;
        if (!catalog.search(request, &page, problem)) {
            return false;
        }
        counts->total = page.total;
        if (request.offset == 0) {
            counts->notices = page.notices;
        }
        for (const Match& m : page.matches) {
            QStringList fields{m.path};
            fields += m.columns;
            out(MatchListLine(fields, csv, showControls));
            // Adds 1 for a file that is changed or missing, 0 otherwise.
            counts->notAsIndexed += m.state != FileState::Unchanged;
        }
        // Advances by what arrived rather than by the page size: 2500 matches in full pages give
        // offsets 1000, 2000 and 2500, where the loop ends. An empty page also ends it, since the
        // offset would otherwise stand still and the loop never finish.
        request.offset += std::int64_t(page.matches.size());
        if (page.matches.empty() || request.offset >= page.total) {
            return true;
        }
    }
}

}  // namespace catalog
