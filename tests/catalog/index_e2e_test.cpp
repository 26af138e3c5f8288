// orn-index as a user runs it: indexing, queries for scripts (plain and CSV),
// --stats, exit codes and usage errors, a kill part-way and the run that
// resumes, Ctrl+C, a damaged catalog, unreadable files, and two processes
// writing and a third reading one catalog at once, on both back ends.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include "catalogtesting.h"
#include "indexer.h"
#include "ptyrun.h"

namespace {

using namespace catalogtest;

// The killed-run test needs this to be more than catalog::kFilesPerTransaction: its first commit
// must be a full batch and still leave files for the run that resumes.
constexpr int kVolumeFiles = 300;
constexpr int kQueriesWhileIndexing = 20;
// Four transactions' worth, so that an interrupt after the first commit comes while a good part of
// the volume is still unstored.
constexpr int kInterruptVolumeFiles = 4 * catalog::kFilesPerTransaction;

// Environment variables of orn-index, set as NAME=1 below. The first makes the run die after that
// many commits, without a normal exit; the second makes it stop as Ctrl+C would, with a message
// and an exit code of its own.
const char kKillAfter[] = "ORN_INDEX_KILL_AFTER_COMMITS";
const char kInterruptAfter[] = "ORN_INDEX_INTERRUPT_AFTER_COMMITS";

// Reads CSV as RFC 4180 writes it: fields quoted when they hold a comma, a
// quote or a line break, quotes doubled inside.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    // Starts with one open row, since fields are added to rows.back() from the first character on.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote, and the extra ++i steps
            // over its second half. So "a ""b"" c" reads as a "b" c. This must be tested before
            // the single quote, which would end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            fieldStarted = false;
            rows.emplace_back();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The final line break has opened one row too many, which holds no field at all. A blank line
    // in the middle is different: it gives a row with one empty field and is kept. Empty text
    // gives no rows.
    if (rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

// Runs each test once per back end, with a temporary folder, a catalog and a generated volume of
// its own. SetUp indexes nothing, so a test begins without a catalog and has to run orn-index on a
// folder before it can query.
class IndexProgramTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        QString why;
        m_location = FreshLocation(GetParam(), m_dir.path(), &why);
        // Skipping in SetUp returns at once and keeps the test body from running, so m_volume may
        // stay null here without being used.
        if (m_location.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
        }
        m_volume = std::make_unique<FixtureVolume>(m_dir.path() / "VOLUME", kVolumeFiles);
    }

    // Puts the catalog's location in front of the arguments, so that the runs of one test share
    // one catalog.
    QStringList args(const QStringList& more) const {
        return QStringList{QStringLiteral("--catalog"), m_location} + more;
    }

    // The paths of every file the catalog holds.
    std::vector<std::string> held() {
        // An empty query matches all files, and without --columns a line is just the path. The
        // lines come back sorted as std::string, the order that pick() uses, so the two lists
        // compare directly. They are lists and not sets: a path stored twice makes the comparison
        // fail.
        const RunResult r = RunIndexProgram(args({QStringLiteral("--query"), QString()}));
        EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
        return Sorted(Lines(r.out));
    }

    std::vector<std::string> everything() const {
        return m_volume->pick([](const FixtureFile&) { return true; });
    }

    // Declared first and so destroyed last: the folder outlives the volume object that refers to
    // it.
    testutils::TempDir m_dir;
    QString m_location;
    std::unique_ptr<FixtureVolume> m_volume;
};

TEST_P(IndexProgramTest, IndexesThenAnswersQueriesForScripts) {
    const RunResult indexed = RunIndexProgram(args({qs(m_volume->root())}));
    ASSERT_EQ(indexed.exitCode, kExitOk) << indexed.err.toStdString();
    // Standard output is kept for query results; the summary of an indexing run goes to standard
    // error.
    EXPECT_TRUE(indexed.out.isEmpty());
    // Damaged and refused files count as indexed too, so both numbers are the full 300.
    EXPECT_NE(indexed.err.indexOf(QByteArray::number(kVolumeFiles) +
                                  " files found: " + QByteArray::number(kVolumeFiles) + " indexed"),
              -1)
        << indexed.err.toStdString();

    // Plain: the path, then the columns, tab-separated.
    const RunResult plain = RunIndexProgram(
        args({QStringLiteral("--query"), QStringLiteral("TARGET_NAME=JUPITER FILTER_NAME=VIOLET"),
              QStringLiteral("--columns"), QStringLiteral("FILTER_NAME,target_name")}));
    ASSERT_EQ(plain.exitCode, kExitOk) << plain.err.toStdString();
    const auto expected = m_volume->pick(
        [](const FixtureFile& f) { return f.target == "JUPITER" && f.filter == "VIOLET"; });
    // Guards against a comparison of two empty lists, which would pass without testing anything.
    // File 25 is one match: 25 % 5 is 0, JUPITER, and 25 / 3 is 8 with 8 % 4 being 0, VIOLET.
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> expectedLines;
    for (const std::string& p : expected) {
        // The values follow the order of --columns, not of the query, and target_name in small
        // letters finds the same keyword as TARGET_NAME.
        expectedLines.push_back(p + "\tVIOLET\tJUPITER");
    }
    EXPECT_EQ(Sorted(Lines(plain.out)), expectedLines);

    // CSV, in the default order, with a header and quoting where a value needs it.
    const RunResult csv = RunIndexProgram(
        args({QStringLiteral("--query"), QStringLiteral("TARGET_NAME=IO"), QStringLiteral("--csv"),
              QStringLiteral("--columns"), QStringLiteral("SHORT_NOTE,NOTE,EXPOSURE_DURATION"),
              QStringLiteral("--sort"), QStringLiteral("-EXPOSURE_DURATION")}));
    ASSERT_EQ(csv.exitCode, kExitOk) << csv.err.toStdString();
    const auto rows = ReadCsv(csv.out.toStdString());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(),
              (std::vector<std::string>{"PATH", "SHORT_NOTE", "NOTE", "EXPOSURE_DURATION"}));
    // Points into the vector that the volume owns, so no file may be added to or removed from the
    // volume while the map is in use.
    std::map<std::string, const FixtureFile*> byPath;
    for (const FixtureFile& f : m_volume->files()) {
        byPath[m_volume->path(f)] = &f;
    }
    std::vector<std::string> paths;
    // Above the largest exposure a fixture file has, which is 12, so the first row passes.
    double last = 1e9;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 4u);
        // at() throws for a path that the volume does not have, which fails the test, where
        // operator[] would give a null pointer to read through.
        const FixtureFile* f = byPath.at(rows[i][0]);
        paths.push_back(rows[i][0]);
        EXPECT_EQ(rows[i][1], kShortNote);
        EXPECT_EQ(rows[i][2], f->note);
        // Checks that the sort is by number. File 161 has 0.5 * (1 + 1127 % 24) = 12 and file 6
        // has 0.5 * (1 + 42 % 24) = 9.5, so 12 must come first; sorted downwards as text, 9.5
        // would.
        EXPECT_LE(f->exposure, last);
        last = f->exposure;
    }
    // Only now may the paths be sorted: the loop above needed them in the order of the output.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, m_volume->pick([](const FixtureFile& f) { return f.target == "IO"; }));
    // Looks at the raw bytes as well, so that the quoting itself is pinned and not just what
    // ReadCsv makes of it.
    EXPECT_NE(csv.out.indexOf("\"a \"\"quoted\"\" word, and a comma\""), -1);
}

TEST_P(IndexProgramTest, StatsSayWhatIsIndexed) {
    ASSERT_EQ(
        RunIndexProgram(args({QStringLiteral("--no-thumbnails"), qs(m_volume->root())})).exitCode,
        kExitOk);
    const RunResult stats = RunIndexProgram(args({QStringLiteral("--stats")}));
    ASSERT_EQ(stats.exitCode, kExitOk) << stats.err.toStdString();
    // An ordered map, because the kinds are expected in alphabetical order. For 300 files, 27
    // rounds of the eleven layouts and three more, that gives "files: 300 (191 compressed, 27
    // refused, 82 uncompressed)".
    std::map<std::string, int> kinds;
    std::set<std::string> folders;
    for (const FixtureFile& f : m_volume->files()) {
        ++kinds[f.kind()];
        // Only folders that directly hold files count, so DATA itself does not. Numbers 0 to 299
        // give C000 to C007, each under DATA and under DATA/DEEPER: 16 folders.
        folders.insert(fs::path(m_volume->path(f)).parent_path().string());
    }
    QStringList expectedKinds;
    for (const auto& [kind, count] : kinds) {
        expectedKinds << QStringLiteral("%1 %2").arg(count).arg(QString::fromStdString(kind));
    }
    const QStringList lines = Lines(stats.out);
    EXPECT_TRUE(lines.contains(QStringLiteral("files: %1 (%2)")
                                   .arg(kVolumeFiles)
                                   .arg(expectedKinds.join(QLatin1String(", ")))))
        << stats.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("folders: %1").arg(folders.size())))
        << stats.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("thumbnails: 0"))) << stats.out.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^last indexed: \\d{4}-"))).size(), 1)
        << stats.out.toStdString();
    // The byte count must start with a digit other than 0, so an empty size fails.
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^size: [0-9.]+ MiB \\([1-9][0-9]* bytes\\)$")))
                  .size(),
              1)
        << stats.out.toStdString();
}

TEST_P(IndexProgramTest, AKilledRunLosesNothingCommittedAndTheNextRunResumes) {
    const RunResult killed =
        RunIndexProgram(args({qs(m_volume->root())}), {QStringLiteral("%1=1").arg(kKillAfter)});
    // Finish sets killed only when the process ended abnormally. A run that hangs until the
    // timeout leaves it false and fails here as well.
    ASSERT_TRUE(killed.killed) << killed.err.toStdString();
    const std::vector<std::string> after = held();
    // Exactly one transaction: the committed batch has survived, and nothing of the unfinished one
    // shows.
    EXPECT_EQ(after.size(), std::size_t(catalog::kFilesPerTransaction));

    const RunResult resumed = RunIndexProgram(args({qs(m_volume->root())}));
    ASSERT_EQ(resumed.exitCode, kExitOk) << resumed.err.toStdString();
    // The resumed run must recognise the stored files and leave them alone. If it read everything
    // again the catalog would end up the same, and only these two numbers would tell.
    EXPECT_NE(resumed.err.indexOf(QByteArray::number(kVolumeFiles - catalog::kFilesPerTransaction) +
                                  " indexed, " + QByteArray::number(catalog::kFilesPerTransaction) +
                                  " unchanged"),
              -1)
        << resumed.err.toStdString();
    EXPECT_EQ(held(), everything());
}

TEST_P(IndexProgramTest, CtrlCStoresWhatWasReadAndSaysSo) {
    // Enough files that the workers are held back by the writer when it stops.
    m_volume = std::make_unique<FixtureVolume>(m_dir.path() / "BIG", kInterruptVolumeFiles);
    const RunResult interrupted = RunIndexProgram(args({qs(m_volume->root())}),
                                                  {QStringLiteral("%1=1").arg(kInterruptAfter)});
    // A process ended by the signal itself would give -1 here, so this also shows that the program
    // caught the interrupt and finished in its own way.
    EXPECT_EQ(interrupted.exitCode, kExitFailed) << interrupted.err.toStdString();
    EXPECT_NE(interrupted.err.indexOf("interrupted: the "), -1) << interrupted.err.toStdString();
    const std::size_t stored = held().size();
    // Only a range can be expected: the first commit is certain, and files already read when the
    // interrupt came are stored on top of it, as many as the workers had got to.
    EXPECT_GE(stored, std::size_t(catalog::kFilesPerTransaction));
    EXPECT_LT(stored, std::size_t(kInterruptVolumeFiles));
    const RunResult resumed = RunIndexProgram(args({qs(m_volume->root())}));
    EXPECT_EQ(resumed.exitCode, kExitOk) << resumed.err.toStdString();
    EXPECT_EQ(held(), everything());
}

TEST_P(IndexProgramTest, TwoWritersAndAReaderAtOnceLeaveAWholeCatalog) {
    // Half the size of the first volume, under a root of its own, so that its paths cannot clash
    // with those of the first although the relative names are the same.
    FixtureVolume second(m_dir.path() / "SECOND", kVolumeFiles / 2);
    // The catalog exists (queries never create one): an empty folder indexed.
    fs::create_directories(m_dir.path() / "EMPTY");
    ASSERT_EQ(RunIndexProgram(args({qs(m_dir.path() / "EMPTY")})).exitCode, kExitOk);
    // Two processes index the same volume and a third the second volume, all
    // at once, while queries run.
    QProcess a, b, c;
    StartIndex(a, args({qs(m_volume->root())}));
    StartIndex(b, args({qs(m_volume->root())}));
    StartIndex(c, args({qs(second.root())}));
    int answered = 0;
    for (int i = 0; i < kQueriesWhileIndexing; ++i) {
        const RunResult q =
            RunIndexProgram(args({QStringLiteral("--query"), QStringLiteral("TARGET_NAME=IO")}));
        // What a query finds at this point depends on how far the writers are, so only its success
        // is checked.
        EXPECT_EQ(q.exitCode, kExitOk) << q.err.toStdString();
        answered += q.exitCode == kExitOk;
    }
    for (QProcess* p : {&a, &b, &c}) {
        const RunResult r = Finish(*p);
        EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    }
    EXPECT_EQ(answered, kQueriesWhileIndexing);
    std::vector<std::string> expected = everything();
    const auto more = second.pick([](const FixtureFile&) { return true; });
    expected.insert(expected.end(), more.begin(), more.end());
    std::sort(expected.begin(), expected.end());
    // Expects 300 + 150 paths. Two processes indexed the first volume, so a file stored by both
    // would appear twice and make the lists differ.
    EXPECT_EQ(held(), expected);  // each file once
    // The stored values are whole: every labelled file answers for its target.
    const RunResult io =
        RunIndexProgram(args({QStringLiteral("--query"), QStringLiteral("TARGET_NAME=IO")}));
    std::vector<std::string> ios =
        m_volume->pick([](const FixtureFile& f) { return f.target == "IO"; });
    const auto secondIos = second.pick([](const FixtureFile& f) { return f.target == "IO"; });
    ios.insert(ios.end(), secondIos.begin(), secondIos.end());
    std::sort(ios.begin(), ios.end());
    EXPECT_EQ(Sorted(Lines(io.out)), ios);
    // Opens the file directly and lets SQLite check its own structure, which answers with the
    // single row "ok" when it finds nothing wrong. The inner block ends the lives of the database
    // handle and the query before removeDatabase, as Qt requires.
    if (GetParam() == Backend::SQLite) {
        const QString name = QStringLiteral("integrity");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_location);
            ASSERT_TRUE(db.open());
            QSqlQuery check(db);
            ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            EXPECT_EQ(check.value(0).toString().toStdString(), "ok");
        }
        QSqlDatabase::removeDatabase(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, IndexProgramTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// --- SQLite only, and usage ---

struct UsageCase {
    std::vector<const char*> args;
    const char* message;
};

// GoogleTest finds this by the argument's type and uses it in failure messages, in place of a dump
// of the struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* out) {
    for (const char* a : c.args) {
        *out << '"' << a << "\" ";
    }
}

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, WrongUsageExitsWithTwoAndSaysWhy) {
    testutils::TempDir dir;
    // The catalog file is only named, not created: the arguments must be refused before it matters
    // whether it exists.
    QStringList args{QStringLiteral("--catalog"), qs(dir.path() / "c.sqlite")};
    for (const char* a : GetParam().args) {
        args << QString::fromUtf8(a);
    }
    const RunResult r = RunIndexProgram(args);
    EXPECT_EQ(r.exitCode, kExitUsage) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf(GetParam().message), -1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Columns in the messages count from 1 within the query. In TARGET_NAME=IO START_TIME<= the first
// term takes columns 1 to 14, the blank 15 and START_TIME 16 to 25, so the operator stands at 26.
// In the NOTE case the quote follows five characters and stands at 6.
INSTANTIATE_TEST_SUITE_P(
    Errors, Usage,
    ::testing::Values(
        UsageCase{{}, "no PATH given"},
        UsageCase{{"--query", "A=1", "/tmp"}, "--query takes no PATH"},
        UsageCase{{"--stats", "--query", "A=1"}, "--query and --stats cannot be used together"},
        UsageCase{{"--csv", "/tmp"}, "--csv goes with --query"},
        UsageCase{{"--sort", "TARGET_NAME", "/tmp"}, "--sort goes with --query"},
        UsageCase{{"--stats", "--no-thumbnails"}, "--no-thumbnails goes with indexing"},
        UsageCase{{"--jobs", "0", "/tmp"}, "--jobs needs a whole number of at least 1, not '0'"},
        UsageCase{{"--query", "TARGET_NAME=IO START_TIME<="}, "column 26: \"<=\" needs a value"},
        UsageCase{{"--query", "NOTE=\"'; DROP TABLE files;--"},
                  "column 6: the quote opened here is not closed"},
        UsageCase{{"--query", "", "--sort", "START TIME"}, "not a keyword"},
        UsageCase{{"--query", "", "--columns", "A,,B"}, "--columns has an empty keyword"},
        UsageCase{{"--bogus"}, "Unknown option 'bogus'"}),
    catalogtest::RowName());

TEST(IndexProgram, ADamagedCatalogIsSetAsideWithAMessageSayingWhere) {
    testutils::TempDir dir;
    const fs::path catalogFile = dir.path() / "catalog.sqlite";
    // ORN's mark where SQLite keeps it, the rest noise: a catalog of ORN's
    // whose header was overwritten.
    std::string spoilt(4096, 'x');
    // An SQLite header keeps the application's id in the four bytes from offset 68. The start of
    // the header, by which SQLite knows its files, stays noise, so the file cannot be opened but
    // is still known by its mark. Without the mark it is refused, as the test with notes.txt
    // shows.
    spoilt.replace(68, 4, "ORNC");
    std::ofstream(catalogFile) << spoilt;
    FixtureVolume volume(dir.path() / "V", 4);
    const RunResult r = RunIndexProgram({QStringLiteral("--catalog"), qs(catalogFile),
                                         QStringLiteral("--no-thumbnails"), qs(volume.root())});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    const QString err = QString::fromLocal8Bit(r.err);
    const QRegularExpression said(
        QStringLiteral("set aside as (\\S+catalog\\.sqlite\\.damaged-\\S+) "
                       "and a new catalog started"));
    const QRegularExpressionMatch m = said.match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    // The file set aside must hold the damaged bytes unchanged, so that nothing in it is lost.
    EXPECT_EQ(testutils::readFile(m.captured(1).toStdString()),
              std::vector<std::uint8_t>(spoilt.begin(), spoilt.end()));
    const RunResult stats =
        RunIndexProgram({QStringLiteral("--catalog"), qs(catalogFile), QStringLiteral("--stats")});
    // The blank after the 4 keeps a count such as 40 from matching.
    EXPECT_NE(stats.out.indexOf("files: 4 "), -1) << stats.out.toStdString();
}

// Queries beyond what a statement can hold are refused as requests (exit 2)
// in words, never answered with a database's error and exit 1.
TEST(IndexProgram, QueriesTooLargeForTheDatabaseAreRefusedInWords) {
    testutils::TempDir dir;
    FixtureVolume volume(dir.path() / "V", 4);
    const QString catalogFile = qs(dir.path() / "c.sqlite");
    ASSERT_EQ(RunIndexProgram({QStringLiteral("--catalog"), catalogFile,
                               QStringLiteral("--no-thumbnails"), qs(volume.root())})
                  .exitCode,
              kExitOk);
    // Builds a long query from numbered terms, each different: SIZE>=%1 with a count of 1200 gives
    // SIZE>=0 SIZE>=1 and so on up to SIZE>=1199.
    const auto repeated = [](const QString& term, int count, const QString& joint) {
        QStringList terms;
        for (int i = 0; i < count; ++i) {
            terms.push_back(term.arg(i));
        }
        return terms.join(joint);
    };
    const struct {
        const char* name;
        QString query;
        const char* said;
    } cases[] = {
        {"ManyAlternatives",
         repeated(QStringLiteral("TARGET_NAME=T%1"), 600, QStringLiteral(" OR ")),
         "the query is too large"},
        {"ManyFreeWords", repeated(QStringLiteral("w%1"), 1200, QStringLiteral(" ")),
         "the query is too large"},
        {"ManyFileFacts", repeated(QStringLiteral("SIZE>=%1"), 1200, QStringLiteral(" ")),
         "the query is too large"},
        {"DeepGroups",
         QString(13382, QLatin1Char('(')) + QStringLiteral("A=1") +
             QString(13382, QLatin1Char(')')),
         "groups are nested more than"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunIndexProgram(
            {QStringLiteral("--catalog"), catalogFile, QStringLiteral("--query"), c.query});
        EXPECT_EQ(r.exitCode, kExitUsage) << c.name << ": " << r.err.left(300).toStdString();
        EXPECT_NE(r.err.indexOf(c.said), -1) << c.name << ": " << r.err.left(300).toStdString();
    }
}

TEST(IndexProgram, AFileThatIsNotACatalogIsRefusedAndLeftAsItIs) {
    testutils::TempDir dir;
    const fs::path notes = dir.path() / "notes.txt";
    std::ofstream(notes) << std::string(4096, 'x');
    // Covers the three ways to open a catalog: statistics, a query and indexing. The file is the
    // same for all three, so each round also relies on the one before having left it alone.
    for (const QStringList& command :
         {QStringList{QStringLiteral("--stats")},
          QStringList{QStringLiteral("--query"), QStringLiteral("TARGET_NAME=IO")},
          QStringList{qs(dir.path())}}) {
        const RunResult r =
            RunIndexProgram(QStringList{QStringLiteral("--catalog"), qs(notes)} + command);
        EXPECT_EQ(r.exitCode, kExitFailed) << r.err.toStdString();
        EXPECT_NE(r.err.indexOf("not an SQLite file"), -1) << r.err.toStdString();
        EXPECT_EQ(testutils::readFile(notes.string()), std::vector<std::uint8_t>(4096, 'x'));
        // The one entry is notes.txt itself: no copy set aside, no new catalog and no side file
        // may be left next to it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(IndexProgram, ACatalogThatCannotBeOpenedExitsWithOne) {
    testutils::TempDir dir;
    // A folder where the file should be: neither openable nor to be set aside.
    fs::create_directories(dir.path() / "catalog.sqlite" / "x");
    const RunResult r =
        RunIndexProgram({QStringLiteral("--catalog"), qs(dir.path() / "catalog.sqlite"),
                         QStringLiteral("--stats")});
    EXPECT_EQ(r.exitCode, kExitFailed) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf("catalog " + (dir.path() / "catalog.sqlite").string()), -1)
        << r.err.toStdString();
    // A server that is not there.
    const RunResult server = RunIndexProgram(
        {QStringLiteral("--catalog"),
         QStringLiteral("postgresql://nobody@localhost:1/none?host=%1").arg(qs(dir.path())),
         QStringLiteral("--stats")});
    EXPECT_EQ(server.exitCode, kExitFailed) << server.err.toStdString();
    EXPECT_NE(server.err.indexOf("cannot connect"), -1) << server.err.toStdString();
}

TEST(IndexProgram, UnreadableFilesAreStoredAsSuchAndTriedAgainNextTime) {
    bool possible = false;
    const QStringList prefix = UnprivilegedPrefix(&possible);
    if (!possible) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be tested";
    }
    testutils::TempDir dir;
    // The program may run as another user here, who has to create the catalog in this folder and
    // read the volume. The loop below opens what the volume has created in the same way.
    fs::permissions(dir.path(), fs::perms::all);
    FixtureVolume volume(dir.path() / "V", 6);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    // File 3 has the Compressed layout, a single file without a .LBL beside it, so locking it
    // makes exactly one file unreadable.
    const std::string locked = volume.path(volume.files()[3]);
    fs::permissions(locked, fs::perms::none);
    const QStringList args{QStringLiteral("--catalog"), qs(dir.path() / "c.sqlite"),
                           qs(volume.root())};
    const RunResult first = RunIndexProgram(args, {}, prefix);
    // One unreadable file makes the exit code 1, yet the run goes through: the query below finds
    // the file stored with the kind unreadable.
    EXPECT_EQ(first.exitCode, kExitFailed) << first.err.toStdString();
    EXPECT_NE(first.err.indexOf(QByteArray::fromStdString(locked)), -1) << first.err.toStdString();
    EXPECT_NE(first.err.indexOf("1 unreadable"), -1) << first.err.toStdString();
    const RunResult kinds =
        RunIndexProgram({QStringLiteral("--catalog"), qs(dir.path() / "c.sqlite"),
                         QStringLiteral("--query"), QStringLiteral("KIND=unreadable")},
                        {}, prefix);
    EXPECT_EQ(Lines(kinds.out), QStringList{QString::fromStdString(locked)});

    fs::permissions(locked, fs::perms::all);
    const RunResult second = RunIndexProgram(args, {}, prefix);
    EXPECT_EQ(second.exitCode, kExitOk) << second.err.toStdString();
    // Changing permissions alters neither the size nor the modification time of the file. It must
    // be read again because it was stored as unreadable, while the other five are left as they
    // are.
    EXPECT_NE(second.err.indexOf("1 indexed, 5 unchanged"), -1) << second.err.toStdString();
}

// Runs orn-index on a pseudo-terminal and returns everything it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& args, int* status) {
    return testutils::RunOnTerminal(IndexProgram().toStdString(), args, status);
}

TEST(IndexProgram, ATerminalShowsAProgressLineErasedBeforeTheSummary) {
    testutils::TempDir dir;
    FixtureVolume volume(dir.path() / "V", kVolumeFiles);
    int status = 0;
    const std::string out = RunOnTerminal(
        {"--catalog", (dir.path() / "c.sqlite").string(), "-j", "1", volume.root().string()},
        &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitOk) << out;
    const std::size_t bar = out.find("files/s");
    ASSERT_NE(bar, std::string::npos) << out;
    // The sequence searched for below is a carriage return and the terminal's code to clear to the
    // end of the line. rfind looks backwards from the summary, so one that comes only after it
    // does not count.
    const std::size_t summary = out.find("files found:");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_LT(bar, summary);
    // The line is erased before the summary is written over it.
    EXPECT_NE(out.rfind("\r\033[K", summary), std::string::npos) << out;
}

}  // namespace

namespace {

// A label's text that would retitle a terminal, ring its bell and colour it.
TEST(IndexProgram, ControlCharactersOfLabelsAreShownEscapedOnTerminalsAndInCsv) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan plan;
    plan.width = kFrameWidth;
    plan.height = kFrameHeight;
    plan.values = pdsenc::PlanetValues(1, kFrameWidth, kFrameHeight, 0, 255);
    // The blank after \x07 is needed: a hex escape takes in all hex digits that follow, so \x07b
    // would be the single character 0x7b. The other escapes end at a bracket. In the second value
    // \t is a real tab, followed by "here".
    plan.keywords = {"NOTE = \"a\x1b]0;owned\x07 b\x1b[31mred\"", "FRAME_ID = \"tab\there\""};
    plan.dataName = "ESC\xff.IMG";
    const fs::path file = dir.path() / "V" / "ESC\xff.IMG";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(testutils::writeFile(file.string(), pdsenc::AttachedRawFile(plan)));
    const std::string catalogFile = (dir.path() / "c.sqlite").string();
    // Passes the folder and not the file: the name's byte 0xff is not valid UTF-8 and would not
    // survive the way through a QString. The program meets it when it lists the folder.
    ASSERT_EQ(RunIndexProgram({"--catalog", qs(catalogFile), qs(file.parent_path())}).exitCode,
              kExitOk);
    // The doubled backslashes make this the visible text \x1b and \x07, four ordinary characters
    // for each control character.
    const std::string shown = "a\\x1b]0;owned\\x07 b\\x1b[31mred";
    // The path (not UTF-8) is printed as its bytes, whatever the output.
    const std::string pathBytes = file.string();

    struct Case {
        bool terminal;
        bool csv;
        bool escaped;
    };
    // Terminals get escaped text in both formats, and CSV is escaped even into a pipe. Only plain
    // output into a pipe passes the label's bytes on as they are.
    for (const Case c : {Case{true, false, true}, Case{true, true, true}, Case{false, true, true},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::string(c.terminal ? "terminal" : "pipe") + (c.csv ? ", csv" : ""));
        std::vector<std::string> args = {"--catalog", catalogFile, "--query",
                                         "",          "--columns", "NOTE,FRAME_ID"};
        if (c.csv) {
            args.push_back("--csv");
        }
        std::string out;
        if (c.terminal) {
            int status = 0;
            out = RunOnTerminal(args, &status);
        } else {
            QStringList qargs;
            for (const std::string& a : args) {
                qargs << QString::fromStdString(a);
            }
            out = RunIndexProgram(qargs).out.toStdString();
        }
        // Each comparison works both ways: where escaping is expected the raw character must be
        // absent, and in the plain pipe it must be present. On a terminal this also means that a
        // query may write no escape sequences of its own.
        EXPECT_EQ(out.find('\x07') == std::string::npos, c.escaped) << out;
        EXPECT_EQ(out.find('\x1b') == std::string::npos, c.escaped) << out;
        EXPECT_EQ(out.find(shown) != std::string::npos, c.escaped) << out;
        // A tab inside a value is no control to hide: plain output turns it
        // into a blank (tabs part the fields), CSV keeps it.
        EXPECT_NE(out.find(c.csv ? "tab\there" : "tab here"), std::string::npos) << out;
        EXPECT_NE(out.find(pathBytes), std::string::npos) << out;
    }
}

}  // namespace

namespace {

// Stops a process for as long as it lives, and lets it go on at the end.
class Frozen {
public:
    // SIGSTOP cannot be caught or ignored, so a successful kill is enough to know that the process
    // stops. Callers check frozen(), as a constructor has no result to return.
    explicit Frozen(pid_t pid) : m_pid(pid) { m_frozen = ::kill(m_pid, SIGSTOP) == 0; }
    // Runs on early returns too, so a failed assertion cannot leave the process stopped. One that
    // could not be stopped is sent nothing.
    ~Frozen() {
        if (m_frozen) {
            ::kill(m_pid, SIGCONT);
        }
    }
    bool frozen() const { return m_frozen; }

private:
    pid_t m_pid;
    bool m_frozen = false;
};

// A server that stops answering (here: the throwaway cluster's postmaster
// frozen, so that no new session starts) is given up on with a message.
TEST(IndexProgram, AFrozenServerIsGivenUpOnWithAPlainMessage) {
    testutils::TempDir dir;
    QString why;
    const QString location = FreshLocation(Backend::PostgreSQL, dir.path(), &why);
    if (location.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
    }
    // Decoded fully because it is used as a path in the file system, where an encoded %2F would
    // not do for a slash.
    const QString socketFolder =
        QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    // The cluster keeps its data folder inside its socket folder. The first line of postmaster.pid
    // is the process id of the server's main process.
    std::ifstream pidFile((fs::path(socketFolder.toStdString()) / "data" / "postmaster.pid"));
    pid_t postmaster = 0;
    pidFile >> postmaster;
    // If the file is missing or unreadable the value stays 0, and kill() with 0 would stop the
    // test's own process group. The test must end here in that case.
    ASSERT_GT(postmaster, 0) << socketFolder.toStdString();

    fs::create_directories(dir.path() / "EMPTY");
    // Creates the catalog in the new database while the server still answers. --stats does not
    // create one, so the last check of this test would fail without it.
    ASSERT_EQ(
        RunIndexProgram({QStringLiteral("--catalog"), location, qs(dir.path() / "EMPTY")}).exitCode,
        kExitOk);

    const QStringList environment = {QStringLiteral("ORN_INDEX_SERVER_ANSWER_SECONDS=2")};
    const auto started = std::chrono::steady_clock::now();
    RunResult result;
    {
        // The block limits the freeze to this one run: the server goes on before the last check
        // needs it, and also when the assertion below fails.
        const Frozen frozen(postmaster);
        ASSERT_TRUE(frozen.frozen());
        result = RunIndexProgram({QStringLiteral("--catalog"), location, QStringLiteral("--stats")},
                                 environment);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.exitCode, kExitFailed);
    EXPECT_NE(result.err.indexOf("the server has not answered"), -1) << result.err.toStdString();
    // The wait is set to 2 seconds. The limit leaves room for starting the program on a busy
    // machine, and is still far below the 120 seconds after which Finish would kill it.
    EXPECT_LT(seconds, 8.0);
    // Going on, the server answers again.
    EXPECT_EQ(RunIndexProgram({QStringLiteral("--catalog"), location, QStringLiteral("--stats")})
                  .exitCode,
              kExitOk);
}

}  // namespace
