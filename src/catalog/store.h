// Writing indexed files into the catalog, each replacing what was stored for
// its path, and forgetting files; reading back the files stored under a path
// (for the indexer's comparison) and the catalog's counts.
#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "connection.h"

namespace catalog {

// The sort time of a file with none: after every real time, so that the
// default order can walk an index with no special case for "none".
constexpr double kNoTime = 1e300;

class Store {
public:
    explicit Store(Connection& connection);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool filesUnder(const QString& root, std::vector<StoredFile>* files, Problem& problem);
    bool forget(const std::vector<std::int64_t>& ids, Problem& problem);
    // Files the database refuses are left out and added to `unstored` (when
    // given); the call fails only when the catalog does.
    bool store(const std::vector<IndexedFile>& files, std::vector<UnstoredFile>* unstored,
               Problem& problem);
    bool markIndexed(Problem& problem);
    bool stats(CatalogStats* stats, Problem& problem);

private:
    QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& slot, const QString& text);
    bool keyId(const QString& keyword, const QString& object, std::int64_t* id, Problem& problem);
    bool storeOne(const IndexedFile& file, Problem& problem);
    QString valuesFromJson() const;
    QString wordsFromJson() const;

    Connection& m_connection;
    // Key ids by object path, then keyword.
    QHash<QString, QHash<QString, std::int64_t>> m_keyCache;
    std::unique_ptr<QSqlQuery> m_insertKey, m_selectKey, m_dropValues, m_dropThumb, m_dropWords,
        m_dropFile, m_insertFile, m_insertThumb, m_insertValues, m_insertWords;
};

}  // namespace catalog
