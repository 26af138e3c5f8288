// A query (query.h) written as SQL: tests of a file's facts and values, the
// set of files a query of label values finds, and the counts and tests the
// search strategies (search.h) are built from.
#include "querysql.h"

#include <QLocale>
#include <QSqlQuery>

#include <algorithm>

#include "labeltime.h"
#include "localrules.h"
#include "store.h"
#include "words.h"

namespace catalog {

QuerySql::QuerySql(Connection& connection) : m_connection(connection) {}

// The keys a keyword (inside an object, when one is written) stands for.
bool QuerySql::keysFor(const QString& keyword, const QString& object,
                       std::vector<std::int64_t>* ids, Problem& problem) {
    Sql sql;
    sql << "SELECT id, object FROM label_keys WHERE keyword = ";
    sql.bind(keyword);
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot search"))) {
        return false;
    }
    const QString inner = QLatin1Char('.') + object;
    while (query.next()) {
        const QString stored = query.value(1).toString();
        // IMAGE.LINES: LINES directly inside an object IMAGE, at any depth.
        if (object.isEmpty() || stored == object || stored.endsWith(inner)) {
            ids->push_back(query.value(0).toLongLong());
        }
    }
    return true;
}

QString QuerySql::factColumn(FileFact fact) {
    switch (fact) {
        case FileFact::Kind:
            return QStringLiteral("f.kind");
        case FileFact::File:
            return QStringLiteral("f.path");
        case FileFact::Name:
            return QStringLiteral("f.name");
        case FileFact::Folder:
            return QStringLiteral("f.folder");
        case FileFact::Size:
            return QStringLiteral("f.size");
        case FileFact::Lines:
            return QStringLiteral("f.lines");
        case FileFact::LineSamples:
            return QStringLiteral("f.line_samples");
        case FileFact::SampleType:
            return QStringLiteral("f.sample_type");
        case FileFact::Reason:
            return QStringLiteral("f.reason");
        case FileFact::FrameTime:
            return QStringLiteral("f.sort_time");
        case FileFact::None:
            break;
    }
    return QString();
}

// A comparison of `column` (value text) and, where the query's value is a
// number or time, of the number and time columns beside it.
void QuerySql::valueTest(const Condition& c, const QString& text, const QString& number,
                         const QString& time, Sql* sql) {
    const std::optional<double> value = QueryNumber(c.value);
    const bool isNumber = value.has_value();
    const double n = value.value_or(0);
    // Label values are stored folded; the file's own facts are upper-cased by
    // the database, which knows only ASCII.
    const QString wanted =
        text.endsWith(QLatin1String(".folded")) ? foldCase(c.value) : asciiUpper(c.value);
    // A year alone is both a number and a time.
    TimeSpan span;
    bool isTime = false;
    if (const auto parsed = QueryTime(c.value)) {
        span = *parsed;
        isTime = true;
    }
    switch (c.comparison) {
        case Comparison::Equals:
            *sql << "(" << text << " = ";
            sql->bind(wanted);
            if (isNumber && !number.isEmpty()) {
                *sql << " OR " << number << " = ";
                sql->bind(n);
            }
            if (isTime && !time.isEmpty()) {
                *sql << " OR (" << time << " >= ";
                sql->bind(span.start) << " AND " << time << " < ";
                sql->bind(span.end()) << ")";
            }
            *sql << ")";
            break;
        case Comparison::Contains:
        case Comparison::Word:
            // A plain search for the text: no character of it is special.
            *sql << (m_connection.backend() == Backend::SQLite ? "instr(" : "strpos(") << text
                 << ", ";
            sql->bind(wanted) << ") > 0";
            break;
        case Comparison::AtLeast:
        case Comparison::AtMost: {
            const bool least = c.comparison == Comparison::AtLeast;
            *sql << "(";
            if (isNumber) {
                *sql << (number.isEmpty() ? QStringLiteral("1 = 0") : number)
                     << (least ? " >= " : " <= ");
                if (!number.isEmpty()) {
                    sql->bind(n);
                }
            }
            if (isNumber && isTime) {
                *sql << " OR ";
            }
            if (time.isEmpty() || !isTime) {
                if (!isNumber) {
                    *sql << "1 = 0";
                }
            } else {
                // A time names a span: "<= 1979-03-05" takes in the whole day.
                *sql << time << (least ? " >= " : " < ");
                sql->bind(least ? span.start : span.end());
            }
            *sql << ")";
            break;
        }
    }
}

// A condition on the file itself, or a free word: a test of each file.
void QuerySql::fileTest(const Condition& c, Sql* sql) {
    if (c.comparison == Comparison::Word) {
        // The words' index finds the files with a word that starts like
        // each word of the free word; their values then must hold it whole.
        *sql << "(";
        for (const QString& word : wordsOf(c.value)) {
            *sql << "f.id IN (SELECT w.file_id FROM label_words w WHERE w.word >= ";
            sql->bind(word) << " AND w.word < ";
            sql->bind(pastPrefix(word)) << ") AND ";
        }
        *sql << "(EXISTS (SELECT 1 FROM label_values v WHERE v.file_id = f.id AND ";
        valueTest(c, QStringLiteral("v.folded"), QString(), QString(), sql);
        *sql << ") OR ";
        valueTest(c, QStringLiteral("upper(f.path)"), QString(), QString(), sql);
        *sql << "))";
        return;
    }
    const QString column = factColumn(c.fact);
    if (c.fact == FileFact::FrameTime) {
        // A file with no time sorts last (kNoTime) and is never within a span.
        const TimeSpan span = QueryTime(c.value).value_or(TimeSpan{});
        *sql << "(" << column << " >= ";
        sql->bind(c.comparison == Comparison::AtMost ? -kNoTime : span.start);
        *sql << " AND " << column << " < ";
        sql->bind(c.comparison == Comparison::AtLeast ? kNoTime : span.end()) << ")";
        return;
    }
    if (FactIsNumber(c.fact)) {
        const double n = QueryNumber(c.value).value_or(0);
        *sql << column
             << (c.comparison == Comparison::Equals    ? " = "
                 : c.comparison == Comparison::AtLeast ? " >= "
                                                       : " <= ");
        sql->bind(n);
    } else {
        valueTest(c, QStringLiteral("upper(%1)").arg(column), QString(), QString(), sql);
    }
}

// Whether a node's files can be written as a set of file ids drawn from
// the label values alone (label conditions, and ANDs and ORs of them):
// such a set is found through the values' indexes, and only the files in
// it are read.
bool QuerySql::fromValues(const QueryNode& node) {
    if (node.kind == QueryNode::Kind::Condition) {
        return node.condition.fact == FileFact::None &&
               node.condition.comparison != Comparison::Word;
    }
    return std::all_of(node.children.begin(), node.children.end(), fromValues);
}

// Whether a node asks only of the files' own facts (no label values, no
// free words).
bool QuerySql::onFileFacts(const QueryNode& node) {
    if (node.kind == QueryNode::Kind::Condition) {
        return node.condition.fact != FileFact::None;
    }
    return std::all_of(node.children.begin(), node.children.end(), onFileFacts);
}

bool QuerySql::isRange(const QueryNode& node) {
    return node.kind == QueryNode::Kind::Condition && node.condition.fact == FileFact::None &&
           (node.condition.comparison == Comparison::AtLeast ||
            node.condition.comparison == Comparison::AtMost);
}

// The files whose value of one keyword passes every condition given (one,
// or both ends of a range: "START_TIME>=A START_TIME<=B" tests one value).
bool QuerySql::valuesSet(const std::vector<const Condition*>& conditions, Sql* sql,
                         Problem& problem) {
    std::vector<std::int64_t> keys;
    if (!keysFor(conditions.front()->keyword, conditions.front()->object, &keys, problem)) {
        return false;
    }
    *sql << "SELECT v.file_id FROM label_values v WHERE ";
    if (keys.empty()) {
        *sql << "1 = 0";  // no label in the catalog has the keyword
        return true;
    }
    *sql << "v.key_id IN (";
    sql->bindList(keys) << ")";
    for (const Condition* c : conditions) {
        *sql << " AND ";
        valueTest(*c, QStringLiteral("v.folded"), QStringLiteral("v.number"),
                  QStringLiteral("v.time"), sql);
    }
    return true;
}

// The members of an AND or OR of sets: children from the values, with
// the ends of a range on one keyword in an AND taken together.
bool QuerySql::setMembers(const QueryNode& node, std::vector<Sql>* members, Problem& problem) {
    const bool all = node.kind == QueryNode::Kind::And;
    std::vector<bool> done(node.children.size(), false);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const QueryNode& child = node.children[i];
        if (done[i] || !fromValues(child)) {
            continue;
        }
        Sql member;
        if (child.kind == QueryNode::Kind::Condition) {
            std::vector<const Condition*> together{&child.condition};
            for (std::size_t j = i + 1; all && isRange(child) && j < node.children.size(); ++j) {
                const Condition& other = node.children[j].condition;
                if (isRange(node.children[j]) && other.keyword == child.condition.keyword &&
                    other.object == child.condition.object) {
                    together.push_back(&other);
                    done[j] = true;
                }
            }
            if (!valuesSet(together, &member, problem)) {
                return false;
            }
        } else {
            // A compound inside a compound stands as a table of its own.
            member << "SELECT s.file_id FROM (";
            if (!setSql(child, &member, problem)) {
                return false;
            }
            member << ") s";
        }
        members->push_back(std::move(member));
    }
    return true;
}

void QuerySql::joinSets(const std::vector<Sql>& members, const char* glue, Sql* sql) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            *sql << glue;
        }
        sql->append(members[i]);
    }
}

// A node from the values as one SELECT of file ids.
bool QuerySql::setSql(const QueryNode& node, Sql* sql, Problem& problem) {
    if (node.kind == QueryNode::Kind::Condition) {
        return valuesSet({&node.condition}, sql, problem);
    }
    std::vector<Sql> members;
    if (!setMembers(node, &members, problem)) {
        return false;
    }
    joinSets(members, node.kind == QueryNode::Kind::And ? " INTERSECT " : " UNION ", sql);
    return true;
}

bool QuerySql::nodeSql(const QueryNode& node, Sql* sql, Problem& problem) {
    if (fromValues(node)) {
        *sql << "f.id IN (";
        if (!setSql(node, sql, problem)) {
            return false;
        }
        *sql << ")";
        return true;
    }
    if (node.kind == QueryNode::Kind::Condition) {
        fileTest(node.condition, sql);
        return true;
    }
    const bool all = node.kind == QueryNode::Kind::And;
    *sql << "(";
    bool first = true;
    const auto next = [&] {
        if (!first) {
            *sql << (all ? " AND " : " OR ");
        }
        first = false;
    };
    if (all) {
        // What comes from the values is found as one set, the rest tested on it.
        std::vector<Sql> members;
        if (!setMembers(node, &members, problem)) {
            return false;
        }
        if (!members.empty()) {
            next();
            *sql << "f.id IN (";
            joinSets(members, " INTERSECT ", sql);
            *sql << ")";
        }
    }
    for (const QueryNode& child : node.children) {
        if (all && fromValues(child)) {
            continue;
        }
        next();
        if (!nodeSql(child, sql, problem)) {
            return false;
        }
    }
    *sql << ")";
    return true;
}

// A query of one condition, or an AND of conditions, on the values
// (the ends of a range on one keyword together), as the conditions each
// file must pass: `groups` in the query's order.
bool QuerySql::conditionGroups(const QueryNode& root,
                               std::vector<std::vector<const Condition*>>* groups) {
    if (root.kind == QueryNode::Kind::Condition) {
        groups->push_back({&root.condition});
        return true;
    }
    if (root.kind != QueryNode::Kind::And) {
        return false;
    }
    std::vector<bool> done(root.children.size(), false);
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        const QueryNode& child = root.children[i];
        if (child.kind != QueryNode::Kind::Condition) {
            return false;
        }
        if (done[i]) {
            continue;
        }
        groups->push_back({&child.condition});
        for (std::size_t j = i + 1; isRange(child) && j < root.children.size(); ++j) {
            const Condition& other = root.children[j].condition;
            if (isRange(root.children[j]) && other.keyword == child.condition.keyword &&
                other.object == child.condition.object) {
                groups->back().push_back(&other);
                done[j] = true;
            }
        }
    }
    return true;
}

// Whether the file `id` has a value of one keyword that passes every
// condition of a group, as an EXISTS on its values.
bool QuerySql::groupTest(const std::vector<const Condition*>& group, const QString& id, Sql* sql,
                         Problem& problem) {
    std::vector<std::int64_t> keys;
    if (!keysFor(group.front()->keyword, group.front()->object, &keys, problem)) {
        return false;
    }
    if (keys.empty()) {
        *sql << "1 = 0";  // no label in the catalog has the keyword
        return true;
    }
    // An equality is looked up through the values' index, by value and
    // file. Any other test reads the file's values of the keyword, its
    // values kept out of the planner's hands ("+"): through the keyword's
    // index SQLite would read every value in a range (a month of
    // START_TIME) for each file tested.
    const QString own =
        group.front()->comparison == Comparison::Equals ? QString() : QStringLiteral("+");
    *sql << "EXISTS (SELECT 1 FROM label_values t WHERE t.file_id = " << id << " AND t.key_id IN (";
    sql->bindList(keys) << ")";
    for (const Condition* c : group) {
        *sql << " AND ";
        valueTest(*c, own + QStringLiteral("t.folded"), own + QStringLiteral("t.number"),
                  own + QStringLiteral("t.time"), sql);
    }
    *sql << ")";
    return true;
}

// A query of `groups` counted without gathering its files: the groups'
// files intersected in file order, or (beside a containment, which would
// read every value of its keyword) the files of its first equality found
// through the values' index, each once, and tested for the other groups;
// `test` is the whole query as a test of the file `id`, for walking an
// index of files. False in `possible` when no group is an equality: the
// matches of a range of times lie together, far along the walk of the
// files by time, each file met before them tested.
bool QuerySql::countByTest(const std::vector<std::vector<const Condition*>>& groups,
                           const QString& id, Sql* count, Sql* test, bool* possible,
                           Problem& problem) {
    const auto driver =
        std::size_t(std::find_if(groups.begin(), groups.end(),
                                 [](const std::vector<const Condition*>& group) {
                                     return group.front()->comparison == Comparison::Equals;
                                 }) -
                    groups.begin());
    *possible = driver < groups.size();
    if (!*possible) {
        return true;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            *test << " AND ";
        }
        if (!groupTest(groups[i], id, test, problem)) {
            return false;
        }
    }
    const bool contains =
        std::any_of(groups.begin(), groups.end(), [](const std::vector<const Condition*>& group) {
            return group.front()->comparison == Comparison::Contains;
        });
    if (groups.size() > 1 && !contains) {
        // Each group's files come off the values' index in file order
        // (an equality's, at least), so that in that order SQLite
        // intersects them by merging, without a table of either.
        *count << "SELECT count(*) FROM (";
        for (std::size_t i = 0; i < groups.size(); ++i) {
            *count << (i > 0 ? " INTERSECT " : "");
            if (!valuesSet(groups[i], count, problem)) {
                return false;
            }
        }
        *count << " ORDER BY 1)";
        return true;
    }
    *count << "SELECT count(*) FROM (SELECT DISTINCT s.file_id FROM (";
    if (!valuesSet(groups[driver], count, problem)) {
        return false;
    }
    *count << ") s) d";
    bool firstOther = true;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i != driver) {
            *count << (firstOther ? " WHERE " : " AND ");
            firstOther = false;
            if (!groupTest(groups[i], QStringLiteral("d.file_id"), count, problem)) {
                return false;
            }
        }
    }
    return true;
}

// Whether any value of the keys is a number / a time.
bool QuerySql::keysHold(const std::vector<std::int64_t>& keys, const char* column, bool* holds,
                        Problem& problem) {
    Sql sql;
    sql << "SELECT 1 FROM label_values WHERE key_id IN (";
    sql.bindList(keys) << ") AND " << column << " IS NOT NULL LIMIT 1";
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot search"))) {
        return false;
    }
    *holds = query.next();
    return true;
}
}  // namespace catalog
