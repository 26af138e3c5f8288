// One connection to the catalog's database, with its transactions, and the
// SQL text builder every statement of the catalog is written with.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

#include "catalog.h"

class QSqlError;

namespace catalog {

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

// Serialises the creation of a server catalog between processes.
constexpr std::int64_t kSchemaLockKey = 0x4F524E43;
// Serialises the writing transactions of a server catalog.
constexpr std::int64_t kWriteLockKey = kSchemaLockKey + 1;

class Connection {
public:
    // `shown` is the location as messages name it (without a password).
    Connection(Backend backend, QString location, QString shown);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Backend backend() const { return m_backend; }
    const QString& location() const { return m_location; }
    const QString& shown() const { return m_shown; }
    // The name Qt knows the connection by.
    const QString& name() const { return m_name; }
    QSqlDatabase db() const;
    // Closes the database; it may be added again under the same name.
    void close();

    // Sets `problem` to what failed and why; always false.
    bool fail(Problem& problem, const QString& what, const QSqlError& error) const;
    bool run(QSqlQuery& query, Problem& problem, const QString& what) const;
    bool run(const Sql& sql, QSqlQuery& query, Problem& problem, const QString& what) const;
    bool exec(const QString& statement, Problem& problem, const QString& what) const;

    // Starts a transaction that writes. Writers take turns, on both back ends:
    // two indexing runs storing the same files in different orders would
    // otherwise lock each other's rows and deadlock.
    bool begin(Problem& problem);
    bool commit(Problem& problem);
    void rollback();
    // Transactions this connection has ended by committing (or trying to).
    std::int64_t writes() const { return m_writes; }
    // Whether a statement failed because SQLite found the file corrupt
    // (cleared by clearCorrupt once that has been looked into).
    bool sawCorruption() const { return m_sawCorruption; }
    void clearCorrupt() { m_sawCorruption = false; }
    // The database's code of the last failed statement (SQLite's result
    // code, PostgreSQL's SQLSTATE); "" when it gave none.
    const QString& lastCode() const { return m_lastCode; }
    // The database's words for that failure.
    const QString& lastDetail() const { return m_lastDetail; }

private:
    Backend m_backend;
    QString m_location;
    QString m_shown;
    QString m_name;
    std::int64_t m_writes = 0;
    mutable bool m_sawCorruption = false;
    mutable QString m_lastCode;
    mutable QString m_lastDetail;
};

// How long the server has been waited for: a statement (or connecting) under
// way on any connection of this process since that many milliseconds of the
// steady clock; 0 when none is. A program that must not hang on a server
// that stopped answering (one that is frozen cannot stop the statement it
// was given) watches it; see WatchServerAnswers.
std::int64_t ServerWaitStartedMs();
// Marks the span of one wait on the server.
class ServerWait {
public:
    explicit ServerWait(Backend backend);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

private:
    bool m_marked = false;
};
// Starts a thread that calls `gaveUp` (from that thread) once the server has
// been waited for more than `seconds`; the callback ends the process.
void WatchServerAnswers(int seconds, void (*gaveUp)(int waitedSeconds));

// SQLite's primary result code of a failed statement, 0 when it has none.
int SqliteCode(const QSqlError& error);
// SQLite's result codes for a file that is not sound.
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCannotOpen = 14;
constexpr int kSqliteNotADatabase = 26;

}  // namespace catalog
