// Work on several files from the browser: the selection by mouse and keys and
// its marks in the grid, the Convert dialog (the same bytes as orn-convert
// writes for the same files and options, on a selection and on a search's
// matches, with Cancel) and Export List (the same bytes as orn-index --csv).
#include "browser_testing.h"
#include "catalog.h"
#include "convertdialog.h"
#include "exportlistdialog.h"
#include "indexer.h"
#include "mainform.h"
#include "modal.h"
#include "panels.h"
#include "testutils.h"
#include "thumbimage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using browser_testing::BrowserTest;

// The longest wait, in milliseconds, for one program run or one conversion to end.
constexpr int kWaitMs = 30000;
// Fixed, so that the dialog's files and orn-convert's carry the same time.
const QByteArray kEpoch = "1234567890";

// The level gives each file its own pixels, so that a mixed-up file shows in a byte comparison;
// the two label lines are what the catalogue searches match on.
pdsenc::Bytes frameFile(std::uint8_t level, const char* target) {
    return pdsenc::EncodeFile(pdsenc::FlatImage(level), {"MISSION_NAME = BATCHMISSION",
                                                         std::string("TARGET_NAME = ") + target});
}

// Every file below dir, by its path relative to dir, with its bytes.
std::map<QString, QByteArray> filesBelow(const QString& dir) {
    // Ordered by relative path, so two folders compare equal whatever order the directory gives
    // its files in. A folder that does not exist gives an empty map, which is why the tests check
    // the number of files as well.
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that can't be opened fails the test but stays in the map, with no bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(dir).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

struct ProgramRun {
    // Stays -1 when the program doesn't start, crashes or runs past the time limit, so a check for
    // 0 catches those too.
    int exitCode = -1;
    QByteArray out;
};

ProgramRun runProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(QString::fromStdString(testutils::binDir()) + u'/' + program, args);
    ProgramRun run;
    if (process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    return run;
}

// Gives each test a catalogue of its own, a fixed time and a small volume of four images. Tests
// that search call indexVolume() before open(); the others work on the files alone.
class BatchTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(m_catalogDir.isValid());
        ASSERT_TRUE(m_out.isValid());
        m_previousCatalog = qgetenv("ORN_CATALOG");
        m_previousEpoch = qgetenv("SOURCE_DATE_EPOCH");
        // Set in this process's environment, which the programs started by runProgram() inherit:
        // the form and the command line tools then use the same catalogue and the same time.
        qputenv("ORN_CATALOG", m_catalogDir.filePath("catalog.sqlite").toLocal8Bit());
        qputenv("SOURCE_DATE_EPOCH", kEpoch);
        // Two folders below vol, a name in each that the other lacks.
        folder.mkdir("vol/a");
        folder.mkdir("vol/b");
        // One IO image in each folder, so that a search for IO has matches in both and their
        // common folder is vol.
        folder.write("vol/a/IO1.IMQ", frameFile(40, "IO"));
        folder.write("vol/a/JUP.IMQ", frameFile(90, "JUPITER"));
        folder.write("vol/b/IO2.IMQ", frameFile(160, "IO"));
        folder.write("vol/b/EUR.IMQ", frameFile(220, "EUROPA"));
    }
    void TearDown() override {
        // The form goes while the environment still names the test's catalogue, and before the
        // temporary folders, which are members, are removed.
        FForm.reset();
        qputenv("ORN_CATALOG", m_previousCatalog);
        qputenv("SOURCE_DATE_EPOCH", m_previousEpoch);
    }

    // Fills the catalogue that ORN_CATALOG names. A failed assertion ends only this helper, not
    // the test that called it.
    void indexVolume() {
        catalog::Problem problem;
        auto catalog =
            catalog::Catalog::Open(m_catalogDir.filePath("catalog.sqlite"), nullptr, &problem);
        ASSERT_NE(catalog, nullptr) << problem.text.toStdString();
        catalog::IndexOptions options;
        options.paths = {folder.file("vol")};
        options.jobs = 1;
        // The four images SetUp() writes. A test that adds images below vol before indexing would
        // need another count here.
        ASSERT_EQ(catalog::RunIndex(*catalog, options, {}).indexed, 4);
    }
    void search(const QString& query) {
        FForm->controls().SearchBox->setText(query);
        FForm->searchCatalog();
        // Shows that the list holds search matches, not a directory's files, before a test goes on
        // to count them.
        ASSERT_TRUE(FForm->list().searching());
    }
    // Fills the dialog, converts and waits for the summary.
    static void convertIn(ConvertDialog& dialog, const QString& out, const char* format,
                          bool keepLayout, bool labels) {
        dialog.folderEdit->setText(out);
        // findData() gives -1 for a format the box doesn't offer, which would leave nothing
        // chosen.
        dialog.formatBox->setCurrentIndex(dialog.formatBox->findData(QString::fromLatin1(format)));
        dialog.keepLayoutBox->setChecked(keepLayout);
        dialog.labelsBox->setChecked(labels);
        // Made before the click, so that an end signalled during the click is recorded too.
        QSignalSpy ended(&dialog, &ConvertDialog::conversionEnded);
        ASSERT_TRUE(dialog.convertButton->isEnabled());
        QTest::mouseClick(dialog.convertButton, Qt::LeftButton);
        // wait() looks for a further signal only; the count covers one that came before it was
        // called.
        ASSERT_TRUE(ended.wait(kWaitMs) || ended.count() == 1);
        EXPECT_FALSE(dialog.running());
    }
    QString outDir(const QString& name) const { return m_out.filePath(name); }

    QTemporaryDir m_catalogDir;
    QTemporaryDir m_out;
    QByteArray m_previousCatalog;
    QByteArray m_previousEpoch;
};

struct ConvertCase {
    const char* format;
    bool keepLayout;
    bool labels;
};

class ConvertMatchesTest : public BatchTest, public ::testing::WithParamInterface<ConvertCase> {};

// The dialog on a search's matches writes what orn-convert writes for the
// same files: with the layout kept, as orn-convert -r over their folder.
TEST_P(ConvertMatchesTest, WritesWhatTheConverterWrites) {
    const ConvertCase& c = GetParam();
    // Before the form opens, so that the search finds a filled catalogue.
    indexVolume();
    open();
    search(QStringLiteral("TARGET_NAME=IO"));
    ASSERT_EQ(FForm->list().count(), 2);

    bool shown = false;
    // convertFiles() hands its dialog to this hook, and the conversion runs to its end inside it.
    // The hook returns a value, so it uses EXPECT and an early return: the ASSERT macros need a
    // void function.
    ScopedModalHook modal([&](QDialog& window) {
        auto* dialog = qobject_cast<ConvertDialog*>(&window);
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return 0;
        }
        shown = true;
        // Nothing selected in a search: its matches are what is converted.
        EXPECT_NE(dialog->matchesChoice, nullptr);
        EXPECT_TRUE(dialog->matchesChoice != nullptr && dialog->matchesChoice->isChecked());
        convertIn(*dialog, outDir("dialog"), c.format, c.keepLayout, c.labels);
        EXPECT_TRUE(dialog->summary->toPlainText().startsWith("2 converted, 0 skipped, 0 failed"))
            << dialog->summary->toPlainText().toStdString();
        return 0;
    });
    FForm->convertFiles();
    // Without this, a dialog that never came would leave the checks in the hook unmade and
    // unnoticed.
    ASSERT_TRUE(shown);

    // The layout kept: each match in its folder's place below their common
    // folder (vol), as orn-convert -o writes a folder's files.
    const std::vector<std::pair<QString, QString>> runs =
        c.keepLayout ? std::vector<std::pair<QString, QString>>{{"vol/a/IO1.IMQ", "cli/a"},
                                                                {"vol/b/IO2.IMQ", "cli/b"}}
                     : std::vector<std::pair<QString, QString>>{{"vol/a/IO1.IMQ", "cli"},
                                                                {"vol/b/IO2.IMQ", "cli"}};
    // One run for each file. A file given by name has no folder to keep, so the layout cases name
    // the subfolder themselves: vol/a/IO1.IMQ goes to cli/a, to match dialog/a.
    for (const auto& [input, output] : runs) {
        QStringList args{"-f", c.format, "-o", outDir(output), folder.file(input)};
        if (c.labels) {
            args << "-l";
        }
        ASSERT_EQ(runProgram("orn-convert", args).exitCode, 0) << input.toStdString();
    }
    const auto dialogFiles = filesBelow(outDir("dialog"));
    // Each label is a file of its own: two matches give two images, or four files with labels. The
    // count also keeps two empty folders from passing as equal.
    EXPECT_EQ(dialogFiles.size(), c.labels ? 4u : 2u);
    EXPECT_EQ(dialogFiles, filesBelow(outDir("cli")));
}

// Each format once, and between them the four combinations of layout and labels.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertMatchesTest,
                         ::testing::Values(ConvertCase{"png", false, false},
                                           ConvertCase{"tiff", true, false},
                                           ConvertCase{"fits", false, true},
                                           ConvertCase{"pgm", true, true},
                                           ConvertCase{"bmp", false, false}),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                             // Makes names such as pgm_layout_labels. GoogleTest needs them unique
                             // and made of letters, digits and underscores; the format alone
                             // already tells these cases apart.
                             return std::string(info.param.format) +
                                    (info.param.keepLayout ? "_layout" : "") +
                                    (info.param.labels ? "_labels" : "");
                         });

// A selection of a directory's files (Ctrl+click) converts those only, as
// orn-convert converts them, and the folder is remembered for next time.
TEST_F(BatchTest, ConvertsTheSelectionAndRemembersTheFolder) {
    // Set before open(), so that the list starts in this folder.
    QDir::setCurrent(folder.file("vol/b"));
    open();
    ASSERT_EQ(FForm->list().count(), 2);
    // The first file is selected alone and the second added to it. That is the whole folder, so
    // one orn-convert run over vol/b gives the files to compare with.
    FForm->selectEntry(0);
    FForm->list().toggle(1);
    ASSERT_EQ(FForm->list().selectedCount(), 2);
    ScopedModalHook modal([&](QDialog& window) {
        auto* dialog = qobject_cast<ConvertDialog*>(&window);
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) {
            EXPECT_EQ(dialog->matchesChoice, nullptr) << "no search shown";
            convertIn(*dialog, outDir("dialog"), "png", false, false);
        }
        return 0;
    });
    FForm->convertFiles();
    // No -f here: the files match the dialog's png only while png is also the program's default.
    ASSERT_EQ(runProgram("orn-convert", {"-o", outDir("cli"), folder.file("vol/b")}).exitCode, 0);
    const auto dialogFiles = filesBelow(outDir("dialog"));
    EXPECT_EQ(dialogFiles.size(), 2u);
    EXPECT_EQ(dialogFiles, filesBelow(outDir("cli")));

    // A second dialog, made after the first has converted, starts from the folder and format used
    // there.
    ConvertDialog again(FForm.get(), {folder.file("vol/b/IO2.IMQ")});
    EXPECT_EQ(again.folderEdit->text(), outDir("dialog"));
    EXPECT_EQ(again.formatBox->currentData().toString(), "png");
}

// A setting edited into garbage leaves the dialog's defaults.
TEST_F(BatchTest, GarbageInTheSettingsGivesTheDefaults) {
    // Written before the dialog is made, which is when it fills its boxes. Neither value is one
    // the dialog can use: the format isn't offered and the other is no yes or no.
    RegIni->WriteString("General", "BatchFormat", "jpeg2000");
    RegIni->WriteString("General", "BatchKeepLayout", "maybe");
    ConvertDialog dialog(nullptr, {folder.file("vol/a/IO1.IMQ")});
    EXPECT_EQ(dialog.formatBox->currentData().toString(), "png");
    EXPECT_FALSE(dialog.keepLayoutBox->isChecked());
    EXPECT_FALSE(dialog.convertButton->isEnabled()) << "no output folder yet";
}

// Failures are listed with their reasons; what converted stays.
TEST_F(BatchTest, TheSummaryNamesEachFailureAndWhy) {
    folder.write("vol/a/BROKEN.IMQ", pdsenc::Bytes{'n', 'o', 't', ' ', 'P', 'D', 'S'});
    // The good file comes first and the broken one second; the failure must neither remove the
    // first file's output nor stop the summary.
    ConvertDialog dialog(nullptr, {folder.file("vol/a/IO1.IMQ"), folder.file("vol/a/BROKEN.IMQ")});
    convertIn(dialog, outDir("out"), "png", false, false);
    const QString summary = dialog.summary->toPlainText();
    EXPECT_TRUE(summary.startsWith("1 converted, 0 skipped, 1 failed")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(folder.file("vol/a/BROKEN.IMQ") + ": ")) << summary.toStdString();
    EXPECT_TRUE(QFile::exists(outDir("out/IO1.png")));
    // Failed files count as progress too: one converted and one failed make 2.
    EXPECT_EQ(dialog.progress->value(), 2);
}

// Cancel: no file starts after it; those converted stay and the summary
// says how many were not converted.
TEST_F(BatchTest, CancelKeepsWhatIsDone) {
    QStringList files;
    // Enough files that some are still waiting when the cancel comes.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("many/F%1.IMQ").arg(i, 2, 10, QChar(u'0'));
        folder.mkdir("many");
        folder.write(name, frameFile(static_cast<std::uint8_t>(i), "IO"));
        files << folder.file(name);
    }
    ConvertDialog dialog(nullptr, files);
    dialog.folderEdit->setText(outDir("out"));
    QSignalSpy ended(&dialog, &ConvertDialog::conversionEnded);
    // Returns while the work is still going on, so the buttons can be checked in their running
    // state.
    dialog.startConversion();
    ASSERT_TRUE(dialog.running());
    EXPECT_FALSE(dialog.closeButton->isEnabled());
    EXPECT_TRUE(dialog.cancelButton->isEnabled());
    // Called with no return to the event loop since the start. Files already being converted may
    // still finish, so the number written differs from run to run.
    dialog.cancelConversion();
    ASSERT_TRUE(ended.wait(kWaitMs) || ended.count() == 1);
    const int written = static_cast<int>(filesBelow(outDir("out")).size());
    // Compared with the files found, not with a fixed number: if 3 were written, progress stands
    // at 3 and the summary speaks of 37 of 40.
    EXPECT_EQ(dialog.progress->value(), written);
    EXPECT_LT(written, files.size());
    EXPECT_TRUE(dialog.summary->toPlainText().contains(
        QStringLiteral("Cancelled: %1 of 40 files not converted.").arg(40 - written)))
        << dialog.summary->toPlainText().toStdString();
    EXPECT_TRUE(dialog.closeButton->isEnabled());
}

struct ExportCase {
    const char* query;
    const char* columns;     // as typed in the dialog
    const char* cliColumns;  // as orn-index takes them
};

class ExportListTest : public BatchTest, public ::testing::WithParamInterface<ExportCase> {};

// Exports a search's matches through the dialog, then has orn-index print the same query from the
// same catalogue, and compares the file with the program's output byte for byte.
TEST_P(ExportListTest, WritesWhatTheIndexerPrints) {
    const ExportCase& c = GetParam();
    indexVolume();
    open();
    search(QString::fromLatin1(c.query));
    const QString file = outDir("list.csv");
    bool shown = false;
    ScopedModalHook modal([&](QDialog& window) {
        auto* dialog = qobject_cast<ExportListDialog*>(&window);
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) {
            shown = true;
            dialog->columnsEdit->setText(QString::fromLatin1(c.columns));
            dialog->fileEdit->setText(file);
            // The dialog's own message is shown on failure, since it tells why the export was
            // refused.
            EXPECT_TRUE(dialog->exportList()) << dialog->message->text().toStdString();
        }
        return 0;
    });
    FForm->exportList();
    ASSERT_TRUE(shown);
    QStringList args{"--query", c.query, "--csv"};
    // With no columns the option is left out altogether, not passed with an empty value.
    if (*c.cliColumns != '\0') {
        args << "--columns" << c.cliColumns;
    }
    const ProgramRun cli = runProgram("orn-index", args);
    ASSERT_EQ(cli.exitCode, 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, cli.out);
    // The heading line must be there, so an empty file can't pass by matching empty output.
    EXPECT_TRUE(bytes.startsWith("PATH")) << bytes.toStdString();
}

// The first case leaves the columns empty; the second types them with a space after the comma,
// which the dialog must accept and orn-index is not given.
INSTANTIATE_TEST_SUITE_P(Cases, ExportListTest,
                         ::testing::Values(ExportCase{"TARGET_NAME=IO", "", ""},
                                           ExportCase{"MISSION_NAME=BATCHMISSION",
                                                      "target_name, MISSION_NAME",
                                                      "target_name,MISSION_NAME"}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                             return std::string(*info.param.columns == '\0' ? "path_only"
                                                                            : "columns");
                         });

// Ctrl+click adds, Shift+click and Shift+keys extend from the anchor, Ctrl+A
// selects all; each selected cell is marked, the current one by the
// highlight; Enter still views the current file alone.
TEST_F(BatchTest, MouseAndKeysSelectSeveralAndTheGridMarksThem) {
    QDir::setCurrent(folder.file("vol/a"));
    // With IO1 and JUP from SetUp() these make the eight files counted below.
    for (int i = 0; i < 6; ++i) {
        folder.image(QStringLiteral("vol/a/S%1.IMQ").arg(i), static_cast<std::uint8_t>(20 * i));
    }
    open();
    const int count = FForm->list().count();
    ASSERT_EQ(count, 8);
    const auto cell = [&](int index) { return FForm->list().at(index)->Thumb; };
    // The current cell has the highlight and the other selected cells a mark each, so the sum is
    // the number of selected cells in view. Hidden marks are not counted.
    const auto marksShown = [&] {
        int shown = 0;
        for (const QWidget* mark :
             FForm->controls().ThumbPanel->findChildren<QWidget*>("SelectionMark")) {
            shown += mark->isVisible();
        }
        return shown + FForm->controls().ThumbHighlight->isVisible();
    };
    QTest::mouseClick(cell(1), Qt::LeftButton);
    EXPECT_EQ(FForm->list().selectedIndices(), std::vector<int>({1}));
    EXPECT_EQ(marksShown(), 1);
    // Ctrl+click also makes cell 3 the current one and the anchor for what follows.
    QTest::mouseClick(cell(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(FForm->list().selectedIndices(), std::vector<int>({1, 3}));
    EXPECT_EQ(FForm->list().selectedIndex(), 3);
    EXPECT_EQ(marksShown(), 2);
    // The range from anchor 3 to 5 replaces the selection, so cell 1 drops out.
    QTest::mouseClick(cell(5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(FForm->list().selectedIndices(), std::vector<int>({3, 4, 5}));
    EXPECT_EQ(marksShown(), 3);
    FForm->controls().ThumbPanel->setFocus();
    // The current cell goes from 5 back to 4 while the anchor stays at 3.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(FForm->list().selectedIndices(), std::vector<int>({3, 4}));
    // The range turns over the anchor: from 3 down to 0, with 0 now current.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(FForm->list().selectedIndices(), std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(FForm->list().selectedIndex(), 0);
    // Still from anchor 3, now to the last cell: 3 to 7, which is 8 - 3 = 5 cells.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(FForm->list().selectedCount(), count - 3);
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(FForm->list().selectedCount(), count);
    EXPECT_EQ(marksShown(), count);
    // A plain key drops the others.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Left);
    EXPECT_EQ(FForm->list().selectedCount(), 1);
    EXPECT_EQ(marksShown(), 1);

    std::vector<QString> viewed;
    // Records each window opened and returns at once, so a viewer for each selected file would
    // show as more than one title.
    ScopedModalHook modal([&](QDialog& window) {
        viewed.push_back(window.windowTitle());
        return 0;
    });
    // All eight are selected again, so that Enter has several files it could wrongly open.
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(FForm->controls().ThumbPanel, Qt::Key_Return);
    EXPECT_EQ(viewed.size(), 1u) << "one viewer, on the current file";
}

}  // namespace
