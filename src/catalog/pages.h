// A page of a search's matches: the columns of a match's row by name, and
// what a page's matches carry beside their files.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "connection.h"
#include "localrules.h"
#include "querysql.h"

class QSqlQuery;

namespace catalog {

// The columns of a match's row, in the order every page's statement selects
// them: the file's own (MatchFileColumns()), then the value it was sorted by
// (where the statement selects one), then the count of every match (where
// the statement counts them).
enum class MatchColumn {
    Id,
    Path,
    Name,
    Size,
    Modified,
    LabelModified,
    Kind,
    Reason,
    Lines,
    LineSamples,
    SortValue,
    Total,
};

// The file's own columns of a match's row, as SQL over the files "f".
QString MatchFileColumns();

class Pages {
public:
    Pages(Connection& connection, QuerySql& sql);

    // Forgets the folders listed for the search before.
    void startSearch();
    // A match from its row and (with `sortValue`) the value it was sorted by,
    // with how its file stands now.
    Match matchOf(const QSqlQuery& query, bool sortValue);
    // What a page's matches carry beside their files: the keyword's value
    // they were sorted by, the columns asked for, the thumbnails.
    bool fillPage(const SearchRequest& request, const std::vector<std::int64_t>& sortKeys,
                  SearchPage* page, Problem& problem);

private:
    std::vector<std::int64_t> pageIds(const SearchPage& page) const;
    std::unordered_map<std::int64_t, std::size_t> pageIndex(const SearchPage& page) const;
    bool firstValues(const std::vector<std::int64_t>& keys, const SearchPage& page,
                     std::unordered_map<std::int64_t, QString>* values, Problem& problem);
    bool fillSortValues(const std::vector<std::int64_t>& keys, SearchPage* page, Problem& problem);
    bool fillColumns(const QStringList& columns, SearchPage* page, Problem& problem);
    bool fillFactColumn(FileFact fact, int column, SearchPage* page, Problem& problem);
    bool fillThumbnails(SearchPage* page, Problem& problem);

    Connection& m_connection;
    QuerySql& m_sql;
    // The labels beside the files of the folder the search under way last
    // looked in, for how each match's file stands now.
    FolderLabels m_labels;
};

}  // namespace catalog
