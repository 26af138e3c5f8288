// The Index... dialog.
#include "tindexdialog.h"

#include "indexjob.h"
#include "messages.h"
#include "modal.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lets the user edit a list of folders and runs one indexing job over it at a time. FJob is the
// state the rest hangs on: while it is set a run is going, and UpdateButtons locks the list and
// leaves Cancel enabled. StartClick creates the job, JobProgress moves the bar, and JobFinished
// clears FJob and shows the collected notices with the summary text. Closing during a run only
// asks the job to stop; JobFinished then closes the dialog.
constexpr char kCaption[] = "Index Folders";
constexpr char kChooseCaption[] = "Add a Folder to Index";
constexpr QSize kSize(520, 380);

// Only 1 takes the singular: "1 file", but "0 files".
QString count(long long n, const char* one, const char* many) {
    return groupedThousands(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

}  // namespace

QString IndexSummaryText(const catalog::IndexSummary& summary, const QString& openFailure) {
    // When the catalog could not be opened, this is the whole answer and the summary is not looked
    // at.
    if (!openFailure.isEmpty()) {
        return QStringLiteral("The catalog cannot be opened: ") + openFailure;
    }
    QStringList lines;
    // Unchanged files need no reading, so they are left out of the total: 100 found, 60 unchanged
    // and 15 indexed gives "15 files of 40 read".
    if (summary.interrupted) {
        lines << QStringLiteral("Cancelled: %1 of %2 read and kept; the rest is read next time.")
                     .arg(count(summary.indexed, "file", "files"))
                     .arg(summary.found - summary.unchanged);
    } else {
        lines << QStringLiteral("%1 found: %2 indexed, %3 unchanged, %4 forgotten.")
                     .arg(count(summary.found, "image file", "image files"))
                     .arg(summary.indexed)
                     .arg(summary.unchanged)
                     .arg(summary.forgotten);
    }
    if (summary.damaged + summary.refused + summary.unreadable > 0) {
        lines << QStringLiteral("Of those read: %1 damaged, %2 refused, %3 unreadable.")
                     .arg(summary.damaged)
                     .arg(summary.refused)
                     .arg(summary.unreadable);
    }
    if (!summary.missingPaths.isEmpty()) {
        lines << QStringLiteral("Not found (what the catalog holds there is kept): ") +
                     summary.missingPaths.join(QStringLiteral(", "));
    }
    lines += summary.unlistedFolders;
    lines += summary.unstored;
    // Comes after the counts rather than in their place, as a run that failed midway has still
    // stored files.
    if (!summary.failure.isEmpty()) {
        lines << QStringLiteral("The catalog failed: ") + summary.failure +
                     QStringLiteral(" (files stored before are kept)");
    }
    return lines.join(u'\n');
}

TIndexDialog::TIndexDialog(QWidget* owner, QString location, const QStringList& folders)
    : QDialog(owner), FLocation(std::move(location)) {
    setWindowTitle(QLatin1String(kCaption));
    resize(kSize);

    auto* label =
        new QLabel(QStringLiteral("&Folders to index (with every folder below them):"), this);
    Folders = new QListWidget(this);
    Folders->setObjectName(QStringLiteral("Folders"));
    Folders->addItems(folders);
    label->setBuddy(Folders);
    AddFolder = new QPushButton(QStringLiteral("&Add Folder..."), this);
    RemoveFolder = new QPushButton(QStringLiteral("&Remove"), this);
    auto* side = new QVBoxLayout;
    side->addWidget(AddFolder);
    side->addWidget(RemoveFolder);
    side->addStretch();
    auto* list = new QHBoxLayout;
    list->addWidget(Folders, 1);
    list->addLayout(side);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 1 at 0 shows an empty bar; 0 to 0 would show Qt's busy indicator.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    // Paths and reasons are shown as the plain text they are.
    Current = new QLabel(this);
    Current->setObjectName(QStringLiteral("Current"));
    Current->setTextFormat(Qt::PlainText);
    // The width a long path asks for is ignored, so the dialog does not widen as file names go by.
    Current->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);

    StartButton = new QPushButton(QStringLiteral("&Start"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    // Enter in the list is not Start: a run is started on purpose.
    for (QPushButton* button : {AddFolder, RemoveFolder, StartButton, CancelButton, CloseButton}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StartButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(list, 1);
    layout->addWidget(Progress);
    layout->addWidget(Current);
    layout->addWidget(Summary);
    layout->addLayout(buttons);

    connect(AddFolder, &QPushButton::clicked, this, &TIndexDialog::AddFolderClick);
    connect(RemoveFolder, &QPushButton::clicked, this, &TIndexDialog::RemoveFolderClick);
    connect(StartButton, &QPushButton::clicked, this, &TIndexDialog::StartClick);
    connect(CancelButton, &QPushButton::clicked, this, &TIndexDialog::CancelClick);
    // Goes to the override below, as Escape does, so that closing during a run waits for the job.
    connect(CloseButton, &QPushButton::clicked, this, &TIndexDialog::reject);
    connect(Folders, &QListWidget::currentRowChanged, this, &TIndexDialog::UpdateButtons);
    if (Folders->count() > 0) {
        Folders->setCurrentRow(0);
    }
    // Needed for an empty list, where no row is selected above and the row signal does not come.
    UpdateButtons();
}

TIndexDialog::~TIndexDialog() {
    // A run still going (the dialog torn down from outside) stops and waits
    // for its thread; what it read is kept.
    delete FJob;
}

QStringList TIndexDialog::folders() const {
    QStringList list;
    for (int i = 0; i < Folders->count(); ++i) {
        list << Folders->item(i)->text();
    }
    return list;
}

void TIndexDialog::AddFolderClick() {
    const QString start =
        Folders->currentItem() ? Folders->currentItem()->text() : QDir::homePath();
    const QString chosen = ChooseFolder(this, QLatin1String(kChooseCaption), start);
    if (chosen.isEmpty()) {
        return;
    }
    // Cleaning drops a trailing separator and "..", so the same folder chosen in another spelling
    // is found by the comparison below.
    const QString folder = QDir::cleanPath(chosen);
    if (!folders().contains(folder)) {
        Folders->addItem(folder);
    }
    // Selects the folder whether it was just added or was in the list before.
    Folders->setCurrentRow(int(folders().indexOf(folder)));
    UpdateButtons();
}

void TIndexDialog::RemoveFolderClick() {
    // takeItem hands the item over to the caller, who must delete it. With no current row it
    // returns null, and deleting that does nothing.
    delete Folders->takeItem(Folders->currentRow());
    // Counted again now that the item is gone, so Start goes off with the last folder.
    UpdateButtons();
}

void TIndexDialog::StartClick() {
    // A second run would overwrite FJob while the first still reports to this dialog.
    if (FJob != nullptr || Folders->count() == 0) {
        return;
    }
    catalog::IndexOptions options;
    options.paths = folders();
    FNotices.clear();
    Summary->clear();
    Current->clear();
    Progress->setRange(0, 0);  // busy until the files are counted
    // It has no parent: the job deletes itself when finished, or the destructor deletes it if the
    // dialog goes first.
    FJob = new catalog::IndexJob(FLocation, options);
    connect(FJob, &catalog::IndexJob::notice, this,
            [this](const QString& text) { FNotices << text; });
    connect(FJob, &catalog::IndexJob::progress, this, &TIndexDialog::JobProgress);
    connect(FJob, &catalog::IndexJob::finished, this, &TIndexDialog::JobFinished);
    // Started only once the signals are connected, so that no early notice or progress is lost.
    FJob->start();
    UpdateButtons();
}

void TIndexDialog::CancelClick() {
    if (FJob != nullptr) {
        // This only asks; FJob stays set until JobFinished, so no new run can start in between.
        FJob->cancel();
        Current->setText(QStringLiteral("Cancelling: storing what was read..."));
        // The disabled button also tells JobProgress that the run is being cancelled.
        CancelButton->setEnabled(false);
    }
}

void TIndexDialog::reject() {
    if (FJob != nullptr) {
        // The dialog stays open for now; JobFinished reads this flag and closes it.
        FCloseWhenStopped = true;
        CancelClick();
        return;
    }
    QDialog::reject();
}

void TIndexDialog::JobProgress(int done, int total, const QString& current) {
    // Set before the value, which Qt ignores outside the range. At least 1 as maximum keeps a
    // total of 0 from turning the bar back to busy.
    Progress->setRange(0, std::max(total, 1));
    Progress->setValue(done);
    // Progress may still arrive after Cancel and must not replace the "Cancelling" text.
    if (FJob != nullptr && CancelButton->isEnabled()) {
        Current->setText(QDir::toNativeSeparators(current));
    }
}

void TIndexDialog::JobFinished(const catalog::IndexSummary& summary, const QString& openFailure) {
    // Cleared before UpdateButtons and runEnded, so that both find the dialog idle.
    FJob = nullptr;  // it deletes itself
    ++FRuns;
    FLast = summary;
    // A run that stopped short shows how far it came.
    if (Progress->maximum() == 0) {
        // The bar is still busy, as no progress came; without this it would go on moving after the
        // end.
        Progress->setRange(0, 1);
        Progress->setValue(0);
    }
    if (!summary.interrupted && openFailure.isEmpty() && summary.failure.isEmpty()) {
        // Fills the bar for a complete run even if no file was found, as the maximum is at least 1
        // here.
        Progress->setValue(Progress->maximum());
    }
    Current->clear();
    QStringList lines = FNotices;
    lines << IndexSummaryText(summary, openFailure);
    Summary->setText(lines.join(u'\n'));
    UpdateButtons();
    emit runEnded();
    // Comes last, so that runEnded is heard and the summary set before the dialog closes.
    if (FCloseWhenStopped) {
        QDialog::reject();
    }
}

void TIndexDialog::UpdateButtons() {
    const bool idle = FJob == nullptr;
    StartButton->setEnabled(idle && Folders->count() > 0);
    CancelButton->setEnabled(!idle);
    AddFolder->setEnabled(idle);
    RemoveFolder->setEnabled(idle && Folders->currentRow() >= 0);
    // The list is locked during a run, so what it shows stays what the job was given.
    Folders->setEnabled(idle);
}
