// The browser's Export list dialog.
#include "exportlistdialog.h"

#include "catalog.h"
#include "matchlist.h"
#include "reginifile.h"
#include "savedialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Asks for columns and a file and writes the search's matches there. The constructor builds the
// controls and restores the last columns; exportList() saves them again, then passes the lines
// from WriteMatchList through a callback into a QSaveFile, which replaces the target on commit().
// Success and failure both end in the message label with the dialog left open, so another export
// can follow.
constexpr char kSection[] = "General";
constexpr char kColumnsValue[] = "ExportColumns";
constexpr char kCaption[] = "Export list";

QString text(const char* value) {
    return QLatin1String(value);
}

}  // namespace

ExportListDialog::ExportListDialog(QWidget* owner, catalog::Catalog& catalog, const QString& query,
                                   const QString& sort)
    : QDialog(owner), m_catalog(catalog), m_query(query), m_sort(sort) {
    setWindowTitle(text(kCaption));
    setObjectName(QStringLiteral("ExportListDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* queryLabel = new QLabel(query, this);
    // A query may hold characters such as < that automatic format detection could take for markup.
    queryLabel->setTextFormat(Qt::PlainText);
    form->addRow(tr("Search:"), queryLabel);
    columnsEdit = new QLineEdit(this);
    columnsEdit->setPlaceholderText(QStringLiteral("TARGET_NAME, START_TIME"));
    columnsEdit->setToolTip(
        tr("Label keywords or file facts, separated by commas; "
           "the file's path is always the first column."));
    form->addRow(tr("&Columns:"), columnsEdit);
    auto* fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(this);
    browseButton = new QPushButton(tr("&Browse..."), this);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    auto* fileLabel = new QLabel(tr("&File:"), this);
    // The row's field is a layout, so the form sets no buddy itself; this lets the label's
    // mnemonic focus fileEdit.
    fileLabel->setBuddy(fileEdit);
    form->addRow(fileLabel, fileRow);
    message = new QLabel(this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setMinimumWidth(420);
    layout->addWidget(message);
    auto* buttons = new QDialogButtonBox(this);
    exportButton = buttons->addButton(tr("&Export"), QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    columnsEdit->setText(RegIni->ReadString(text(kSection), text(kColumnsValue), QString()));
    connect(browseButton, &QPushButton::clicked, this, &ExportListDialog::browse);
    // The button box's accepted signal is not connected, so Export does not close the dialog.
    connect(exportButton, &QPushButton::clicked, this, &ExportListDialog::exportList);
    connect(close, &QPushButton::clicked, this, &ExportListDialog::reject);
    connect(fileEdit, &QLineEdit::textChanged, this, &ExportListDialog::updateActions);
    // The edit starts empty and has sent no textChanged, so the button's first state is set here.
    updateActions();
}

void ExportListDialog::updateActions() {
    exportButton->setEnabled(!fileEdit->text().trimmed().isEmpty());
}

void ExportListDialog::browse() {
    SaveDialog dialog(this);
    dialog.Title = text(kCaption);
    dialog.Filter = tr("CSV files (*.csv)");
    dialog.DefaultExt = QStringLiteral("csv");
    dialog.OverwritePrompt = true;
    dialog.PathMustExist = true;
    dialog.FileName = fileEdit->text().trimmed();
    if (dialog.Execute()) {
        fileEdit->setText(QDir::toNativeSeparators(dialog.FileName));
    }
}

bool ExportListDialog::exportList() {
    QStringList columns;
    for (const QString& column : columnsEdit->text().split(QLatin1Char(','))) {
        // Blank pieces are dropped: "A, ,B," gives A and B, saved as "A, B".
        if (!column.trimmed().isEmpty()) {
            columns.append(column.trimmed());
        }
    }
    // Saved before the file is opened, so the columns are kept even if the export fails.
    RegIni->WriteString(text(kSection), text(kColumnsValue), columns.join(QStringLiteral(", ")));
    const QString path = QDir::fromNativeSeparators(fileEdit->text().trimmed());
    // Written through QSaveFile: a failed export leaves an earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        message->setText(tr("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    catalog::MatchListCounts counts;
    catalog::Problem problem;
    bool written = true;
    const auto out = [&](const QString& line) {
        const QByteArray bytes = line.toLocal8Bit();
        // A short or failed write turns written false, and && then skips the later writes; the
        // flag is checked once WriteMatchList has returned.
        written = written && file.write(bytes) == bytes.size();
    };
    if (!catalog::WriteMatchList(m_catalog, m_query, m_sort, columns, true, true, out, &counts,
                                 &problem)) {
        file.cancelWriting();
        message->setText(problem.text);
        return false;
    }
    // After a bad write commit() is not reached, and the QSaveFile's destructor discards what was
    // written.
    if (!written || !file.commit()) {
        message->setText(tr("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    // The last two values go in with one arg() call, so a %2 or %3 inside the path is not taken
    // for a place to fill.
    message->setText(
        tr("%L1 %2 written to %3")
            .arg(counts.total)
            .arg(counts.total == 1 ? tr("match") : tr("matches"), QDir::toNativeSeparators(path)));
    return true;
}
