// The catalog's public face: where a catalog is, opening one, and each call
// handed to the part that does it (schema.h, store.h, search.h).
#include "catalog.h"

#include <QStandardPaths>
#include <QUrl>

#include "connection.h"
#include "localrules.h"
#include "query.h"
#include "schema.h"
#include "search.h"
#include "store.h"

namespace catalog {
namespace {

const QString kCatalogFileName = QStringLiteral("catalog.sqlite");
const QString kDataFolderName = QStringLiteral("ORN");
const char kCatalogVariable[] = "ORN_CATALOG";

// The problem a caller asked to hear of, or a throwaway one: the parts below
// always say what failed.
class ProblemOut {
public:
    explicit ProblemOut(Problem* problem) : m_problem(problem ? problem : &m_unused) {}
    operator Problem&() { return *m_problem; }

private:
    Problem m_unused;
    Problem* m_problem;
};

}  // namespace

QString DefaultCatalogLocation() {
    const QByteArray named = qgetenv(kCatalogVariable);
    if (!named.isEmpty()) {
        return QString::fromLocal8Bit(named);
    }
    // ORN's data folder whatever the running program calls itself.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + kDataFolderName + QLatin1Char('/') + kCatalogFileName;
}

bool IsServerLocation(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://")) ||
           location.startsWith(QLatin1String("postgres://"));
}

std::optional<FileStamp> StampOf(const QString& path) {
    FolderLabels labels;
    return stampOf(path, labels);
}

const char* const kFrameTimeKeyword = "START_TIME";

int FrameTimeRank(const QString& keyword) {
    if (keyword == QLatin1String(kFrameTimeKeyword)) {
        return 0;
    }
    if (keyword == QLatin1String("IMAGE_TIME")) {
        return 1;
    }
    if (keyword.endsWith(QLatin1String("_START_TIME"))) {
        return 2;
    }
    if (keyword == QLatin1String("STOP_TIME")) {
        return 3;
    }
    return -1;
}

bool BeyondDatabaseLimits(const QString& text) {
    // What SQLite and PostgreSQL say when a statement is too large for them,
    // rather than wrong.
    static const char* const kLimits[] = {
        "too many terms in compound SELECT",
        "Expression tree is too large",
        "parser stack overflow",
        "too many SQL variables",
        "string or blob too big",
        "too many FROM clause terms",
        "stack depth limit exceeded",
        "too many arguments",
        "LIKE or GLOB pattern too complex",
        "at most 64 tables in a join",
    };
    for (const char* limit : kLimits) {
        if (text.contains(QLatin1String(limit), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString CheckRequest(const SearchRequest& request) {
    const ParsedQuery parsed = ParseQuery(request.query);
    if (!parsed.ok()) {
        return parsed.error;
    }
    QString sortError;
    ParseSortKey(request.sort, &sortError);
    return sortError.isEmpty() ? QString() : QStringLiteral("--sort: ") + sortError;
}

const char* FileStateName(FileState state) {
    switch (state) {
        case FileState::Unchanged:
            return "unchanged";
        case FileState::Changed:
            return "changed";
        case FileState::Missing:
            return "missing";
    }
    return "";
}

// Whether a failure's text is a database's limit on the size of a statement.
bool BeyondDatabaseLimits(const QString& text);

class Catalog::Impl {
public:
    Impl(Backend backend, QString location, QString shown, OpenMode mode)
        : mode(mode),
          connection(backend, std::move(location), std::move(shown)),
          store(connection),
          search(connection) {}

    // A call's result, looked into when SQLite found the file corrupt: on
    // SQLite's own confirmation, a catalog opened for writing is set aside
    // (the next indexing run starts afresh); one opened for reading is
    // left as it is, and the problem says so.
    bool checked(bool ok, Problem& problem) {
        if (ok || connection.backend() != Backend::SQLite || !connection.sawCorruption()) {
            return ok;
        }
        connection.clearCorrupt();
        connection.rollback();
        QString finding;
        if (!ConfirmSqliteDamage(connection, &finding)) {
            return false;
        }
        const QString why = QStringLiteral("it is damaged (SQLite's check finds: %1)").arg(finding);
        if (mode == OpenMode::Read) {
            problem.text = QStringLiteral(
                               "catalog %1: %2; the next indexing run sets it aside and "
                               "starts afresh")
                               .arg(connection.shown(), why);
            return false;
        }
        QString text;
        if (SetAsideDamagedSqlite(connection, why, &text)) {
            text += QStringLiteral(": index again to rebuild it");
        }
        problem.text = text;
        return false;
    }

    OpenMode mode;
    // Read from a file that holds no catalog yet: every answer is empty.
    bool blank = false;
    // Between beginSnapshot and endSnapshot.
    bool inSnapshot = false;
    // Declared first: the parts' prepared statements go before it.
    Connection connection;
    Store store;
    Search search;
};

Catalog::Catalog(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Catalog::~Catalog() = default;

std::unique_ptr<Catalog> Catalog::Open(const QString& location, QStringList* notices,
                                       Problem* problem, OpenMode mode) {
    const bool server = IsServerLocation(location);
    const QString shown = server ? QUrl(location).toString(QUrl::RemovePassword) : location;
    auto impl = std::make_unique<Impl>(server ? Backend::PostgreSQL : Backend::SQLite, location,
                                       shown, mode);
    QStringList ignored;
    QStringList* noticeList = notices ? notices : &ignored;
    ProblemOut problemOut(problem);
    const bool ok =
        server ? OpenServerCatalog(impl->connection, mode, noticeList, problemOut)
               : OpenSqliteCatalog(impl->connection, mode, noticeList, problemOut, &impl->blank);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<Catalog>(new Catalog(std::move(impl)));
}

Backend Catalog::backend() const {
    return m_impl->connection.backend();
}

QString Catalog::location() const {
    return m_impl->connection.shown();
}

bool Catalog::filesUnder(const QString& root, std::vector<StoredFile>* files, Problem* problem) {
    ProblemOut out(problem);
    return m_impl->checked(m_impl->store.filesUnder(root, files, out), out);
}

bool Catalog::forget(const std::vector<std::int64_t>& ids, Problem* problem) {
    ProblemOut out(problem);
    return m_impl->checked(m_impl->store.forget(ids, out), out);
}

bool Catalog::store(const std::vector<IndexedFile>& files, Problem* problem,
                    std::vector<UnstoredFile>* unstored) {
    ProblemOut out(problem);
    return m_impl->checked(m_impl->store.store(files, unstored, out), out);
}

bool Catalog::markIndexed(Problem* problem) {
    ProblemOut out(problem);
    return m_impl->checked(m_impl->store.markIndexed(out), out);
}

bool Catalog::search(const SearchRequest& request, SearchPage* page, Problem* problem) {
    ProblemOut out(problem);
    if (m_impl->blank) {
        *page = SearchPage{};
        Problem& said = out;
        said.text = CheckRequest(request);
        said.badRequest = !said.text.isEmpty();
        return said.text.isEmpty();
    }
    if (m_impl->search.search(request, page, out)) {
        return true;
    }
    Problem& said = out;
    if (!said.badRequest && BeyondDatabaseLimits(said.text)) {
        said.text = QStringLiteral(
                        "the query is too large for the catalog to answer (%1): use "
                        "fewer words and conditions, or fewer nested groups")
                        .arg(said.text.section(QStringLiteral(": "), -1));
        said.badRequest = true;
        return false;
    }
    return m_impl->checked(false, out);
}

bool Catalog::beginSnapshot(Problem* problem) {
    ProblemOut out(problem);
    if (m_impl->blank || m_impl->inSnapshot) {
        return true;
    }
    const QString what = QStringLiteral("cannot start reading");
    m_impl->inSnapshot =
        m_impl->connection.exec(m_impl->connection.backend() == Backend::SQLite
                                    ? QStringLiteral("BEGIN")
                                    : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"),
                                out, what);
    return m_impl->inSnapshot;
}

void Catalog::endSnapshot() {
    if (m_impl->inSnapshot) {
        m_impl->inSnapshot = false;
        m_impl->connection.rollback();  // nothing was written
    }
}

bool Catalog::stats(CatalogStats* stats, Problem* problem) {
    ProblemOut out(problem);
    if (m_impl->blank) {
        *stats = CatalogStats{};
        stats->location = location();
        return true;
    }
    return m_impl->checked(m_impl->store.stats(stats, out), out);
}

}  // namespace catalog
