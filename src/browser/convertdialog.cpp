// The browser's Convert dialog.
#include "convertdialog.h"

#include "convertrun.h"
#include "modal.h"
#include "reginifile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// The settings beside the viewer's own, in its section.
constexpr char kSection[] = "General";
// These names are the keys of the saved settings; renaming one makes the dialog start from the
// default for that choice.
constexpr char kFolderValue[] = "BatchOutputDir";
constexpr char kFormatValue[] = "BatchFormat";
constexpr char kKeepLayoutValue[] = "BatchKeepLayout";
constexpr char kLabelsValue[] = "BatchLabels";

constexpr char kCaption[] = "Convert";
constexpr char kChooseCaption[] = "Output folder";

// The text is what the chooser shows; the name goes with it as item data and is what gets saved,
// looked up and parsed.
struct FormatChoice {
    const char* text;
    const char* name;  // as orn-convert --format and the settings take it
};
// The first entry is the fallback for an unknown setting. Names must be lower case, because the
// saved value is lowered before the lookup, and must be ones ParseFormat knows, because
// startConversion dereferences its result directly.
constexpr FormatChoice kFormats[] = {
    {"PNG", "png"}, {"TIFF", "tiff"}, {"FITS", "fits"}, {"PGM", "pgm"}, {"BMP", "bmp"}};

QString text(const char* value) {
    return QLatin1String(value);
}

}  // namespace

ConvertDialog::ConvertDialog(QWidget* owner, const QStringList& selected, int matchCount,
                             std::function<QStringList()> matches)
    : QDialog(owner),
      m_selected(selected),
      m_matchCount(matchCount),
      m_matches(std::move(matches)) {
    setWindowTitle(text(kCaption));
    setObjectName(QStringLiteral("ConvertDialog"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* files = new QVBoxLayout;
    // %L1 writes the number with the locale's digit grouping, such as 12,345 in English.
    selectedChoice = new QRadioButton(tr("The selected files (%L1)").arg(m_selected.size()), this);
    selectedChoice->setChecked(true);
    files->addWidget(selectedChoice);
    // Without a matches function there is no second choice and matchesChoice stays null, which is
    // why the other methods test it before use.
    if (m_matches) {
        matchesChoice =
            new QRadioButton(tr("The matches of the search (%L1)").arg(matchCount), this);
        files->addWidget(matchesChoice);
        // With at most one file selected, the search is what is meant.
        if (m_selected.size() <= 1) {
            // Both radio buttons have the dialog as parent, so checking this one unchecks the
            // other.
            matchesChoice->setChecked(true);
        }
    }
    form->addRow(tr("Convert:"), files);

    formatBox = new QComboBox(this);
    for (const FormatChoice& format : kFormats) {
        formatBox->addItem(text(format.text), text(format.name));
    }
    form->addRow(tr("&Format:"), formatBox);

    auto* folderRow = new QHBoxLayout;
    folderEdit = new QLineEdit(this);
    browseButton = new QPushButton(tr("&Browse..."), this);
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton);
    // A row of several controls takes the edit as the buddy of its mnemonic.
    auto* folderLabel = new QLabel(tr("&Output folder:"), this);
    folderLabel->setBuddy(folderEdit);
    form->addRow(folderLabel, folderRow);

    keepLayoutBox = new QCheckBox(tr("&Keep the folder layout"), this);
    labelsBox = new QCheckBox(tr("Write each &label beside its image (NAME.txt)"), this);
    form->addRow(QString(), keepLayoutBox);
    form->addRow(QString(), labelsBox);

    progress = new QProgressBar(this);
    // An empty bar needs a range with some width: Qt shows a range of 0 to 0 as a busy indicator.
    progress->setRange(0, 1);
    progress->setValue(0);
    layout->addWidget(progress);
    currentFile = new QLabel(this);
    // File names are shown here, and plain text keeps Qt from reading markup in them.
    currentFile->setTextFormat(Qt::PlainText);
    currentFile->setMinimumWidth(420);
    layout->addWidget(currentFile);
    summary = new QPlainTextEdit(this);
    summary->setReadOnly(true);
    summary->setMinimumHeight(120);
    layout->addWidget(summary);

    auto* buttons = new QDialogButtonBox(this);
    // The box's accepted signal is not connected, so pressing Convert starts a run through the
    // button's own clicked signal and leaves the dialog open.
    convertButton = buttons->addButton(tr("Con&vert"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    closeButton = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    convertButton->setDefault(true);

    // The choices of the last run; a value that is not one of them (a
    // setting edited by hand) leaves the default.
    folderEdit->setText(RegIni->ReadString(text(kSection), text(kFolderValue), QString()));
    // findData gives -1 for a name not in the list. A saved " TIFF " is trimmed and lowered to
    // "tiff" and selects index 1; "jpeg" gives -1 and so index 0, PNG.
    const int format = formatBox->findData(
        RegIni->ReadString(text(kSection), text(kFormatValue), QString()).trimmed().toLower());
    formatBox->setCurrentIndex(format < 0 ? 0 : format);
    keepLayoutBox->setChecked(RegIni->ReadBool(text(kSection), text(kKeepLayoutValue), false));
    labelsBox->setChecked(RegIni->ReadBool(text(kSection), text(kLabelsValue), false));

    connect(browseButton, &QPushButton::clicked, this, &ConvertDialog::browse);
    connect(convertButton, &QPushButton::clicked, this, &ConvertDialog::startConversion);
    connect(cancelButton, &QPushButton::clicked, this, &ConvertDialog::cancelConversion);
    connect(closeButton, &QPushButton::clicked, this, &ConvertDialog::reject);
    // Connected after the saved folder is filled in, so that setText does not reach updateActions;
    // the call below sets the first state once everything exists.
    connect(folderEdit, &QLineEdit::textChanged, this, &ConvertDialog::updateActions);
    updateActions();
}

// Defined here, where convertrun.h is included, because destroying m_run needs the complete
// ConvertRun type.
ConvertDialog::~ConvertDialog() = default;

// The one place where what can be pressed is decided.
void ConvertDialog::updateActions() {
    const bool idle = !running();
    const bool anything = !m_selected.isEmpty() || (m_matches && m_matchCount > 0);
    // A folder of blanks counts as none, matching the trimming done when it is saved and used.
    convertButton->setEnabled(idle && anything && !folderEdit->text().trimmed().isEmpty());
    cancelButton->setEnabled(!idle);
    closeButton->setEnabled(idle);
    for (QWidget* choice : std::initializer_list<QWidget*>{
             selectedChoice, formatBox, folderEdit, browseButton, keepLayoutBox, labelsBox}) {
        choice->setEnabled(idle);
    }
    // Must follow the loop, which enables this choice whenever the dialog is idle; here it is
    // narrowed to the case where files are selected.
    selectedChoice->setEnabled(idle && !m_selected.isEmpty());
    if (matchesChoice != nullptr) {
        matchesChoice->setEnabled(idle && m_matchCount > 0);
    }
}

void ConvertDialog::browse() {
    const QString chosen = ChooseFolder(this, text(kChooseCaption), folderEdit->text());
    // An empty result leaves the folder as it was; a new one fires textChanged, which updates the
    // buttons.
    if (!chosen.isEmpty()) {
        folderEdit->setText(QDir::toNativeSeparators(chosen));
    }
}

// Called as a conversion starts, before the output folder is made, so the choices are kept even if
// that fails. Which set of files was picked is not saved.
void ConvertDialog::saveChoices() {
    RegIni->WriteString(text(kSection), text(kFolderValue), folderEdit->text().trimmed());
    // Saves the item's name, such as "png", which the constructor looks up again with findData.
    RegIni->WriteString(text(kSection), text(kFormatValue), formatBox->currentData().toString());
    RegIni->WriteBool(text(kSection), text(kKeepLayoutValue), keepLayoutBox->isChecked());
    RegIni->WriteBool(text(kSection), text(kLabelsValue), labelsBox->isChecked());
}

void ConvertDialog::startConversion() {
    if (running()) {
        return;
    }
    saveChoices();
    // The matches are fetched now, not when the dialog opens, so the progress range is taken from
    // the planned jobs and not from m_matchCount.
    const QStringList files =
        matchesChoice != nullptr && matchesChoice->isChecked() ? m_matches() : m_selected;

    ConvertOptions options;
    options.format = *ParseFormat(formatBox->currentData().toString());
    // Undoes the native separators that browse puts into the edit; Qt paths use forward slashes.
    options.outputDir = QDir::fromNativeSeparators(folderEdit->text().trimmed());
    options.writeLabel = labelsBox->isChecked();
    options.software = ConverterSoftware();
    options.written = ConverterTimestamp();
    options.jobs = QThread::idealThreadCount();

    // The counters and lists gather the reports of one run, so they are cleared before a new one
    // can report.
    m_done = m_converted = m_skipped = m_failed = 0;
    m_failures.clear();
    m_notes.clear();
    summary->clear();
    currentFile->clear();
    std::error_code ec;
    // Makes missing parent folders as well, and a folder that already exists is no error. It comes
    // before m_run is set, so the early return below leaves no run behind.
    std::filesystem::create_directories(QFile::encodeName(options.outputDir).toStdString(), ec);
    if (ec) {
        summary->setPlainText(tr("Cannot create the output folder %1: %2")
                                  .arg(options.outputDir, QString::fromLocal8Bit(ec.message())));
        return;
    }
    // An empty root stands for not keeping the layout.
    const QString layoutRoot = keepLayoutBox->isChecked() ? CommonFolder(files) : QString();
    m_run = std::make_unique<ConvertRun>(PlanFileJobs(files, options, layoutRoot), options);
    const int count = static_cast<int>(m_run->jobs().size());
    // With no jobs the range is 0 to 1 instead of 0 to 0, which would show as busy.
    progress->setRange(0, std::max(count, 1));
    progress->setValue(0);
    updateActions();
    // The workers tell the dialog through its event loop, in its own thread.
    m_run->start(
        [this](std::size_t index) {
            QMetaObject::invokeMethod(
                this, [this, index] { fileStarted(index); }, Qt::QueuedConnection);
        },
        [this](std::size_t index, const FileResult& result) {
            // The result is captured by value, because the queued call runs later, when the
            // worker's reference may no longer be valid.
            QMetaObject::invokeMethod(
                this, [this, index, result] { fileFinished(index, result); }, Qt::QueuedConnection);
        },
        // Posted after every other report of the run, so it is handled last.
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { endRun(); }, Qt::QueuedConnection);
        });
}

void ConvertDialog::cancelConversion() {
    // Asks the run to stop without waiting for it, so the window keeps responding. m_run stays set
    // until endRun, and files under way still report through fileFinished.
    if (m_run != nullptr) {
        m_run->cancel();
        currentFile->setText(tr("Stopping after the files under way..."));
    }
}

void ConvertDialog::fileStarted(std::size_t index) {
    // A start report queued before the cancel can arrive after it; skipping it keeps the stopping
    // message in place.
    if (m_run != nullptr && !m_run->cancelled()) {
        currentFile->setText(QDir::toNativeSeparators(m_run->jobs()[index].input));
    }
}

void ConvertDialog::fileFinished(std::size_t index, const FileResult& result) {
    if (m_run == nullptr) {
        return;
    }
    const QString input = QDir::toNativeSeparators(m_run->jobs()[index].input);
    switch (result.outcome) {
        case Outcome::Converted:
            ++m_converted;
            // A damaged file that was still written counts as converted and gets a note, kept
            // apart from the failures.
            if (!result.damage.isEmpty()) {
                m_notes.append(tr("%1: damaged: %2").arg(input, result.damage));
            }
            break;
        case Outcome::Skipped:
            ++m_skipped;
            break;
        case Outcome::Failed:
            ++m_failed;
            m_failures.append(tr("%1: %2").arg(input, result.error));
            break;
    }
    // Skipped and failed files move the bar too, so it reaches its end when every job has
    // reported.
    ++m_done;
    progress->setValue(m_done);
}

void ConvertDialog::endRun() {
    if (m_run == nullptr) {
        return;
    }
    // The cancelled flag and the job count are read before the reset below destroys the run that
    // holds them.
    const bool cancelled = m_run->cancelled();
    m_run->wait();
    const int total = static_cast<int>(m_run->jobs().size());
    m_run.reset();
    QStringList lines;
    lines.append(
        tr("%L1 converted, %L2 skipped, %L3 failed").arg(m_converted).arg(m_skipped).arg(m_failed));
    // With 10 jobs and 7 reported, the line says 3 of 10 were not converted. A cancel that came
    // after the last file had finished adds no line.
    if (cancelled && m_done < total) {
        lines.append(
            tr("Cancelled: %L1 of %L2 files not converted.").arg(total - m_done).arg(total));
    }
    if (!m_failures.isEmpty()) {
        lines.append(QString());
        lines.append(tr("Failed:"));
        lines += m_failures;
    }
    if (!m_notes.isEmpty()) {
        lines.append(QString());
        lines += m_notes;
    }
    summary->setPlainText(lines.join(QLatin1Char('\n')));
    currentFile->clear();
    updateActions();
    // Emitted last, when m_run is cleared and the summary is in place, so a handler finds the
    // dialog done with the run.
    emit conversionEnded();
}

// Close, Esc and the window's own close button all arrive here. During a run the first attempt
// only cancels it; endRun does not close the dialog, so the user closes it again to see it go.
void ConvertDialog::reject() {
    // Closing while converting stops the run first.
    if (running()) {
        cancelConversion();
        return;
    }
    QDialog::reject();
}
