// The catalog's tables: their creation, the checks made on opening a
// catalog, the indexes added to one made by an earlier ORN, and the setting
// aside of a catalog that cannot be used.
#include "schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <cstring>
#include <set>

namespace catalog {

const QString kServerSchema = QStringLiteral("orn");

namespace {

// Marks an SQLite file as ORN's catalog ("ORNC").
constexpr int kApplicationId = 0x4F524E43;
// A writer that finds the catalog busy waits this long for the other one.
constexpr int kBusyTimeoutMs = 60000;
// The page cache of one connection, in KiB (SQLite's negative cache_size).
constexpr int kCacheKiB = 32768;
// Reads map the file rather than copy every page through read(): a search
// touches pages all over a large catalog. SQLite caps it at its own limit.
constexpr qint64 kMapBytes = qint64(1) << 34;
// Pages the write-ahead log grows to before it is copied into the catalog.
// Each copy waits for the disk (fsync) twice; at SQLite's default of 1,000
// pages an indexing run would spend much of its time waiting for that.
constexpr int kCheckpointPages = 16384;
constexpr int kDefaultServerPort = 5432;
// How long connecting to a server may take.
constexpr int kServerConnectSeconds = 10;
// How long one statement on a server may run (a store of a transaction's
// files, a page of a search).
constexpr int kServerStatementMs = 300000;
// TCP keepalives on a server's connection: idle seconds before the first
// probe, seconds between probes, probes unanswered before it is dead.
constexpr int kKeepaliveIdleSeconds = 30;
constexpr int kKeepaliveIntervalSeconds = 10;
constexpr int kKeepaliveCount = 3;

// Statements of the schema; %ID% and the other marks are replaced per back end.
const char* const kSchema[] = {
    "CREATE TABLE catalog_version (version %INT% NOT NULL)",
    "CREATE TABLE catalog_info (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE files ("
    " id %ID%,"
    " path %PATH% NOT NULL UNIQUE,"
    " folder %PATH% NOT NULL,"
    " name %PATH% NOT NULL,"
    " size %INT% NOT NULL,"
    " modified %INT% NOT NULL,"
    " label_modified %INT% NOT NULL,"
    " kind TEXT NOT NULL,"
    " lines %INT% NOT NULL,"
    " line_samples %INT% NOT NULL,"
    " sample_type TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " sort_time %REAL% NOT NULL,"
    " time_text TEXT NOT NULL)",
    "CREATE INDEX files_folder ON files (folder)",
    "CREATE INDEX files_time ON files (sort_time, name, path)",
    "CREATE INDEX files_name ON files (name, path)",
    "%KIND_INDEX%",
    "CREATE TABLE label_keys (id %ID%, keyword TEXT NOT NULL, object TEXT NOT NULL,"
    " UNIQUE (keyword, object))",
    // Kept in file order (SQLite stores the rows in the primary key's order),
    // so that a file's values are read together, and every index on the
    // values carries the file.
    // `folded` is the value in upper case, which comparisons use: an index on
    // it answers them alone, where one on upper(value) would send every
    // match back to the table for its value.
    "CREATE TABLE label_values (file_id %INT% NOT NULL, key_id %INT% NOT NULL,"
    " position %INT% NOT NULL, value TEXT NOT NULL, folded TEXT NOT NULL, number %REAL%,"
    " time %REAL%, PRIMARY KEY (file_id, key_id, position))%WITHOUT_ROWID%",
    "%TEXT_INDEX%",
    // The words of each file's values and path, for free words.
    "CREATE TABLE label_words (word %PATH% NOT NULL, file_id %INT% NOT NULL,"
    " PRIMARY KEY (word, file_id))%WITHOUT_ROWID%",
    "CREATE INDEX label_words_file ON label_words (file_id)",
    "CREATE INDEX label_values_number ON label_values (key_id, number) WHERE number IS NOT NULL",
    "CREATE INDEX label_values_time ON label_values (key_id, time) WHERE time IS NOT NULL",
    "CREATE TABLE thumbnails (file_id %INT% PRIMARY KEY, width %INT% NOT NULL,"
    " height %INT% NOT NULL, picture %BLOB% NOT NULL)",
};

// Counts the files of a kind ("KIND=compressed", the way to ask for every
// frame) without reading their rows. Added when a catalog made before it is
// opened.
const QLatin1String kKindIndex("CREATE INDEX IF NOT EXISTS files_kind ON files (upper(kind))");

QString schemaStatement(const char* statement, Backend backend) {
    QString s = QString::fromLatin1(statement);
    const bool lite = backend == Backend::SQLite;
    // Equality and containment on values go through this index. A PostgreSQL
    // b-tree entry must stay under a third of a page, and a label's notes can
    // be longer, so the server hashes the value instead (for equality).
    s.replace(QLatin1String("%TEXT_INDEX%"),
              lite ? QLatin1String("CREATE INDEX label_values_text ON label_values"
                                   " (key_id, folded)")
                   : QLatin1String("CREATE INDEX label_values_text ON label_values"
                                   " USING hash (folded)"));
    s.replace(QLatin1String("%KIND_INDEX%"), kKindIndex);
    s.replace(QLatin1String("%ID%"), lite ? QLatin1String("INTEGER PRIMARY KEY")
                                          : QLatin1String("BIGINT GENERATED BY DEFAULT AS "
                                                          "IDENTITY PRIMARY KEY"));
    s.replace(QLatin1String("%INT%"), lite ? QLatin1String("INTEGER") : QLatin1String("BIGINT"));
    s.replace(QLatin1String("%REAL%"),
              lite ? QLatin1String("REAL") : QLatin1String("DOUBLE PRECISION"));
    s.replace(QLatin1String("%BLOB%"), lite ? QLatin1String("BLOB") : QLatin1String("BYTEA"));
    s.replace(QLatin1String("%WITHOUT_ROWID%"),
              lite ? QLatin1String(" WITHOUT ROWID") : QLatin1String(""));
    // Paths sort and compare byte by byte on both, whatever the server's locale.
    s.replace(QLatin1String("%PATH%"),
              lite ? QLatin1String("TEXT") : QLatin1String("TEXT COLLATE \"C\""));
    return s;
}

const char* const kTables[] = {"catalog_version", "catalog_info", "files",     "label_keys",
                               "label_values",    "label_words",  "thumbnails"};

QString timeSuffix() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// A name beside `path` that is not taken: path + suffix, then with -2, -3 ...
QString freeName(const QString& path, const QString& suffix) {
    QString candidate = path + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = path + suffix + QStringLiteral("-%1").arg(n);
    }
    return candidate;
}

// The first bytes of every SQLite file.
constexpr char kSqliteMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
constexpr int kSqliteMagicBytes = 16;
// Where an SQLite file's header keeps the application id (big-endian).
constexpr int kApplicationIdOffset = 68;

// What the first bytes of a file say about it.
enum class Header { Missing, Empty, Sqlite, OursSpoilt, Foreign, Unreadable };

Header readHeader(const QString& path, QString* why) {
    QFile file(path);
    if (!file.exists()) {
        return Header::Missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return Header::Unreadable;
    }
    const QByteArray head = file.read(kApplicationIdOffset + 4);
    if (head.isEmpty()) {
        return file.error() == QFileDevice::NoError ? Header::Empty : Header::Unreadable;
    }
    if (head.size() >= kSqliteMagicBytes &&
        std::memcmp(head.constData(), kSqliteMagic, kSqliteMagicBytes) == 0) {
        return Header::Sqlite;
    }
    // The mark is further in than what overwrites the start of a file.
    if (head.size() == kApplicationIdOffset + 4) {
        const auto byte = [&](int i) { return quint32(quint8(head[kApplicationIdOffset + i])); };
        if ((byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)) == quint32(kApplicationId)) {
            return Header::OursSpoilt;
        }
    }
    return Header::Foreign;
}

// Opens a connection's catalog: on SQLite a file, set aside and started
// afresh only when it is certainly ORN's and unusable; on a server a schema
// of its own.
class SchemaSetup {
public:
    SchemaSetup(Connection& connection, OpenMode mode) : m_connection(connection), m_mode(mode) {}

    bool openSqlite(QStringList* notices, Problem& problem);
    bool openServer(QStringList* notices, Problem& problem);
    bool blank() const { return m_blank; }

private:
    enum class Verdict { Usable, Empty, Damaged, NotOurs, OtherVersion, Failed };

    bool connectSqlite(Problem& problem, bool immutable = false);
    Verdict inspectSqlite(QString* why);
    Verdict inspectSqliteNow(QString* why);
    bool prepareSqlite(bool create, QStringList* notices, Problem& problem);
    bool ensureIndexes(QStringList* notices, Problem& problem);
    bool createTables(Problem& problem);
    bool prepareServer(QStringList* notices, Problem& problem);
    bool refuse(Problem& problem, const QString& why);

    Connection& m_connection;
    OpenMode m_mode;
    // The version of the catalog inspectSqlite found, when it was another.
    int m_otherVersion = 0;
    // SQLite's code for why inspectSqlite could not read the file.
    int m_lastCode = 0;
    bool m_blank = false;
};

bool SchemaSetup::refuse(Problem& problem, const QString& why) {
    problem.badRequest = false;
    problem.text = QStringLiteral("catalog %1: %2").arg(m_connection.shown(), why);
    return false;
}

bool SchemaSetup::connectSqlite(Problem& problem, bool immutable) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection.name());
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (m_mode == OpenMode::Read) {
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    if (immutable) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(m_connection.location()).absoluteFilePath())
                .toString(QUrl::FullyEncoded) +
            QStringLiteral("?immutable=1"));
    } else {
        db.setDatabaseName(m_connection.location());
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        return m_connection.fail(problem, QStringLiteral("cannot open"), db.lastError());
    }
    return true;
}

bool SchemaSetup::openSqlite(QStringList* notices, Problem& problem) {
    const QString location = m_connection.location();
    const QFileInfo info(location);
    QString why;
    const Header header = readHeader(location, &why);
    switch (header) {
        case Header::Missing:
            if (m_mode == OpenMode::Read) {
                return refuse(problem,
                              QStringLiteral("there is no catalog there (index a volume "
                                             "first, or name the catalog with --catalog)"));
            }
            if (!QDir().mkpath(info.absolutePath())) {
                return refuse(
                    problem,
                    QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));
            }
            break;
        case Header::Empty:
            if (m_mode == OpenMode::Read) {
                m_blank = true;
                return true;
            }
            break;
        case Header::Unreadable:
            return refuse(problem,
                          QStringLiteral("cannot read it (%1); it is left as it is").arg(why));
        case Header::Foreign:
            return refuse(problem,
                          QStringLiteral("it is not an SQLite file, so not an ORN catalog; "
                                         "it is left as it is (name another file)"));
        case Header::OursSpoilt:
        case Header::Sqlite:
            break;
    }
    if (header == Header::OursSpoilt) {
        if (m_mode == OpenMode::Read) {
            return refuse(problem, QStringLiteral("it is damaged or not a database (its header is "
                                                  "not SQLite's); the next indexing run sets it "
                                                  "aside and starts afresh"));
        }
        QString text;
        if (!SetAsideDamagedSqlite(m_connection,
                                   QStringLiteral("it is damaged or not a database (its header "
                                                  "is not SQLite's)"),
                                   &text)) {
            return refuse(problem, text);
        }
        notices->push_back(text);
    }
    for (int attempt = 0;; ++attempt) {
        if (!connectSqlite(problem)) {
            return false;
        }
        Verdict verdict = inspectSqlite(&why);
        // A catalog in a folder the reader cannot write: SQLite cannot share
        // its log with writers there, so none can be writing; with no log
        // left beside it, the file alone is the whole catalog.
        if (verdict == Verdict::Failed && m_mode == OpenMode::Read &&
            (m_lastCode == kSqliteReadOnly || m_lastCode == kSqliteCannotOpen) &&
            !QFileInfo::exists(location + QStringLiteral("-wal"))) {
            m_connection.close();
            if (!connectSqlite(problem, true)) {
                return false;
            }
            verdict = inspectSqlite(&why);
        }
        switch (verdict) {
            case Verdict::Usable:
            case Verdict::Empty:
                if (verdict == Verdict::Empty && m_mode == OpenMode::Read) {
                    m_blank = true;
                    return true;
                }
                return prepareSqlite(verdict == Verdict::Empty, notices, problem);
            case Verdict::Failed:
                return refuse(problem, why);
            case Verdict::NotOurs:
                return refuse(
                    problem,
                    QStringLiteral("%1; it is left as it is (name another file)").arg(why));
            case Verdict::Damaged:
            case Verdict::OtherVersion:
                break;
        }
        if (m_mode == OpenMode::Read) {
            return refuse(problem,
                          QStringLiteral("%1; the next indexing run sets it aside and starts "
                                         "afresh")
                              .arg(why));
        }
        if (attempt > 0) {
            return refuse(problem, why);
        }
        if (verdict == Verdict::Damaged) {
            QString text;
            if (!SetAsideDamagedSqlite(m_connection, why, &text)) {
                return refuse(problem, text);
            }
            notices->push_back(text);
            continue;
        }
        m_connection.close();
        const QString target = freeName(
            location, QStringLiteral(".version-%1-%2").arg(m_otherVersion).arg(timeSuffix()));
        if (!QFile::rename(location, target)) {
            return refuse(problem,
                          QStringLiteral("%1, and it cannot be set aside as %2").arg(why, target));
        }
        for (const char* journal : {"-wal", "-shm"}) {
            const QString side = location + QLatin1String(journal);
            if (QFileInfo::exists(side)) {
                QFile::rename(side, target + QLatin1String(journal));
            }
        }
        notices->push_back(QStringLiteral("catalog %1: %2; it was set aside as %3 and a new "
                                          "catalog started")
                               .arg(m_connection.shown(), why, target));
    }
}

// What the open file is, read in one transaction: a catalog being created by
// another process is seen either not yet begun or whole, never half made.
SchemaSetup::Verdict SchemaSetup::inspectSqlite(QString* why) {
    QSqlQuery begin(m_connection.db());
    if (!begin.exec(QStringLiteral("BEGIN"))) {
        m_lastCode = SqliteCode(begin.lastError());
        *why = QStringLiteral("cannot read it (%1); it is left as it is")
                   .arg(begin.lastError().databaseText().trimmed());
        return Verdict::Failed;
    }
    const Verdict verdict = inspectSqliteNow(why);
    QSqlQuery end(m_connection.db());
    end.exec(QStringLiteral("COMMIT"));
    return verdict;
}

SchemaSetup::Verdict SchemaSetup::inspectSqliteNow(QString* why) {
    QSqlQuery query(m_connection.db());
    // An error that is not the file's own damage (a lock, a full disk, an
    // I/O error, no permission) says nothing about the catalog.
    const auto failed = [&](const QSqlError& error) {
        const int code = SqliteCode(error);
        m_lastCode = code;
        const QString detail = error.databaseText().trimmed();
        if (code == kSqliteCorrupt || code == kSqliteNotADatabase) {
            QString finding;
            m_connection.clearCorrupt();
            if (ConfirmSqliteDamage(m_connection, &finding)) {
                *why = QStringLiteral("it is damaged (%1)").arg(finding);
                return Verdict::Damaged;
            }
        }
        *why = QStringLiteral("cannot read it (%1); it is left as it is").arg(detail);
        return Verdict::Failed;
    };
    const auto pragma = [&](const char* name, int* value) {
        if (!query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) || !query.next()) {
            return false;
        }
        *value = query.value(0).toInt();
        query.finish();
        return true;
    };
    int applicationId = 0;
    int userVersion = 0;
    if (!pragma("application_id", &applicationId) || !pragma("user_version", &userVersion)) {
        return failed(query.lastError());
    }
    std::set<QString> tables;
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        return failed(query.lastError());
    }
    while (query.next()) {
        tables.insert(query.value(0).toString());
    }
    query.finish();
    if (applicationId == 0 && userVersion == 0 && tables.empty()) {
        return Verdict::Empty;
    }
    if (applicationId != kApplicationId) {
        *why = QStringLiteral("it is not an ORN catalog (an SQLite database without ORN's mark)");
        return Verdict::NotOurs;
    }
    if (userVersion != kSchemaVersion) {
        m_otherVersion = userVersion;
        *why = QStringLiteral("it is a catalog of version %1, and this ORN keeps version %2")
                   .arg(userVersion)
                   .arg(kSchemaVersion);
        return Verdict::OtherVersion;
    }
    for (const char* table : kTables) {
        if (tables.count(QLatin1String(table)) == 0) {
            *why =
                QStringLiteral("it is damaged (the table %1 is missing)").arg(QLatin1String(table));
            return Verdict::Damaged;
        }
    }
    return Verdict::Usable;
}

bool SchemaSetup::prepareSqlite(bool create, QStringList* notices, Problem& problem) {
    if (m_mode == OpenMode::Read) {
        for (const QString& pragma : {QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB),
                                      QStringLiteral("PRAGMA mmap_size = %1").arg(kMapBytes)}) {
            if (!m_connection.exec(pragma, problem, QStringLiteral("cannot set up"))) {
                return false;
            }
        }
        return ensureIndexes(notices, problem);
    }
    if (create) {
        // Created under the write lock, and looked at again there: another
        // process may have created it since we looked.
        if (!m_connection.begin(problem)) {
            return false;
        }
        QString why;
        const Verdict now = inspectSqliteNow(&why);
        if (now == Verdict::Empty) {
            if (!createTables(problem) ||
                !m_connection.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
                                   problem, QStringLiteral("cannot mark the catalog")) ||
                !m_connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
                                   problem, QStringLiteral("cannot mark the catalog"))) {
                m_connection.rollback();
                return false;
            }
        } else if (now != Verdict::Usable) {
            m_connection.rollback();
            return refuse(problem, why);
        }
        if (!m_connection.commit(problem)) {
            return false;
        }
    }
    // WAL: readers never wait for the writer, and a killed writer loses
    // only its open transaction. NORMAL sync is safe with WAL.
    for (const QString& pragma :
         {QStringLiteral("PRAGMA journal_mode = WAL"),
          QStringLiteral("PRAGMA synchronous = NORMAL"),
          QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB),
          QStringLiteral("PRAGMA mmap_size = %1").arg(kMapBytes),
          QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kCheckpointPages)}) {
        if (!m_connection.exec(pragma, problem, QStringLiteral("cannot set up"))) {
            return false;
        }
    }
    return ensureIndexes(notices, problem);
}

// Adds the indexes that a catalog made by an earlier ORN of the same
// version lacks; reading, only notes that they are missing.
bool SchemaSetup::ensureIndexes(QStringList* notices, Problem& problem) {
    QSqlQuery query(m_connection.db());
    if (!query.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'files_kind'")) ||
        !query.next()) {
        return m_connection.fail(problem, QStringLiteral("cannot read the catalog"),
                                 query.lastError());
    }
    const bool present = query.value(0).toInt() > 0;
    query.finish();
    if (present) {
        return true;
    }
    if (m_mode == OpenMode::Read) {
        notices->push_back(QStringLiteral("catalog %1: it lacks the index of kinds, which the next "
                                          "indexing run adds (counting kinds is slower until then)")
                               .arg(m_connection.shown()));
        return true;
    }
    if (!m_connection.begin(problem)) {
        return false;
    }
    if (!m_connection.exec(kKindIndex, problem, QStringLiteral("cannot add an index"))) {
        m_connection.rollback();
        return false;
    }
    return m_connection.commit(problem);
}

bool SchemaSetup::createTables(Problem& problem) {
    for (const char* statement : kSchema) {
        if (!m_connection.exec(schemaStatement(statement, m_connection.backend()), problem,
                               QStringLiteral("cannot create the tables"))) {
            return false;
        }
    }
    Sql version;
    version << "INSERT INTO catalog_version (version) VALUES (";
    version.bind(kSchemaVersion) << ")";
    QSqlQuery query(m_connection.db());
    return m_connection.run(version, query, problem, QStringLiteral("cannot create the tables"));
}

bool SchemaSetup::openServer(QStringList* notices, Problem& problem) {
    const QUrl url(m_connection.location());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection.name());
        if (!db.isValid()) {
            problem.text = QStringLiteral(
                               "catalog %1: PostgreSQL cannot be reached from here (Qt's "
                               "PostgreSQL driver "
                               "is not installed)")
                               .arg(m_connection.shown());
            return false;
        }
        const QUrlQuery options(url);
        db.setHostName(options.hasQueryItem(QStringLiteral("host"))
                           ? options.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                           : url.host());
        db.setPort(url.port(kDefaultServerPort));
        db.setUserName(url.userName(QUrl::FullyDecoded));
        db.setPassword(url.password(QUrl::FullyDecoded));
        db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
        // A server that does not answer is told of, not waited for forever;
        // keepalives find a server whose machine or network went away.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                            "keepalives_interval=%3;keepalives_count=%4")
                                 .arg(kServerConnectSeconds)
                                 .arg(kKeepaliveIdleSeconds)
                                 .arg(kKeepaliveIntervalSeconds)
                                 .arg(kKeepaliveCount));
        const ServerWait wait(Backend::PostgreSQL);
        if (!db.open()) {
            return m_connection.fail(problem, QStringLiteral("cannot connect"), db.lastError());
        }
    }
    // Quiet the server's notices ("relation exists") on standard error. The
    // server's JIT compiler spends far longer compiling a search of many
    // words than running it; a statement that still runs away is stopped.
    for (const QString& setting :
         {QStringLiteral("SET client_min_messages TO WARNING"), QStringLiteral("SET jit = off"),
          QStringLiteral("SET statement_timeout = %1").arg(kServerStatementMs)}) {
        if (!m_connection.exec(setting, problem, QStringLiteral("cannot set up"))) {
            return false;
        }
    }
    // Reading takes no turn among the writers.
    const bool begun = m_mode == OpenMode::Read
                           ? m_connection.exec(QStringLiteral("BEGIN"), problem,
                                               QStringLiteral("cannot start a transaction"))
                           : m_connection.begin(problem);
    if (!begun) {
        return false;
    }
    const bool ok = prepareServer(notices, problem);
    if (!ok) {
        m_connection.rollback();
        return false;
    }
    return m_connection.commit(problem) &&
           m_connection.exec(QStringLiteral("SET search_path TO %1").arg(kServerSchema), problem,
                             QStringLiteral("cannot set up"));
}

bool SchemaSetup::prepareServer(QStringList* notices, Problem& problem) {
    QSqlQuery query(m_connection.db());
    Sql lock;
    lock << "SELECT pg_advisory_xact_lock(";
    lock.bind(qlonglong(kSchemaLockKey)) << ")";
    if (!m_connection.run(lock, query, problem, QStringLiteral("cannot lock the catalog"))) {
        return false;
    }
    query.finish();
    Sql exists;
    exists << "SELECT count(*) FROM information_schema.schemata WHERE schema_name = ";
    exists.bind(kServerSchema);
    if (!m_connection.run(exists, query, problem, QStringLiteral("cannot read the catalog")) ||
        !query.next()) {
        return false;
    }
    const bool schemaExists = query.value(0).toLongLong() > 0;
    query.finish();
    if (!schemaExists && m_mode == OpenMode::Read) {
        return refuse(problem, QStringLiteral("there is no catalog there (index a volume first)"));
    }
    if (schemaExists) {
        int version = 0;
        Sql versionTable;
        versionTable << "SELECT to_regclass(";
        versionTable.bind(kServerSchema + QStringLiteral(".catalog_version")) << ") IS NOT NULL";
        if (!m_connection.run(versionTable, query, problem,
                              QStringLiteral("cannot read the catalog")) ||
            !query.next()) {
            return false;
        }
        const bool hasVersion = query.value(0).toBool();
        query.finish();
        // ORN's schema holds its version table from the first transaction.
        if (!hasVersion) {
            return refuse(problem, QStringLiteral("the schema %1 there is not ORN's (it has no "
                                                  "catalog_version table); it is left as it is")
                                       .arg(kServerSchema));
        }
        if (!query.exec(
                QStringLiteral("SELECT max(version) FROM %1.catalog_version").arg(kServerSchema)) ||
            !query.next()) {
            return m_connection.fail(problem, QStringLiteral("cannot read the catalog"),
                                     query.lastError());
        }
        version = query.value(0).toInt();
        query.finish();
        if (version == kSchemaVersion) {
            return m_connection.exec(
                QStringLiteral("SET LOCAL search_path TO %1").arg(kServerSchema), problem,
                QStringLiteral("cannot set up"));
        }
        if (m_mode == OpenMode::Read) {
            return refuse(problem, QStringLiteral("it holds a catalog of version %1, and this ORN "
                                                  "keeps version %2; the next indexing run sets "
                                                  "it aside and starts afresh")
                                       .arg(version)
                                       .arg(kSchemaVersion));
        }
        // The name is ours: a version number and a time, nothing from outside.
        const QString setAside = QStringLiteral("%1_version_%2_%3")
                                     .arg(kServerSchema)
                                     .arg(version)
                                     .arg(timeSuffix().toLower());
        if (!m_connection.exec(
                QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(kServerSchema, setAside),
                problem, QStringLiteral("cannot set aside the catalog of another version"))) {
            return false;
        }
        notices->push_back(
            QStringLiteral("catalog %1: it held a catalog of version %2, and this ORN keeps "
                           "version %3; it was set aside as the schema %4 and a new catalog "
                           "started")
                .arg(m_connection.shown())
                .arg(version)
                .arg(kSchemaVersion)
                .arg(setAside));
    }
    return m_connection.exec(QStringLiteral("CREATE SCHEMA %1").arg(kServerSchema), problem,
                             QStringLiteral("cannot create the catalog")) &&
           m_connection.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(kServerSchema),
                             problem, QStringLiteral("cannot set up")) &&
           createTables(problem);
}

}  // namespace

bool OpenSqliteCatalog(Connection& connection, OpenMode mode, QStringList* notices,
                       Problem& problem, bool* blank) {
    SchemaSetup setup(connection, mode);
    const bool ok = setup.openSqlite(notices, problem);
    *blank = setup.blank();
    return ok;
}

bool OpenServerCatalog(Connection& connection, OpenMode mode, QStringList* notices,
                       Problem& problem) {
    return SchemaSetup(connection, mode).openServer(notices, problem);
}

bool ConfirmSqliteDamage(Connection& connection, QString* finding) {
    QSqlQuery query(connection.db());
    // One finding is enough to know; the check still reads the whole file.
    if (!query.exec(QStringLiteral("PRAGMA integrity_check(1)"))) {
        const int code = SqliteCode(query.lastError());
        *finding = query.lastError().databaseText().trimmed();
        return code == kSqliteCorrupt || code == kSqliteNotADatabase;
    }
    if (!query.next()) {
        return false;
    }
    *finding = query.value(0).toString();
    query.finish();
    return *finding != QLatin1String("ok");
}

bool SetAsideDamagedSqlite(Connection& connection, const QString& why, QString* text) {
    const QString location = connection.location();
    connection.close();
    const QString target = freeName(location, QStringLiteral(".damaged-%1").arg(timeSuffix()));
    if (!QFile::rename(location, target)) {
        *text = QStringLiteral("%1, and it cannot be set aside as %2").arg(why, target);
        return false;
    }
    // The journal files belong to the file set aside.
    for (const char* journal : {"-wal", "-shm"}) {
        const QString side = location + QLatin1String(journal);
        if (QFileInfo::exists(side)) {
            QFile::rename(side, target + QLatin1String(journal));
        }
    }
    *text = QStringLiteral("catalog %1: %2; it was set aside as %3 and a new catalog started")
                .arg(connection.shown(), why, target);
    return true;
}

}  // namespace catalog
