// One connection to the catalog's database, and its transactions.
#include "connection.h"

#include <QSqlError>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <thread>

namespace catalog {
namespace {

std::atomic<int> connectionCounter{0};
std::atomic<std::int64_t> serverWaitStartedMs{0};

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Connection::Connection(Backend backend, QString location, QString shown)
    : m_backend(backend),
      m_location(std::move(location)),
      m_shown(std::move(shown)),
      m_name(QStringLiteral("orn-catalog-%1").arg(connectionCounter++)) {}

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase Connection::db() const {
    return QSqlDatabase::database(m_name, false);
}

std::int64_t ServerWaitStartedMs() {
    return serverWaitStartedMs.load();
}

ServerWait::ServerWait(Backend backend) {
    std::int64_t none = 0;
    // Nested waits (and other connections' waits) count from the first.
    m_marked = backend == Backend::PostgreSQL && serverWaitStartedMs.compare_exchange_strong(
                                                     none, std::max<std::int64_t>(1, steadyMs()));
}

ServerWait::~ServerWait() {
    if (m_marked) {
        serverWaitStartedMs = 0;
    }
}

void WatchServerAnswers(int seconds, void (*gaveUp)(int waitedSeconds)) {
    std::thread([seconds, gaveUp] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const std::int64_t since = serverWaitStartedMs.load();
            if (since != 0 && steadyMs() - since > std::int64_t(seconds) * 1000) {
                gaveUp(int((steadyMs() - since) / 1000));
                return;
            }
        }
    }).detach();
}

int SqliteCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended codes carry the primary one in their low byte.
    return ok ? code & 0xff : 0;
}

bool Connection::fail(Problem& problem, const QString& what, const QSqlError& error) const {
    problem.badRequest = false;
    m_lastCode = error.nativeErrorCode();
    if (m_backend == Backend::SQLite) {
        const int code = SqliteCode(error);
        m_sawCorruption = m_sawCorruption || code == kSqliteCorrupt || code == kSqliteNotADatabase;
    }
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty()) {
        detail = error.driverText().trimmed();
    }
    m_lastDetail = detail;
    problem.text = QStringLiteral("catalog %1: %2: %3").arg(m_shown, what, detail);
    return false;
}

bool Connection::run(QSqlQuery& query, Problem& problem, const QString& what) const {
    const ServerWait wait(m_backend);
    if (!query.exec()) {
        return fail(problem, what, query.lastError());
    }
    return true;
}

bool Connection::run(const Sql& sql, QSqlQuery& query, Problem& problem,
                     const QString& what) const {
    query.setForwardOnly(true);
    if (!query.prepare(sql.text)) {
        return fail(problem, what, query.lastError());
    }
    for (const QVariant& value : sql.binds) {
        query.addBindValue(value);
    }
    return run(query, problem, what);
}

bool Connection::exec(const QString& statement, Problem& problem, const QString& what) const {
    QSqlQuery query(db());
    const ServerWait wait(m_backend);
    if (!query.exec(statement)) {
        return fail(problem, what, query.lastError());
    }
    return true;
}

bool Connection::begin(Problem& problem) {
    if (m_backend == Backend::SQLite) {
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

bool Connection::commit(Problem& problem) {
    // The searches remembered may no longer hold, whether or not it commits.
    ++m_writes;
    return exec(QStringLiteral("COMMIT"), problem, QStringLiteral("cannot commit"));
}

void Connection::rollback() {
    QSqlQuery query(db());
    const ServerWait wait(m_backend);
    query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace catalog
