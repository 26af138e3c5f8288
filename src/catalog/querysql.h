// A parsed query (query.h) written as SQL over the catalog's tables. Every
// value from the query is bound, never pasted into the text.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "connection.h"
#include "query.h"

namespace catalog {

// The conditions one value of a keyword must pass together: one condition,
// or both ends of a range ("START_TIME>=A START_TIME<=B").
using ConditionGroup = std::vector<const Condition*>;

class QuerySql {
public:
    explicit QuerySql(Connection& connection);

    // The keys a keyword (inside an object, when one is written) stands for.
    bool keysFor(const QString& keyword, const QString& object, std::vector<std::int64_t>* ids,
                 Problem& problem);
    // Whether any value of the keys is a number / a time (`column` "number" or "time").
    bool keysHold(const std::vector<std::int64_t>& keys, const char* column, bool* holds,
                  Problem& problem);

    // The column of the files table (as "f") that holds a fact.
    static QString factColumn(FileFact fact);
    // Whether a node's files can be written as a set of file ids drawn from
    // the label values alone (label conditions, and ANDs and ORs of them).
    static bool fromValues(const QueryNode& node);
    // Whether a node asks only of the files' own facts.
    static bool onFileFacts(const QueryNode& node);
    static bool isRange(const QueryNode& node);
    // A query of one condition, or an AND of conditions, on the values, as
    // the groups each file must pass, in the query's order; false for any
    // other query.
    static bool conditionGroups(const QueryNode& root, std::vector<ConditionGroup>* groups);

    // A comparison of `text` (value text) and, where the query's value is a
    // number or time, of the `number` and `time` columns beside it (either
    // may be empty where there is none).
    void valueTest(const Condition& c, const QString& text, const QString& number,
                   const QString& time, Sql* sql);
    // The files whose value of one keyword passes every condition of a group.
    bool valuesSet(const ConditionGroup& conditions, Sql* sql, Problem& problem);
    // A node from the values as one SELECT of file ids.
    bool setSql(const QueryNode& node, Sql* sql, Problem& problem);
    // Any node as a test of the file "f".
    bool nodeSql(const QueryNode& node, Sql* sql, Problem& problem);
    // Whether the file `id` has a value of one keyword that passes every
    // condition of a group.
    bool groupTest(const ConditionGroup& group, const QString& id, Sql* sql, Problem& problem);
    // A query of groups counted without gathering its files (see the definition).
    bool countByTest(const std::vector<ConditionGroup>& groups, const QString& id, Sql* count,
                     Sql* test, bool* possible, Problem& problem);

private:
    void fileTest(const Condition& c, Sql* sql);
    bool setMembers(const QueryNode& node, std::vector<Sql>* members, Problem& problem);
    static void joinSets(const std::vector<Sql>& members, const char* glue, Sql* sql);

    Connection& m_connection;
};

}  // namespace catalog
