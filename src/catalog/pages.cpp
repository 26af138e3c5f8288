// A page of matches: each match read from its row by named column, with how
// its file stands now, and what it carries beside (sort value, columns asked
// for, thumbnail).
#include "pages.h"

#include <QSqlQuery>

namespace catalog {
namespace {

// The file's own columns of a match's row, in MatchColumn's order.
const char* const kMatchFileColumns[] = {"f.id",       "f.path",           "f.name", "f.size",
                                         "f.modified", "f.label_modified", "f.kind", "f.reason",
                                         "f.lines",    "f.line_samples"};
// Compares counts, not order: a file column added to the enum alone, or to the SQL alone, stops
// the build, but two swapped entries would not.
static_assert(std::size(kMatchFileColumns) == std::size_t(MatchColumn::SortValue),
              "every file column of a match's row has its SQL");

}  // namespace

// A statement has to select this list first and unchanged, because matchOf() reads the row by
// position.
QString MatchFileColumns() {
    QString columns;
    for (const char* column : kMatchFileColumns) {
        if (!columns.isEmpty()) {
            columns += QLatin1String(", ");
        }
        columns += QLatin1String(column);
    }
    return columns;
}

// Keeps references to both, so the connection and the query builder must outlive this object.
Pages::Pages(Connection& connection, QuerySql& sql) : m_connection(connection), m_sql(sql) {}

// Call this before a new search's first matchOf(). The labels found for the last search would
// otherwise still decide which label file is looked at.
void Pages::startSearch() {
    // Each search looks at the folders afresh.
    m_labels = FolderLabels();
}

// A match from a row of MatchFileColumns() and (with `sortValue`) the value it
// was sorted by, with how its file stands now.
Match Pages::matchOf(const QSqlQuery& query, bool sortValue) {
    // The enum's value is the column's position in the row.
    const auto value = [&query](MatchColumn column) { return query.value(int(column)); };
    Match match;
    match.id = value(MatchColumn::Id).toLongLong();
    match.path = value(MatchColumn::Path).toString();
    // The stamp as indexed; it is compared below with the one the disk gives now.
    FileStamp stored;
    stored.size = value(MatchColumn::Size).toLongLong();
    stored.modified = value(MatchColumn::Modified).toLongLong();
    stored.labelModified = value(MatchColumn::LabelModified).toLongLong();
    match.kind = value(MatchColumn::Kind).toString();
    match.reason = value(MatchColumn::Reason).toString();
    match.lines = value(MatchColumn::Lines).toInt();
    match.lineSamples = value(MatchColumn::LineSamples).toInt();
    // Pass true only when the statement selects a sort value. Its position may otherwise hold
    // another column or none.
    if (sortValue) {
        match.sortValue = value(MatchColumn::SortValue).toString();
    }
    // Touches the disk for each match; the folder listings are shared through m_labels.
    const std::optional<FileStamp> now = stampOf(match.path, m_labels);
    // No stamp means the file is gone, is no regular file or could not be read; all three show as
    // Missing.
    match.state = !now             ? FileState::Missing
                  : *now == stored ? FileState::Unchanged
                                   : FileState::Changed;
    return match;
}

// What a page's matches carry beside their files: the keyword's value
// they were sorted by, the columns asked for, the thumbnails.
bool Pages::fillPage(const SearchRequest& request, const std::vector<std::int64_t>& sortKeys,
                     SearchPage* page, Problem& problem) {
    // An empty list of ids ("IN ()") is SQLite's alone.
    if (page->matches.empty()) {
        return true;
    }
    // Without sort keys the sort value stays as matchOf() left it.
    if (!sortKeys.empty() && !fillSortValues(sortKeys, page, problem)) {
        return false;
    }
    if (!request.columns.isEmpty() && !fillColumns(request.columns, page, problem)) {
        return false;
    }
    if (request.thumbnails && !fillThumbnails(page, problem)) {
        return false;
    }
    return true;
}
std::vector<std::int64_t> Pages::pageIds(const SearchPage& page) const {
    std::vector<std::int64_t> ids;
    for (const Match& m : page.matches) {
        ids.push_back(m.id);
    }
    return ids;
}

// Maps a file's id to its place in the page, because the statements that use it return rows in no
// set order.
std::unordered_map<std::int64_t, std::size_t> Pages::pageIndex(const SearchPage& page) const {
    std::unordered_map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < page.matches.size(); ++i) {
        index.emplace(page.matches[i].id, i);
    }
    return index;
}

// The first value (in label order) of the keys in each file of the page.
bool Pages::firstValues(const std::vector<std::int64_t>& keys, const SearchPage& page,
                        std::unordered_map<std::int64_t, QString>* values, Problem& problem) {
    Sql sql;
    // "+": found through the files, never by scanning every value of the keys.
    sql << "SELECT file_id, value FROM label_values WHERE file_id IN (";
    sql.bindList(pageIds(page)) << ") AND +key_id IN (";
    sql.bindList(keys) << ") ORDER BY file_id, position";
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot search"))) {
        return false;
    }
    // Rows come in label order within a file, and emplace() ignores an id it already holds. Rows
    // (7, "a") and (7, "b") so leave "a" for file 7. A file without a value gets no entry.
    while (query.next()) {
        values->emplace(query.value(0).toLongLong(), query.value(1).toString());
    }
    return true;
}

bool Pages::fillSortValues(const std::vector<std::int64_t>& keys, SearchPage* page,
                           Problem& problem) {
    std::unordered_map<std::int64_t, QString> values;
    if (!firstValues(keys, *page, &values, problem)) {
        return false;
    }
    // A file that lacks the keyword keeps the sort value it had.
    for (Match& m : page->matches) {
        const auto found = values.find(m.id);
        if (found != values.end()) {
            m.sortValue = found->second;
        }
    }
    return true;
}

bool Pages::fillColumns(const QStringList& columns, SearchPage* page, Problem& problem) {
    // Every match gets one slot per requested column before any is filled. This keeps columns[c]
    // in range below and leaves an empty text where a file has no value.
    for (Match& m : page->matches) {
        m.columns = QStringList(columns.size(), QString());
    }
    for (int c = 0; c < columns.size(); ++c) {
        QString error;
        // Columns are read by the sort key's parser, which also accepts a leading "-" and an empty
        // text. Neither names a column, so both are refused here.
        const SortKey key = ParseSortKey(columns[c], &error);
        if (!error.isEmpty() || key.keyword.isEmpty() || key.descending) {
            problem.text = QStringLiteral("column \"%1\" is not a keyword").arg(columns[c]);
            problem.badRequest = true;
            return false;
        }
        // Facts come from the files table; other keywords are looked up among the label values.
        if (key.fact != FileFact::None) {
            if (!fillFactColumn(key.fact, c, page, problem)) {
                return false;
            }
            continue;
        }
        std::vector<std::int64_t> keys;
        if (!m_sql.keysFor(key.keyword, key.object, &keys, problem)) {
            return false;
        }
        // No label in the catalog has this keyword: the column stays empty, and firstValues() is
        // spared an empty list of keys.
        if (keys.empty()) {
            continue;
        }
        std::unordered_map<std::int64_t, QString> values;
        // One statement per column serves the whole page, rather than one for each match.
        if (!firstValues(keys, *page, &values, problem)) {
            return false;
        }
        for (Match& m : page->matches) {
            const auto found = values.find(m.id);
            if (found != values.end()) {
                m.columns[c] = found->second;
            }
        }
    }
    return true;
}

// `column` is the slot to fill in each match's columns, which fillColumns() must have sized
// beforehand. The fact's SQL is spliced into the text, chosen by the enum; the file ids go through
// bindList().
bool Pages::fillFactColumn(FileFact fact, int column, SearchPage* page, Problem& problem) {
    Sql sql;
    sql << "SELECT f.id, " << QuerySql::factColumn(fact) << " FROM files f WHERE f.id IN (";
    sql.bindList(pageIds(*page)) << ")";
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot search"))) {
        return false;
    }
    const auto index = pageIndex(*page);
    while (query.next()) {
        const auto found = index.find(query.value(0).toLongLong());
        if (found != index.end()) {
            page->matches[found->second].columns[column] = query.value(1).toString();
        }
    }
    return true;
}

bool Pages::fillThumbnails(SearchPage* page, Problem& problem) {
    // An empty page would make an empty "IN ()".
    if (page->matches.empty()) {
        return true;
    }
    Sql sql;
    sql << "SELECT file_id, picture FROM thumbnails WHERE file_id IN (";
    sql.bindList(pageIds(*page)) << ")";
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot load thumbnails"))) {
        return false;
    }
    const auto index = pageIndex(*page);
    while (query.next()) {
        const auto found = index.find(query.value(0).toLongLong());
        if (found != index.end()) {
            QImage picture;
            // Bytes that do not decode as PNG leave a null image, and the page still succeeds. A
            // match without a thumbnail row is not touched.
            picture.loadFromData(query.value(1).toByteArray(), "PNG");
            page->matches[found->second].thumbnail = picture;
        }
    }
    return true;
}
}  // namespace catalog
