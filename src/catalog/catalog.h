// The catalog: what ORN knows about the files of the volumes it has indexed,
// in one database (an SQLite file on the user's disk, or a PostgreSQL database
// a team shares), and the search over it.
//
// The tables (the same on both back ends; see kSchema in schema.cpp):
//
//   files          one row a file: path, folder, name, size and modification
//                  time (to tell a changed file), kind, frame size, sample type,
//                  the refusal, read failure or damage in words, and the time
//                  the frame was taken (for the default order)
//   label_keys     each keyword met, with the object path it stood in
//   label_values   one row a label statement: file, key, position in the label,
//                  the value as text (and in upper case, which comparisons use)
//                  and, where it is one, as a number or a time (seconds since
//                  1970)
//   label_words    the words of each file's values and path, for free words
//   thumbnails     the browser's thumbnail of a file: PNG bytes, width, height
//   catalog_info   when the catalog was last indexed
//   catalog_version  the schema version (SQLite keeps it in user_version too)
//
// Every statement is prepared, and every value from a file or a query is
// bound: no text from outside ever becomes SQL. A Catalog is one connection
// and belongs to the thread that opened it; other threads open their own.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace catalog {

// The version of the tables below; a catalog of another version is set aside.
constexpr int kSchemaVersion = 1;

enum class Backend { SQLite, PostgreSQL };

// The catalog used when none is named: $ORN_CATALOG when set, otherwise
// catalog.sqlite in ORN's data folder (~/.local/share/ORN on Linux).
QString DefaultCatalogLocation();

// Whether `location` names a PostgreSQL database
// (postgresql://user[:password]@host[:port]/database[?host=/socket/folder]).
bool IsServerLocation(const QString& location);

// What tells a changed file from an unchanged one. Times are the file
// system's own ticks, compared only for equality.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t labelModified = 0;  // the .LBL beside a data file; 0 when there is none
    bool operator==(const FileStamp& o) const {
        return size == o.size && modified == o.modified && labelModified == o.labelModified;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of the file at `path` now (with the label beside it); empty when
// it is not a readable regular file.
std::optional<FileStamp> StampOf(const QString& path);

// One value of a sequence or set.
struct LabelItem {
    QString value;
    std::optional<double> number;
    std::optional<double> time;
};

// One statement of a label, as stored.
struct LabelEntry {
    QString object;   // enclosing objects joined by ".", "" at the top
    QString keyword;  // upper case
    QString value;    // text, symbol or literal as read; numbers, times and lists as written
    std::optional<double> number;
    std::optional<double> time;  // seconds since 1970-01-01T00:00:00Z
    // The values of a sequence or set: each is also a value of the keyword
    // (FILTER_NAME=GREEN finds FILTER_NAME = (RED, GREEN)), stored after
    // every statement of the label so that the statement's own value stays
    // the keyword's first.
    std::vector<LabelItem> items;
};

// One file, indexed and ready to store.
struct IndexedFile {
    QString path;  // absolute
    FileStamp stamp;
    QString kind;  // compressed, uncompressed, refused, unreadable
    int lines = 0;
    int lineSamples = 0;
    QString sampleType;
    QString reason;              // refusal, read failure or damage; "" for a sound file
    std::optional<double> time;  // when the frame was taken (see FrameTimeRank)
    QString timeText;            // that time as the label writes it
    std::vector<LabelEntry> labels;
    QByteArray thumbnail;  // PNG; empty when none was made
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;

    // The statements and words as the catalog takes them in (JSON arrays),
    // made by PrepareToStore on the thread that read the file, so that the
    // one thread writing the catalog has less to do; made by Catalog::store
    // when empty.
    struct Prepared {
        QString statements;
        QString words;
    };
    Prepared prepared;
};

// The file's statements and words, ready to store.
IndexedFile::Prepared PrepareToStore(const IndexedFile& file);

// Whether a keyword says when a frame was taken, and how much it is to be
// preferred (lower first): START_TIME 0, IMAGE_TIME 1, any other keyword
// ending in _START_TIME (FRAME_START_TIME, ...) 2, STOP_TIME 3; -1 for any
// other keyword. The best time of a label gives the default order of a
// search ("START_TIME") and its sort value. Times of processing or reception
// (PRODUCT_CREATION_TIME, EARTH_RECEIVED_TIME) are not when a frame was taken.
int FrameTimeRank(const QString& keyword);
// The keyword of the default order.
extern const char* const kFrameTimeKeyword;

// A file the database refused to store, and why.
struct UnstoredFile {
    QString path;
    QString reason;
};

// A file as the catalog holds it, for the indexer's comparison.
struct StoredFile {
    std::int64_t id = 0;
    QString path;
    FileStamp stamp;
    QString kind;
};

enum class FileState {
    Unchanged,  // still there, with the size and time it was indexed with
    Changed,    // still there, changed since
    Missing,    // gone (or no longer readable)
};

// One file that a search found.
struct Match {
    std::int64_t id = 0;
    QString path;
    FileState state = FileState::Missing;
    QString kind;
    QString reason;
    int lines = 0;
    int lineSamples = 0;
    QString sortValue;    // the value it was sorted by, as the label writes it
    QImage thumbnail;     // grey; null when there is none or none was asked for
    QStringList columns;  // the values of SearchRequest::columns, "" where a file has none
};

struct SearchRequest {
    QString query;            // see query.h
    QString sort;             // keyword, IMAGE.LINES, a file fact, "-" first for descending;
                              // empty: when the frame was taken, then the file name
    std::int64_t offset = 0;  // matches skipped
    int count = 24;           // matches returned at most
    bool thumbnails = true;   // load the stored thumbnails
    QStringList columns;      // keywords (or facts) whose values each match carries
};

struct SearchPage {
    std::vector<Match> matches;
    std::int64_t total = 0;  // matches of the whole query
    // What the user is told beside the matches, on the first page: keywords
    // of the query or the sort that no indexed file has ("no indexed file
    // has FOO_BAR").
    QStringList notices;
};

// Why a call failed: the catalog itself, or a request that makes no sense
// (a malformed query, an unknown column): the text says which in plain words.
struct Problem {
    QString text;
    bool badRequest = false;
};

struct CatalogStats {
    QString location;
    std::map<QString, std::int64_t> filesByKind;
    std::int64_t files = 0;
    std::int64_t damaged = 0;  // read, with damage
    std::int64_t folders = 0;
    std::int64_t thumbnails = 0;
    std::int64_t labelValues = 0;
    std::int64_t bytes = 0;  // the size of the catalog on disk (or on the server)
    QString lastIndexed;     // ISO time, UTC; "" when never
};

// What a program opening the catalog will do with it.
enum class OpenMode {
    // Index: create the catalog when missing, set aside one of ORN's that
    // is certainly unusable.
    Write,
    // Search and count: open what is there read-only; never create, rename
    // or write anything.
    Read,
};

class Catalog {
public:
    // Opens the catalog at `location`: a file path or a PostgreSQL location.
    //
    // Only ORN's own catalog that is certainly unusable is ever set aside
    // (renamed with a suffix such as .damaged-20261216T070000Z, its data kept
    // whole) and a new one started, and only when writing: a file marked as
    // ORN's whose header is not SQLite's or that SQLite reports corrupt, or
    // one of another version (a server's schema of another version is renamed
    // likewise). Each such step adds a line to `notices` saying what and
    // where. A file or schema without ORN's mark is refused and left as it
    // is; an I/O error, a lock, a full disk or a read-only file is reported
    // and the file left as it is. Null, with `problem` set, when the catalog
    // cannot be opened.
    static std::unique_ptr<Catalog> Open(const QString& location, QStringList* notices,
                                         Problem* problem, OpenMode mode = OpenMode::Write);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    Backend backend() const;
    // The location as given, without a password.
    QString location() const;

    // --- Indexing ---
    // The files stored at `root` or below it (a folder), or `root` itself (a file).
    bool filesUnder(const QString& root, std::vector<StoredFile>* files, Problem* problem);
    // Forgets files, in one transaction.
    bool forget(const std::vector<std::int64_t>& ids, Problem* problem);
    // Stores files in one transaction, each replacing what was stored for its
    // path. A file the database refuses (what it holds is beyond what the
    // database can take) is left out and added to `unstored` with the reason,
    // and the others are stored; false only when the catalog fails.
    bool store(const std::vector<IndexedFile>& files, Problem* problem,
               std::vector<UnstoredFile>* unstored = nullptr);
    // Records that an indexing run ended now.
    bool markIndexed(Problem* problem);

    // --- Searching ---
    bool search(const SearchRequest& request, SearchPage* page, Problem* problem);
    // The searches between these two read one snapshot of the catalog (a
    // read transaction), so that the pages of one listing agree with each
    // other however other processes write meanwhile. Not while storing.
    bool beginSnapshot(Problem* problem);
    void endSnapshot();
    bool stats(CatalogStats* stats, Problem* problem);

    class Impl;

private:
    explicit Catalog(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// What is wrong with a request's query or sort, in words (as a search would
// say it); "" when nothing is.
QString CheckRequest(const SearchRequest& request);

// Words for a file state, as orn-index prints them.
const char* FileStateName(FileState state);

}  // namespace catalog
