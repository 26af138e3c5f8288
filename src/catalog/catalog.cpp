// The catalog database: opening (and setting aside what cannot be used),
// storing indexed files, searching.
#include "catalog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "labeltime.h"
#include "query.h"

namespace catalog {
namespace {

namespace fs = std::filesystem;

const QString kCatalogFileName = QStringLiteral("catalog.sqlite");
const QString kDataFolderName = QStringLiteral("ORN");
const char kCatalogVariable[] = "ORN_CATALOG";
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
// The schema of a PostgreSQL catalog, inside the database named.
const QString kServerSchema = QStringLiteral("orn");
// Serialises the creation of a server catalog between processes.
constexpr std::int64_t kSchemaLockKey = 0x4F524E43;
// Serialises the writing transactions of a server catalog.
constexpr std::int64_t kWriteLockKey = kSchemaLockKey + 1;
constexpr int kDefaultServerPort = 5432;
// Files forgotten by one statement, at most (well below both back ends'
// limits on bound values).
constexpr int kFilesPerDelete = 64;
// Room reserved for one label statement in the JSON of a file's statements.
constexpr int kJsonBytesPerStatement = 64;
// The sort time of a file with none: after every real time, so that the
// default order can walk an index with no special case for "none".
constexpr double kNoTime = 1e300;

const QString kKindCompressed = QStringLiteral("compressed");
const QString kKindUncompressed = QStringLiteral("uncompressed");

std::atomic<int> connectionCounter{0};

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

// Upper case as both back ends' upper() does it for labels: ASCII letters only.
QString asciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return out;
}

// The words free words are looked up by: runs of letters and digits that hold
// a letter, in upper case. Runs of digits alone (parts of numbers and times)
// are not words; a free word made of them is looked for in every value.
std::vector<QString> wordsOf(const QString& text) {
    std::vector<QString> words;
    QString word;
    bool letter = false;
    const auto end = [&] {
        if (letter) {
            words.push_back(word);
        }
        word.clear();
        letter = false;
    };
    for (const QChar c : text) {
        const bool isLetter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                              (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (isLetter || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            word.append(isLetter ? QChar(c.unicode() & ~0x20) : c);
            letter = letter || isLetter;
        } else {
            end();
        }
    }
    end();
    return words;
}

// The first text after every text that starts with `prefix` (ASCII letters
// and digits), for a range that finds the prefix.
QString pastPrefix(const QString& prefix) {
    QString past = prefix;
    past[past.size() - 1] = QChar(past[past.size() - 1].unicode() + 1);
    return past;
}

// A JSON string of `value`.
void appendJsonText(QString& out, const QString& value) {
    out += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}

// A JSON number that reads back as the same double, or null.
void appendJsonNumber(QString& out, const std::optional<double>& value) {
    if (value && std::isfinite(*value)) {
        out += QString::number(*value, 'g', QLocale::FloatingPointShortest);
    } else {
        out += QLatin1String("null");
    }
}

// Text bound as text: a null QString would be bound as NULL.
QVariant text(const QString& value) {
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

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

// A SQL text being built with the values it binds, in order.
struct Sql {
    QString text;
    QVariantList binds;

    Sql& operator<<(const QString& part) {
        text += part;
        return *this;
    }
    Sql& operator<<(const char* part) {
        text += QLatin1String(part);
        return *this;
    }
    Sql& bind(const QVariant& value) {
        text += QLatin1Char('?');
        binds.push_back(value);
        return *this;
    }
    Sql& bindList(const std::vector<std::int64_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                text += QLatin1Char(',');
            }
            bind(QVariant(qlonglong(values[i])));
        }
        return *this;
    }
    void append(const Sql& other) {
        text += other.text;
        binds += other.binds;
    }
};

}  // namespace

IndexedFile::Prepared PrepareToStore(const IndexedFile& file) {
    IndexedFile::Prepared out;
    QString& rows = out.statements;
    rows.reserve(int(file.labels.size()) * kJsonBytesPerStatement);
    rows += QLatin1Char('[');
    for (std::size_t at = 0; at < file.labels.size(); ++at) {
        const LabelEntry& entry = file.labels[at];
        if (at > 0) {
            rows += QLatin1Char(',');
        }
        rows += QLatin1Char('[');
        appendJsonText(rows, entry.keyword);
        rows += QLatin1Char(',');
        appendJsonText(rows, entry.object);
        rows += QLatin1Char(',');
        appendJsonText(rows, entry.value);
        rows += QLatin1Char(',');
        appendJsonText(rows, asciiUpper(entry.value));
        rows += QLatin1Char(',');
        appendJsonNumber(rows, entry.number);
        rows += QLatin1Char(',');
        appendJsonNumber(rows, entry.time);
        rows += QLatin1Char(']');
    }
    rows += QLatin1Char(']');

    std::vector<QString> words = wordsOf(file.path);
    for (const LabelEntry& entry : file.labels) {
        std::vector<QString> more = wordsOf(entry.value);
        words.insert(words.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    out.words = QStringLiteral("[");
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w > 0) {
            out.words += QLatin1Char(',');
        }
        appendJsonText(out.words, words[w]);
    }
    out.words += QLatin1Char(']');
    return out;
}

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

namespace {

std::string asciiUpperName(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - ('a' - 'A'));
        }
    }
    return name;
}

// The labels beside data files in the folder last asked about, found as
// SiblingLabel finds one (the first entry in the folder's order whose name,
// in upper case, is the data file's stem with .LBL, and that is a regular
// file). A page's matches mostly share a folder (a volume's frames lie in
// folders of hundreds, in the order they were taken), which is then listed
// once for the page rather than once for each match.
class FolderLabels {
public:
    fs::path of(const fs::path& dataFile) {
        fs::path folder = dataFile.parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        if (!listed_ || folder != folder_) {
            list(folder);
        }
        const auto found = labels_.find(asciiUpperName(dataFile.stem().string() + ".LBL"));
        return found == labels_.end() ? fs::path() : found->second;
    }

private:
    void list(const fs::path& folder) {
        folder_ = folder;
        listed_ = true;
        labels_.clear();
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = asciiUpperName(it->path().filename().string());
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".LBL") == 0 &&
                labels_.count(name) == 0 && it->is_regular_file(ec)) {
                labels_.emplace(std::move(name), it->path());
            }
            ec.clear();
        }
    }

    fs::path folder_;
    bool listed_ = false;
    std::unordered_map<std::string, fs::path> labels_;
};

std::optional<FileStamp> stampOf(const QString& path, FolderLabels& labels) {
    std::error_code ec;
    const fs::path p = fs::path(path.toStdString());
    if (!fs::is_regular_file(p, ec)) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = std::int64_t(fs::file_size(p, ec));
    if (ec) {
        return std::nullopt;
    }
    stamp.modified = std::int64_t(fs::last_write_time(p, ec).time_since_epoch().count());
    if (ec) {
        return std::nullopt;
    }
    const fs::path label = labels.of(p);
    if (!label.empty() && label != p) {
        const auto labelTime = fs::last_write_time(label, ec);
        if (!ec) {
            stamp.labelModified = std::int64_t(labelTime.time_since_epoch().count());
        }
    }
    return stamp;
}

}  // namespace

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

class Catalog::Impl {
public:
    Impl(Backend backend, QString location, QString shown)
        : backend_(backend),
          location_(std::move(location)),
          shown_(std::move(shown)),
          connection_(QStringLiteral("orn-catalog-%1").arg(connectionCounter++)) {}

    ~Impl() { close(); }

    void close() {
        keyCache_.clear();
        // Prepared statements go before their connection.
        for (std::unique_ptr<QSqlQuery>* statement :
             {&insertKey_, &selectKey_, &dropValues_, &dropThumb_, &dropWords_, &dropFile_,
              &insertFile_, &insertThumb_}) {
            statement->reset();
        }
        insertValues_.reset();
        insertWords_.reset();
        if (QSqlDatabase::contains(connection_)) {
            {
                QSqlDatabase db = QSqlDatabase::database(connection_, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(connection_);
        }
    }

    QSqlDatabase db() const { return QSqlDatabase::database(connection_, false); }

    bool fail(Problem* problem, const QString& what, const QSqlError& error) const {
        if (problem) {
            problem->badRequest = false;
            QString detail = error.databaseText().trimmed();
            if (detail.isEmpty()) {
                detail = error.driverText().trimmed();
            }
            problem->text = QStringLiteral("catalog %1: %2: %3").arg(shown_, what, detail);
        }
        return false;
    }

    bool run(QSqlQuery& query, Problem* problem, const QString& what) const {
        if (!query.exec()) {
            return fail(problem, what, query.lastError());
        }
        return true;
    }

    bool run(const Sql& sql, QSqlQuery& query, Problem* problem, const QString& what) const {
        query.setForwardOnly(true);
        if (!query.prepare(sql.text)) {
            return fail(problem, what, query.lastError());
        }
        for (const QVariant& value : sql.binds) {
            query.addBindValue(value);
        }
        return run(query, problem, what);
    }

    bool exec(const QString& statement, Problem* problem, const QString& what) const {
        QSqlQuery query(db());
        if (!query.exec(statement)) {
            return fail(problem, what, query.lastError());
        }
        return true;
    }

    // Starts a transaction that writes. Writers take turns, on both back ends:
    // two indexing runs storing the same files in different orders would
    // otherwise lock each other's rows and deadlock.
    bool begin(Problem* problem) {
        if (backend_ == Backend::SQLite) {
            // IMMEDIATE: the write lock is taken at once (waiting its turn),
            // not at the first write, where waiting could fail at once.
            return exec(QStringLiteral("BEGIN IMMEDIATE"), problem,
                        QStringLiteral("cannot start a transaction"));
        }
        if (!exec(QStringLiteral("BEGIN"), problem, QStringLiteral("cannot start a transaction"))) {
            return false;
        }
        Sql lock;
        lock << "SELECT pg_advisory_xact_lock(";
        lock.bind(qlonglong(kWriteLockKey)) << ")";
        QSqlQuery query(db());
        if (!run(lock, query, problem, QStringLiteral("cannot start a transaction"))) {
            rollback();
            return false;
        }
        return true;
    }

    bool commit(Problem* problem) {
        // The searches remembered may no longer hold, whether or not it commits.
        ++writes_;
        return exec(QStringLiteral("COMMIT"), problem, QStringLiteral("cannot commit"));
    }

    void rollback() {
        QSqlQuery query(db());
        query.exec(QStringLiteral("ROLLBACK"));
        // Keys inserted by the transaction are gone with it.
        keyCache_.clear();
    }

    // --- Opening ---

    bool openSqlite(QStringList* notices, Problem* problem) {
        const QFileInfo info(location_);
        if (!QDir().mkpath(info.absolutePath())) {
            problem->text = QStringLiteral("catalog %1: cannot create the folder %2")
                                .arg(shown_, info.absolutePath());
            return false;
        }
        for (int attempt = 0;; ++attempt) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
                db.setDatabaseName(location_);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
                if (!db.open()) {
                    return fail(problem, QStringLiteral("cannot open"), db.lastError());
                }
            }
            QString setAside;
            QString why;
            const Verdict verdict = inspectSqlite(&why);
            if (verdict == Verdict::Usable || verdict == Verdict::Empty) {
                return prepareSqlite(verdict == Verdict::Empty, problem);
            }
            if (attempt > 0) {
                problem->text = QStringLiteral("catalog %1: %2").arg(shown_, why);
                return false;
            }
            close();
            const QString suffix =
                verdict == Verdict::OtherVersion
                    ? QStringLiteral(".version-%1-%2").arg(otherVersion_).arg(timeSuffix())
                    : QStringLiteral(".damaged-%1").arg(timeSuffix());
            const QString target = freeName(location_, suffix);
            if (!QFile::rename(location_, target)) {
                problem->text = QStringLiteral("catalog %1: %2, and it cannot be set aside as %3")
                                    .arg(shown_, why, target);
                return false;
            }
            // The journal files belong to the file set aside.
            for (const char* journal : {"-wal", "-shm"}) {
                const QString side = location_ + QLatin1String(journal);
                if (QFileInfo::exists(side)) {
                    QFile::rename(side, target + QLatin1String(journal));
                }
            }
            notices->push_back(QStringLiteral("catalog %1: %2; it was set aside as %3 and a new "
                                              "catalog started")
                                   .arg(shown_, why, target));
        }
    }

    enum class Verdict { Usable, Empty, Damaged, OtherVersion };

    Verdict inspectSqlite(QString* why) {
        QSqlQuery query(db());
        const auto pragma = [&](const char* name, int* value) {
            if (!query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) ||
                !query.next()) {
                return false;
            }
            *value = query.value(0).toInt();
            query.finish();
            return true;
        };
        int applicationId = 0;
        int userVersion = 0;
        if (!pragma("application_id", &applicationId) || !pragma("user_version", &userVersion)) {
            *why = QStringLiteral("it is damaged or not a database (%1)")
                       .arg(query.lastError().databaseText().trimmed());
            return Verdict::Damaged;
        }
        std::set<QString> tables;
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            *why = QStringLiteral("it is damaged (%1)")
                       .arg(query.lastError().databaseText().trimmed());
            return Verdict::Damaged;
        }
        while (query.next()) {
            tables.insert(query.value(0).toString());
        }
        query.finish();
        if (applicationId == 0 && userVersion == 0 && tables.empty()) {
            return Verdict::Empty;
        }
        if (applicationId != kApplicationId) {
            *why = QStringLiteral("it is not an ORN catalog");
            return Verdict::Damaged;
        }
        if (userVersion != kSchemaVersion) {
            otherVersion_ = userVersion;
            *why = QStringLiteral("it is a catalog of version %1, and this ORN keeps version %2")
                       .arg(userVersion)
                       .arg(kSchemaVersion);
            return Verdict::OtherVersion;
        }
        for (const char* table : kTables) {
            if (tables.count(QLatin1String(table)) == 0) {
                *why = QStringLiteral("it is damaged (the table %1 is missing)")
                           .arg(QLatin1String(table));
                return Verdict::Damaged;
            }
        }
        return Verdict::Usable;
    }

    bool prepareSqlite(bool create, Problem* problem) {
        // WAL: readers never wait for the writer, and a killed writer loses
        // only its open transaction. NORMAL sync is safe with WAL.
        for (const QString& pragma :
             {QStringLiteral("PRAGMA journal_mode = WAL"),
              QStringLiteral("PRAGMA synchronous = NORMAL"),
              QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB),
              QStringLiteral("PRAGMA mmap_size = %1").arg(kMapBytes),
              QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kCheckpointPages)}) {
            if (!exec(pragma, problem, QStringLiteral("cannot set up"))) {
                return false;
            }
        }
        if (!create) {
            return ensureIndexes(problem);
        }
        if (!begin(problem)) {
            return false;
        }
        // Another process may have created it since we looked.
        QSqlQuery query(db());
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next() &&
            query.value(0).toInt() == kSchemaVersion) {
            query.finish();
            return commit(problem);
        }
        query.finish();
        if (!createTables(problem) ||
            !exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId), problem,
                  QStringLiteral("cannot mark the catalog")) ||
            !exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), problem,
                  QStringLiteral("cannot mark the catalog"))) {
            rollback();
            return false;
        }
        return commit(problem);
    }

    // Adds the indexes that a catalog made by an earlier ORN of the same
    // version lacks.
    bool ensureIndexes(Problem* problem) {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'files_kind'")) ||
            !query.next()) {
            return fail(problem, QStringLiteral("cannot read the catalog"), query.lastError());
        }
        const bool present = query.value(0).toInt() > 0;
        query.finish();
        if (present) {
            return true;
        }
        if (!begin(problem)) {
            return false;
        }
        if (!exec(kKindIndex, problem, QStringLiteral("cannot add an index"))) {
            rollback();
            return false;
        }
        return commit(problem);
    }

    bool createTables(Problem* problem) {
        for (const char* statement : kSchema) {
            if (!exec(schemaStatement(statement, backend_), problem,
                      QStringLiteral("cannot create the tables"))) {
                return false;
            }
        }
        Sql version;
        version << "INSERT INTO catalog_version (version) VALUES (";
        version.bind(kSchemaVersion) << ")";
        QSqlQuery query(db());
        return run(version, query, problem, QStringLiteral("cannot create the tables"));
    }

    bool openServer(QStringList* notices, Problem* problem) {
        const QUrl url(location_);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
            if (!db.isValid()) {
                problem->text = QStringLiteral(
                                    "catalog %1: PostgreSQL cannot be reached from here (Qt's "
                                    "PostgreSQL driver "
                                    "is not installed)")
                                    .arg(shown_);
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
            if (!db.open()) {
                return fail(problem, QStringLiteral("cannot connect"), db.lastError());
            }
        }
        // Quiet the server's notices ("relation exists") on standard error.
        if (!exec(QStringLiteral("SET client_min_messages TO WARNING"), problem,
                  QStringLiteral("cannot set up")) ||
            !begin(problem)) {
            return false;
        }
        const bool ok = prepareServer(notices, problem);
        if (!ok) {
            rollback();
            return false;
        }
        return commit(problem) && exec(QStringLiteral("SET search_path TO %1").arg(kServerSchema),
                                       problem, QStringLiteral("cannot set up"));
    }

    bool prepareServer(QStringList* notices, Problem* problem) {
        QSqlQuery query(db());
        Sql lock;
        lock << "SELECT pg_advisory_xact_lock(";
        lock.bind(qlonglong(kSchemaLockKey)) << ")";
        if (!run(lock, query, problem, QStringLiteral("cannot lock the catalog"))) {
            return false;
        }
        query.finish();
        Sql exists;
        exists << "SELECT count(*) FROM information_schema.schemata WHERE schema_name = ";
        exists.bind(kServerSchema);
        if (!run(exists, query, problem, QStringLiteral("cannot read the catalog")) ||
            !query.next()) {
            return false;
        }
        const bool schemaExists = query.value(0).toLongLong() > 0;
        query.finish();
        if (schemaExists) {
            int version = 0;
            Sql versionTable;
            versionTable << "SELECT to_regclass(";
            versionTable.bind(kServerSchema + QStringLiteral(".catalog_version"))
                << ") IS NOT NULL";
            if (!run(versionTable, query, problem, QStringLiteral("cannot read the catalog")) ||
                !query.next()) {
                return false;
            }
            const bool hasVersion = query.value(0).toBool();
            query.finish();
            if (hasVersion) {
                if (!query.exec(QStringLiteral("SELECT max(version) FROM %1.catalog_version")
                                    .arg(kServerSchema)) ||
                    !query.next()) {
                    return fail(problem, QStringLiteral("cannot read the catalog"),
                                query.lastError());
                }
                version = query.value(0).toInt();
                query.finish();
            }
            if (version == kSchemaVersion) {
                return exec(QStringLiteral("SET LOCAL search_path TO %1").arg(kServerSchema),
                            problem, QStringLiteral("cannot set up"));
            }
            // The name is ours: a version number and a time, nothing from outside.
            const QString setAside = QStringLiteral("%1_version_%2_%3")
                                         .arg(kServerSchema)
                                         .arg(version)
                                         .arg(timeSuffix().toLower());
            if (!exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(kServerSchema, setAside),
                      problem, QStringLiteral("cannot set aside the catalog of another version"))) {
                return false;
            }
            notices->push_back(
                QStringLiteral("catalog %1: it held a catalog of version %2, and this ORN keeps "
                               "version %3; it was set aside as the schema %4 and a new catalog "
                               "started")
                    .arg(shown_)
                    .arg(version)
                    .arg(kSchemaVersion)
                    .arg(setAside));
        }
        return exec(QStringLiteral("CREATE SCHEMA %1").arg(kServerSchema), problem,
                    QStringLiteral("cannot create the catalog")) &&
               exec(QStringLiteral("SET LOCAL search_path TO %1").arg(kServerSchema), problem,
                    QStringLiteral("cannot set up")) &&
               createTables(problem);
    }

    // --- Indexing ---

    bool filesUnder(const QString& root, std::vector<StoredFile>* files, Problem* problem) {
        QString prefix = root;
        if (!prefix.endsWith(QLatin1Char('/'))) {
            prefix += QLatin1Char('/');
        }
        // LIKE narrows by the prefix (any case on SQLite); the exact test follows.
        QString pattern;
        for (const QChar c : prefix) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) {
                pattern.append(QLatin1Char('\\'));
            }
            pattern.append(c);
        }
        pattern.append(QLatin1Char('%'));
        Sql sql;
        sql << "SELECT id, path, size, modified, label_modified, kind FROM files WHERE path = ";
        sql.bind(root) << " OR path LIKE ";
        sql.bind(pattern) << " ESCAPE '\\'";
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot read the files"))) {
            return false;
        }
        while (query.next()) {
            StoredFile file;
            file.path = query.value(1).toString();
            if (file.path != root && !file.path.startsWith(prefix)) {
                continue;
            }
            file.id = query.value(0).toLongLong();
            file.stamp.size = query.value(2).toLongLong();
            file.stamp.modified = query.value(3).toLongLong();
            file.stamp.labelModified = query.value(4).toLongLong();
            file.kind = query.value(5).toString();
            files->push_back(std::move(file));
        }
        return true;
    }

    bool forget(const std::vector<std::int64_t>& ids, Problem* problem) {
        if (ids.empty()) {
            return true;
        }
        if (!begin(problem)) {
            return false;
        }
        for (std::size_t from = 0; from < ids.size(); from += kFilesPerDelete) {
            const std::vector<std::int64_t> some(
                ids.begin() + std::ptrdiff_t(from),
                ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + kFilesPerDelete)));
            for (const char* table : {"label_values", "label_words", "thumbnails"}) {
                Sql sql;
                sql << "DELETE FROM " << table << " WHERE file_id IN (";
                sql.bindList(some) << ")";
                QSqlQuery query(db());
                if (!run(sql, query, problem, QStringLiteral("cannot forget files"))) {
                    rollback();
                    return false;
                }
            }
            Sql sql;
            sql << "DELETE FROM files WHERE id IN (";
            sql.bindList(some) << ")";
            QSqlQuery query(db());
            if (!run(sql, query, problem, QStringLiteral("cannot forget files"))) {
                rollback();
                return false;
            }
        }
        return commit(problem);
    }

    QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& slot, const QString& text) {
        if (!slot) {
            slot = std::make_unique<QSqlQuery>(db());
            slot->setForwardOnly(true);
            slot->prepare(text);
        }
        return *slot;
    }

    bool keyId(const QString& keyword, const QString& object, std::int64_t* id, Problem* problem) {
        // Looked up without building a key: every statement of every file asks.
        QHash<QString, std::int64_t>& inObject = keyCache_[object];
        const auto found = inObject.constFind(keyword);
        if (found != inObject.constEnd()) {
            *id = found.value();
            return true;
        }
        QSqlQuery& insert = prepared(
            insertKey_, QStringLiteral("INSERT INTO label_keys (keyword, object) VALUES (?, ?) "
                                       "ON CONFLICT DO NOTHING"));
        insert.addBindValue(text(keyword));
        insert.addBindValue(text(object));
        if (!run(insert, problem, QStringLiteral("cannot store a keyword"))) {
            return false;
        }
        QSqlQuery& select =
            prepared(selectKey_,
                     QStringLiteral("SELECT id FROM label_keys WHERE keyword = ? AND object = ?"));
        select.addBindValue(text(keyword));
        select.addBindValue(text(object));
        if (!run(select, problem, QStringLiteral("cannot store a keyword")) || !select.next()) {
            return fail(problem, QStringLiteral("cannot store a keyword"), select.lastError());
        }
        *id = select.value(0).toLongLong();
        select.finish();
        inObject.insert(keyword, *id);
        return true;
    }

    bool storeOne(const IndexedFile& file, Problem* problem) {
        // The message is built only when it is needed.
        const QString what = QStringLiteral("cannot store a file");
        const auto failed = [&] {
            problem->text += QStringLiteral(" (%1)").arg(file.path);
            return false;
        };
        // What was stored for the path before goes first (a new file costs one lookup).
        QSqlQuery& dropFile =
            prepared(dropFile_, QStringLiteral("DELETE FROM files WHERE path = ? RETURNING id"));
        dropFile.addBindValue(file.path);
        if (!run(dropFile, problem, what)) {
            return failed();
        }
        std::vector<qlonglong> dropped;
        while (dropFile.next()) {
            dropped.push_back(dropFile.value(0).toLongLong());
        }
        dropFile.finish();
        for (const qlonglong old : dropped) {
            QSqlQuery& dropValues =
                prepared(dropValues_, QStringLiteral("DELETE FROM label_values WHERE file_id = ?"));
            dropValues.addBindValue(old);
            QSqlQuery& dropThumb =
                prepared(dropThumb_, QStringLiteral("DELETE FROM thumbnails WHERE file_id = ?"));
            dropThumb.addBindValue(old);
            QSqlQuery& dropWords =
                prepared(dropWords_, QStringLiteral("DELETE FROM label_words WHERE file_id = ?"));
            dropWords.addBindValue(old);
            if (!run(dropValues, problem, what) || !run(dropThumb, problem, what) ||
                !run(dropWords, problem, what)) {
                return failed();
            }
        }
        const int slash = file.path.lastIndexOf(QLatin1Char('/'));
        QSqlQuery& insert = prepared(
            insertFile_,
            QStringLiteral("INSERT INTO files (path, folder, name, size, modified, label_modified, "
                           "kind, lines, line_samples, sample_type, reason, sort_time, time_text) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
        insert.addBindValue(file.path);
        insert.addBindValue(slash > 0 ? file.path.left(slash) : QStringLiteral("/"));
        insert.addBindValue(file.path.mid(slash + 1));
        insert.addBindValue(qlonglong(file.stamp.size));
        insert.addBindValue(qlonglong(file.stamp.modified));
        insert.addBindValue(qlonglong(file.stamp.labelModified));
        insert.addBindValue(text(file.kind));
        insert.addBindValue(file.lines);
        insert.addBindValue(file.lineSamples);
        insert.addBindValue(text(file.sampleType));
        insert.addBindValue(text(file.reason));
        insert.addBindValue(file.time ? *file.time : kNoTime);
        insert.addBindValue(text(file.timeText));
        if (!run(insert, problem, what) || !insert.next()) {
            fail(problem, what, insert.lastError());
            return failed();
        }
        const qlonglong id = insert.value(0).toLongLong();
        insert.finish();

        // Every keyword is in label_keys before the statements name it.
        std::int64_t unused = 0;
        for (const LabelEntry& entry : file.labels) {
            if (!keyId(entry.keyword, entry.object, &unused, problem)) {
                return failed();
            }
        }
        const IndexedFile::Prepared ready =
            file.prepared.statements.isEmpty() ? PrepareToStore(file) : file.prepared;
        QSqlQuery& values = prepared(insertValues_, valuesFromJson());
        values.addBindValue(id);
        values.addBindValue(ready.statements);
        QSqlQuery& insertWords = prepared(insertWords_, wordsFromJson());
        if (!run(values, problem, what)) {
            return failed();
        }
        insertWords.addBindValue(id);
        insertWords.addBindValue(ready.words);
        if (!run(insertWords, problem, what)) {
            return failed();
        }
        if (!file.thumbnail.isEmpty()) {
            QSqlQuery& thumb = prepared(
                insertThumb_, QStringLiteral("INSERT INTO thumbnails (file_id, width, height, "
                                             "picture) VALUES (?, ?, ?, ?)"));
            thumb.addBindValue(id);
            thumb.addBindValue(file.thumbnailWidth);
            thumb.addBindValue(file.thumbnailHeight);
            thumb.addBindValue(file.thumbnail);
            if (!run(thumb, problem, what)) {
                return failed();
            }
        }
        return true;
    }

    // Inserts the statements of one file (the first value bound) from a JSON
    // array (the second) of [keyword, object, value, folded value, number,
    // time]; the keys are looked up by the database.
    QString valuesFromJson() const {
        if (backend_ == Backend::SQLite) {
            return QStringLiteral(
                "INSERT INTO label_values (file_id, key_id, position, value, folded, number, time) "
                "SELECT ?, k.id, e.key, json_extract(e.value, '$[2]'), "
                "json_extract(e.value, '$[3]'), json_extract(e.value, '$[4]'), "
                "json_extract(e.value, '$[5]') FROM json_each(?) e JOIN label_keys k "
                "ON k.keyword = json_extract(e.value, '$[0]') "
                "AND k.object = json_extract(e.value, '$[1]')");
        }
        return QStringLiteral(
            "INSERT INTO label_values (file_id, key_id, position, value, folded, number, time) "
            "SELECT ?, k.id, e.n - 1, e.v->>2, e.v->>3, (e.v->>4)::double precision, "
            "(e.v->>5)::double precision FROM jsonb_array_elements(?::jsonb) WITH ORDINALITY "
            "AS e(v, n) JOIN label_keys k ON k.keyword = e.v->>0 AND k.object = e.v->>1");
    }

    // Inserts the words of one file (the first value bound) from a JSON array
    // of words (the second).
    QString wordsFromJson() const {
        if (backend_ == Backend::SQLite) {
            return QStringLiteral(
                "INSERT INTO label_words (file_id, word) SELECT ?, e.value FROM json_each(?) e");
        }
        return QStringLiteral(
            "INSERT INTO label_words (file_id, word) SELECT ?, e FROM "
            "jsonb_array_elements_text(?::jsonb) AS e");
    }

    bool store(const std::vector<IndexedFile>& files, Problem* problem) {
        if (!begin(problem)) {
            return false;
        }
        for (const IndexedFile& file : files) {
            if (!storeOne(file, problem)) {
                rollback();
                return false;
            }
        }
        return commit(problem);
    }

    bool markIndexed(Problem* problem) {
        if (!begin(problem)) {
            return false;
        }
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        QSqlQuery query(db());
        Sql drop;
        drop << "DELETE FROM catalog_info WHERE name = ";
        drop.bind(QStringLiteral("last_indexed"));
        Sql insert;
        insert << "INSERT INTO catalog_info (name, value) VALUES (";
        insert.bind(QStringLiteral("last_indexed")) << ", ";
        insert.bind(now) << ")";
        if (!run(drop, query, problem, QStringLiteral("cannot record the run")) ||
            !run(insert, query, problem, QStringLiteral("cannot record the run"))) {
            rollback();
            return false;
        }
        return commit(problem);
    }

    // --- Searching ---

    // The keys a keyword (inside an object, when one is written) stands for.
    bool keysFor(const QString& keyword, const QString& object, std::vector<std::int64_t>* ids,
                 Problem* problem) {
        Sql sql;
        sql << "SELECT id, object FROM label_keys WHERE keyword = ";
        sql.bind(keyword);
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot search"))) {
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

    static QString factColumn(FileFact fact) {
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
            case FileFact::None:
                break;
        }
        return QString();
    }

    // A comparison of `column` (value text) and, where the query's value is a
    // number or time, of the number and time columns beside it.
    void valueTest(const Condition& c, const QString& text, const QString& number,
                   const QString& time, Sql* sql) {
        bool isNumber = false;
        const double n = QLocale::c().toDouble(c.value, &isNumber);
        TimeSpan span;
        bool isTime = false;
        if (!isNumber) {
            if (const auto parsed = ParseLabelTime(c.value.toStdString())) {
                span = *parsed;
                isTime = true;
            }
        }
        switch (c.comparison) {
            case Comparison::Equals:
                *sql << "(" << text << " = ";
                sql->bind(asciiUpper(c.value));
                if (isNumber && !number.isEmpty()) {
                    *sql << " OR " << number << " = ";
                    sql->bind(n);
                } else if (isTime && !time.isEmpty()) {
                    *sql << " OR (" << time << " >= ";
                    sql->bind(span.start) << " AND " << time << " < ";
                    sql->bind(span.end()) << ")";
                }
                *sql << ")";
                break;
            case Comparison::Contains:
            case Comparison::Word:
                // A plain search for the text: no character of it is special.
                *sql << (backend_ == Backend::SQLite ? "instr(" : "strpos(") << text << ", ";
                sql->bind(asciiUpper(c.value)) << ") > 0";
                break;
            case Comparison::AtLeast:
            case Comparison::AtMost: {
                const bool least = c.comparison == Comparison::AtLeast;
                if (isNumber) {
                    *sql << (number.isEmpty() ? QStringLiteral("1 = 0") : number)
                         << (least ? " >= " : " <= ");
                    if (!number.isEmpty()) {
                        sql->bind(n);
                    }
                } else if (time.isEmpty() || !isTime) {
                    *sql << "1 = 0";
                } else {
                    // A time names a span: "<= 1979-03-05" takes in the whole day.
                    *sql << time << (least ? " >= " : " < ");
                    sql->bind(least ? span.start : span.end());
                }
                break;
            }
        }
    }

    // A condition on the file itself, or a free word: a test of each file.
    void fileTest(const Condition& c, Sql* sql) {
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
        if (FactIsNumber(c.fact)) {
            bool ok = false;
            const double n = QLocale::c().toDouble(c.value, &ok);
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
    static bool fromValues(const QueryNode& node) {
        if (node.kind == QueryNode::Kind::Condition) {
            return node.condition.fact == FileFact::None &&
                   node.condition.comparison != Comparison::Word;
        }
        return std::all_of(node.children.begin(), node.children.end(), fromValues);
    }

    // Whether a node asks only of the files' own facts (no label values, no
    // free words).
    static bool onFileFacts(const QueryNode& node) {
        if (node.kind == QueryNode::Kind::Condition) {
            return node.condition.fact != FileFact::None;
        }
        return std::all_of(node.children.begin(), node.children.end(), onFileFacts);
    }

    static bool isRange(const QueryNode& node) {
        return node.kind == QueryNode::Kind::Condition && node.condition.fact == FileFact::None &&
               (node.condition.comparison == Comparison::AtLeast ||
                node.condition.comparison == Comparison::AtMost);
    }

    // The files whose value of one keyword passes every condition given (one,
    // or both ends of a range: "START_TIME>=A START_TIME<=B" tests one value).
    bool valuesSet(const std::vector<const Condition*>& conditions, Sql* sql, Problem* problem) {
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
    bool setMembers(const QueryNode& node, std::vector<Sql>* members, Problem* problem) {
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
                for (std::size_t j = i + 1; all && isRange(child) && j < node.children.size();
                     ++j) {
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

    bool joinSets(const std::vector<Sql>& members, const char* glue, Sql* sql) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) {
                *sql << glue;
            }
            sql->append(members[i]);
        }
        return true;
    }

    // A node from the values as one SELECT of file ids.
    bool setSql(const QueryNode& node, Sql* sql, Problem* problem) {
        if (node.kind == QueryNode::Kind::Condition) {
            return valuesSet({&node.condition}, sql, problem);
        }
        std::vector<Sql> members;
        if (!setMembers(node, &members, problem)) {
            return false;
        }
        return joinSets(members, node.kind == QueryNode::Kind::And ? " INTERSECT " : " UNION ",
                        sql);
    }

    bool nodeSql(const QueryNode& node, Sql* sql, Problem* problem) {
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
    static bool conditionGroups(const QueryNode& root,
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
    bool groupTest(const std::vector<const Condition*>& group, const QString& id, Sql* sql,
                   Problem* problem) {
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
        *sql << "EXISTS (SELECT 1 FROM label_values t WHERE t.file_id = " << id
             << " AND t.key_id IN (";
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
    bool countByTest(const std::vector<std::vector<const Condition*>>& groups, const QString& id,
                     Sql* count, Sql* test, bool* possible, Problem* problem) {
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
        const bool contains = std::any_of(
            groups.begin(), groups.end(), [](const std::vector<const Condition*>& group) {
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
    bool keysHold(const std::vector<std::int64_t>& keys, const char* column, bool* holds,
                  Problem* problem) {
        Sql sql;
        sql << "SELECT 1 FROM label_values WHERE key_id IN (";
        sql.bindList(keys) << ") AND " << column << " IS NOT NULL LIMIT 1";
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot search"))) {
            return false;
        }
        *holds = query.next();
        return true;
    }

    static const char* kFileColumns;
    // How much more it costs to read a matching file's row and sort it than to
    // step over one entry of the files' time index (measured on a catalog of
    // 200,000 frames): whether walking the index to a page beats sorting.
    static constexpr double kWalkAdvantage = 16;
    // The page's statement: kFileColumns, the sort value, then the total.
    static constexpr int kTotalColumn = 11;
    // Searches remembered at most (a query and another sort of it, or two
    // queries taken in turn); each holds at most a few MB of ids.
    static constexpr std::size_t kRememberedSearches = 4;
    // Files read by one statement of a remembered search's page.
    static constexpr std::size_t kIdsPerRead = 1000;

    bool search(const SearchRequest& request, SearchPage* page, Problem* problem) {
        page->matches.clear();
        page->total = 0;
        // Each search looks at the folders afresh.
        pageLabels_ = FolderLabels();
        const ParsedQuery parsed = ParseQuery(request.query);
        if (!parsed.ok()) {
            problem->text = parsed.error;
            problem->badRequest = true;
            return false;
        }
        QString sortError;
        const SortKey sort = ParseSortKey(request.sort, &sortError);
        if (!sortError.isEmpty()) {
            problem->text = QStringLiteral("--sort: ") + sortError;
            problem->badRequest = true;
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

    // Answers a request afresh: one page of matches, or (with `ordered`)
    // the ids of every match in order and nothing else.
    bool evaluate(const SearchRequest& request, const ParsedQuery& parsed, const SortKey& sort,
                  SearchPage* page, Problem* problem, std::vector<std::int64_t>* ordered) {
        Sql where;
        if (parsed.root) {
            where << " WHERE ";
            if (!nodeSql(*parsed.root, &where, problem)) {
                return false;
            }
        }

        Sql count;
        count << "SELECT count(*) FROM files f";
        count.append(where);
        QSqlQuery query(db());
        const auto countAll = [&] {
            if (!run(count, query, problem, QStringLiteral("cannot search")) || !query.next()) {
                return fail(problem, QStringLiteral("cannot search"), query.lastError());
            }
            page->total = query.value(0).toLongLong();
            query.finish();
            return true;
        };
        const bool byFrameTime =
            sort.keyword.isEmpty() ||
            (sort.object.isEmpty() && sort.keyword == QLatin1String(kFrameTimeKeyword));
        // A query answered by the values alone, in the default order, is
        // counted from the values' indexes without reading a file. When its
        // matches are many, SQLite then walks the files in order and stops at
        // the page (reading the rows of every match to sort them would cost far
        // more); when they are few, it reads and sorts just those.
        // Sorted by a keyword, the first page of such a query is found the same
        // way, and read by walking that keyword's values in order.
        const bool byKeyword = !byFrameTime && sort.fact == FileFact::None;
        bool countedBySet = false;
        bool walk = false;
        bool walkValues = false;
        // Where such a query's matches are many, gathering them into a table
        // costs more than counting them through the values' index and testing
        // each file met on the walk of an index of files for its values: a
        // query of conditions that all must hold, in an order that walks.
        std::optional<Sql> memberTest;
        std::vector<std::vector<const Condition*>> groups;
        if (backend_ == Backend::SQLite && parsed.root && fromValues(*parsed.root) &&
            ordered == nullptr && request.count > 0 &&
            ((byFrameTime && !sort.descending) || byKeyword) &&
            conditionGroups(*parsed.root, &groups)) {
            Sql countSql;
            Sql unused;
            Sql fileTest;
            Sql valueTest;
            bool possible = false;
            if (!countByTest(groups, QStringLiteral("f.id"), &countSql, &fileTest, &possible,
                             problem) ||
                (possible && !countByTest(groups, QStringLiteral("v.file_id"), &unused, &valueTest,
                                          &possible, problem))) {
                return false;
            }
            std::int64_t files = 0;
            if (possible) {
                Sql filesCount;
                filesCount << "SELECT count(*) FROM files";
                for (auto [sql, value] :
                     {std::pair{&countSql, &page->total}, {&filesCount, &files}}) {
                    if (!run(*sql, query, problem, QStringLiteral("cannot search")) ||
                        !query.next()) {
                        return fail(problem, QStringLiteral("cannot search"), query.lastError());
                    }
                    *value = query.value(0).toLongLong();
                    query.finish();
                }
                if (request.offset >= page->total) {
                    return true;
                }
                const double needed = double(request.offset + request.count);
                if (double(page->total) * double(page->total) * kWalkAdvantage >
                    needed * double(files)) {
                    countedBySet = true;
                    if (byFrameTime) {
                        walk = true;
                        where = Sql();
                        where << " WHERE ";
                        where.append(fileTest);
                    } else {
                        // Should the walk not fill the page, the general
                        // statement pages it with the query as it was.
                        walkValues = true;
                        memberTest = std::move(valueTest);
                    }
                }
            }
        }
        if (backend_ == Backend::SQLite && !countedBySet &&
            (byFrameTime || (byKeyword && ordered == nullptr)) && parsed.root &&
            fromValues(*parsed.root) && (request.count > 0 || ordered != nullptr)) {
            // The set is found once, into a table of this connection's own,
            // and both counted and paged from there.
            Sql fill;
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
            fill << "INSERT OR IGNORE INTO temp.search_files (file_id) ";
            if (!exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS search_files "
                                     "(file_id INTEGER PRIMARY KEY)"),
                      problem, QStringLiteral("cannot search")) ||
                !exec(QStringLiteral("DELETE FROM temp.search_files"), problem,
                      QStringLiteral("cannot search")) ||
                !setSql(narrowed, &fill, problem) ||
                !run(fill, query, problem, QStringLiteral("cannot search"))) {
                return false;
            }
            for (const Condition& c : contained) {
                std::vector<std::int64_t> keys;
                if (!keysFor(c.keyword, c.object, &keys, problem)) {
                    return false;
                }
                Sql drop;
                drop << "DELETE FROM temp.search_files";
                if (!keys.empty()) {
                    drop << " WHERE NOT EXISTS (SELECT 1 FROM label_values v WHERE "
                            "v.file_id = temp.search_files.file_id AND v.key_id IN (";
                    drop.bindList(keys) << ") AND ";
                    valueTest(c, QStringLiteral("v.folded"), QStringLiteral("v.number"),
                              QStringLiteral("v.time"), &drop);
                    drop << ")";
                }
                if (!run(drop, query, problem, QStringLiteral("cannot search"))) {
                    return false;
                }
            }
            where = Sql();
            where << " WHERE f.id IN (SELECT file_id FROM temp.search_files)";
            Sql setCount;
            setCount << "SELECT count(*) FROM temp.search_files";
            Sql filesCount;
            filesCount << "SELECT count(*) FROM files";
            std::int64_t files = 0;
            for (auto [sql, value] : {std::pair{&setCount, &page->total}, {&filesCount, &files}}) {
                if (!run(*sql, query, problem, QStringLiteral("cannot search")) || !query.next()) {
                    return fail(problem, QStringLiteral("cannot search"), query.lastError());
                }
                *value = query.value(0).toLongLong();
                query.finish();
            }
            if (ordered == nullptr && request.offset >= page->total) {
                return true;
            }
            countedBySet = true;
            const double needed =
                ordered != nullptr ? double(page->total) : double(request.offset + request.count);
            const bool dense =
                double(page->total) * double(page->total) * kWalkAdvantage > needed * double(files);
            // Backwards, the files without a time would come first off the index;
            // the files without the keyword are never on its values' index.
            walk = byFrameTime && !sort.descending && dense;
            walkValues = byKeyword && dense;
        }
        // Any other query that narrows the files is counted by the page's own
        // statement, which has to find every match to sort them anyway; all
        // the files are counted apart, while the page is read off an index.
        // A query on what the files are (KIND=compressed) in the default
        // order is counted through the files' indexes, and when its matches
        // are many, its page is read off the time index like a set's.
        bool countedApart = false;
        if (backend_ == Backend::SQLite && byFrameTime && parsed.root && !countedBySet &&
            ordered == nullptr && request.count > 0 && !sort.descending &&
            onFileFacts(*parsed.root)) {
            std::int64_t files = 0;
            Sql filesCount;
            filesCount << "SELECT count(*) FROM files";
            if (!countAll()) {
                return false;
            }
            if (request.offset >= page->total) {
                return true;
            }
            if (!run(filesCount, query, problem, QStringLiteral("cannot search")) ||
                !query.next()) {
                return fail(problem, QStringLiteral("cannot search"), query.lastError());
            }
            files = query.value(0).toLongLong();
            query.finish();
            countedApart = true;
            const double needed = double(request.offset + request.count);
            walk = double(page->total) * double(page->total) * kWalkAdvantage >
                   needed * double(files);
        }
        const bool countedWithPage = parsed.root.has_value() && request.count > 0 &&
                                     !countedBySet && !countedApart && ordered == nullptr;
        if (!countedWithPage && !countedBySet && !countedApart && ordered == nullptr) {
            if (!countAll()) {
                return false;
            }
            if (request.count <= 0 || request.offset >= page->total) {
                return true;
            }
        }
        const char* total = countedWithPage ? ", count(*) OVER ()" : "";
        // Every match in order needs only its id.
        const QString columns = ordered != nullptr ? QStringLiteral("f.id")
                                                   : QString::fromLatin1(kFileColumns);

        // The page, in order.
        const char* direction = sort.descending ? " DESC" : "";
        Sql select;
        std::vector<std::int64_t> sortKeys;
        if (byFrameTime) {
            select << "SELECT " << columns << (ordered ? "" : ", f.time_text") << total
                   << " FROM files f" << (walk ? " INDEXED BY files_time" : "");
            select.append(where);
            select << " ORDER BY ";
            if (sort.descending) {
                // Files without a time come last either way.
                select << "(f.sort_time >= ";
                select.bind(kNoTime) << "), ";
            }
            select << "f.sort_time" << direction << ", f.name" << direction << ", f.path"
                   << direction;
        } else if (sort.fact != FileFact::None) {
            const QString column = factColumn(sort.fact);
            select << "SELECT " << columns << (ordered ? QString() : ", " + column) << total
                   << " FROM files f";
            select.append(where);
            select << " ORDER BY " << column << direction << ", f.name" << direction << ", f.path"
                   << direction;
        } else {
            if (!keysFor(sort.keyword, sort.object, &sortKeys, problem)) {
                return false;
            }
            QString valueColumn = QStringLiteral("v.folded");
            bool holds = false;
            if (!sortKeys.empty()) {
                if (!keysHold(sortKeys, "time", &holds, problem)) {
                    return false;
                }
                if (holds) {
                    valueColumn = QStringLiteral("v.time");
                } else {
                    if (!keysHold(sortKeys, "number", &holds, problem)) {
                        return false;
                    }
                    if (holds) {
                        valueColumn = QStringLiteral("v.number");
                    }
                }
            }
            if (walkValues && sortKeys.size() == 1) {
                bool complete = false;
                if (!walkSortValues(request, sort, sortKeys.front(), valueColumn,
                                    memberTest ? &*memberTest : nullptr, page, &complete,
                                    problem)) {
                    return false;
                }
                if (complete) {
                    return fillPage(request, sortKeys, page, problem);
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
            select.append(where);
            // Files without the keyword come last either way.
            select << ") m ORDER BY (m.sort_value IS NULL), m.sort_value" << direction << ", m.name"
                   << direction << ", m.path" << direction;
        }
        if (ordered != nullptr) {
            if (!run(select, query, problem, QStringLiteral("cannot search"))) {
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
        if (!run(select, query, problem, QStringLiteral("cannot search"))) {
            return false;
        }
        while (query.next()) {
            page->matches.push_back(matchOf(query, byFrameTime || sort.fact != FileFact::None));
            if (countedWithPage) {
                page->total = query.value(kTotalColumn).toLongLong();
            }
        }
        query.finish();
        // Past the last match the page's statement counts nothing.
        if (countedWithPage && page->matches.empty() && request.offset > 0 && !countAll()) {
            return false;
        }
        return fillPage(request, sortKeys, page, problem);
    }

    // The page of a set of matches (the files `member` passes, or else those
    // in temp.search_files) sorted by one key's values, read by walking that
    // key's index of them in order: a file is taken at its first value (the
    // one it sorts by), and the walk stops at the page, where sorting would
    // read every match's value first. The
    // files without a value of the key come after every file with one, so
    // the page is `complete` only when it was filled, or when the walk found
    // every match; otherwise `page` is left empty for the general statement.
    bool walkSortValues(const SearchRequest& request, const SortKey& sort, std::int64_t key,
                        const QString& valueColumn, const Sql* member, SearchPage* page,
                        bool* complete, Problem* problem) {
        const char* index = valueColumn == QLatin1String("v.number") ? "label_values_number"
                            : valueColumn == QLatin1String("v.time") ? "label_values_time"
                                                                     : "label_values_text";
        const char* direction = sort.descending ? " DESC" : "";
        Sql select;
        select << "SELECT " << kFileColumns << " FROM label_values v INDEXED BY " << index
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
        select.bind(qlonglong(key))
            << " AND e.position < v.position) ORDER BY " << valueColumn << direction << ", f.name"
            << direction << ", f.path" << direction << " LIMIT ";
        select.bind(request.count) << " OFFSET ";
        select.bind(qlonglong(request.offset));
        QSqlQuery query(db());
        if (!run(select, query, problem, QStringLiteral("cannot search"))) {
            return false;
        }
        while (query.next()) {
            page->matches.push_back(matchOf(query, false));
        }
        query.finish();
        const auto found = std::int64_t(page->matches.size());
        *complete = found == request.count || request.offset + found >= page->total;
        if (!*complete) {
            page->matches.clear();
        }
        return true;
    }

    // A match from a row of kFileColumns and (with `sortValue`) the value it
    // was sorted by, with how its file stands now.
    Match matchOf(const QSqlQuery& query, bool sortValue) {
        Match match;
        match.id = query.value(0).toLongLong();
        match.path = query.value(1).toString();
        FileStamp stored;
        stored.size = query.value(3).toLongLong();
        stored.modified = query.value(4).toLongLong();
        stored.labelModified = query.value(5).toLongLong();
        match.kind = query.value(6).toString();
        match.reason = query.value(7).toString();
        match.lines = query.value(8).toInt();
        match.lineSamples = query.value(9).toInt();
        if (sortValue) {
            match.sortValue = query.value(10).toString();
        }
        const std::optional<FileStamp> now = stampOf(match.path, pageLabels_);
        match.state = !now             ? FileState::Missing
                      : *now == stored ? FileState::Unchanged
                                       : FileState::Changed;
        return match;
    }

    // What a page's matches carry beside their files: the keyword's value
    // they were sorted by, the columns asked for, the thumbnails.
    bool fillPage(const SearchRequest& request, const std::vector<std::int64_t>& sortKeys,
                  SearchPage* page, Problem* problem) {
        // An empty list of ids ("IN ()") is SQLite's alone.
        if (page->matches.empty()) {
            return true;
        }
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

    // --- Searches remembered ---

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

    // The catalog's version; none where it cannot be told cheaply (a server
    // tells no connection of another's commits), so nothing is remembered.
    std::optional<DataVersion> dataVersion() {
        if (backend_ != Backend::SQLite) {
            return std::nullopt;
        }
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
            return std::nullopt;
        }
        return DataVersion{query.value(0).toLongLong(), writes_};
    }

    Remembered* remembered(const SearchRequest& request, const DataVersion& version) {
        for (auto at = remembered_.begin(); at != remembered_.end(); ++at) {
            if (at->query == request.query && at->sort == request.sort) {
                if (!(at->version == version)) {
                    remembered_.erase(at);
                    return nullptr;
                }
                // The most recent first.
                remembered_.splice(remembered_.begin(), remembered_, at);
                return &remembered_.front();
            }
        }
        return nullptr;
    }

    void remember(const SearchRequest& request, const DataVersion& version) {
        remembered_.push_front(Remembered{request.query, request.sort, version, false, {}});
        if (remembered_.size() > kRememberedSearches) {
            remembered_.pop_back();
        }
    }

    // A page of a search remembered: its matches read by id.
    bool pageOf(const Remembered& known, const SearchRequest& request, const SortKey& sort,
                SearchPage* page, Problem* problem) {
        page->total = std::int64_t(known.ids.size());
        if (request.count <= 0 || request.offset >= page->total) {
            return true;
        }
        const auto from = known.ids.begin() + std::ptrdiff_t(request.offset);
        const std::vector<std::int64_t> ids(
            from, from + std::ptrdiff_t(std::min<std::int64_t>(request.count,
                                                               page->total - request.offset)));
        const bool byFrameTime =
            sort.keyword.isEmpty() ||
            (sort.object.isEmpty() && sort.keyword == QLatin1String(kFrameTimeKeyword));
        std::vector<std::int64_t> sortKeys;
        QString columns = QString::fromLatin1(kFileColumns);
        if (byFrameTime) {
            columns += QLatin1String(", f.time_text");
        } else if (sort.fact != FileFact::None) {
            columns += QLatin1String(", ") + factColumn(sort.fact);
        } else if (!keysFor(sort.keyword, sort.object, &sortKeys, problem)) {
            return false;
        }
        // The viewer asks for every match at once: a statement reads a part,
        // within SQLite's limit on bound values.
        std::unordered_map<std::int64_t, Match> found;
        QSqlQuery query(db());
        for (std::size_t from = 0; from < ids.size(); from += kIdsPerRead) {
            const auto part = ids.begin() + std::ptrdiff_t(from);
            Sql select;
            select << "SELECT " << columns << " FROM files f WHERE f.id IN (";
            select.bindList(std::vector<std::int64_t>(
                part, part + std::ptrdiff_t(std::min(kIdsPerRead, ids.size() - from))))
                << ")";
            if (!run(select, query, problem, QStringLiteral("cannot search"))) {
                return false;
            }
            while (query.next()) {
                Match match = matchOf(query, byFrameTime || sort.fact != FileFact::None);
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
        return fillPage(request, sortKeys, page, problem);
    }

    std::vector<std::int64_t> pageIds(const SearchPage& page) const {
        std::vector<std::int64_t> ids;
        for (const Match& m : page.matches) {
            ids.push_back(m.id);
        }
        return ids;
    }

    std::unordered_map<std::int64_t, std::size_t> pageIndex(const SearchPage& page) const {
        std::unordered_map<std::int64_t, std::size_t> index;
        for (std::size_t i = 0; i < page.matches.size(); ++i) {
            index.emplace(page.matches[i].id, i);
        }
        return index;
    }

    // The first value (in label order) of the keys in each file of the page.
    bool firstValues(const std::vector<std::int64_t>& keys, const SearchPage& page,
                     std::unordered_map<std::int64_t, QString>* values, Problem* problem) {
        Sql sql;
        // "+": found through the files, never by scanning every value of the keys.
        sql << "SELECT file_id, value FROM label_values WHERE file_id IN (";
        sql.bindList(pageIds(page)) << ") AND +key_id IN (";
        sql.bindList(keys) << ") ORDER BY file_id, position";
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot search"))) {
            return false;
        }
        while (query.next()) {
            values->emplace(query.value(0).toLongLong(), query.value(1).toString());
        }
        return true;
    }

    bool fillSortValues(const std::vector<std::int64_t>& keys, SearchPage* page, Problem* problem) {
        std::unordered_map<std::int64_t, QString> values;
        if (!firstValues(keys, *page, &values, problem)) {
            return false;
        }
        for (Match& m : page->matches) {
            const auto found = values.find(m.id);
            if (found != values.end()) {
                m.sortValue = found->second;
            }
        }
        return true;
    }

    bool fillColumns(const QStringList& columns, SearchPage* page, Problem* problem) {
        for (Match& m : page->matches) {
            m.columns = QStringList(columns.size(), QString());
        }
        for (int c = 0; c < columns.size(); ++c) {
            QString error;
            const SortKey key = ParseSortKey(columns[c], &error);
            if (!error.isEmpty() || key.keyword.isEmpty() || key.descending) {
                problem->text = QStringLiteral("column \"%1\" is not a keyword").arg(columns[c]);
                problem->badRequest = true;
                return false;
            }
            if (key.fact != FileFact::None) {
                if (!fillFactColumn(key.fact, c, page, problem)) {
                    return false;
                }
                continue;
            }
            std::vector<std::int64_t> keys;
            if (!keysFor(key.keyword, key.object, &keys, problem)) {
                return false;
            }
            if (keys.empty()) {
                continue;
            }
            std::unordered_map<std::int64_t, QString> values;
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

    bool fillFactColumn(FileFact fact, int column, SearchPage* page, Problem* problem) {
        Sql sql;
        sql << "SELECT f.id, " << factColumn(fact) << " FROM files f WHERE f.id IN (";
        sql.bindList(pageIds(*page)) << ")";
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot search"))) {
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

    bool fillThumbnails(SearchPage* page, Problem* problem) {
        if (page->matches.empty()) {
            return true;
        }
        Sql sql;
        sql << "SELECT file_id, picture FROM thumbnails WHERE file_id IN (";
        sql.bindList(pageIds(*page)) << ")";
        QSqlQuery query(db());
        if (!run(sql, query, problem, QStringLiteral("cannot load thumbnails"))) {
            return false;
        }
        const auto index = pageIndex(*page);
        while (query.next()) {
            const auto found = index.find(query.value(0).toLongLong());
            if (found != index.end()) {
                QImage picture;
                picture.loadFromData(query.value(1).toByteArray(), "PNG");
                page->matches[found->second].thumbnail = picture;
            }
        }
        return true;
    }

    bool stats(CatalogStats* stats, Problem* problem) {
        *stats = CatalogStats{};
        stats->location = shown_;
        QSqlQuery query(db());
        const QString what = QStringLiteral("cannot read the catalog");
        if (!query.exec(QStringLiteral("SELECT kind, count(*) FROM files GROUP BY kind"))) {
            return fail(problem, what, query.lastError());
        }
        while (query.next()) {
            stats->filesByKind[query.value(0).toString()] = query.value(1).toLongLong();
            stats->files += query.value(1).toLongLong();
        }
        const auto single = [&](const Sql& sql, std::int64_t* value) {
            if (!run(sql, query, problem, what) || !query.next()) {
                return false;
            }
            *value = query.value(0).toLongLong();
            query.finish();
            return true;
        };
        Sql damaged;
        damaged << "SELECT count(*) FROM files WHERE reason <> '' AND kind IN (";
        damaged.bind(kKindCompressed) << ", ";
        damaged.bind(kKindUncompressed) << ")";
        Sql folders;
        folders << "SELECT count(DISTINCT folder) FROM files";
        Sql thumbnails;
        thumbnails << "SELECT count(*) FROM thumbnails";
        Sql values;
        values << "SELECT count(*) FROM label_values";
        if (!single(damaged, &stats->damaged) || !single(folders, &stats->folders) ||
            !single(thumbnails, &stats->thumbnails) || !single(values, &stats->labelValues)) {
            return false;
        }
        Sql last;
        last << "SELECT value FROM catalog_info WHERE name = ";
        last.bind(QStringLiteral("last_indexed"));
        if (!run(last, query, problem, what)) {
            return false;
        }
        if (query.next()) {
            stats->lastIndexed = query.value(0).toString();
        }
        query.finish();
        if (backend_ == Backend::SQLite) {
            for (const char* part : {"", "-wal"}) {
                stats->bytes += QFileInfo(location_ + QLatin1String(part)).size();
            }
        } else {
            Sql size;
            size << "SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ";
            size.bind(kServerSchema) << " AND c.relkind = 'r'";
            if (!single(size, &stats->bytes)) {
                return false;
            }
        }
        return true;
    }

    Backend backend_;
    QString location_;
    QString shown_;
    QString connection_;
    int otherVersion_ = 0;
    // Transactions this connection has ended.
    std::int64_t writes_ = 0;
    std::list<Remembered> remembered_;
    // The labels beside the files of the folder the search under way last
    // looked in, for how each match's file stands now.
    FolderLabels pageLabels_;
    // Key ids by object path, then keyword.
    QHash<QString, QHash<QString, std::int64_t>> keyCache_;
    std::unique_ptr<QSqlQuery> insertKey_, selectKey_, dropValues_, dropThumb_, dropWords_,
        dropFile_, insertFile_, insertThumb_;
    std::unique_ptr<QSqlQuery> insertValues_, insertWords_;
};

const char* Catalog::Impl::kFileColumns =
    "f.id, f.path, f.name, f.size, f.modified, f.label_modified, f.kind, f.reason, f.lines, "
    "f.line_samples";

Catalog::Catalog(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Catalog::~Catalog() = default;

std::unique_ptr<Catalog> Catalog::Open(const QString& location, QStringList* notices,
                                       Problem* problem) {
    const bool server = IsServerLocation(location);
    const QString shown = server ? QUrl(location).toString(QUrl::RemovePassword) : location;
    auto impl =
        std::make_unique<Impl>(server ? Backend::PostgreSQL : Backend::SQLite, location, shown);
    QStringList ignored;
    Problem unused;
    QStringList* noticeList = notices ? notices : &ignored;
    Problem* problemOut = problem ? problem : &unused;
    const bool ok = server ? impl->openServer(noticeList, problemOut)
                           : impl->openSqlite(noticeList, problemOut);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<Catalog>(new Catalog(std::move(impl)));
}

Backend Catalog::backend() const {
    return impl_->backend_;
}

QString Catalog::location() const {
    return impl_->shown_;
}

bool Catalog::filesUnder(const QString& root, std::vector<StoredFile>* files, Problem* problem) {
    return impl_->filesUnder(root, files, problem);
}

bool Catalog::forget(const std::vector<std::int64_t>& ids, Problem* problem) {
    return impl_->forget(ids, problem);
}

bool Catalog::store(const std::vector<IndexedFile>& files, Problem* problem) {
    return impl_->store(files, problem);
}

bool Catalog::markIndexed(Problem* problem) {
    return impl_->markIndexed(problem);
}

bool Catalog::search(const SearchRequest& request, SearchPage* page, Problem* problem) {
    return impl_->search(request, page, problem);
}

bool Catalog::stats(CatalogStats* stats, Problem* problem) {
    return impl_->stats(stats, problem);
}

}  // namespace catalog
