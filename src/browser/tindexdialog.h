// The browser's Index... dialog: the folders to index into the catalog (the
// directory shown to start with, more added through the folder chooser), a
// run on a thread of its own with its progress, and Cancel, which stops the
// run keeping every file already read (the next run goes on from there).
// Closing the dialog while a run goes on cancels it first.
#pragma once

#include "indexer.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace catalog {
class IndexJob;
}

// What a run did, in a few plain lines: the counts, the folders not found, a
// cancel or a failure. openFailure: the catalog could not be opened at all.
QString IndexSummaryText(const catalog::IndexSummary& summary, const QString& openFailure);

class TIndexDialog : public QDialog {
    Q_OBJECT
public:
    // location: the catalog to index into; folders: the list to start with.
    TIndexDialog(QWidget* owner, QString location, const QStringList& folders);
    ~TIndexDialog() override;

    QListWidget* Folders;
    QPushButton* AddFolder;
    QPushButton* RemoveFolder;
    QProgressBar* Progress;
    QLabel* Current;  // the file read last
    QLabel* Summary;  // what the last run did, and the catalog's notices
    QPushButton* StartButton;
    QPushButton* CancelButton;
    QPushButton* CloseButton;

    QStringList folders() const;
    bool running() const { return FJob != nullptr; }
    // Runs that ended since the dialog opened, and the last one's summary.
    int runs() const { return FRuns; }
    const catalog::IndexSummary& lastSummary() const { return FLast; }

public slots:
    void AddFolderClick();
    void RemoveFolderClick();
    void StartClick();
    void CancelClick();

signals:
    void runEnded();

protected:
    // Esc and the close box: a run is cancelled first, and the dialog closes
    // when it has stopped.
    void reject() override;

private:
    void JobProgress(int done, int total, const QString& current);
    void JobFinished(const catalog::IndexSummary& summary, const QString& openFailure);
    void UpdateButtons();

    QString FLocation;
    catalog::IndexJob* FJob = nullptr;  // deletes itself once it has finished
    bool FCloseWhenStopped = false;
    int FRuns = 0;
    catalog::IndexSummary FLast;
    QStringList FNotices;
};
