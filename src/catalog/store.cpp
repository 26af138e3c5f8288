// Writing files' rows into the catalog (and forgetting them), and reading
// back what the indexer compares and what orn-index --stats shows.
#include "store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>

#include <algorithm>
#include <cmath>

#include "localrules.h"
#include "schema.h"
#include "words.h"

namespace catalog {
namespace {

// Files forgotten by one statement, at most (well below both back ends'
// limits on bound values).
constexpr int kFilesPerDelete = 64;
// Room reserved for one label statement in the JSON of a file's statements.
constexpr int kJsonBytesPerStatement = 64;
// Keywords and object paths stored, at most (in characters). Each pair is a
// key of a unique index, and a PostgreSQL b-tree entry must stay under about
// 2,700 bytes; labels write keywords of at most 30 characters.
constexpr int kMaxKeywordChars = 256;
// A character here is one UTF-16 unit, which takes at most 3 bytes in UTF-8, so a full pair comes
// to (256 + 256) * 3 = 1,536 bytes and stays under the b-tree limit. Check that sum again before
// raising either constant.
constexpr int kMaxObjectChars = 256;

// These two must match the text the indexer puts in a file's kind, which storeOne() writes
// unchanged; stats() looks for damaged files among these kinds alone.
const QString kKindCompressed = QStringLiteral("compressed");
const QString kKindUncompressed = QStringLiteral("uncompressed");

// A JSON string of `value`.
void appendJsonText(QString& out, const QString& value) {
    out += QLatin1Char('"');
    for (const QChar c : value) {
        // Quotes and backslashes would end or alter the JSON string, so each gets a backslash in
        // front; the text a"b is written as "a\"b".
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
    // JSON has no notation for NaN or infinity, and a bare one would make the database reject the
    // whole array. Written as null, it arrives as SQL NULL, the same as a value that has no
    // number.
    if (value && std::isfinite(*value)) {
        out += QString::number(*value, 'g', QLocale::FloatingPointShortest);
    } else {
        out += QLatin1String("null");
    }
}

// Label text as both back ends keep it: SQLite's text functions end a value
// at its first NUL and PostgreSQL's text cannot hold one, so on both the
// value ends there.
QString storedText(const QString& value) {
    // A text of "ab", NUL, "cd" is stored as "ab"; without a NUL the value is returned as it is.
    const qsizetype nul = value.indexOf(QChar(0));
    return nul < 0 ? value : value.left(nul);
}

// The same cut must be applied wherever a keyword is named: storeOne() registers the key and
// PrepareToStore() writes it in the JSON, and the two are matched by equality. Keywords that
// differ only beyond the limit share one key.
QString storedKeyword(const QString& keyword) {
    return storedText(keyword).left(kMaxKeywordChars);
}

QString storedObject(const QString& object) {
    return storedText(object).left(kMaxObjectChars);
}

// Whether a statement failed on what one file holds (a value the database
// refuses, a limit of a row) rather than on the catalog: SQLite's TOOBIG,
// CONSTRAINT and MISMATCH; PostgreSQL's data exceptions, integrity
// violations and program limits.
bool failedOnTheFile(Backend backend, const QString& code) {
    // SQLite's extended codes keep the primary code in their low byte: 2067 (a unique constraint)
    // & 0xff is 19, which counts as the file's fault. A code that is not a number counts as a
    // failure of the catalog.
    if (backend == Backend::SQLite) {
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xff;
        return ok && (primary == 18 || primary == 19 || primary == 20);
    }
    // The first two characters of a PostgreSQL code are its class, so 23505 (a unique violation)
    // is matched by "23" along with the rest of its class.
    return code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
           code.startsWith(QLatin1String("54"));
}

// Text bound as text: a null QString would be bound as NULL.
QVariant text(const QString& value) {
    // The difference matters in keyId(), where "object = ?" with NULL would match no row, not even
    // the one just inserted for an empty object.
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

}  // namespace

// Turns a file's labels into two JSON arrays, one of rows and one of words, so that storeOne() can
// insert each with a single statement. It uses no connection, so it can run ahead of the store.
// The rows text is at least "[]", never empty, and storeOne() relies on that to tell whether the
// work was already done.
IndexedFile::Prepared PrepareToStore(const IndexedFile& file) {
    IndexedFile::Prepared out;
    QString& rows = out.statements;
    rows.reserve(int(file.labels.size()) * kJsonBytesPerStatement);
    // One row: keyword, object, value, its folded case, number and time.
    const auto appendRow = [&rows](const LabelEntry& entry, const QString& stored,
                                   const std::optional<double>& number,
                                   const std::optional<double>& time) {
        // The array's opening bracket is already in place, so a length of 1 means this is the
        // first row and takes no comma.
        rows += rows.size() > 1 ? QStringLiteral(",[") : QStringLiteral("[");
        appendJsonText(rows, storedKeyword(entry.keyword));
        rows += QLatin1Char(',');
        appendJsonText(rows, storedObject(entry.object));
        rows += QLatin1Char(',');
        appendJsonText(rows, stored);
        rows += QLatin1Char(',');
        // Folded from the text already cut at its NUL, so that both columns describe the same
        // characters.
        appendJsonText(rows, foldCase(stored));
        rows += QLatin1Char(',');
        appendJsonNumber(rows, number);
        rows += QLatin1Char(',');
        appendJsonNumber(rows, time);
        rows += QLatin1Char(']');
    };
    rows += QLatin1Char('[');
    // The order of rows is data: the insert stores each row's index in the array as its position.
    // Writing the statements first makes a statement's position its index in file.labels.
    for (const LabelEntry& entry : file.labels) {
        appendRow(entry, storedText(entry.value), entry.number, entry.time);
    }
    // The values of sequences and sets, after every statement.
    for (const LabelEntry& entry : file.labels) {
        // Items repeat the keyword and object of their statement, with their own value, number and
        // time. With three statements of which the second holds two items, the statements take
        // positions 0 to 2 and the items 3 and 4.
        for (const LabelItem& item : entry.items) {
            appendRow(entry, storedText(item.value), item.number, item.time);
        }
    }
    rows += QLatin1Char(']');

    // The words come from the file's path and from the statements' values, cut at a NUL just as
    // the stored values are; keywords and object paths add none.
    std::vector<QString> words = wordsOf(file.path);
    for (const LabelEntry& entry : file.labels) {
        std::vector<QString> more = wordsOf(storedText(entry.value));
        words.insert(words.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    // std::unique drops only neighbours that are equal, so the sort has to come first. A word
    // found in both the path and several values is then inserted once for the file.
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

// The connection is held by reference and must outlive the store, whose prepared statements run on
// it.
Store::Store(Connection& connection) : m_connection(connection) {}

Store::~Store() {
    // Prepared statements go before their connection.
    for (std::unique_ptr<QSqlQuery>* statement :
         {&m_insertKey, &m_selectKey, &m_dropValues, &m_dropThumb, &m_dropWords, &m_dropFile,
          &m_insertFile, &m_insertThumb, &m_insertValues, &m_insertWords}) {
        statement->reset();
    }
}

// Finds the file at root itself and those below it, and appends them to `files` without clearing
// it. The added slash keeps neighbours out: for root "/data/a" the prefix is "/data/a/", which
// "/data/ab/x" does not start with.
bool Store::filesUnder(const QString& root, std::vector<StoredFile>* files, Problem& problem) {
    QString prefix = root;
    if (!prefix.endsWith(QLatin1Char('/'))) {
        prefix += QLatin1Char('/');
    }
    // LIKE narrows by the prefix (any case on SQLite); the exact test follows.
    QString pattern;
    // The characters % and _ are wildcards to LIKE, and both are common or possible in paths. The
    // folder "/a_b/" becomes the pattern "/a\_b/%", so its underscore matches only an underscore.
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
    QSqlQuery query(m_connection.db());
    if (!m_connection.run(sql, query, problem, QStringLiteral("cannot read the files"))) {
        return false;
    }
    while (query.next()) {
        StoredFile file;
        file.path = query.value(1).toString();
        // A row may have come from either half of the WHERE, so a path equal to root is kept
        // although it lacks the trailing slash.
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

// All batches share one transaction, so a failure in a later batch brings back the files deleted
// by earlier ones. Rows of label_keys are left alone, since files share them, and so the ids in
// m_keyCache stay valid.
bool Store::forget(const std::vector<std::int64_t>& ids, Problem& problem) {
    if (ids.empty()) {
        return true;
    }
    if (!m_connection.begin(problem)) {
        return false;
    }
    // With 150 ids the batches hold 64, 64 and 22; the min() keeps the last one from running past
    // the end.
    for (std::size_t from = 0; from < ids.size(); from += kFilesPerDelete) {
        const std::vector<std::int64_t> some(
            ids.begin() + std::ptrdiff_t(from),
            ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + kFilesPerDelete)));
        // A table name cannot be bound as a value, so it is written into the statement from this
        // fixed list, while the ids are bound. A new table with rows per file has to be added here
        // and to the deletions in storeOne().
        for (const char* table : {"label_values", "label_words", "thumbnails"}) {
            Sql sql;
            sql << "DELETE FROM " << table << " WHERE file_id IN (";
            sql.bindList(some) << ")";
            QSqlQuery query(m_connection.db());
            if (!m_connection.run(sql, query, problem, QStringLiteral("cannot forget files"))) {
                m_connection.rollback();
                return false;
            }
        }
        Sql sql;
        sql << "DELETE FROM files WHERE id IN (";
        sql.bindList(some) << ")";
        QSqlQuery query(m_connection.db());
        if (!m_connection.run(sql, query, problem, QStringLiteral("cannot forget files"))) {
            m_connection.rollback();
            return false;
        }
    }
    return m_connection.commit(problem);
}

// The text counts only on the first call for a slot; later calls return the existing statement
// whatever text they pass. Each slot must therefore belong to one statement, and a text that
// varies must not go through here.
QSqlQuery& Store::prepared(std::unique_ptr<QSqlQuery>& slot, const QString& text) {
    if (!slot) {
        slot = std::make_unique<QSqlQuery>(m_connection.db());
        slot->setForwardOnly(true);
        slot->prepare(text);
    }
    return *slot;
}

bool Store::keyId(const QString& keyword, const QString& object, std::int64_t* id,
                  Problem& problem) {
    // Looked up without building a key: every statement of every file asks.
    QHash<QString, std::int64_t>& inObject = m_keyCache[object];
    // inObject refers into m_keyCache, so nothing may change the outer hash before the new id is
    // added to it below.
    const auto found = inObject.constFind(keyword);
    if (found != inObject.constEnd()) {
        *id = found.value();
        return true;
    }
    // Inserting a pair that is already there does nothing and is no error, so new and known keys
    // take the same path. The id is read by a separate SELECT because the insert itself says
    // nothing about a row that existed.
    QSqlQuery& insert = prepared(
        m_insertKey, QStringLiteral("INSERT INTO label_keys (keyword, object) VALUES (?, ?) "
                                    "ON CONFLICT DO NOTHING"));
    insert.addBindValue(text(keyword));
    insert.addBindValue(text(object));
    if (!m_connection.run(insert, problem, QStringLiteral("cannot store a keyword"))) {
        return false;
    }
    QSqlQuery& select = prepared(
        m_selectKey, QStringLiteral("SELECT id FROM label_keys WHERE keyword = ? AND object = ?"));
    select.addBindValue(text(keyword));
    select.addBindValue(text(object));
    if (!m_connection.run(select, problem, QStringLiteral("cannot store a keyword")) ||
        !select.next()) {
        return m_connection.fail(problem, QStringLiteral("cannot store a keyword"),
                                 select.lastError());
    }
    *id = select.value(0).toLongLong();
    // Ends the read, so that the cached statement does not stay open on its row until its next
    // use.
    select.finish();
    // Remembered only once the id has been read. The row may still be undone with the transaction,
    // which is why store() clears the cache whenever it rolls back.
    inObject.insert(keyword, *id);
    return true;
}

// Replaces one file: the old rows go, then the file's row, its keys, values, words and thumbnail
// are written. It can fail after the old rows are deleted and undoes nothing itself, so it must
// run within the savepoint that store() sets.
bool Store::storeOne(const IndexedFile& file, Problem& problem) {
    // The message is built only when it is needed.
    const QString what = QStringLiteral("cannot store a file");
    const auto failed = [&] {
        problem.text += QStringLiteral(" (%1)").arg(file.path);
        return false;
    };
    // What was stored for the path before goes first (a new file costs one lookup).
    QSqlQuery& dropFile =
        prepared(m_dropFile, QStringLiteral("DELETE FROM files WHERE path = ? RETURNING id"));
    dropFile.addBindValue(file.path);
    if (!m_connection.run(dropFile, problem, what)) {
        return failed();
    }
    // The ids are copied out and the statement finished before other statements run, so that no
    // result is left open while the tables are changed.
    std::vector<qlonglong> dropped;
    while (dropFile.next()) {
        dropped.push_back(dropFile.value(0).toLongLong());
    }
    dropFile.finish();
    // The values, words and thumbnail are tied to the old id, not to the path, so they would be
    // left without a file if only the row in files were deleted.
    for (const qlonglong old : dropped) {
        QSqlQuery& dropValues =
            prepared(m_dropValues, QStringLiteral("DELETE FROM label_values WHERE file_id = ?"));
        dropValues.addBindValue(old);
        QSqlQuery& dropThumb =
            prepared(m_dropThumb, QStringLiteral("DELETE FROM thumbnails WHERE file_id = ?"));
        dropThumb.addBindValue(old);
        QSqlQuery& dropWords =
            prepared(m_dropWords, QStringLiteral("DELETE FROM label_words WHERE file_id = ?"));
        dropWords.addBindValue(old);
        if (!m_connection.run(dropValues, problem, what) ||
            !m_connection.run(dropThumb, problem, what) ||
            !m_connection.run(dropWords, problem, what)) {
            return failed();
        }
    }
    // For "/a/b.img" the last slash is at 2, giving the folder "/a" and the name "b.img". For
    // "/b.img" it is at 0, where left(0) would give an empty folder, so "/" is stored instead.
    const int slash = file.path.lastIndexOf(QLatin1Char('/'));
    QSqlQuery& insert = prepared(
        m_insertFile,
        QStringLiteral("INSERT INTO files (path, folder, name, size, modified, label_modified, "
                       "kind, lines, line_samples, sample_type, reason, sort_time, time_text) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    // Values are bound by position: these thirteen calls must keep the order of the columns named
    // above.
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
    insert.addBindValue(text(storedText(file.timeText)));
    if (!m_connection.run(insert, problem, what) || !insert.next()) {
        m_connection.fail(problem, what, insert.lastError());
        return failed();
    }
    // The id comes from RETURNING, and the values, words and thumbnail below are all stored under
    // it.
    const qlonglong id = insert.value(0).toLongLong();
    insert.finish();

    // Every keyword is in label_keys before the statements name it.
    std::int64_t unused = 0;
    // Called for the rows it creates, not for the id. The insert of values joins label_keys, so a
    // statement whose key was missing would be dropped without an error.
    for (const LabelEntry& entry : file.labels) {
        if (!keyId(storedKeyword(entry.keyword), storedObject(entry.object), &unused, problem)) {
            return failed();
        }
    }
    // Empty text means that PrepareToStore() has not run, since even a file without labels yields
    // "[]". Work prepared earlier must come from the same labels and path, as it is not compared
    // with them here.
    const IndexedFile::Prepared ready =
        file.prepared.statements.isEmpty() ? PrepareToStore(file) : file.prepared;
    QSqlQuery& values = prepared(m_insertValues, valuesFromJson());
    values.addBindValue(id);
    values.addBindValue(ready.statements);
    QSqlQuery& insertWords = prepared(m_insertWords, wordsFromJson());
    if (!m_connection.run(values, problem, what)) {
        return failed();
    }
    insertWords.addBindValue(id);
    insertWords.addBindValue(ready.words);
    if (!m_connection.run(insertWords, problem, what)) {
        return failed();
    }
    // A file without a picture gets no row, so the number of rows in thumbnails is the number of
    // files that have one.
    if (!file.thumbnail.isEmpty()) {
        QSqlQuery& thumb = prepared(
            m_insertThumb, QStringLiteral("INSERT INTO thumbnails (file_id, width, height, "
                                          "picture) VALUES (?, ?, ?, ?)"));
        thumb.addBindValue(id);
        thumb.addBindValue(file.thumbnailWidth);
        thumb.addBindValue(file.thumbnailHeight);
        thumb.addBindValue(file.thumbnail);
        if (!m_connection.run(thumb, problem, what)) {
            return failed();
        }
    }
    return true;
}

// Inserts the statements of one file (the first value bound) from a JSON
// array (the second) of [keyword, object, value, folded value, number,
// time]; the keys are looked up by the database.
QString Store::valuesFromJson() const {
    // json_each numbers the elements of an array from 0, which serves as the position directly,
    // and json_extract turns a JSON null into SQL NULL.
    if (m_connection.backend() == Backend::SQLite) {
        return QStringLiteral(
            "INSERT INTO label_values (file_id, key_id, position, value, folded, number, time) "
            "SELECT ?, k.id, e.key, json_extract(e.value, '$[2]'), "
            "json_extract(e.value, '$[3]'), json_extract(e.value, '$[4]'), "
            "json_extract(e.value, '$[5]') FROM json_each(?) e JOIN label_keys k "
            "ON k.keyword = json_extract(e.value, '$[0]') "
            "AND k.object = json_extract(e.value, '$[1]')");
    }
    // WITH ORDINALITY counts from 1, so 1 is taken off to give the positions SQLite gives. The ->>
    // operator yields text, hence the casts for number and time; a JSON null comes out as NULL and
    // stays so through the cast.
    return QStringLiteral(
        "INSERT INTO label_values (file_id, key_id, position, value, folded, number, time) "
        "SELECT ?, k.id, e.n - 1, e.v->>2, e.v->>3, (e.v->>4)::double precision, "
        "(e.v->>5)::double precision FROM jsonb_array_elements(?::jsonb) WITH ORDINALITY "
        "AS e(v, n) JOIN label_keys k ON k.keyword = e.v->>0 AND k.object = e.v->>1");
}

// Inserts the words of one file (the first value bound) from a JSON array

// of words (the second).
QString Store::wordsFromJson() const {
    // Both forms give one row per element, so "[]" inserts nothing and is no error. Duplicates are
    // not filtered here; PrepareToStore() has already removed them.
    if (m_connection.backend() == Backend::SQLite) {
        return QStringLiteral(
            "INSERT INTO label_words (file_id, word) SELECT ?, e.value FROM json_each(?) e");
    }
    return QStringLiteral(
        "INSERT INTO label_words (file_id, word) SELECT ?, e FROM "
        "jsonb_array_elements_text(?::jsonb) AS e");
}

// One transaction covers the whole list. If the second of three files is refused, the first and
// third are still committed, and what was stored earlier for the second file's path remains,
// because undoing its savepoint also undoes the deletion.
bool Store::store(const std::vector<IndexedFile>& files, std::vector<UnstoredFile>* unstored,
                  Problem& problem) {
    if (!m_connection.begin(problem)) {
        return false;
    }
    // Gives up the whole call, including the files already stored by it.
    const auto abandon = [&] {
        m_connection.rollback();
        // Keys inserted by the transaction are gone with it.
        m_keyCache.clear();
        return false;
    };
    // Each file behind a savepoint: one the database refuses is left out
    // (and said) while the others are stored.
    const QString what = QStringLiteral("cannot store a file");
    for (const IndexedFile& file : files) {
        if (!m_connection.exec(QStringLiteral("SAVEPOINT orn_file"), problem, what)) {
            return abandon();
        }
        if (!storeOne(file, problem)) {
            // The code has to be read before another statement runs on the connection, since it
            // tells about the latest failure.
            if (!failedOnTheFile(m_connection.backend(), m_connection.lastCode())) {
                return abandon();
            }
            Problem ignored;
            // PostgreSQL refuses further statements in a transaction after an error until it is
            // rolled back to a savepoint, so this must come before the next file. If it fails, its
            // own problem replaces the file's, as the catalog is now what failed.
            if (!m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT orn_file"), ignored,
                                   what)) {
                problem = ignored;
                return abandon();
            }
            // Keys inserted since the savepoint are gone with it.
            m_keyCache.clear();
            if (unstored) {
                unstored->push_back({file.path, m_connection.lastDetail()});
            }
            // The refusal is told through `unstored`, so the problem is emptied lest a call that
            // succeeds return with a message.
            problem = Problem{};
        }
        // Needed after a refused file too: rolling back to a savepoint leaves it in place.
        // Releasing it each time keeps savepoints of the same name from piling up.
        if (!m_connection.exec(QStringLiteral("RELEASE SAVEPOINT orn_file"), problem, what)) {
            return abandon();
        }
    }
    return m_connection.commit(problem);
}

// Records the current time in UTC as the only "last_indexed" row. Deleting and inserting within
// one transaction means that a failure leaves the former time in place.
bool Store::markIndexed(Problem& problem) {
    if (!m_connection.begin(problem)) {
        return false;
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QSqlQuery query(m_connection.db());
    Sql drop;
    drop << "DELETE FROM catalog_info WHERE name = ";
    drop.bind(QStringLiteral("last_indexed"));
    Sql insert;
    insert << "INSERT INTO catalog_info (name, value) VALUES (";
    insert.bind(QStringLiteral("last_indexed")) << ", ";
    insert.bind(now) << ")";
    if (!m_connection.run(drop, query, problem, QStringLiteral("cannot record the run")) ||
        !m_connection.run(insert, query, problem, QStringLiteral("cannot record the run"))) {
        m_connection.rollback();
        return false;
    }
    return m_connection.commit(problem);
}

bool Store::stats(CatalogStats* stats, Problem& problem) {
    *stats = CatalogStats{};
    stats->location = m_connection.shown();
    QSqlQuery query(m_connection.db());
    const QString what = QStringLiteral("cannot read the catalog");
    // The total is summed from the groups rather than counted by another statement, so it always
    // agrees with them: 3 files of one kind and 2 of another give 5.
    if (!query.exec(QStringLiteral("SELECT kind, count(*) FROM files GROUP BY kind"))) {
        return m_connection.fail(problem, what, query.lastError());
    }
    while (query.next()) {
        stats->filesByKind[query.value(0).toString()] = query.value(1).toLongLong();
        stats->files += query.value(1).toLongLong();
    }
    // The counts share one query object, so each result is finished before the next statement uses
    // it.
    const auto single = [&](const Sql& sql, std::int64_t* value) {
        if (!m_connection.run(sql, query, problem, what) || !query.next()) {
            return false;
        }
        *value = query.value(0).toLongLong();
        query.finish();
        return true;
    };
    Sql damaged;
    // storeOne() stores an absent reason as empty text, so a reason that is not empty marks the
    // file. Files of other kinds may carry a reason as well and are not counted as damaged.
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
    if (!m_connection.run(last, query, problem, what)) {
        return false;
    }
    // A catalog that markIndexed() has never marked has no such row; lastIndexed then keeps its
    // initial value and the call still succeeds.
    if (query.next()) {
        stats->lastIndexed = query.value(0).toString();
    }
    query.finish();
    if (m_connection.backend() == Backend::SQLite) {
        // The "-wal" file holds changes not yet moved into the main file, so it is part of the
        // space used. When it does not exist QFileInfo reports a size of 0, which adds nothing.
        for (const char* part : {"", "-wal"}) {
            stats->bytes += QFileInfo(m_connection.location() + QLatin1String(part)).size();
        }
    } else {
        Sql size;
        // pg_total_relation_size already includes a table's indexes and TOAST data, so only
        // ordinary tables (relkind 'r') are summed; taking indexes too would count them twice. A
        // sum over no tables is NULL, which coalesce turns into 0.
        size << "SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c "
                "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ";
        size.bind(kServerSchema) << " AND c.relkind = 'r'";
        if (!single(size, &stats->bytes)) {
            return false;
        }
    }
    return true;
}

}  // namespace catalog
