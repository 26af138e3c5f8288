// An indexing run for a GUI: started from the GUI thread, run on a thread of
// its own (which opens its own connection to the catalog), reporting through
// queued signals, cancelled at any time.
//
//   auto* job = new IndexJob(DefaultCatalogLocation(), options);
//   connect(job, &IndexJob::progress, ...);
//   connect(job, &IndexJob::finished, ...);  // then the job deletes itself
//   job->start();
//   ... job->cancel();
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

#include "indexer.h"

namespace catalog {

class IndexJob : public QObject {
    Q_OBJECT

public:
    IndexJob(QString location, IndexOptions options, QObject* parent = nullptr);
    ~IndexJob() override;

    // Runs the indexing on a new thread; the signals arrive on this object's thread.
    void start();
    // Asks the run to stop (from any thread): files already read are stored.
    void cancel();

signals:
    // Something the catalog did on opening (set aside a damaged one, ...).
    void notice(const QString& text);
    void progress(int done, int total, const QString& current);
    // A file stored as refused, damaged or unreadable.
    void fileNote(const QString& path, const QString& kind, const QString& reason);
    // The run is over (the job deletes itself after this); `openFailure` is set
    // when the catalog could not be opened at all.
    void finished(const catalog::IndexSummary& summary, const QString& openFailure);

private:
    void run();

    QString m_location;
    IndexOptions m_options;
    std::atomic<bool> m_cancel{false};
    QThread* m_thread = nullptr;
};

}  // namespace catalog

Q_DECLARE_METATYPE(catalog::IndexSummary)
