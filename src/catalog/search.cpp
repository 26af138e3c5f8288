// Searching the catalog: the strategies that answer a request afresh, the
// page's statement, and the searches remembered.
//
// The strategies (evaluate() tries them in this order; the first that suits
// the request answers it). Only SQLite has the first three: a server
// answers every request by the last.
//
//   counted, then walked   a query of conditions on label values that must
//                          all hold, one an equality, counted through the
//                          values' indexes without reading a file; when its
//                          matches are many, the page is read by walking the
//                          files in order (by time, or the sort keyword's
//                          values) and testing each file met, stopping at the
//                          page
//   gathered set           any other query on label values alone: its files
//                          gathered once into a table of this connection's
//                          own (temp.search_files), counted there, and paged
//                          from there, walking in order when they are many
//   facts counted apart    a query on the files' own facts (KIND=compressed)
//                          in the default order: counted through the files'
//                          indexes, its page read off the time index when
//                          its matches are many
//   counted plainly        anything else: counted by the page's statement
//                          itself (count(*) OVER ()), which has to find every
//                          match to sort them anyway; or, with no query or
//                          no page asked for, counted by a statement of its
//                          own first
#include "search.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

#include "store.h"

namespace catalog {
namespace {

// How much more it costs to read a matching file's row and sort it than to
// step over one entry of the files' time index (measured on a catalog of
// 200,000 frames): whether walking the index to a page beats sorting.
constexpr double kWalkAdvantage = 16;
// Searches remembered at most (a query and another sort of it, or two
// queries taken in turn); each holds at most a few MB of ids.
constexpr std::size_t kRememberedSearches = 4;
// Files read by one statement of a remembered search's page.
constexpr std::size_t kIdsPerRead = 1000;

const QString kCannotSearch = QStringLiteral("cannot search");

// Whether walking an index of all `files` in order to the `needed`th match
// beats reading and sorting the `total` matches: the matches are dense
// enough that the walk meets them soon.
bool worthWalking(std::int64_t total, std::int64_t needed, std::int64_t files) {
    return double(total) * double(total) * kWalkAdvantage > double(needed) * double(files);
}

}  // namespace

Search::Search(Connection& connection)
    : m_connection(connection), m_sql(connection), m_pages(connection, m_sql) {}

Search::Order Search::orderOf(const SortKey& sort) {
    Order order;
    order.byFrameTime = sort.keyword.isEmpty() ||
                        (sort.object.isEmpty() && sort.keyword == QLatin1String(kFrameTimeKeyword));
    order.byKeyword = !order.byFrameTime && sort.fact == FileFact::None;
    return order;
}

bool Search::search(const SearchRequest& request, SearchPage* page, Problem& problem) {
    page->matches.clear();
    page->total = 0;
    page->notices.clear();
    m_pages.startSearch();
    const ParsedQuery parsed = ParseQuery(request.query);
    if (!parsed.ok()) {
        problem.text = parsed.error;
        problem.badRequest = true;
        return false;
    }
    QString sortError;
    const SortKey sort = ParseSortKey(request.sort, &sortError);
    if (!sortError.isEmpty()) {
        problem.text = QStringLiteral("--sort: ") + sortError;
        problem.badRequest = true;
        return false;
    }
    if (request.offset == 0 && !tellUnknownKeywords(parsed, sort, page, problem)) {
        return false;
    }
    // The first page is answered afresh, off the indexes, and the search
    // remembered; a later page of it finds every match in order once and
    // reads each page after that by id, while the catalog is unchanged.
    const std::optional<DataVersion> version = dataVersion();
    Remembered* known = version ? remembered(request, *version) : nullptr;
    if (known != nullptr && (known->ordered || request.offset > 0)) {
        if (!known->ordered) {
            SearchPage all;
            if (!evaluate(request, parsed, sort, &all, problem, &known->ids)) {
                known->ids.clear();
                return false;
            }
            known->ordered = true;
        }
        return pageOf(*known, request, sort, page, problem);
    }
    if (!evaluate(request, parsed, sort, page, problem, nullptr)) {
        return false;
    }
    if (version && known == nullptr) {
        remember(request, *version);
    }
    return true;
}

namespace {

// The label keywords a query's conditions name (not free words, facts or the
// time the frame was taken), each once, in the order written.
void conditionKeywords(const QueryNode& node, std::vector<std::pair<QString, QString>>* named) {
    if (node.kind != QueryNode::Kind::Condition) {
        for (const QueryNode& child : node.children) {
            conditionKeywords(child, named);
        }
        return;
    }
    const Condition& c = node.condition;
    if (c.comparison == Comparison::Word || c.fact != FileFact::None) {
        return;
    }
    const std::pair<QString, QString> key{c.object, c.keyword};
    if (std::find(named->begin(), named->end(), key) == named->end()) {
        named->push_back(key);
    }
}

}  // namespace

// A keyword that no indexed file carries is told ("no indexed file has
// FOO_BAR"), while the search runs on (it simply matches nothing there).
bool Search::tellUnknownKeywords(const ParsedQuery& parsed, const SortKey& sort, SearchPage* page,
                                 Problem& problem) {
    std::vector<std::pair<QString, QString>> named;
    if (parsed.root) {
        conditionKeywords(*parsed.root, &named);
    }
    if (!orderOf(sort).byFrameTime && sort.fact == FileFact::None &&
        std::find(named.begin(), named.end(), std::make_pair(sort.object, sort.keyword)) ==
            named.end()) {
        named.emplace_back(sort.object, sort.keyword);
    }
    for (const auto& [object, keyword] : named) {
        std::vector<std::int64_t> keys;
        if (!m_sql.keysFor(keyword, object, &keys, problem)) {
            return false;
        }
        if (keys.empty()) {
            page->notices.push_back(
                QStringLiteral("no indexed file has %1")
                    .arg(object.isEmpty() ? keyword : object + QLatin1Char('.') + keyword));
        }
    }
    return true;
}

bool Search::countOf(const Sql& sql, std::int64_t* value, Problem& problem) {
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, kCannotSearch) || !query.next()) {
        return m_connection.fail(problem, kCannotSearch, query.lastError());
    }
    *value = query.value(0).toLongLong();
    return true;
}

bool Search::countMatches(const Plan& plan, SearchPage* page, Problem& problem) {
    Sql count;
    count << "SELECT count(*) FROM files f";
    count.append(plan.where);
    return countOf(count, &page->total, problem);
}

bool Search::countFiles(std::int64_t* files, Problem& problem) {
    Sql count;
    count << "SELECT count(*) FROM files";
    return countOf(count, files, problem);
}

// Answers a request afresh: one page of matches, or (with `ordered`) the ids
// of every match in order and nothing else.
bool Search::evaluate(const SearchRequest& request, const ParsedQuery& parsed, const SortKey& sort,
                      SearchPage* page, Problem& problem, std::vector<std::int64_t>* ordered) {
    Plan plan;
    if (parsed.root) {
        plan.where << " WHERE ";
        if (!m_sql.nodeSql(*parsed.root, &plan.where, problem)) {
            return false;
        }
    }
    Outcome outcome = countedThenWalked(request, parsed, sort, &plan, page, problem, ordered);
    if (outcome == Outcome::Declined) {
        outcome = gatheredSet(request, parsed, sort, &plan, page, problem, ordered);
    }
    if (outcome == Outcome::Declined) {
        outcome = factsCountedApart(request, parsed, sort, &plan, page, problem, ordered);
    }
    if (outcome == Outcome::Declined) {
        outcome = countedPlainly(request, parsed, &plan, page, problem, ordered);
    }
    switch (outcome) {
        case Outcome::Failed:
            return false;
        case Outcome::Answered:
            return true;
        case Outcome::Declined:
        case Outcome::Planned:
            break;
    }
    return readPage(request, sort, plan, page, problem, ordered);
}

Search::Outcome Search::countedThenWalked(const SearchRequest& request, const ParsedQuery& parsed,
                                          const SortKey& sort, Plan* plan, SearchPage* page,
                                          Problem& problem,
                                          const std::vector<std::int64_t>* ordered) {
    const Order order = orderOf(sort);
    std::vector<ConditionGroup> groups;
    if (m_connection.backend() != Backend::SQLite || !parsed.root ||
        !QuerySql::fromValues(*parsed.root) || ordered != nullptr || request.count <= 0 ||
        !((order.byFrameTime && !sort.descending) || order.byKeyword) ||
        !QuerySql::conditionGroups(*parsed.root, &groups)) {
        return Outcome::Declined;
    }
    Sql count;
    Sql unused;
    Sql fileTest;
    Sql valueTest;
    bool possible = false;
    if (!m_sql.countByTest(groups, QStringLiteral("f.id"), &count, &fileTest, &possible, problem) ||
        (possible && !m_sql.countByTest(groups, QStringLiteral("v.file_id"), &unused, &valueTest,
                                        &possible, problem))) {
        return Outcome::Failed;
    }
    if (!possible) {
        return Outcome::Declined;
    }
    std::int64_t files = 0;
    if (!countOf(count, &page->total, problem) || !countFiles(&files, problem)) {
        return Outcome::Failed;
    }
    if (request.offset >= page->total) {
        return Outcome::Answered;
    }
    if (!worthWalking(page->total, request.offset + request.count, files)) {
        return Outcome::Declined;
    }
    if (order.byFrameTime) {
        plan->walk = true;
        plan->where = Sql();
        plan->where << " WHERE ";
        plan->where.append(fileTest);
    } else {
        // Should the walk not fill the page, the general statement pages it
        // with the query as it was.
        plan->walkValues = true;
        plan->memberTest = std::move(valueTest);
    }
    return Outcome::Planned;
}

Search::Outcome Search::gatheredSet(const SearchRequest& request, const ParsedQuery& parsed,
                                    const SortKey& sort, Plan* plan, SearchPage* page,
                                    Problem& problem, const std::vector<std::int64_t>* ordered) {
    const Order order = orderOf(sort);
    if (m_connection.backend() != Backend::SQLite ||
        !(order.byFrameTime || (order.byKeyword && ordered == nullptr)) || !parsed.root ||
        !QuerySql::fromValues(*parsed.root) || !(request.count > 0 || ordered != nullptr)) {
        return Outcome::Declined;
    }
    // Containment beside other conditions is tested on the files they
    // found, rather than on every value of its keyword.
    QueryNode narrowed = *parsed.root;
    std::vector<Condition> contained;
    if (narrowed.kind == QueryNode::Kind::And) {
        std::vector<QueryNode> others;
        for (QueryNode& child : narrowed.children) {
            if (child.kind == QueryNode::Kind::Condition &&
                child.condition.comparison == Comparison::Contains) {
                contained.push_back(child.condition);
            } else {
                others.push_back(std::move(child));
            }
        }
        if (others.empty()) {
            others.emplace_back();
            others.back().condition = contained.back();
            contained.pop_back();
        }
        narrowed.children = std::move(others);
    }
    Sql fill;
    fill << "INSERT OR IGNORE INTO temp.search_files (file_id) ";
    QSqlQuery query(m_connection.db());
    if (!m_connection.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS search_files "
                                          "(file_id INTEGER PRIMARY KEY)"),
                           problem, kCannotSearch) ||
        !m_connection.exec(QStringLiteral("DELETE FROM temp.search_files"), problem,
                           kCannotSearch) ||
        !m_sql.setSql(narrowed, &fill, problem) ||
        !m_connection.run(fill, query, problem, kCannotSearch)) {
        return Outcome::Failed;
    }
    for (const Condition& c : contained) {
        std::vector<std::int64_t> keys;
        if (!m_sql.keysFor(c.keyword, c.object, &keys, problem)) {
            return Outcome::Failed;
        }
        Sql drop;
        drop << "DELETE FROM temp.search_files";
        if (!keys.empty()) {
            drop << " WHERE NOT EXISTS (SELECT 1 FROM label_values v WHERE "
                    "v.file_id = temp.search_files.file_id AND v.key_id IN (";
            drop.bindList(keys) << ") AND ";
            m_sql.valueTest(c, QStringLiteral("v.folded"), QStringLiteral("v.number"),
                            QStringLiteral("v.time"), &drop);
            drop << ")";
        }
        if (!m_connection.run(drop, query, problem, kCannotSearch)) {
            return Outcome::Failed;
        }
    }
    plan->where = Sql();
    plan->where << " WHERE f.id IN (SELECT file_id FROM temp.search_files)";
    Sql count;
    count << "SELECT count(*) FROM temp.search_files";
    std::int64_t files = 0;
    if (!countOf(count, &page->total, problem) || !countFiles(&files, problem)) {
        return Outcome::Failed;
    }
    if (ordered == nullptr && request.offset >= page->total) {
        return Outcome::Answered;
    }
    const bool dense = worthWalking(
        page->total, ordered != nullptr ? page->total : request.offset + request.count, files);
    // Backwards, the files without a time would come first off the index;
    // the files without the keyword are never on its values' index.
    plan->walk = order.byFrameTime && !sort.descending && dense;
    plan->walkValues = order.byKeyword && dense;
    return Outcome::Planned;
}

Search::Outcome Search::factsCountedApart(const SearchRequest& request, const ParsedQuery& parsed,
                                          const SortKey& sort, Plan* plan, SearchPage* page,
                                          Problem& problem,
                                          const std::vector<std::int64_t>* ordered) {
    if (m_connection.backend() != Backend::SQLite || !orderOf(sort).byFrameTime || !parsed.root ||
        ordered != nullptr || request.count <= 0 || sort.descending ||
        !QuerySql::onFileFacts(*parsed.root)) {
        return Outcome::Declined;
    }
    if (!countMatches(*plan, page, problem)) {
        return Outcome::Failed;
    }
    if (request.offset >= page->total) {
        return Outcome::Answered;
    }
    std::int64_t files = 0;
    if (!countFiles(&files, problem)) {
        return Outcome::Failed;
    }
    plan->walk = worthWalking(page->total, request.offset + request.count, files);
    return Outcome::Planned;
}

Search::Outcome Search::countedPlainly(const SearchRequest& request, const ParsedQuery& parsed,
                                       Plan* plan, SearchPage* page, Problem& problem,
                                       const std::vector<std::int64_t>* ordered) {
    if (ordered != nullptr) {
        // Every match in order needs no count.
        return Outcome::Planned;
    }
    if (parsed.root && request.count > 0) {
        plan->countWithPage = true;
        return Outcome::Planned;
    }
    if (!countMatches(*plan, page, problem)) {
        return Outcome::Failed;
    }
    if (request.count <= 0 || request.offset >= page->total) {
        return Outcome::Answered;
    }
    return Outcome::Planned;
}

bool Search::sortColumn(const std::vector<std::int64_t>& keys, QString* column, Problem& problem) {
    *column = QStringLiteral("v.folded");
    if (keys.empty()) {
        return true;
    }
    bool holds = false;
    if (!m_sql.keysHold(keys, "time", &holds, problem)) {
        return false;
    }
    if (holds) {
        *column = QStringLiteral("v.time");
        return true;
    }
    if (!m_sql.keysHold(keys, "number", &holds, problem)) {
        return false;
    }
    if (holds) {
        *column = QStringLiteral("v.number");
    }
    return true;
}

// The page in order (or, with `ordered`, every match's id), read as the plan says.
bool Search::readPage(const SearchRequest& request, const SortKey& sort, const Plan& plan,
                      SearchPage* page, Problem& problem, std::vector<std::int64_t>* ordered) {
    const Order order = orderOf(sort);
    const char* total = plan.countWithPage ? ", count(*) OVER ()" : "";
    // Every match in order needs only its id.
    const QString columns = ordered != nullptr ? QStringLiteral("f.id") : MatchFileColumns();
    const char* direction = sort.descending ? " DESC" : "";
    Sql select;
    std::vector<std::int64_t> sortKeys;
    if (order.byFrameTime) {
        select << "SELECT " << columns << (ordered ? "" : ", f.time_text") << total
               << " FROM files f" << (plan.walk ? " INDEXED BY files_time" : "");
        select.append(plan.where);
        select << " ORDER BY ";
        if (sort.descending) {
            // Files without a time come last either way.
            select << "(f.sort_time >= ";
            select.bind(kNoTime) << "), ";
        }
        select << "f.sort_time" << direction << ", f.name" << direction << ", f.path" << direction;
    } else if (sort.fact != FileFact::None) {
        const QString column = QuerySql::factColumn(sort.fact);
        select << "SELECT " << columns << (ordered ? QString() : ", " + column) << total
               << " FROM files f";
        select.append(plan.where);
        select << " ORDER BY " << column << direction << ", f.name" << direction << ", f.path"
               << direction;
    } else {
        QString valueColumn;
        if (!m_sql.keysFor(sort.keyword, sort.object, &sortKeys, problem) ||
            !sortColumn(sortKeys, &valueColumn, problem)) {
            return false;
        }
        if (plan.walkValues && sortKeys.size() == 1) {
            bool complete = false;
            if (!walkSortValues(request, sort, sortKeys.front(), valueColumn,
                                plan.memberTest ? &*plan.memberTest : nullptr, page, &complete,
                                problem)) {
                return false;
            }
            if (complete) {
                return m_pages.fillPage(request, sortKeys, page, problem);
            }
        }
        select << (ordered ? "SELECT m.id" : "SELECT m.*") << total << " FROM (SELECT "
               << (ordered ? QStringLiteral("f.id, f.name, f.path") : columns) << ", ";
        if (sortKeys.empty()) {
            select << "NULL";
        } else {
            // A file sorts by its first value of the keyword (the one a
            // match shows), found through the file. (min() here would have
            // SQLite walk all the keyword's values in order for each file.)
            select << "(SELECT " << valueColumn
                   << " FROM label_values v WHERE v.file_id = f.id AND v.key_id IN (";
            select.bindList(sortKeys) << ") ORDER BY v.position LIMIT 1)";
        }
        select << " AS sort_value FROM files f";
        select.append(plan.where);
        // Files without the keyword come last either way.
        select << ") m ORDER BY (m.sort_value IS NULL), m.sort_value" << direction << ", m.name"
               << direction << ", m.path" << direction;
    }
    QSqlQuery query(m_connection.db());
    if (ordered != nullptr) {
        if (!m_connection.run(select, query, problem, kCannotSearch)) {
            return false;
        }
        ordered->clear();
        while (query.next()) {
            ordered->push_back(query.value(0).toLongLong());
        }
        return true;
    }
    select << " LIMIT ";
    select.bind(request.count) << " OFFSET ";
    select.bind(qlonglong(request.offset));
    if (!m_connection.run(select, query, problem, kCannotSearch)) {
        return false;
    }
    while (query.next()) {
        page->matches.push_back(
            m_pages.matchOf(query, order.byFrameTime || sort.fact != FileFact::None));
        if (plan.countWithPage) {
            page->total = query.value(int(MatchColumn::Total)).toLongLong();
        }
    }
    query.finish();
    // Past the last match the page's statement counts nothing.
    if (plan.countWithPage && page->matches.empty() && request.offset > 0 &&
        !countMatches(plan, page, problem)) {
        return false;
    }
    return m_pages.fillPage(request, sortKeys, page, problem);
}

// The page of a set of matches (the files `member` passes, or else those
// in temp.search_files) sorted by one key's values, read by walking that
// key's index of them in order: a file is taken at its first value (the
// one it sorts by), and the walk stops at the page, where sorting would
// read every match's value first. The
// files without a value of the key come after every file with one, so
// the page is `complete` only when it was filled, or when the walk found
// every match; otherwise `page` is left empty for the general statement.
bool Search::walkSortValues(const SearchRequest& request, const SortKey& sort, std::int64_t key,
                            const QString& valueColumn, const Sql* member, SearchPage* page,
                            bool* complete, Problem& problem) {
    const char* index = valueColumn == QLatin1String("v.number") ? "label_values_number"
                        : valueColumn == QLatin1String("v.time") ? "label_values_time"
                                                                 : "label_values_text";
    const char* direction = sort.descending ? " DESC" : "";
    Sql select;
    select << "SELECT " << MatchFileColumns() << " FROM label_values v INDEXED BY " << index
           << " JOIN files f ON f.id = v.file_id WHERE v.key_id = ";
    select.bind(qlonglong(key));
    if (valueColumn != QLatin1String("v.folded")) {
        // The partial indexes hold only the values that are numbers / times.
        select << " AND " << valueColumn << " IS NOT NULL";
    }
    if (member != nullptr) {
        select << " AND ";
        select.append(*member);
    } else {
        select << " AND v.file_id IN (SELECT file_id FROM temp.search_files)";
    }
    select << " AND NOT EXISTS (SELECT 1 FROM label_values e WHERE e.file_id = v.file_id"
              " AND e.key_id = ";
    select.bind(qlonglong(key)) << " AND e.position < v.position) ORDER BY " << valueColumn
                                << direction << ", f.name" << direction << ", f.path" << direction
                                << " LIMIT ";
    select.bind(request.count) << " OFFSET ";
    select.bind(qlonglong(request.offset));
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(select, query, problem, kCannotSearch)) {
        return false;
    }
    while (query.next()) {
        page->matches.push_back(m_pages.matchOf(query, false));
    }
    query.finish();
    const auto found = std::int64_t(page->matches.size());
    *complete = found == request.count || request.offset + found >= page->total;
    if (!*complete) {
        page->matches.clear();
    }
    return true;
}

// The catalog's version; none where it cannot be told cheaply (a server
// tells no connection of another's commits), so nothing is remembered.
std::optional<Search::DataVersion> Search::dataVersion() {
    if (m_connection.backend() != Backend::SQLite) {
        return std::nullopt;
    }
    QSqlQuery query(m_connection.db());
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
        return std::nullopt;
    }
    return DataVersion{query.value(0).toLongLong(), m_connection.writes()};
}

Search::Remembered* Search::remembered(const SearchRequest& request, const DataVersion& version) {
    for (auto at = m_remembered.begin(); at != m_remembered.end(); ++at) {
        if (at->query == request.query && at->sort == request.sort) {
            if (!(at->version == version)) {
                m_remembered.erase(at);
                return nullptr;
            }
            // The most recent first.
            m_remembered.splice(m_remembered.begin(), m_remembered, at);
            return &m_remembered.front();
        }
    }
    return nullptr;
}

void Search::remember(const SearchRequest& request, const DataVersion& version) {
    m_remembered.push_front(Remembered{request.query, request.sort, version, false, {}});
    if (m_remembered.size() > kRememberedSearches) {
        m_remembered.pop_back();
    }
}

// A page of a search remembered: its matches read by id.
bool Search::pageOf(const Remembered& known, const SearchRequest& request, const SortKey& sort,
                    SearchPage* page, Problem& problem) {
    page->total = std::int64_t(known.ids.size());
    if (request.count <= 0 || request.offset >= page->total) {
        return true;
    }
    const auto from = known.ids.begin() + std::ptrdiff_t(request.offset);
    const std::vector<std::int64_t> ids(
        from,
        from + std::ptrdiff_t(std::min<std::int64_t>(request.count, page->total - request.offset)));
    const bool byFrameTime = orderOf(sort).byFrameTime;
    std::vector<std::int64_t> sortKeys;
    QString columns = MatchFileColumns();
    if (byFrameTime) {
        columns += QLatin1String(", f.time_text");
    } else if (sort.fact != FileFact::None) {
        columns += QLatin1String(", ") + QuerySql::factColumn(sort.fact);
    } else if (!m_sql.keysFor(sort.keyword, sort.object, &sortKeys, problem)) {
        return false;
    }
    // The viewer asks for every match at once: a statement reads a part,
    // within SQLite's limit on bound values.
    std::unordered_map<std::int64_t, Match> found;
    QSqlQuery query(m_connection.db());
    for (std::size_t from = 0; from < ids.size(); from += kIdsPerRead) {
        const auto part = ids.begin() + std::ptrdiff_t(from);
        Sql select;
        select << "SELECT " << columns << " FROM files f WHERE f.id IN (";
        select.bindList(std::vector<std::int64_t>(
            part, part + std::ptrdiff_t(std::min(kIdsPerRead, ids.size() - from))))
            << ")";
        if (!m_connection.run(select, query, problem, kCannotSearch)) {
            return false;
        }
        while (query.next()) {
            Match match = m_pages.matchOf(query, byFrameTime || sort.fact != FileFact::None);
            found.emplace(match.id, std::move(match));
        }
        query.finish();
    }
    for (const std::int64_t id : ids) {
        auto match = found.find(id);
        if (match != found.end()) {
            page->matches.push_back(std::move(match->second));
        }
    }
    return m_pages.fillPage(request, sortKeys, page, problem);
}
}  // namespace catalog
