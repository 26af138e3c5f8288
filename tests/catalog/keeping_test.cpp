// What the catalog keeps: which files are set aside and which are left as
// they are, reading commands that never write, files kept while their folder
// cannot be seen, and catalogs created by several processes at once.
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "catalogtesting.h"
#include "indexer.h"

namespace {

using namespace catalogtest;
using namespace catalog;

// The number of files written to a fixture volume, and so the count expected back from an indexing
// run, from the stats and from a query that matches the whole volume. Changing it here changes
// both sides of those checks together.
constexpr int kSmallVolume = 8;
// Rounds of two processes creating one catalog at once: enough for the
// creation of one to fall inside the other's check many times over.
constexpr int kCreationRounds = 12;

// The names in `dir` that begin with `prefix`.
std::vector<std::string> NamesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at position 0, so this is a
        // starts-with test that never scans the rest of the name.
        if (name.rfind(prefix, 0) == 0) {
            out.push_back(name);
        }
    }
    // A directory iterator gives names in no fixed order. Sorting lets callers compare the whole
    // list with an expected one.
    std::sort(out.begin(), out.end());
    return out;
}

// A catalog of ORN's holding a small volume's files, at `file`.
void MakeCatalog(const fs::path& file, const fs::path& volumeRoot) {
    // Returns with the catalog closed, so callers can then alter the file by other means. The
    // ASSERT macros need a function returning void, which is why the outcome is not passed back as
    // a value.
    FixtureVolume volume(volumeRoot, kSmallVolume);
    Problem problem;
    auto catalog = Catalog::Open(qs(file), nullptr, &problem);
    ASSERT_TRUE(catalog) << problem.text.toStdString();
    IndexOptions options;
    options.paths = {qs(volume.root())};
    ASSERT_EQ(catalog::RunIndex(*catalog, options, {}).indexed, kSmallVolume);
}

// Runs one statement on an SQLite file outside ORN.
void RunOn(const fs::path& file, const QString& statement) {
    const QString name = QStringLiteral("orn-test-keeping");
    {
        // Qt wants every QSqlDatabase and QSqlQuery on a connection gone before removeDatabase is
        // called, hence the inner block. Removing the connection is also what lets the next call
        // use the same fixed name again, so two calls must not overlap.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(qs(file));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// --- Files that are not ORN's, or not usable now, are left as they are ---

struct LeftCase {
    const char* name;
    // Writes the file that Open is then given. It runs before the bytes are recorded, so whatever
    // it leaves is the state that must survive.
    std::function<void(const fs::path& file, const fs::path& dir)> make;
    const char* reason;  // in the problem
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of LeftCase. It makes
// a failure show the case's name instead of its raw bytes.
void PrintTo(const LeftCase& c, std::ostream* out) {
    *out << c.name;
}

class LeftAsItIs : public ::testing::TestWithParam<std::tuple<LeftCase, OpenMode>> {};

// Each file is tried in both modes, because even a writer may set aside only catalogs of its own.
// Four things must hold: no catalog is returned, the problem gives the reason, the bytes are the
// same, and nothing was renamed beside the file.
TEST_P(LeftAsItIs, IsRefusedWithAReasonAndNeitherMovedNorChanged) {
    const auto& [c, mode] = GetParam();
    testutils::TempDir dir;
    const fs::path file = dir.path() / "catalog.sqlite";
    c.make(file, dir.path());
    const std::vector<std::uint8_t> before = testutils::readFile(file.string());
    QStringList notices;
    Problem problem;
    auto catalog = Catalog::Open(qs(file), &notices, &problem, mode);
    EXPECT_FALSE(catalog);
    EXPECT_NE(problem.text.indexOf(QString::fromUtf8(c.reason)), -1) << problem.text.toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    EXPECT_EQ(testutils::readFile(file.string()), before);
    // The final dot matters: it leaves out catalog.sqlite itself but catches names such as
    // catalog.sqlite.damaged-1, which a file set aside would have.
    EXPECT_TRUE(NamesStartingWith(dir.path(), "catalog.sqlite.").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LeftAsItIs,
    ::testing::Combine(::testing::Values(LeftCase{"TextFile",
                                                  [](const fs::path& p, const fs::path&) {
                                                      // The stream is a temporary, so it is flushed and
                                                      // closed at the end of this statement, before the
                                                      // test records the bytes.
                                                      std::ofstream(p) << std::string(4096, 'x');
                                                  },
                                                  "not an SQLite file"},
                                         LeftCase{"AnotherProgramsDatabase",
                                                  [](const fs::path& p, const fs::path&) {
                                                      // This is a sound SQLite file, so a check of the
                                                      // header alone would accept it. Only what the
                                                      // database holds shows that it belongs to another
                                                      // program.
                                                      RunOn(p, QStringLiteral(
                                                                   "CREATE TABLE accounts (x)"));
                                                  },
                                                  "not an ORN catalog"}),
                       ::testing::Values(OpenMode::Write, OpenMode::Read)),
    [](const auto& info) {
        // Joins the case and the mode, giving names such as TextFileRead. GoogleTest needs the
        // names in a suite to be unique and made of letters, digits and underscores, so a new
        // case's name must keep to that.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == OpenMode::Read ? "Read" : "Write");
    });

// --- ORN's own catalog that is certainly unusable is set aside when writing ---

struct SpoiltCase {
    const char* name;
    std::function<void(const fs::path& file)> spoil;
    const char* reason;
};

void PrintTo(const SpoiltCase& c, std::ostream* out) {
    *out << c.name;
}

// Overwrites one page of the file, in its second half, with noise.
void SpoilAPageInside(const fs::path& file) {
    // Moves what is in the write-ahead log into the main file and empties the log. Without this
    // the size could miss recent pages, and a later opening could take good copies from the log
    // over the noise.
    RunOn(file, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const auto size = fs::file_size(file);
    constexpr std::uintmax_t kPage = 4096;
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::uintmax_t pages = size / kPage;
    // Every whole block from the middle to the end is overwritten. With 40 blocks of 4096 bytes,
    // writing starts at block 20, offset 81920, and ends with block 39. The first half keeps its
    // bytes, header included, so the file still looks like SQLite's and the damage shows only when
    // those pages are read.
    for (std::uintmax_t page = pages / 2; page < pages; ++page) {
        f.seekp(std::streamoff(page * kPage));
        f << std::string(kPage, '\x5a');
    }
}

class SpoiltCatalog : public ::testing::TestWithParam<SpoiltCase> {};

// The order of the three stages matters: the reader must leave the damaged file in place for the
// writer to find, and the writer must have moved it away before a fresh catalog can be made under
// the same name.
TEST_P(SpoiltCatalog, IsSetAsideWholeByTheIndexerAndOnlyReportedByAReader) {
    testutils::TempDir dir;
    const fs::path file = dir.path() / "catalog.sqlite";
    MakeCatalog(file, dir.path() / "V");
    GetParam().spoil(file);
    const std::vector<std::uint8_t> before = testutils::readFile(file.string());

    // Reading finds the damage and says so, leaving the file.
    {
        QStringList notices;
        Problem problem;
        auto reader = Catalog::Open(qs(file), &notices, &problem, OpenMode::Read);
        CatalogStats stats;
        // Damage may show on opening or only when the tables are read, so a failure at either step
        // counts. When Open fails, stats is not called and `problem` keeps the message from Open.
        const bool counted = reader && reader->stats(&stats, &problem);
        EXPECT_FALSE(counted);
        EXPECT_NE(problem.text.indexOf(QString::fromUtf8(GetParam().reason)), -1)
            << problem.text.toStdString();
        EXPECT_NE(problem.text.indexOf(QStringLiteral("next indexing run sets it aside")), -1)
            << problem.text.toStdString();
    }
    EXPECT_EQ(testutils::readFile(file.string()), before);
    EXPECT_TRUE(NamesStartingWith(dir.path(), "catalog.sqlite.").empty());

    // Writing sets it aside, whole, saying where.
    QStringList notices;
    Problem problem;
    auto writer = Catalog::Open(qs(file), &notices, &problem);
    bool worked = false;
    if (writer) {
        CatalogStats stats;
        // A writer that moved the damaged file and began an empty catalog may count without error,
        // but finds 0 files and not 8. Comparing the count keeps that outcome apart from one where
        // the damage went unnoticed.
        worked = writer->stats(&stats, &problem) && stats.files == kSmallVolume;
    }
    // The notice of the move may come from opening or from the later failure, so both texts are
    // searched as one.
    const QString said = notices.join('\n') + problem.text;
    EXPECT_FALSE(worked);
    const std::vector<std::string> aside = NamesStartingWith(dir.path(), "catalog.sqlite.damaged-");
    // This has to be an ASSERT, since front() below is undefined on an empty list. Exactly one
    // name also shows that the file was not set aside twice.
    ASSERT_EQ(aside.size(), 1u) << said.toStdString();
    EXPECT_NE(said.indexOf(QStringLiteral("set aside as ") + qs(dir.path() / aside.front())), -1)
        << said.toStdString();
    EXPECT_EQ(testutils::readFile((dir.path() / aside.front()).string()), before);
    // Closes the writer before the path is opened again, so the fresh catalog does not share it
    // with a connection from the failed attempt.
    writer.reset();

    // The next run starts afresh and works.
    auto fresh = Catalog::Open(qs(file), nullptr, &problem);
    ASSERT_TRUE(fresh) << problem.text.toStdString();
    // A different folder and a different count, 3 instead of 8, so the result cannot be mistaken
    // for files remembered from the damaged catalog.
    FixtureVolume volume(dir.path() / "W", 3);
    IndexOptions options;
    options.paths = {qs(volume.root())};
    EXPECT_EQ(catalog::RunIndex(*fresh, options, {}).indexed, 3);
}

INSTANTIATE_TEST_SUITE_P(Files, SpoiltCatalog,
                         ::testing::Values(SpoiltCase{"HeaderOverwritten",
                                                      [](const fs::path& p) {
                                                          // Opening for both input and output keeps the
                                                          // existing contents. Only the first 24 bytes change,
                                                          // which covers the signature that every SQLite file
                                                          // begins with.
                                                          std::fstream f(p, std::ios::in |
                                                                                std::ios::out |
                                                                                std::ios::binary);
                                                          f.seekp(0);
                                                          f << "GARBAGE GARBAGE GARBAGE!";
                                                      },
                                                      "header is not SQLite's"},
                                           SpoiltCase{"PagesInside", SpoilAPageInside, "damaged"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Reading never creates ---

TEST(ReadingCommands, CreateNothingWhereThereIsNoCatalog) {
    testutils::TempDir dir;
    // Two levels of folder are missing, so checking that "not" does not exist shows that neither
    // the file nor any folder on the way to it was made.
    const fs::path file = dir.path() / "not" / "there" / "catalog.sqlite";
    Problem problem;
    auto catalog = Catalog::Open(qs(file), nullptr, &problem, OpenMode::Read);
    EXPECT_FALSE(catalog);
    EXPECT_NE(problem.text.indexOf(QStringLiteral("no catalog there")), -1)
        << problem.text.toStdString();
    EXPECT_FALSE(fs::exists(dir.path() / "not"));

    const RunResult r = RunIndexProgram(
        {QStringLiteral("--catalog"), qs(file), QStringLiteral("--query"), QStringLiteral("A=1")});
    EXPECT_EQ(r.exitCode, kExitFailed) << r.err.toStdString();
    EXPECT_FALSE(fs::exists(dir.path() / "not"));
}

// Reading a catalog in a folder the user cannot write, and one made before
// the index of kinds, answers.
TEST(ReadingCommands, AnswerFromACatalogTheUserCannotWrite) {
    bool possible = false;
    // Root is not held back by permission bits, so the program is run through this prefix as a
    // user who is. The test process itself keeps its own rights and can still set up and restore
    // the folders.
    const QStringList prefix = UnprivilegedPrefix(&possible);
    if (!possible) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be tested";
    }
    testutils::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path folder = dir.path() / "shared";
    fs::create_directories(folder);
    const fs::path file = folder / "catalog.sqlite";
    MakeCatalog(file, dir.path() / "V");
    RunOn(file, QStringLiteral("DROP INDEX files_kind"));
    // Puts the whole catalog into the one file. The program will be unable to create a log beside
    // it, and the recorded bytes then stand for all of its contents.
    RunOn(file, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    // Must follow the loop above, which would otherwise open these permissions again. Taking write
    // permission from the folder as well stops new files from being made next to the catalog.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const std::vector<std::uint8_t> before = testutils::readFile(file.string());
    const RunResult r =
        RunIndexProgram({QStringLiteral("--catalog"), qs(file), QStringLiteral("--query"),
                         QStringLiteral("KIND=compressed OR KIND=uncompressed OR KIND=refused")},
                        {}, prefix);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_EQ(Lines(r.out).size(), kSmallVolume) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf("lacks the index of kinds"), -1) << r.err.toStdString();
    EXPECT_EQ(testutils::readFile(file.string()), before);
    // The prefix has no final dot here, so side files such as catalog.sqlite-wal would be listed
    // too. The catalog must be the only match.
    EXPECT_EQ(NamesStartingWith(folder, "catalog.sqlite"),
              std::vector<std::string>{"catalog.sqlite"});
    // Indexing into it cannot write: it says so and leaves the file.
    const RunResult index =
        RunIndexProgram({QStringLiteral("--catalog"), qs(file), qs(dir.path() / "V")}, {}, prefix);
    EXPECT_EQ(index.exitCode, kExitFailed) << index.err.toStdString();
    EXPECT_NE(index.err.indexOf("left as it is"), -1) << index.err.toStdString();
    EXPECT_EQ(index.err.indexOf("set aside"), -1) << index.err.toStdString();
    EXPECT_EQ(testutils::readFile(file.string()), before);
    EXPECT_EQ(NamesStartingWith(folder, "catalog.sqlite"),
              std::vector<std::string>{"catalog.sqlite"});
    // Deleting a file needs write permission on its folder, so this is given back before the
    // temporary folder is cleaned up.
    fs::permissions(folder, fs::perms::all);
}

// --- Files under a folder that cannot be seen are kept ---

struct UnseenCase {
    const char* name;
    // Hides a sub-folder from the indexer; returns what the report names.
    std::function<fs::path(const fs::path& sub)> hide;
    std::function<void(const fs::path& sub)> restore;
    const char* said;
};

void PrintTo(const UnseenCase& c, std::ostream* out) {
    *out << c.name;
}

// Where a volume's folder (V/DATA/C000) is kept while it is away: beside the volume.
fs::path AwayFromTheVolume(const fs::path& sub) {
    // Three steps up from V/DATA/C000 lead to the folder that holds V. Keeping the files outside V
    // matters: inside it the indexer would simply find them at their new place.
    return sub.parent_path().parent_path().parent_path() / "away";
}

class UnseenFolder : public ::testing::TestWithParam<UnseenCase> {};

// The first run fills the catalog, the second meets the hidden folder, and the query then shows
// what was kept. The second run must fail and yet forget nothing.
TEST_P(UnseenFolder, KeepsWhatTheCatalogHoldsUnderItAndSaysSo) {
    bool possible = false;
    const QStringList prefix = UnprivilegedPrefix(&possible);
    if (!possible) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be tested";
    }
    testutils::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    FixtureVolume volume(dir.path() / "V", kSmallVolume);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    // The folder of the first file (DATA, holding DEEPER): what is under it is hidden.
    const fs::path sub = fs::path(volume.path(volume.files().front())).parent_path();
    const QStringList args{QStringLiteral("--catalog"), qs(dir.path() / "c.sqlite"),
                           qs(volume.root())};
    const RunResult first = RunIndexProgram(args, {}, prefix);
    ASSERT_EQ(first.exitCode, kExitOk) << first.err.toStdString();

    const fs::path named = GetParam().hide(sub);
    const RunResult hidden = RunIndexProgram(args, {}, prefix);
    // Comes before the checks, so the folder is back whatever they find and the temporary folder
    // can be removed.
    GetParam().restore(sub);
    EXPECT_EQ(hidden.exitCode, kExitFailed) << hidden.err.toStdString();
    // The leading space is part of the check: without it, "10 forgotten" would match as well.
    EXPECT_NE(hidden.err.indexOf(" 0 forgotten"), -1) << hidden.err.toStdString();
    EXPECT_NE(
        hidden.err.indexOf(QByteArray::fromStdString(named.string()) + ": " + GetParam().said), -1)
        << hidden.err.toStdString();
    const RunResult all = RunIndexProgram({QStringLiteral("--catalog"), qs(dir.path() / "c.sqlite"),
                                           QStringLiteral("--query"), QString()},
                                          {}, prefix);
    EXPECT_EQ(Sorted(Lines(all.out)), volume.pick([](const FixtureFile&) { return true; }));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnseenFolder,
    ::testing::Values(UnseenCase{"Unreadable",
                                 [](const fs::path& sub) {
                                     fs::permissions(sub, fs::perms::none);
                                     return sub;
                                 },
                                 [](const fs::path& sub) { fs::permissions(sub, fs::perms::all); },
                                 "cannot be listed"},
                      // A mount point with its disc taken out: the folder is there, empty.
                      UnseenCase{"EmptiedAsAnUnmountedVolume",
                                 [](const fs::path& sub) {
                                     // The files move away and an empty folder takes their path.
                                     // It is opened to everyone so that listing it succeeds and
                                     // finds nothing, which keeps this case apart from the
                                     // unreadable one.
                                     fs::rename(sub, AwayFromTheVolume(sub));
                                     fs::create_directory(sub);
                                     fs::permissions(sub, fs::perms::all);
                                     return sub;
                                 },
                                 [](const fs::path& sub) {
                                     fs::remove(sub);
                                     fs::rename(AwayFromTheVolume(sub), sub);
                                 },
                                 "empty, as a volume that is not mounted is"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Several processes creating one catalog at once ---

TEST(NewCatalog, CreatedByTwoProcessesAtOnceHoldsEveryFileAndNothingIsSetAside) {
    testutils::TempDir dir;
    FixtureVolume volume(dir.path() / "V", kSmallVolume);
    const std::vector<std::string> everything =
        volume.pick([](const FixtureFile&) { return true; });
    for (int round = 0; round < kCreationRounds; ++round) {
        // A new name each round, so that every round really creates a catalog instead of opening
        // the one before.
        const fs::path file = dir.path() / ("c" + std::to_string(round) + ".sqlite");
        const QStringList args{QStringLiteral("--catalog"),
                               qs(file),
                               QStringLiteral("-j"),
                               QStringLiteral("1"),
                               QStringLiteral("--no-thumbnails"),
                               qs(volume.root())};
        QProcess a, b, reader;
        // All three processes are started before any is waited for. Waiting after each start would
        // run them one after another and nothing would overlap.
        StartIndex(a, args);
        StartIndex(b, args);
        StartIndex(reader, {QStringLiteral("--catalog"), qs(file), QStringLiteral("--stats")});
        const RunResult ra = Finish(a);
        const RunResult rb = Finish(b);
        const RunResult rr = Finish(reader);
        EXPECT_EQ(ra.exitCode, kExitOk) << "round " << round << ": " << ra.err.toStdString();
        EXPECT_EQ(rb.exitCode, kExitOk) << "round " << round << ": " << rb.err.toStdString();
        // The reader either found no catalog yet or read one whole.
        EXPECT_EQ(rr.err.indexOf("set aside"), -1) << rr.err.toStdString();
        const RunResult all = RunIndexProgram(
            {QStringLiteral("--catalog"), qs(file), QStringLiteral("--query"), QString()});
        // Both runs index the same volume, so this checks two things: a file lost by either would
        // shorten the list, and a file entered twice would lengthen it.
        EXPECT_EQ(Sorted(Lines(all.out)), everything) << "round " << round;
    }
    // Looks once over what all the rounds left, from c0.sqlite to c11.sqlite with any files beside
    // them. A name marked as damaged or as another version would mean that one process took the
    // other's half-made catalog for an unusable one.
    for (const std::string& name : NamesStartingWith(dir.path(), "c")) {
        EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".version-"), std::string::npos) << name;
    }
}

}  // namespace
