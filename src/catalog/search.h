// Searching the catalog: a request's page of matches, answered afresh by the
// search strategy that suits its query and order (see search.cpp), or read
// by id from a search remembered while the catalog is unchanged.
#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "connection.h"
#include "pages.h"
#include "query.h"
#include "querysql.h"

namespace catalog {

class Search {
public:
    explicit Search(Connection& connection);

    bool search(const SearchRequest& request, SearchPage* page, Problem& problem);

private:
    bool tellUnknownKeywords(const ParsedQuery& parsed, const SortKey& sort, SearchPage* page,
                             Problem& problem);

public:
private:
    // What tells whether the catalog changed: SQLite's count of the commits
    // of other connections, and this connection's own.
    struct DataVersion {
        std::int64_t others = 0;
        std::int64_t own = 0;
        bool operator==(const DataVersion& o) const { return others == o.others && own == o.own; }
    };

    // A search answered, with (once a later page was asked for) the ids of
    // all its matches in order.
    struct Remembered {
        QString query;
        QString sort;
        DataVersion version;
        bool ordered = false;
        std::vector<std::int64_t> ids;
    };

    // How the page's statement is to read the matches, as a strategy left it.
    struct Plan {
        Sql where;                      // the matches, as a WHERE on the files "f"
        bool walk = false;              // walk the files' time index to the page
        bool walkValues = false;        // walk the sort keyword's values to the page
        std::optional<Sql> memberTest;  // for walkValues: the query as a test of
                                        // "v.file_id"; none: temp.search_files
        bool countWithPage = false;     // the page's statement counts the matches
    };

    // What a strategy did: it failed, it does not suit the request, it
    // answered it (no page to read: past the last match), or it planned how
    // the page is read.
    enum class Outcome { Failed, Declined, Answered, Planned };

    // Where the request's order comes from.
    struct Order {
        bool byFrameTime = false;  // the default order (when the frame was taken)
        bool byKeyword = false;    // a label keyword's values
    };
    static Order orderOf(const SortKey& sort);

    bool evaluate(const SearchRequest& request, const ParsedQuery& parsed, const SortKey& sort,
                  SearchPage* page, Problem& problem, std::vector<std::int64_t>* ordered);
    Outcome countedThenWalked(const SearchRequest& request, const ParsedQuery& parsed,
                              const SortKey& sort, Plan* plan, SearchPage* page, Problem& problem,
                              const std::vector<std::int64_t>* ordered);
    Outcome gatheredSet(const SearchRequest& request, const ParsedQuery& parsed,
                        const SortKey& sort, Plan* plan, SearchPage* page, Problem& problem,
                        const std::vector<std::int64_t>* ordered);
    Outcome factsCountedApart(const SearchRequest& request, const ParsedQuery& parsed,
                              const SortKey& sort, Plan* plan, SearchPage* page, Problem& problem,
                              const std::vector<std::int64_t>* ordered);
    Outcome countedPlainly(const SearchRequest& request, const ParsedQuery& parsed, Plan* plan,
                           SearchPage* page, Problem& problem,
                           const std::vector<std::int64_t>* ordered);
    bool readPage(const SearchRequest& request, const SortKey& sort, const Plan& plan,
                  SearchPage* page, Problem& problem, std::vector<std::int64_t>* ordered);
    bool walkSortValues(const SearchRequest& request, const SortKey& sort, std::int64_t key,
                        const QString& valueColumn, const Sql* member, SearchPage* page,
                        bool* complete, Problem& problem);

    // The single number a statement selects.
    bool countOf(const Sql& sql, std::int64_t* value, Problem& problem);
    bool countMatches(const Plan& plan, SearchPage* page, Problem& problem);
    bool countFiles(std::int64_t* files, Problem& problem);
    // The column of the sort keys' values a sort compares: their times, else
    // their numbers, else their text.
    bool sortColumn(const std::vector<std::int64_t>& keys, QString* column, Problem& problem);

    std::optional<DataVersion> dataVersion();
    Remembered* remembered(const SearchRequest& request, const DataVersion& version);
    void remember(const SearchRequest& request, const DataVersion& version);
    bool pageOf(const Remembered& known, const SearchRequest& request, const SortKey& sort,
                SearchPage* page, Problem& problem);

    Connection& m_connection;
    QuerySql m_sql;
    Pages m_pages;
    std::list<Remembered> m_remembered;
};

}  // namespace catalog
