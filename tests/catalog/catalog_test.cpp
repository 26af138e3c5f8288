// The catalog library on both back ends: a generated volume indexed, then
// every query form against the files the test knows should match, sorting
// and paging, thumbnails and file states, incremental runs, cancelling, and
// catalogs that are damaged or of another version.
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <map>

#include "catalogtesting.h"
#include "indexer.h"
#include "indexjob.h"
#include "pdsframe.h"

namespace {

using namespace catalogtest;
using catalog::Catalog;
using catalog::FileState;
using catalog::IndexCallbacks;
using catalog::IndexOptions;
using catalog::IndexSummary;
using catalog::Match;
using catalog::Problem;
using catalog::SearchPage;
using catalog::SearchRequest;

// Big enough for every layout many times over and several commits; small
// enough to write and index in well under a second.
constexpr int kVolumeFiles = 300;
// In milliseconds. QSignalSpy::wait returns as soon as the signal arrives, so the long limit costs
// time only when a job never finishes.
constexpr int kJobWaitMs = 60000;
// More than the files of one transaction and all the workers may read ahead.
constexpr int kCancelVolumeFiles = 4 * catalog::kFilesPerTransaction;

// A test starts with a catalog of its own that already holds the whole fixture volume, so its body
// can query at once. Tests that need an empty catalog or a larger volume replace m_location and
// m_volume and call open() again; the helpers read the members each time and follow the change.
class CatalogTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        QString why;
        m_location = FreshLocation(GetParam(), m_dir.path(), &why);
        // An empty location means the back end cannot be used here, with the reason in `why`.
        // Skipping in SetUp also keeps the test body from running, so no body has to deal with a
        // catalog that was never opened.
        if (m_location.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
        }
        m_volume = std::make_unique<FixtureVolume>(m_dir.path() / "VOLUME", kVolumeFiles);
        open();
        const IndexSummary summary = index();
        ASSERT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();
        // The expected values of the tests are worked out from the fixture's own records, so they
        // hold only if each of its files went into the catalog, refused and damaged ones included.
        ASSERT_EQ(summary.indexed, kVolumeFiles);
    }

    void open() {
        // The old catalog is let go before the location is opened again, so a second call gives a
        // new connection that sees only what was committed, not one living beside the first.
        m_catalog.reset();
        Problem problem;
        QStringList notices;
        m_catalog = Catalog::Open(m_location, &notices, &problem);
        ASSERT_TRUE(m_catalog) << problem.text.toStdString();
        m_notices = notices;
    }

    // The root of the current volume is the one path given, so a call after the first is an
    // incremental run over the same files. The counts in the summary belong to this run alone.
    IndexSummary index(bool thumbnails = true, const IndexCallbacks& callbacks = {}) {
        IndexOptions options;
        options.paths = {qs(m_volume->root())};
        options.thumbnails = thumbnails;
        return catalog::RunIndex(*m_catalog, options, callbacks);
    }

    // Every match of a query, in order, fetched a page of `pageSize` at a time.
    std::vector<Match> all(const QString& query, const QString& sort = {}, int pageSize = 50,
                           bool thumbnails = false) {
        std::vector<Match> out;
        SearchRequest request;
        request.query = query;
        request.sort = sort;
        request.count = pageSize;
        request.thumbnails = thumbnails;
        // The offset grows by the page size, not by the number of matches received, and the loop
        // ends on an empty page or once the offset reaches the total. With 300 matches and pages
        // of 7 that makes 43 searches, the last bringing 6. A query that matches nothing ends
        // after its first page.
        for (;;) {
            SearchPage page;
            Problem problem;
            EXPECT_TRUE(m_catalog->search(request, &page, &problem))
                << query.toStdString() << ": " << problem.text.toStdString();
            out.insert(out.end(), page.matches.begin(), page.matches.end());
            request.offset += pageSize;
            if (page.matches.empty() || request.offset >= page.total) {
                // Pages that overlap or leave gaps make the sum differ from the total the search
                // reports, so each query sent through here has its paging checked as well.
                EXPECT_EQ(std::int64_t(out.size()), page.total) << query.toStdString();
                return out;
            }
        }
    }

    // Every file's state as a search finds it: those named as expected, all
    // others unchanged; each named file must be among the matches.
    void expectStates(const std::map<std::string, FileState>& expected) {
        // Counts the named files that turned up. The loop only looks at matches, so without this
        // count a path in `expected` that no search returns would go unnoticed.
        std::size_t seen = 0;
        for (const Match& m : all(QString())) {
            const auto found = expected.find(m.path.toStdString());
            const FileState want = found == expected.end() ? FileState::Unchanged : found->second;
            EXPECT_EQ(m.state, want) << m.path.toStdString();
            seen += found != expected.end();
        }
        EXPECT_EQ(seen, expected.size());
    }

    std::vector<std::string> paths(const QString& query) {
        std::vector<std::string> out;
        for (const Match& m : all(query)) {
            out.push_back(m.path.toStdString());
        }
        // Sorted so that the result can be compared with pick(), whatever order the search gave,
        // and searched with std::binary_search. Duplicates are kept: a file returned twice makes
        // the lists differ.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are destroyed in reverse order, so the catalog is closed and the volume let go
    // before the folder that holds them is removed. Keep m_dir first.
    testutils::TempDir m_dir;
    QString m_location;
    std::unique_ptr<FixtureVolume> m_volume;
    std::unique_ptr<Catalog> m_catalog;
    QStringList m_notices;
};

// A query beside a plain C++ test of the fixture's records that says which files it must find. The
// two share no code, so a mistake in parsing or in the SQL cannot hide in the expected result.
struct QueryCase {
    const char* query;
    std::function<bool(const FixtureFile&)> wanted;
};

// Damaged frames count as labelled: their keywords can be searched and they have a thumbnail, as
// the thumbnail and statistics tests expect. Only refused files are left out.
bool labelled(const FixtureFile& f) {
    return f.layout != Layout::Refused;
}

// START_TIME on a time compares when the frame was taken, whichever
// keyword says it (START_TIME or IMAGE_TIME here); START_TIME! the keyword.
bool takenAtOrAfter(const FixtureFile& f, double t) {
    // The optional is tested first, so a frame without a time is never a match and its value is
    // not read.
    return f.time && *f.time >= t;
}

// The keyword test stands in for a check of the optional: a fixture whose timeKeyword is
// START_TIME must carry a time. Frames that give their time as IMAGE_TIME are left out here,
// though takenAtOrAfter counts them.
bool startsAtOrAfter(const FixtureFile& f, double t) {
    return f.timeKeyword == "START_TIME" && *f.time >= t;
}

// Built once, on the first call, and shared by reference from then on. The position of a case
// matters, because the test below picks one out by its index.
const std::vector<QueryCase>& QueryCases() {
    static const std::vector<QueryCase> cases = {
        {"TARGET_NAME=JUPITER", [](const FixtureFile& f) { return f.target == "JUPITER"; }},
        // Symbols in any case; keywords in any case.
        {"target_name=io", [](const FixtureFile& f) { return f.target == "IO"; }},
        {"TARGET_NAME=\"banded giant\"",
         [](const FixtureFile& f) { return f.target == "BANDED GIANT"; }},
        {"TARGET_NAME=JUPITER FILTER_NAME=VIOLET",
         [](const FixtureFile& f) { return f.target == "JUPITER" && f.filter == "VIOLET"; }},
        {"TARGET_NAME=IO OR TARGET_NAME=EUROPA",
         [](const FixtureFile& f) { return f.target == "IO" || f.target == "EUROPA"; }},
        {"target_name=io or target_name=europa",
         [](const FixtureFile& f) { return f.target == "IO" || f.target == "EUROPA"; }},
        {"FILTER_NAME=VIOLET TARGET_NAME=IO OR TARGET_NAME=EUROPA",
         [](const FixtureFile& f) {
             // Conditions side by side bind more tightly than OR, so the filter applies to IO
             // alone and a EUROPA frame matches through any filter.
             return (f.filter == "VIOLET" && f.target == "IO") || f.target == "EUROPA";
         }},
        {"FILTER_NAME=VIOLET (TARGET_NAME=IO OR TARGET_NAME=EUROPA)",
         [](const FixtureFile& f) {
             // With the parentheses the filter applies to both targets, so a EUROPA frame taken
             // through another filter, found by the query above, is not found here.
             return f.filter == "VIOLET" && (f.target == "IO" || f.target == "EUROPA");
         }},
        {"TARGET_NAME~an",
         [](const FixtureFile& f) { return f.target.find("AN") != std::string::npos; }},
        {"INSTRUMENT_NAME~narrow",
         [](const FixtureFile& f) { return f.camera.rfind("NARROW", 0) == 0; }},
        // Containment beside other conditions, and beside itself.
        {"INSTRUMENT_NAME~narrow TARGET_NAME=IO",
         [](const FixtureFile& f) { return f.camera.rfind("NARROW", 0) == 0 && f.target == "IO"; }},
        {"TARGET_NAME~an TARGET_NAME~y",
         [](const FixtureFile& f) { return f.target == "GANYMEDE"; }},
        {"NOTE~plume NO_SUCH_KEYWORD~x", [](const FixtureFile&) { return false; }},
        // Times: both label forms, dates alone, within a day; START_TIME is
        // when the frame was taken, START_TIME! the keyword alone.
        {"START_TIME>=1979-03-05T12:00:00.000Z",
         [](const FixtureFile& f) { return takenAtOrAfter(f, Utc(1979, 3, 5, 12)); }},
        {"START_TIME!>=1979-03-05T12:00:00.000Z",
         [](const FixtureFile& f) { return startsAtOrAfter(f, Utc(1979, 3, 5, 12)); }},
        {"START_TIME>=1979-064T12:00:00",
         [](const FixtureFile& f) { return takenAtOrAfter(f, Utc(1979, 3, 5, 12)); }},
        {"START_TIME!>=1979-064T12:00:00",
         [](const FixtureFile& f) { return startsAtOrAfter(f, Utc(1979, 3, 5, 12)); }},
        {"START_TIME<=1979-03-20",
         [](const FixtureFile& f) { return f.time && *f.time < Utc(1979, 3, 21); }},
        {"START_TIME!<=1979-03-20",
         [](const FixtureFile& f) {
             // A date alone as an upper limit takes in its whole day. The bound is therefore the
             // next midnight, exclusive: a frame from the evening of 20 March still matches.
             return f.timeKeyword == "START_TIME" && *f.time < Utc(1979, 3, 21);
         }},
        {"START_TIME>=1979-03-05 START_TIME<=1979-080",
         [](const FixtureFile& f) {
             // 1979-080 is a day of the year: 31 + 28 + 21 = 80 makes it 21 March, and that whole
             // day counts, so the bound is the start of 22 March. In the same way 1979-064 in the
             // cases above is 5 March.
             return f.time && *f.time >= Utc(1979, 3, 5) && *f.time < Utc(1979, 3, 22);
         }},
        {"START_TIME!>=1979-03-05 START_TIME!<=1979-080",
         [](const FixtureFile& f) {
             // The same range as before, but on the keyword alone: a frame within these days that
             // writes its time as IMAGE_TIME must not be found.
             return f.timeKeyword == "START_TIME" && *f.time >= Utc(1979, 3, 5) &&
                    *f.time < Utc(1979, 3, 22);
         }},
        // A year alone is a time (the whole year), on the frame time and on a keyword.
        {"START_TIME>=1980",
         [](const FixtureFile& f) { return takenAtOrAfter(f, Utc(1980, 1, 1)); }},
        {"START_TIME<=1979",
         [](const FixtureFile& f) { return f.time && *f.time < Utc(1980, 1, 1); }},
        {"IMAGE_TIME>=1980",
         [](const FixtureFile& f) {
             // IMAGE_TIME is not widened to the frame's time as START_TIME is, so frames dated by
             // the START_TIME keyword do not match, whatever their year.
             return f.timeKeyword == "IMAGE_TIME" && *f.time >= Utc(1980, 1, 1);
         }},
        {"START_TIME=1980",
         [](const FixtureFile& f) { return takenAtOrAfter(f, Utc(1980, 1, 1)); }},
        {"IMAGE_TIME=1979-03-11",
         [](const FixtureFile& f) {
             // Equality with a date means falling within that day, midnight included and the next
             // midnight not, rather than being equal to one instant.
             return f.timeKeyword == "IMAGE_TIME" && *f.time >= Utc(1979, 3, 11) &&
                    *f.time < Utc(1979, 3, 12);
         }},
        // Numbers as numbers: 1.5 is the label's "1.500 <SECONDS>".
        {"EXPOSURE_DURATION=1.5",
         [](const FixtureFile& f) { return labelled(f) && f.exposure == 1.5; }},
        {"EXPOSURE_DURATION>=2 EXPOSURE_DURATION<=5",
         [](const FixtureFile& f) { return labelled(f) && f.exposure >= 2 && f.exposure <= 5; }},
        {"EXPOSURE_DURATION>=10",
         [](const FixtureFile& f) { return labelled(f) && f.exposure >= 10; }},
        {"EXPOSURE_DURATION\u2265"
         "2 EXPOSURE_DURATION\u2264"
         "5",
         [](const FixtureFile& f) { return labelled(f) && f.exposure >= 2 && f.exposure <= 5; }},
        // Objects: the frame's own LINES, the nested group's, the lookalike's.
        {"IMAGE.LINES=40", labelled},
        {"CALIBRATION.LINES=3", [](const FixtureFile& f) { return f.calibrationGroup; }},
        {"INSTRUMENT_STATE.CALIBRATION.LINES=3",
         [](const FixtureFile& f) { return f.calibrationGroup; }},
        {"INSTRUMENT_STATE.GAIN_MODE=HIGH",
         [](const FixtureFile& f) { return labelled(f) && f.number % 2 == 1; }},
        {"IMAGE.LINES=480", [](const FixtureFile& f) { return !labelled(f); }},
        {"IMAGE.ENCODING_TYPE~squeeze", [](const FixtureFile& f) { return !labelled(f); }},
        // File facts.
        {"LINES=40", labelled},
        {"LINES=3", [](const FixtureFile&) { return false; }},
        {"LINE_SAMPLES>=48 LINES<=40", labelled},
        {"KIND=refused", [](const FixtureFile& f) { return f.layout == Layout::Refused; }},
        {"KIND=UNCOMPRESSED", [](const FixtureFile& f) { return f.kind() == "uncompressed"; }},
        {"KIND=compressed REASON~\"of 40 lines\"",
         [](const FixtureFile& f) { return f.layout == Layout::Damaged; }},
        {"FILE~deeper", [](const FixtureFile& f) { return f.number % 2 == 1; }},
        {"NAME=F00012.IMQ", [](const FixtureFile& f) { return f.number == 12; }},
        {"FOLDER~C001", [](const FixtureFile& f) { return f.number / 40 == 1; }},
        {"SAMPLE_TYPE~MSB", [](const FixtureFile& f) { return f.layout == Layout::Detached; }},
        // Free words: any value, or the path.
        {"plume", [](const FixtureFile& f) { return f.note.find("PLUME") != std::string::npos; }},
        {"F00012", [](const FixtureFile& f) { return f.number == 12; }},
        // Words are found from their start; digits alone anywhere.
        {"LUME", [](const FixtureFile&) { return false; }},
        {"00012", [](const FixtureFile& f) { return f.number == 12; }},
        {"plume OR F00012",
         [](const FixtureFile& f) {
             // The free word and the file's name are alternatives here, so file 12 is expected
             // whether or not its note speaks of a plume.
             return f.note.find("PLUME") != std::string::npos || f.number == 12;
         }},
        // Unknown keywords match nothing, and are no error.
        {"NO_SUCH_KEYWORD=1", [](const FixtureFile&) { return false; }},
        {"", [](const FixtureFile&) { return true; }},
    };
    return cases;
}

TEST_P(CatalogTest, EveryQueryFormFindsTheFilesItDescribes) {
    for (const QueryCase& c : QueryCases()) {
        SCOPED_TRACE(c.query);
        const std::vector<std::string> expected = m_volume->pick(c.wanted);
        // The search goes through all(), so each case also checks that its pages add up to the
        // total reported.
        EXPECT_EQ(paths(QString::fromUtf8(c.query)), expected);
    }
    // The cases must not pass by matching nothing.
    EXPECT_FALSE(m_volume->pick(QueryCases()[5].wanted).empty());
}

TEST_P(CatalogTest, SqlAndWildcardsInValuesAreOnlyText) {
    // The values hold text that would end an SQL string, start a comment or widen a LIKE pattern
    // if it reached the statement as written. What should match is decided by comparing whole
    // notes, so a query that finds too much fails just like one that finds too little.
    const std::vector<QueryCase> cases = {
        {"NOTE=\"Robert'); DROP TABLE files;--\"",
         [](const FixtureFile& f) { return f.note == kNotes[1]; }},
        {"NOTE~\"'); DROP\"", [](const FixtureFile& f) { return f.note == kNotes[1]; }},
        {"\"DROP TABLE files;--\"", [](const FixtureFile& f) { return f.note == kNotes[1]; }},
        {"TARGET_NAME=\"x' OR '1'='1\"", [](const FixtureFile&) { return false; }},
        {"TARGET_NAME=\"IO\"\" OR 1=1 --\"", [](const FixtureFile&) { return false; }},
        // LIKE's wildcards are letters here: % and _ match only themselves.
        {"NOTE~%", [](const FixtureFile& f) { return f.note == kNotes[2]; }},
        {"NOTE~_", [](const FixtureFile& f) { return f.note == kNotes[3]; }},
        {"NOTE~\"'single\"", [](const FixtureFile& f) { return f.note == kNotes[3]; }},
        {"NOTE~\\", [](const FixtureFile&) { return false; }},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(paths(QString::fromUtf8(c.query)), m_volume->pick(c.wanted));
    }
    catalog::CatalogStats stats;
    Problem problem;
    ASSERT_TRUE(m_catalog->stats(&stats, &problem)) << problem.text.toStdString();
    // Asked after the hostile queries have run: the files table must still be there and still hold
    // each file.
    EXPECT_EQ(stats.files, kVolumeFiles);
    // The note comes back as it was written.
    SearchRequest request;
    request.query = QStringLiteral("NOTE~drop");
    // Values of the requested columns come back in Match::columns in the order asked for, so the
    // note is column 0.
    request.columns = {QStringLiteral("NOTE")};
    SearchPage page;
    ASSERT_TRUE(m_catalog->search(request, &page, &problem));
    ASSERT_FALSE(page.matches.empty());
    // QStringList::value gives an empty string when the position does not exist, so a missing
    // column shows up as a failed comparison and not as a crash.
    EXPECT_EQ(page.matches.front().columns.value(0).toStdString(), kNotes[1]);
}

TEST_P(CatalogTest, MalformedQueriesAndSortsAreBadRequestsInWords) {
    // Columns count from 1. In the first query TARGET_NAME=IO takes 1 to 14, the space is 15 and
    // START_TIME takes 16 to 25, which puts "<=" at 26. In the second the parenthesis that is
    // never closed is reported where it opens.
    const std::pair<const char*, const char*> cases[] = {
        {"TARGET_NAME=IO START_TIME<=", "column 26: \"<=\" needs a value"},
        {"(TARGET_NAME=IO", "column 1: \"(\" is not closed"},
    };
    for (const auto& [query, message] : cases) {
        SearchRequest request;
        request.query = QString::fromUtf8(query);
        SearchPage page;
        Problem problem;
        EXPECT_FALSE(m_catalog->search(request, &page, &problem));
        // badRequest tells a mistake of the person asking from a failure of the catalog itself, so
        // both the flag and the words are checked.
        EXPECT_TRUE(problem.badRequest);
        EXPECT_EQ(problem.text.toStdString(), message);
    }
    SearchRequest request;
    // The space makes this no keyword at all. A well-formed keyword that no file has is a
    // different matter: it is answered with a notice, as a later test shows.
    request.sort = QStringLiteral("START TIME");
    SearchPage page;
    Problem problem;
    EXPECT_FALSE(m_catalog->search(request, &page, &problem));
    EXPECT_TRUE(problem.badRequest);
    EXPECT_NE(problem.text.indexOf(QStringLiteral("not a keyword")), -1)
        << problem.text.toStdString();
}

// A caller that does not ask why a search failed is told only that it did:
// the same requests, with a problem asked for, are bad requests.
TEST_P(CatalogTest, SearchesThatFailWithoutAProblemAskedForOnlySaySo) {
    struct Case {
        const char* query;
        const char* sort;
        const char* column;
    };
    // Each request has one thing wrong with it: the query in the first two, then the sort, then a
    // column. A leading minus turns a sort round but has no meaning for a column, so "-START_TIME"
    // is refused there.
    const Case cases[] = {
        {"(TARGET_NAME=IO", "", ""},
        {"TARGET_NAME=IO START_TIME<=", "", ""},
        {"", "START TIME", ""},
        {"", "", "-START_TIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " | " + c.sort + " | " + c.column);
        SearchRequest request;
        request.query = QString::fromUtf8(c.query);
        request.sort = QString::fromUtf8(c.sort);
        // An empty text stands for asking for no columns at all, not for a column with an empty
        // name, which would add a second mistake to the cases about queries and sorts.
        if (*c.column != '\0') {
            request.columns = {QString::fromUtf8(c.column)};
        }
        SearchPage page;
        // With no Problem to fill, the search must still return false and must not write through
        // the null pointer. The same request is then repeated with one, to show that it failed for
        // being malformed.
        EXPECT_FALSE(m_catalog->search(request, &page, nullptr));
        Problem problem;
        EXPECT_FALSE(m_catalog->search(request, &page, &problem));
        EXPECT_TRUE(problem.badRequest) << problem.text.toStdString();
    }
}

// The order the default sort must give: frames with a time by that time,
// then those without; the file name, then the path, break ties.
std::vector<std::string> DefaultOrder(const FixtureVolume& volume) {
    // Pointers into the volume's own list are sorted, so the records are not copied. They stay
    // good because the volume is not changed within this function.
    std::vector<const FixtureFile*> files;
    for (const FixtureFile& f : volume.files()) {
        files.push_back(&f);
    }
    std::sort(files.begin(), files.end(), [&](const FixtureFile* a, const FixtureFile* b) {
        // Frames with a time come before those without. Past this test either both have one or
        // neither has, so checking only `a` below is enough before both are read.
        if (a->time.has_value() != b->time.has_value()) {
            return a->time.has_value();
        }
        if (a->time && *a->time != *b->time) {
            return *a->time < *b->time;
        }
        if (a->name() != b->name()) {
            return a->name() < b->name();
        }
        // Names can repeat between folders, so the path settles the last ties. Without it
        // std::sort could leave equal names in any order, and the comparison with the catalog
        // would not be repeatable.
        return volume.path(*a) < volume.path(*b);
    });
    std::vector<std::string> out;
    for (const FixtureFile* f : files) {
        out.push_back(volume.path(*f));
    }
    return out;
}

// Keeps the order of the matches, unlike CatalogTest::paths, which sorts. Tests of sorting must
// use this one.
std::vector<std::string> PathsOf(const std::vector<Match>& matches) {
    std::vector<std::string> out;
    for (const Match& m : matches) {
        out.push_back(m.path.toStdString());
    }
    return out;
}

TEST_P(CatalogTest, DefaultOrderIsWhenTheFrameWasTakenThenTheName) {
    std::set<std::string> timeless;
    for (const FixtureFile& f : m_volume->files()) {
        if (!f.time) {
            timeless.insert(m_volume->path(f));
        }
    }
    const auto byTimeless = [&](const std::string& p) { return timeless.count(p) > 0; };
    // Pages of 7 meet every boundary between pages at a different place.
    const std::vector<Match> matches = all(QString(), QString(), 7);
    EXPECT_EQ(PathsOf(matches), DefaultOrder(*m_volume));
    // Naming START_TIME must give the same order as naming no sort, here with a page size other
    // than the one used above.
    EXPECT_EQ(PathsOf(all(QString(), QStringLiteral("START_TIME"), 50)), DefaultOrder(*m_volume));
    // Backwards: the latest first, and still the files without a time last.
    std::vector<std::string> backwards = DefaultOrder(*m_volume);
    // The default order puts the files without a time in one block at the end, so the first of
    // them marks where that block begins. If there were none, this would be the end and the second
    // reversal would do nothing.
    const auto untimed = std::find_if(backwards.begin(), backwards.end(),
                                      [&](const std::string& p) { return byTimeless(p); });
    // The two blocks are turned round separately: t1 t2 | u1 u2 becomes t2 t1 | u2 u1. Reversing
    // the whole list would bring the files without a time to the front.
    std::reverse(backwards.begin(), untimed);
    std::reverse(untimed, backwards.end());
    EXPECT_EQ(PathsOf(all(QString(), QStringLiteral("-START_TIME"), 7)), backwards);
    // A query narrowing the files keeps the order, through either way of paging.
    for (const char* query : {"FILTER_NAME=CLEAR", "FRAME_ID=F00012 OR FRAME_ID=F00013",
                              "KIND=compressed", "KIND=refused OR KIND=uncompressed"}) {
        std::vector<std::string> expected;
        for (const std::string& p : DefaultOrder(*m_volume)) {
            const std::vector<std::string> wanted = paths(QString::fromUtf8(query));
            // binary_search needs a sorted list, which paths() gives. The outer loop goes through
            // the default order, so `expected` keeps that order while dropping the files the query
            // does not find.
            if (std::binary_search(wanted.begin(), wanted.end(), p)) {
                expected.push_back(p);
            }
        }
        EXPECT_EQ(PathsOf(all(QString::fromUtf8(query), QString(), 5)), expected) << query;
    }
    // The sort value is the time as its label writes it, in either keyword.
    std::map<std::string, const FixtureFile*> byPath;
    // Maps a path to the fixture record behind it. The pointers lead into the volume's list, so
    // the map is good only while no file is added or removed.
    for (const FixtureFile& f : m_volume->files()) {
        byPath[m_volume->path(f)] = &f;
    }
    for (const Match& m : matches) {
        const FixtureFile* f = byPath.at(m.path.toStdString());
        // Files without a time must give an empty sort value, not a made-up date.
        EXPECT_EQ(m.sortValue.toStdString(), f->time ? FixtureVolume::timeText(*f) : "")
            << m.path.toStdString();
    }
}

TEST_P(CatalogTest, SortsByNumbersAsNumbersTextAsTextEitherWay) {
    std::map<std::string, const FixtureFile*> byPath;
    for (const FixtureFile& f : m_volume->files()) {
        byPath[m_volume->path(f)] = &f;
    }
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const std::vector<Match> matches =
            all(QString(), descending ? QStringLiteral("-exposure_duration")
                                      : QStringLiteral("EXPOSURE_DURATION"));
        ASSERT_EQ(matches.size(), std::size_t(kVolumeFiles));
        bool unlabelledSeen = false;
        // Starting values beyond the exposures on either side, so the first match passes the
        // comparison whichever way the sort runs.
        double last = descending ? 1e9 : -1;
        std::string lastName;
        for (const Match& m : matches) {
            const FixtureFile* f = byPath.at(m.path.toStdString());
            if (!labelled(*f)) {
                unlabelledSeen = true;  // no exposure: after all that have one, either way
                continue;
            }
            // Once a file without an exposure has appeared, no file with one may follow. The flag
            // is never cleared within a direction, so a single file out of place is caught.
            EXPECT_FALSE(unlabelledSeen) << m.path.toStdString();
            if (f->exposure == last) {
                // Among equal exposures the names run the same way as the sort, so a descending
                // sort turns the ties round too. Equal names are allowed, as the same name may
                // occur in several folders; the paths are not compared here.
                EXPECT_TRUE(descending ? f->name() <= lastName : f->name() >= lastName);
            } else {
                EXPECT_TRUE(descending ? f->exposure < last : f->exposure > last)
                    << f->exposure << " after " << last;
            }
            last = f->exposure;
            lastName = f->name();
        }
        // Shows that the volume did hold files without an exposure; otherwise the check of their
        // place would have passed without testing anything.
        EXPECT_TRUE(unlabelledSeen);
    }
    // Text: the targets in alphabetical order (EUROPA, GANYMEDE, IO, JUPITER, BANDED GIANT).
    std::vector<std::string> targets;
    for (const Match& m : all(QString(), QStringLiteral("TARGET_NAME"))) {
        const FixtureFile* f = byPath.at(m.path.toStdString());
        // Refused files have no target to search by, so they are left out of the list whose order
        // is checked.
        if (labelled(*f)) {
            targets.push_back(f->target);
        }
    }
    EXPECT_TRUE(std::is_sorted(targets.begin(), targets.end()));
    // Every target must occur among the matches, so the order is checked across all of them and
    // not just a few.
    EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()).size(), std::size(kTargets));
}

TEST_P(CatalogTest, PagesAddUpToTheTotal) {
    SearchRequest request;
    request.query = QStringLiteral("FILTER_NAME=CLEAR");
    request.count = 10;
    request.offset = 0;
    SearchPage first;
    Problem problem;
    ASSERT_TRUE(m_catalog->search(request, &first, &problem));
    const auto expected = m_volume->pick([](const FixtureFile& f) { return f.filter == "CLEAR"; });
    EXPECT_EQ(first.total, std::int64_t(expected.size()));
    EXPECT_EQ(first.matches.size(), 10u);
    // Three matches are left from this offset, so a page that could hold 10 comes back with 3. The
    // total stays that of the whole query.
    request.offset = first.total - 3;
    SearchPage last;
    ASSERT_TRUE(m_catalog->search(request, &last, &problem));
    EXPECT_EQ(last.matches.size(), 3u);
    EXPECT_EQ(last.total, first.total);
    // An offset equal to the total is no error: the page is empty, but the total is still told, so
    // a pager that has run past the end can find its way back.
    request.offset = first.total;
    SearchPage past;
    ASSERT_TRUE(m_catalog->search(request, &past, &problem));
    EXPECT_TRUE(past.matches.empty());
    EXPECT_EQ(past.total, first.total);
}

// What a page shows of each match, for comparing two answers.
std::vector<std::string> Shown(const SearchPage& page) {
    // The total goes first, so two empty pages of different searches still differ. Each match then
    // adds its id, path, sort value, state, kind and columns; of the thumbnail only its presence
    // is compared, not its pixels.
    std::vector<std::string> out{"total " + std::to_string(page.total)};
    for (const Match& m : page.matches) {
        out.push_back(std::to_string(m.id) + " " + m.path.toStdString() + " [" +
                      m.sortValue.toStdString() + "] " + catalog::FileStateName(m.state) + " " +
                      m.kind.toStdString() + " " + m.columns.join(u'|').toStdString() +
                      (m.thumbnail.isNull() ? " no picture" : " picture"));
    }
    return out;
}

// The searches that a later page is read from the matches remembered by
// (query and sort), each sort in its own way.
const char* const kRememberedSorts[] = {"", "-EXPOSURE_DURATION", "NAME", "TARGET_NAME"};

// Compares a long-lived connection, which may answer a later page from what it remembered, with a
// new connection that has nothing to remember. Whatever was remembered, both must show the same.
// Deriving from CatalogTest brings its SetUp along, so a test here starts with the indexed volume.
class RememberedSearchTest : public CatalogTest {
protected:
    SearchPage page(Catalog& catalog, const QString& query, const QString& sort,
                    std::int64_t offset, int count = kPage) {
        SearchRequest request;
        request.query = query;
        request.sort = sort;
        request.offset = offset;
        request.count = count;
        // One label keyword and one file fact, so that the comparison covers both kinds of column.
        request.columns = {QStringLiteral("FILTER_NAME"), QStringLiteral("SIZE")};
        SearchPage out;
        Problem problem;
        EXPECT_TRUE(catalog.search(request, &out, &problem)) << problem.text.toStdString();
        return out;
    }

    // The page as a connection that has searched nothing before answers it.
    SearchPage fresh(const QString& query, const QString& sort, std::int64_t offset) {
        Problem problem;
        auto other = Catalog::Open(m_location, nullptr, &problem);
        EXPECT_TRUE(other) << problem.text.toStdString();
        // When opening fails, an empty page is returned instead of using the null catalog. The
        // failure is already recorded, and the test goes on to its comparison.
        return other ? page(*other, query, sort, offset) : SearchPage{};
    }

    // Small, so that the searches here run over several pages and the second page is a full one;
    // the first test asserts this before it indexes into it.
    static constexpr int kPage = 5;
};

TEST_P(RememberedSearchTest, APageAfterTheCatalogChangedShowsTheChange) {
    const QString query = QStringLiteral("FILTER_NAME=CLEAR");
    for (const char* sortText : kRememberedSorts) {
        for (const bool otherConnection : {false, true}) {
            const QString sort = QString::fromLatin1(sortText);
            SCOPED_TRACE(std::string("sort \"") + sortText + "\", " +
                         (otherConnection ? "another connection" : "the same connection") +
                         " writes");
            // The first page is fetched only so that the search has something to remember; the
            // pages after it are the ones compared.
            page(*m_catalog, query, sort, 0);
            const SearchPage before = page(*m_catalog, query, sort, kPage);
            // Must stop the test here, because matches[1] and matches[2] are read below.
            ASSERT_EQ(before.matches.size(), std::size_t(kPage));
            // Read again, from what the search remembered.
            EXPECT_EQ(Shown(page(*m_catalog, query, sort, kPage)), Shown(before));
            EXPECT_EQ(Shown(before), Shown(fresh(query, sort, kPage)));

            // The second match of the second page is taken away. The match before it keeps its
            // place and the ones after it move up by one, so what was at index 2 must appear at
            // index 1.
            const std::int64_t gone = before.matches[1].id;
            Problem problem;
            if (otherConnection) {
                // The write goes through a second connection, so m_catalog is not told of it by
                // any call of its own and has to notice on its next search that the catalog has
                // changed.
                auto writer = Catalog::Open(m_location, nullptr, &problem);
                ASSERT_TRUE(writer) << problem.text.toStdString();
                ASSERT_TRUE(writer->forget({gone}, &problem)) << problem.text.toStdString();
            } else {
                ASSERT_TRUE(m_catalog->forget({gone}, &problem)) << problem.text.toStdString();
            }
            const SearchPage after = page(*m_catalog, query, sort, kPage);
            EXPECT_EQ(after.total, before.total - 1);
            EXPECT_TRUE(std::none_of(after.matches.begin(), after.matches.end(),
                                     [&](const Match& m) { return m.id == gone; }));
            EXPECT_EQ(after.matches[1].id, before.matches[2].id);
            // The totals and ids above show that the change was seen; this shows that the rest of
            // the page, sort values and columns included, is what a first search would give.
            EXPECT_EQ(Shown(after), Shown(fresh(query, sort, kPage)));
        }
    }
    // A file indexed anew joins the pages already remembered.
    const QString jupiter = QStringLiteral("TARGET_NAME=JUPITER");
    const std::int64_t total = page(*m_catalog, jupiter, QString(), kPage).total;
    const auto other =
        std::find_if(m_volume->files().begin(), m_volume->files().end(),
                     [](const FixtureFile& f) { return labelled(f) && f.target != "JUPITER"; });
    ASSERT_NE(other, m_volume->files().end());
    // retarget takes a pointer to a record it may change, so it is given a copy. The file was
    // chosen with another target, so giving it JUPITER adds a match to this query.
    FixtureFile changed = *other;
    m_volume->retarget(&changed, "JUPITER");
    ASSERT_TRUE(index().failure.isEmpty());
    const SearchPage after = page(*m_catalog, jupiter, QString(), kPage);
    EXPECT_EQ(after.total, total + 1);
    EXPECT_EQ(Shown(after), Shown(fresh(jupiter, QString(), kPage)));
}

TEST_P(RememberedSearchTest, SearchesTakenInTurnEachKeepTheirOwnPages) {
    // More searches than are remembered, so that some are forgotten on the way.
    std::vector<std::pair<QString, QString>> searches;
    for (const char* sort : kRememberedSorts) {
        searches.emplace_back(QStringLiteral("FILTER_NAME=CLEAR"), QString::fromLatin1(sort));
    }
    searches.emplace_back(QStringLiteral("TARGET_NAME=JUPITER"), QString());
    searches.emplace_back(QStringLiteral("TARGET_NAME=IO OR FILTER_NAME=CLEAR"),
                          QStringLiteral("-START_TIME"));
    searches.emplace_back(QString(), QStringLiteral("SIZE"));
    // The seven searches take turns, so between two pages of one search come pages of the six
    // others. A page remembered under the wrong query or sort would show as a difference from the
    // new connection.
    for (int round = 0; round < 3; ++round) {
        for (const auto& [query, sort] : searches) {
            SCOPED_TRACE((query + QStringLiteral(" by ") + sort).toStdString() + ", round " +
                         std::to_string(round));
            // The rounds ask for offsets 0, 5 and 10, so each search is continued page by page
            // across its interruptions.
            const std::int64_t offset = std::int64_t(round) * kPage;
            EXPECT_EQ(Shown(page(*m_catalog, query, sort, offset)),
                      Shown(fresh(query, sort, offset)));
        }
    }
    // The last page, and one past it, of a search remembered.
    const auto& [query, sort] = searches.front();
    const std::int64_t total = page(*m_catalog, query, sort, 0).total;
    // Guards the offset total - 2 below, which must not be negative and should lie beyond the
    // first page.
    ASSERT_GT(total, kPage);
    EXPECT_EQ(page(*m_catalog, query, sort, total - 2).matches.size(), 2u);
    const SearchPage past = page(*m_catalog, query, sort, total);
    EXPECT_TRUE(past.matches.empty());
    EXPECT_EQ(past.total, total);
}

// A derived suite needs its own instantiation. It runs only the two tests written for it; those of
// CatalogTest are not repeated.
INSTANTIATE_TEST_SUITE_P(Backends, RememberedSearchTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// A catalog stored directly (no files on disk) whose labels make the cases of
// a sort by a keyword: ties, files without the keyword, files with several
// values of it (sorted by the first, which need not be the least), a first
// value that is not a number, and sets of matches both many and few.
class SortedByKeywordTest : public ::testing::TestWithParam<Backend> {
protected:
    using Values = std::vector<std::pair<std::string, std::optional<double>>>;
    // What the test knows of one file in the catalog, kept so that the right order can be worked
    // out without asking the catalog.
    struct Stored {
        std::string path;
        std::string name;
        bool common = false;  // SET_NAME = A
        bool rare = false;    // RARE = YES
        // The values of SEQ, TAG and WHEN, in label order: text and number/time.
        Values seq, tag, when;
    };

    static const Values& valuesOf(const Stored& s, const std::string& keyword) {
        // Returned for a keyword the files do not have, such as START_TIME. It is static because
        // the function returns a reference, which must outlive the call.
        static const Values none;
        return keyword == "SEQ"    ? s.seq
               : keyword == "TAG"  ? s.tag
               : keyword == "WHEN" ? s.when
                                   : none;
    }

    // Files are stored through the catalog's own interface, without an indexing run. The
    // remainders of `i` decide which keywords a file has, and as the divisors differ, the cases
    // mix: a file may lack one keyword, repeat another and share its name with a third. The
    // catalog is closed when SetUp ends; the tests open their own connections.
    void SetUp() override {
        QString why;
        m_location = FreshLocation(GetParam(), m_dir.path(), &why);
        if (m_location.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
        }
        Problem problem;
        auto catalog = Catalog::Open(m_location, nullptr, &problem);
        ASSERT_TRUE(catalog) << problem.text.toStdString();
        // Mixed case on purpose: sorted as upper-case text they run alpha, BRAVO, Charlie, DELTA,
        // while a comparison by bytes would put alpha last.
        const char* const words[] = {"DELTA", "alpha", "Charlie", "BRAVO"};
        std::vector<catalog::IndexedFile> files;
        for (int i = 0; i < kFiles; ++i) {
            Stored s;
            char name[32];
            // Names repeat across folders, so that ties go on to the path.
            std::snprintf(name, sizeof name, "F%03d.IMQ", i % 40);
            s.name = name;
            // With 64 files and 40 names, the files 40 to 63 reuse the names of 0 to 23. Moving on
            // by 40 changes the remainder by 3, so the folder differs: F003.IMQ is D0's for i = 3
            // and D1's for i = 43. Paths therefore stay unique.
            s.path = (m_dir.path() / ("D" + std::to_string(i % 3)) / name).string();
            // 56 of the 64 files have SET_NAME = A, and only 3 (i = 5, 34 and 63) have RARE = YES,
            // so the queries meet both a large and a small set of matches.
            s.common = i % 8 != 0;
            s.rare = i % 29 == 5;
            if (i % 11 == 3) {
                // Pushed before any number, so it is the first value and decides the sort. File 3
                // has "N/A" and then 1, yet must be sorted as a file without a value; file 14 has
                // "N/A" alone.
                s.seq.push_back({"N/A", std::nullopt});  // its first value is no number
            }
            if (i % 5 != 4) {
                // The number depends only on the last digit of `i`: files 2, 12 and 22 all get 4.
                // Such ties are what bring the name and the path into the order.
                const double n = (i * 7) % 10;
                s.seq.push_back({std::to_string(int(n)), n});
                if (i % 6 == 0) {
                    // A sort that took the least value instead of the first would move these
                    // files: file 12 has 4 and then -1, and belongs with the fours.
                    s.seq.push_back({"-1", -1.0});  // a later value, less than any first
                }
            }
            if (i % 7 != 2) {
                s.tag.push_back({words[i % 4], std::nullopt});
                if (i % 9 == 0) {
                    // The same trap for text: it comes before all the words in the alphabet, but
                    // as a second value it must not affect the order. It can still be found by a
                    // query.
                    s.tag.push_back({"AARDVARK", std::nullopt});
                }
            }
            if (i % 4 != 1) {
                const double t = Utc(1980, 1, 1 + i % 5);
                // i % 5 is at most 4, so the day is a single digit from 1 to 5 and the fixed zero
                // before it is right. The text and the time name the same day, so the sort value
                // and the sort key agree.
                s.when.push_back({"1980-01-0" + std::to_string(1 + i % 5), t});
            }
            catalog::IndexedFile f;
            f.path = QString::fromStdString(s.path);
            f.kind = QStringLiteral("compressed");
            // There is no file on disk to measure, so the size is simply the file's number.
            f.stamp.size = i;
            const auto add = [&](const char* keyword, const std::string& value,
                                 std::optional<double> number, std::optional<double> time) {
                catalog::LabelEntry e;
                e.keyword = QString::fromLatin1(keyword);
                e.value = QString::fromStdString(value);
                e.number = number;
                e.time = time;
                // Entries go in as the calls come, so the order of the calls below is the label
                // order that "first value" refers to.
                f.labels.push_back(e);
            };
            add("SET_NAME", s.common ? "A" : "B", std::nullopt, std::nullopt);
            if (s.rare) {
                add("RARE", "YES", std::nullopt, std::nullopt);
            }
            for (const auto& [text, n] : s.seq) {
                add("SEQ", text, n, std::nullopt);
            }
            for (const auto& [text, n] : s.tag) {
                add("TAG", text, std::nullopt, std::nullopt);
            }
            for (const auto& [text, t] : s.when) {
                add("WHEN", text, std::nullopt, t);
            }
            files.push_back(std::move(f));
            // The record is moved last, after the catalog's entry has been filled from it.
            m_stored.push_back(std::move(s));
        }
        // All files go in with a single call. If either this or the next step fails, the assertion
        // in SetUp keeps the test from running against an incomplete catalog.
        ASSERT_TRUE(catalog->store(files, &problem)) << problem.text.toStdString();
        ASSERT_TRUE(catalog->markIndexed(&problem)) << problem.text.toStdString();
    }

    // The order a sort by `keyword` gives the files `wanted` picks, and each
    // one's sort value: by the first value (as a number or time, when
    // `numeric`; otherwise as upper-case text), then the name, then the
    // path, the whole turned round when descending, files without a value
    // last either way.
    std::vector<std::string> expected(const std::function<bool(const Stored&)>& wanted,
                                      const std::string& keyword, bool descending) const {
        // The sort key of one file. `number` and `text` come from its first value only; `file`
        // points into m_stored, which does not change after SetUp.
        struct Row {
            std::optional<double> number;
            std::string text;
            bool hasValue = false;
            const Stored* file = nullptr;
        };
        std::vector<Row> rows;
        for (const Stored& s : m_stored) {
            if (!wanted(s)) {
                continue;
            }
            const Values& values = valuesOf(s, keyword);
            Row r;
            r.file = &s;
            if (!values.empty()) {
                r.number = values.front().second;
                r.text = QString::fromStdString(values.front().first).toUpper().toStdString();
                // For TAG any value will do. For the other keywords the first value must be a
                // number or a time, so a file that starts with "N/A" counts as having none, even
                // if a number follows.
                r.hasValue = keyword == "TAG" || r.number.has_value();
            }
            rows.push_back(r);
        }
        const auto before = [&](const Row& a, const Row& b) {
            // Decided before the direction is looked at, which keeps files without a value at the
            // end in a descending sort as well.
            if (a.hasValue != b.hasValue) {
                return a.hasValue;
            }
            const auto key = [&](const Row& r) {
                // Only one of the first two places carries the value; the other is the same for
                // all rows and so never decides. Numbers are compared before names, and names
                // before paths.
                return std::make_tuple(keyword == "TAG" ? 0.0 : r.number.value_or(0),
                                       keyword == "TAG" ? r.text : std::string(), r.file->name,
                                       r.file->path);
            };
            // Files without a value are ordered by name and path alone. Their text, which may be
            // "N/A", has no influence, but the direction does turn them round.
            if (!a.hasValue) {
                return descending ? std::tie(b.file->name, b.file->path) <
                                        std::tie(a.file->name, a.file->path)
                                  : std::tie(a.file->name, a.file->path) <
                                        std::tie(b.file->name, b.file->path);
            }
            // Swapping the two sides reverses the whole key, so ties run backwards too when the
            // sort is descending.
            return descending ? key(b) < key(a) : key(a) < key(b);
        };
        std::sort(rows.begin(), rows.end(), before);
        std::vector<std::string> out;
        for (const Row& r : rows) {
            const Values& values = valuesOf(*r.file, keyword);
            // The value is shown as the label writes it, not in the upper case used for comparing:
            // "alpha" stays "alpha". A file that starts with "N/A" shows that text although it is
            // sorted among those without a value.
            out.push_back(r.file->path + " [" + (values.empty() ? "" : values.front().first) + "]");
        }
        return out;
    }

    // One page, as a connection that has searched nothing before answers it.
    SearchPage fresh(const QString& query, const QString& sort, std::int64_t offset, int count) {
        // A new connection is opened for each page, so none can be answered from an earlier one.
        // Each page must find its place in the order by itself.
        Problem problem;
        auto catalog = Catalog::Open(m_location, nullptr, &problem);
        EXPECT_TRUE(catalog) << problem.text.toStdString();
        SearchRequest request;
        request.query = query;
        request.sort = sort;
        request.offset = offset;
        request.count = count;
        SearchPage page;
        if (catalog) {
            EXPECT_TRUE(catalog->search(request, &page, &problem)) << problem.text.toStdString();
        }
        return page;
    }

    // Also used as a page size below: no query can match more, so one page of this size holds
    // every match.
    static constexpr int kFiles = 64;
    testutils::TempDir m_dir;
    QString m_location;
    std::vector<Stored> m_stored;
};

TEST_P(SortedByKeywordTest, EveryPageIsInTheOrderOfTheFirstValueThenNameThenPath) {
    const std::pair<const char*, std::function<bool(const Stored&)>> queries[] = {
        {"SET_NAME=A", [](const Stored& s) { return s.common; }},  // most files
        {"RARE=YES", [](const Stored& s) { return s.rare; }},      // a few
        {"SET_NAME=A OR RARE=YES", [](const Stored& s) { return s.common || s.rare; }},
        {"SET_NAME=A SEQ>=3",
         [](const Stored& s) {
             // One value of 3 or more is enough, at any place in the label. "N/A" has no number
             // and is passed over, so a file with "N/A" and then 7 still matches although it is
             // sorted as having no value.
             return s.common && std::any_of(s.seq.begin(), s.seq.end(), [](const auto& v) {
                        return v.second && *v.second >= 3;
                    });
         }},
        {"SET_NAME=B", [](const Stored& s) { return !s.common; }},
        // Both ends of a range hold for one value, not each for some value.
        {"SEQ>=2 SEQ<=5",
         [](const Stored& s) {
             // File 18 shows the difference: its values are 6 and -1. 6 is at least 2 and -1 is at
             // most 5, but no single value lies between 2 and 5, so the file must not be found.
             return std::any_of(s.seq.begin(), s.seq.end(), [](const auto& v) {
                 return v.second && *v.second >= 2 && *v.second <= 5;
             });
         }},
        {"SET_NAME=A TAG~ar",
         [](const Stored& s) {
             // A later value can make the match while the first still decides the order: file 27
             // has BRAVO and then AARDVARK, so it is found through the second and sorted under the
             // first.
             return s.common && std::any_of(s.tag.begin(), s.tag.end(), [](const auto& v) {
                        return QString::fromStdString(v.first).toUpper().contains(
                            QLatin1String("AR"));
                    });
         }},
    };
    for (const auto& [query, wanted] : queries) {
        // START_TIME: none of these files has a time, so the default order
        // is by name, then path.
        for (const char* keyword : {"SEQ", "TAG", "WHEN", "START_TIME"}) {
            for (const bool descending : {false, true}) {
                const QString sort =
                    QString::fromLatin1(descending ? "-" : "") + QString::fromLatin1(keyword);
                SCOPED_TRACE(std::string(query) + " by " + sort.toStdString());
                const std::vector<std::string> order = expected(wanted, keyword, descending);
                // An order with no files would agree with any empty answer, so each combination
                // must have something to sort.
                ASSERT_FALSE(order.empty());
                // Pages of 7 from fresh connections: each is a first answer,
                // and their boundaries fall among ties and among the files
                // without a value.
                std::vector<std::string> got;
                for (std::int64_t offset = 0;; offset += 7) {
                    const SearchPage page = fresh(QString::fromLatin1(query), sort, offset, 7);
                    // Checked on every page: the total must not depend on the offset.
                    EXPECT_EQ(page.total, std::int64_t(order.size()));
                    for (const Match& m : page.matches) {
                        got.push_back(m.path.toStdString() + " [" + m.sortValue.toStdString() +
                                      "]");
                    }
                    // Ends without asking for a page past the last. 56 matches in pages of 7 make
                    // exactly 8 searches, as 49 + 7 reaches the total.
                    if (page.matches.empty() || offset + 7 >= page.total) {
                        break;
                    }
                }
                EXPECT_EQ(got, order);
                // One page holding every match.
                std::vector<std::string> whole;
                // The loop binds to a data member of the returned page, which keeps the whole
                // temporary alive until the loop ends. That would not hold in the same way for a
                // reference returned by a function.
                for (const Match& m : fresh(QString::fromLatin1(query), sort, 0, kFiles).matches) {
                    whole.push_back(m.path.toStdString() + " [" + m.sortValue.toStdString() + "]");
                }
                // Compared with the same list as the pages of 7, so a way of answering chosen by
                // the page size must not change the order.
                EXPECT_EQ(whole, order);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SortedByKeywordTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

TEST_P(CatalogTest, MatchesCarryTheirThumbnailsAndReasons) {
    FrameLoader loader;
    int withThumbnail = 0;
    for (const Match& m : all(QString(), QString(), 24, true)) {
        SCOPED_TRACE(m.path.toStdString());
        EXPECT_EQ(m.state, FileState::Unchanged);
        Frame frame;
        // The file is read and decoded again from disk, so kind, reason and picture are compared
        // with what the loader says now and not with another part of the catalog.
        const LoadResult loaded = loader.Load(m.path.toStdString(), frame);
        EXPECT_EQ(m.kind.toStdString(), FileKindName(loaded.description.kind));
        EXPECT_EQ(m.reason.toStdString(), loaded.reason());
        if (!loaded.readable()) {
            // A file the loader cannot read must have no picture in the catalog, and there is
            // nothing to shrink for the comparison below.
            EXPECT_TRUE(m.thumbnail.isNull());
            continue;
        }
        const Thumbnail expected = ShrinkToThumbnail(frame);
        // The sizes must agree before the rows are compared, since memcmp reads a full row of the
        // expected width from both sides.
        ASSERT_EQ(m.thumbnail.width(), expected.width);
        ASSERT_EQ(m.thumbnail.height(), expected.height);
        // Brought to one byte per pixel, the form of Thumbnail::levels, whatever format the
        // catalog hands the picture out in.
        const QImage grey = m.thumbnail.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < expected.height; ++y) {
            // Compared row by row because QImage pads its scan lines to a multiple of four bytes,
            // while `levels` is packed: row y starts at y * width.
            ASSERT_EQ(0, std::memcmp(grey.constScanLine(y),
                                     expected.levels.data() + std::size_t(y) * expected.width,
                                     std::size_t(expected.width)))
                << "row " << y;
        }
        ++withThumbnail;
    }
    // Counts the readable files, so the loop cannot pass by skipping them. Damaged frames are
    // among them, as they still decode to a picture.
    EXPECT_EQ(withThumbnail, int(m_volume->pick(labelled).size()));
}

TEST_P(CatalogTest, MatchesSayWhetherTheFileIsStillAsIndexed) {
    FixtureFile changed = m_volume->files()[3];
    // A copy, taken before remove(), because the path of the removed file is still needed to name
    // it in the expected states.
    const FixtureFile gone = m_volume->files()[5];
    m_volume->retarget(&changed, "CALLISTO");
    m_volume->remove(gone.number);
    const std::map<std::string, FileState> expected = {
        {m_volume->path(changed), FileState::Changed},
        {(m_volume->root() / gone.relPath).string(), FileState::Missing},
    };
    // No indexing run comes between the changes and this search, so the states must come from
    // comparing the catalog with the disk at the time of the search.
    expectStates(expected);
}

TEST_P(CatalogTest, ADetachedLabelIsFoundInAnyCaseAndItsChangeSeen) {
    // Detached frames of one folder, so that one page meets them together.
    std::vector<FixtureFile> detached;
    for (const FixtureFile& f : m_volume->files()) {
        if (f.layout == Layout::Detached && fs::path(f.relPath).parent_path() == "DATA/C000") {
            detached.push_back(f);
        }
    }
    // Makes sure that the following resize only cuts the list down; the fixture must have two such
    // frames in the folder.
    ASSERT_GE(detached.size(), 2u);
    detached.resize(2);
    const auto labelOf = [&](const FixtureFile& f) {
        // The detached label has the stem of its data file and the extension .LBL in capitals, as
        // the fixture writes it.
        return (m_volume->root() / f.relPath).replace_extension(".LBL");
    };
    // The first's label is renamed to lower case (its time kept): still its
    // label, unchanged. The second's is touched: changed.
    const fs::path lower = labelOf(detached[0]).parent_path() /
                           (fs::path(detached[0].relPath).stem().string() + ".lbl");
    fs::rename(labelOf(detached[0]), lower);
    // Only the time moves; the label's bytes stay the same. That alone must be enough to call the
    // frame changed, though its data file has not been touched.
    fs::last_write_time(labelOf(detached[1]),
                        fs::last_write_time(labelOf(detached[1])) + std::chrono::seconds(10));
    const std::map<std::string, FileState> expected = {
        {m_volume->path(detached[0]), FileState::Unchanged},
        {m_volume->path(detached[1]), FileState::Changed},
    };
    expectStates(expected);
    // Without its label the first has changed too.
    fs::remove(lower);
    expectStates({
        {m_volume->path(detached[0]), FileState::Changed},
        {m_volume->path(detached[1]), FileState::Changed},
    });
}

TEST_P(CatalogTest, ASecondRunReadsOnlyWhatChangedAndForgetsWhatIsGone) {
    const IndexSummary again = index();
    // Nothing on disk has changed since SetUp indexed it, so no file may be read a second time.
    EXPECT_EQ(again.indexed, 0);
    EXPECT_EQ(again.unchanged, kVolumeFiles);

    FixtureFile changed = m_volume->files()[10];
    m_volume->retarget(&changed, "CALLISTO");
    m_volume->remove(m_volume->files()[20].number);
    m_volume->add(kVolumeFiles + 1);
    // A detached label changed alone still changes its frame.
    const FixtureFile* detached = nullptr;
    // Looked up after the removal and the addition, as both change the list this pointer leads
    // into. The search stops at the first detached frame, which must not be the retargeted one, or
    // the count of three below would not hold.
    for (const FixtureFile& f : m_volume->files()) {
        if (f.layout == Layout::Detached) {
            detached = &f;
            break;
        }
    }
    ASSERT_NE(detached, nullptr);
    const fs::path label = fs::path(m_volume->path(*detached)).replace_extension(".LBL");
    fs::last_write_time(label, fs::last_write_time(label) + std::chrono::seconds(10));

    const IndexSummary summary = index();
    EXPECT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();
    // The three are the retargeted file, the added one and the frame whose label was touched.
    EXPECT_EQ(summary.indexed, 3);
    EXPECT_EQ(summary.forgotten, 1);
    // Of the original 300, one is gone and two have changed, which leaves 297. The file added
    // makes up for the one removed, so `found` is 300 again.
    EXPECT_EQ(summary.unchanged, kVolumeFiles - 3);
    EXPECT_EQ(summary.found, kVolumeFiles);
    EXPECT_EQ(paths(QStringLiteral("TARGET_NAME=CALLISTO")),
              std::vector<std::string>{m_volume->path(changed)});
    EXPECT_EQ(paths(QString()), m_volume->pick([](const FixtureFile&) { return true; }));
}

TEST_P(CatalogTest, APathThatIsGoneKeepsWhatTheCatalogHoldsUnderIt) {
    const fs::path moved = m_dir.path() / "UNMOUNTED";
    // Moves the whole root away, as when a disc is not mounted. A file missing from a folder that
    // exists is forgotten, as the test above shows; when the given path itself is missing, its
    // entries must stay.
    fs::rename(m_volume->root(), moved);
    const IndexSummary summary = index();
    EXPECT_EQ(summary.missingPaths, QStringList{qs(m_volume->root())});
    EXPECT_EQ(summary.forgotten, 0);
    // The run did what it could but left a path unread, so it must not count as complete.
    EXPECT_FALSE(summary.complete());
    fs::rename(moved, m_volume->root());
    // Still the full number with no indexing run in between, so the entries were kept and not read
    // anew.
    EXPECT_EQ(paths(QString()).size(), std::size_t(kVolumeFiles));
}

TEST_P(CatalogTest, ColumnsCarryLabelValuesAndFileFacts) {
    const FixtureFile& detached = m_volume->files()[4];
    // The expected values below are those of a detached frame, so the test stops if the fixture
    // ever puts another layout at this place.
    ASSERT_EQ(detached.layout, Layout::Detached);
    SearchRequest request;
    request.query =
        QStringLiteral("NAME=%1 OR KIND=refused").arg(QString::fromStdString(detached.name()));
    request.columns = {QStringLiteral("TARGET_NAME"), QStringLiteral("kind"),
                       QStringLiteral("INSTRUMENT_STATE.GAIN_MODE"),
                       QStringLiteral("EXPOSURE_DURATION"), QStringLiteral("LINES")};
    // More than the volume holds, so a single page brings all the matches.
    request.count = 1000;
    SearchPage page;
    Problem problem;
    ASSERT_TRUE(m_catalog->search(request, &page, &problem)) << problem.text.toStdString();
    // The refused files and the one detached frame, which is not itself refused.
    ASSERT_EQ(page.matches.size(),
              m_volume->pick([](const FixtureFile& f) { return !labelled(f); }).size() + 1);
    char exposure[32];
    // The label's own way of writing it: an exposure of 1.5 is "1.500 <SECONDS>". Columns give
    // that text, with its unit, not the number used for searching.
    std::snprintf(exposure, sizeof exposure, "%.3f <SECONDS>", detached.exposure);
    for (const Match& m : page.matches) {
        if (m.path.toStdString() == m_volume->path(detached)) {
            EXPECT_EQ(m.columns, QStringList({QString::fromStdString(detached.target),
                                              "uncompressed", detached.number % 2 ? "HIGH" : "LOW",
                                              exposure, QString::number(kFrameHeight)}));
        } else {
            // A keyword the file does not have gives an empty string. LINES is a file fact and not
            // a keyword here, so a refused file answers 0 instead.
            EXPECT_EQ(m.columns, QStringList({"", "refused", "", "", "0"}));
        }
    }
}

TEST_P(CatalogTest, KeywordsNoIndexedFileHasAreToldWhileTheSearchRuns) {
    struct Case {
        const char* query;
        const char* sort;
        QStringList notices;
    };
    // Notices come in the order query first, then sort. A keyword used twice in the query and
    // again in the sort is told of once, and a sort by a fact such as "name" is not told of at
    // all.
    const Case cases[] = {
        {"NO_SUCH_KEYWORD=1 OR TARGET_NAME=IO",
         "OTHER.MISSING",
         {"no indexed file has NO_SUCH_KEYWORD", "no indexed file has OTHER.MISSING"}},
        // Each once; free words, facts and the frame's time are no keywords to tell of.
        {"FOO_BAR~x OR (FOO_BAR=1 TARGET_NAME=IO) OR plume OR KIND=refused OR START_TIME>=1979",
         "FOO_BAR",
         {"no indexed file has FOO_BAR"}},
        {"TARGET_NAME=IO", "-EXPOSURE_DURATION", {}},
        {"IMAGE.LINES=40", "name", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        SearchRequest request;
        request.query = QString::fromUtf8(c.query);
        request.sort = QString::fromUtf8(c.sort);
        request.thumbnails = false;
        SearchPage page;
        Problem problem;
        ASSERT_TRUE(m_catalog->search(request, &page, &problem)) << problem.text.toStdString();
        EXPECT_EQ(page.notices, c.notices);
        // The unknown keywords stand beside alternatives that do match, so a notice must not keep
        // the search from finding them.
        EXPECT_GT(page.total, 0);
    }
    // orn-index says so beside the matches, and the search is answered.
    const RunResult run = RunIndexProgram({QStringLiteral("--catalog"), m_location,
                                           QStringLiteral("--query"), QStringLiteral("FOO_BAR=1")});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_NE(run.err.indexOf("no indexed file has FOO_BAR"), -1) << run.err.toStdString();
    EXPECT_NE(run.err.indexOf("0 matches"), -1) << run.err.toStdString();
}

TEST_P(CatalogTest, StatsCountWhatIsThere) {
    catalog::CatalogStats stats;
    Problem problem;
    ASSERT_TRUE(m_catalog->stats(&stats, &problem)) << problem.text.toStdString();
    std::map<QString, std::int64_t> kinds;
    std::set<std::string> folders;
    int damaged = 0;
    for (const FixtureFile& f : m_volume->files()) {
        ++kinds[QString::fromStdString(f.kind())];
        // Whole paths are put in a set, so each folder counts once however many files it holds.
        folders.insert(fs::path(m_volume->path(f)).parent_path().string());
        damaged += f.layout == Layout::Damaged;
    }
    // The map is compared whole, so a kind too many in the catalog fails as well as a wrong
    // number.
    EXPECT_EQ(stats.filesByKind, kinds);
    EXPECT_EQ(stats.files, kVolumeFiles);
    EXPECT_EQ(stats.damaged, damaged);
    EXPECT_EQ(stats.folders, std::int64_t(folders.size()));
    // Damaged frames are included: they count as damaged and have a thumbnail all the same.
    EXPECT_EQ(stats.thumbnails, std::int64_t(m_volume->pick(labelled).size()));
    EXPECT_GT(stats.bytes, 0);
    EXPECT_TRUE(QDateTime::fromString(stats.lastIndexed, Qt::ISODate).isValid())
        << stats.lastIndexed.toStdString();
}

TEST_P(CatalogTest, LabelsOnlyStoresNoThumbnailsAndReopensAsItWas) {
    // Closed before another location is made; open() then works on the new m_location. The volume
    // stays the same, so only the catalog starts afresh.
    m_catalog.reset();
    testutils::TempDir other;
    QString why;
    m_location = FreshLocation(GetParam(), other.path(), &why);
    ASSERT_FALSE(m_location.isEmpty()) << why.toStdString();
    open();
    const IndexSummary summary = index(false);
    EXPECT_EQ(summary.indexed, kVolumeFiles);
    open();  // a new connection sees what the first committed
    for (const Match& m : all(QString(), QString(), 50, true)) {
        // Thumbnails are asked for in the search, so a null picture means that none was stored.
        EXPECT_TRUE(m.thumbnail.isNull()) << m.path.toStdString();
    }
    // Without decoding no damage is known; refusals come from the label.
    EXPECT_EQ(paths(QStringLiteral("REASON~\"of 40 lines\"")), std::vector<std::string>{});
    EXPECT_EQ(paths(QStringLiteral("KIND=refused")),
              m_volume->pick([](const FixtureFile& f) { return !labelled(f); }));
    // These are the notices of the second open(): reopening a catalog that is in order has nothing
    // to report.
    EXPECT_TRUE(m_notices.isEmpty()) << m_notices.join('\n').toStdString();
}

TEST_P(CatalogTest, CancellingStoresWhatWasReadAndTheNextRunDoesTheRest) {
    m_catalog.reset();
    testutils::TempDir other;
    QString why;
    m_location = FreshLocation(GetParam(), other.path(), &why);
    ASSERT_FALSE(m_location.isEmpty()) << why.toStdString();
    open();
    // Enough files that the workers are held back by the writer when it cancels.
    m_volume = std::make_unique<FixtureVolume>(other.path() / "BIG", kCancelVolumeFiles);
    // Atomic because the indexing may read it from its worker threads while the callback sets it.
    // It is declared here, ahead of the run, as the callbacks hold only its address.
    std::atomic<bool> cancel{false};
    IndexCallbacks callbacks;
    callbacks.cancel = &cancel;
    // Asks for a stop as soon as the first transaction has been committed, so the run is sure to
    // have stored something and still has most of the volume ahead of it.
    callbacks.committed = [&](int) { cancel = true; };
    const IndexSummary first = index(true, callbacks);
    EXPECT_TRUE(first.interrupted);
    // At least the one transaction that set the flag. What had been read by then may be stored as
    // well, so only the limits can be tested and not an exact number.
    EXPECT_GE(first.indexed, catalog::kFilesPerTransaction);
    EXPECT_LT(first.indexed, kCancelVolumeFiles);
    // What the summary says was indexed must be exactly what a search finds; files read but not
    // stored may not be counted.
    EXPECT_EQ(std::int64_t(all(QString()).size()), first.indexed);

    const IndexSummary second = index();
    EXPECT_FALSE(second.interrupted);
    // The files of the first run are passed over and the rest are read, so the two numbers add up
    // to the volume: nothing is lost at the point of the stop and nothing is read twice.
    EXPECT_EQ(second.unchanged, first.indexed);
    EXPECT_EQ(second.indexed, kCancelVolumeFiles - first.indexed);
    EXPECT_EQ(paths(QString()), m_volume->pick([](const FixtureFile&) { return true; }));
}

TEST_P(CatalogTest, AJobOnItsOwnThreadReportsAndCanBeCancelled) {
    // The job is given a location and not an open catalog: a Qt database connection may only be
    // used in the thread that made it.
    m_catalog.reset();
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "whole");
        testutils::TempDir other;
        QString why;
        const QString location = FreshLocation(GetParam(), other.path(), &why);
        ASSERT_FALSE(location.isEmpty()) << why.toStdString();
        IndexOptions options;
        options.paths = {qs(m_volume->root())};
        auto* job = new catalog::IndexJob(location, options);
        // Both spies are connected before the job starts, so no early signal is missed. After the
        // wait the test looks only at what the spies recorded and not at the job.
        QSignalSpy finished(job, &catalog::IndexJob::finished);
        QSignalSpy notes(job, &catalog::IndexJob::fileNote);
        if (cancelled) {
            // The request comes before start() and must still hold once the thread runs, so the
            // run ends as interrupted with nothing indexed.
            job->cancel();  // before it starts: nothing is read
        }
        job->start();
        // Runs an event loop until the signal arrives or the time is up. The assertion is needed
        // because the first recorded signal is read below.
        ASSERT_TRUE(finished.wait(kJobWaitMs));
        const auto summary = finished.at(0).at(0).value<IndexSummary>();
        EXPECT_TRUE(finished.at(0).at(1).toString().isEmpty());
        if (cancelled) {
            EXPECT_TRUE(summary.interrupted);
            EXPECT_EQ(summary.indexed, 0);
        } else {
            EXPECT_TRUE(summary.complete()) << summary.failure.toStdString();
            EXPECT_EQ(summary.indexed, kVolumeFiles);
            // One note for each refused or damaged file.
            EXPECT_EQ(notes.size(), int(m_volume
                                            ->pick([](const FixtureFile& f) {
                                                return f.layout == Layout::Refused ||
                                                       f.layout == Layout::Damaged;
                                            })
                                            .size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// --- Catalogs that cannot be used as they are ---

class SetAsideTest : public ::testing::TestWithParam<Backend> {};

TEST_P(SetAsideTest, ACatalogOfAnotherVersionIsSetAsideAndANewOneStarted) {
    testutils::TempDir dir;
    QString why;
    const QString location = FreshLocation(GetParam(), dir.path(), &why);
    if (location.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
    }
    FixtureVolume volume(dir.path() / "V", 12);
    {
        // The block closes the catalog before its version is changed from outside, so the change
        // is made to a catalog nobody has open.
        Problem problem;
        auto catalog = Catalog::Open(location, nullptr, &problem);
        ASSERT_TRUE(catalog) << problem.text.toStdString();
        IndexOptions options;
        options.paths = {qs(volume.root())};
        ASSERT_EQ(catalog::RunIndex(*catalog, options, {}).indexed, 12);
    }
    // An older ORN's catalog, as far as its version tells.
    constexpr int kOldVersion = 0x7F;
    {
        const QString name = QStringLiteral("orn-test-set-aside");
        {
            // The connection and the query on it must be destroyed before removeDatabase is
            // called, or Qt warns that the connection is still in use. The block ends their lives
            // in time.
            QSqlDatabase db;
            if (GetParam() == Backend::SQLite) {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(location);
            } else {
                // For PostgreSQL the location is a URL. The host is taken from its query part and
                // not from the usual place before the path.
                const QUrl url(location);
                db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(QUrlQuery(url).queryItemValue(QStringLiteral("host")));
                db.setPort(url.port());
                db.setUserName(url.userName());
                // The path of the URL begins with a slash, which is not part of the database's
                // name.
                db.setDatabaseName(url.path().mid(1));
            }
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            // The version is kept in two places, depending on the back end: in the file's
            // user_version for SQLite, in a table of the orn schema for PostgreSQL. Nothing else
            // is altered, so the version alone must lead to the catalog being set aside.
            ASSERT_TRUE(
                query.exec(GetParam() == Backend::SQLite
                               ? QStringLiteral("PRAGMA user_version = %1").arg(kOldVersion)
                               : QStringLiteral("UPDATE orn.catalog_version SET version = %1")
                                     .arg(kOldVersion)));
        }
        QSqlDatabase::removeDatabase(name);
    }
    QStringList notices;
    Problem problem;
    auto catalog = Catalog::Open(location, &notices, &problem);
    ASSERT_TRUE(catalog) << problem.text.toStdString();
    // Exactly one notice: it is read below, and a second one would mean that something else was
    // found wrong as well.
    ASSERT_EQ(notices.size(), 1);
    const QString notice = notices.front();
    EXPECT_NE(notice.indexOf(QStringLiteral("version %1").arg(kOldVersion)), -1)
        << notice.toStdString();
    EXPECT_NE(notice.indexOf(QStringLiteral("set aside")), -1) << notice.toStdString();
    if (GetParam() == Backend::SQLite) {
        // Where it went is said, and the old file is there whole.
        const QString aside =
            notice.mid(notice.indexOf(QStringLiteral(" as ")) + 4).section(QLatin1Char(' '), 0, 0);
        // The path is cut out of the notice, from after " as " up to the next space, so this needs
        // a location without spaces. The fixed beginning is checked; what follows the version is
        // left open.
        EXPECT_TRUE(aside.startsWith(location + QStringLiteral(".version-%1-").arg(kOldVersion)))
            << aside.toStdString();
        EXPECT_TRUE(QFileInfo::exists(aside)) << aside.toStdString();
    } else {
        EXPECT_NE(notice.indexOf(QStringLiteral("schema orn_version_%1_").arg(kOldVersion)), -1)
            << notice.toStdString();
    }
    SearchRequest request;
    SearchPage page;
    ASSERT_TRUE(catalog->search(request, &page, &problem)) << problem.text.toStdString();
    // The twelve files stay with the catalog that was set aside, and the new one starts empty.
    EXPECT_EQ(page.total, 0);
    // Opening again finds the new catalog good as it is.
    catalog.reset();
    // Cleared so that the notice of the first opening cannot be taken for one of the second.
    notices.clear();
    catalog = Catalog::Open(location, &notices, &problem);
    ASSERT_TRUE(catalog);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SetAsideTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// One way of spoiling a catalog file: `spoil` is given the path where the catalog will be opened
// and must leave a file there, `reason` is a part of the notice expected, and `name` becomes part
// of the test's name.
struct DamagedCase {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* reason;
};

// GoogleTest finds this through the type's namespace and uses it to print the parameter; without
// it a failure would show the struct as raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsSetAsideNeverOverwritten) {
    testutils::TempDir dir;
    const fs::path file = dir.path() / "catalog.sqlite";
    GetParam().spoil(file);
    // Read before the catalog is opened, so that the file set aside can be compared byte for byte
    // with what was there.
    const std::vector<std::uint8_t> before = testutils::readFile(file.string());
    QStringList notices;
    Problem problem;
    auto catalog = Catalog::Open(qs(file), &notices, &problem);
    ASSERT_TRUE(catalog) << problem.text.toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_NE(notices.front().indexOf(QString::fromUtf8(GetParam().reason)), -1)
        << notices.front().toStdString();
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        // Tests for a beginning: rfind from position 0 can only match at the start. The end of the
        // name is chosen when the file is set aside, so it is found by looking through the folder.
        if (entry.path().filename().string().rfind("catalog.sqlite.damaged-", 0) == 0) {
            aside.push_back(entry.path());
        }
    }
    // One and only one copy; the assertion also guards the calls of front() below.
    ASSERT_EQ(aside.size(), 1u);
    // The notice must give the full path, so that whoever reads it can find the old file.
    EXPECT_NE(notices.front().indexOf(qs(aside.front())), -1) << notices.front().toStdString();
    EXPECT_EQ(testutils::readFile(aside.front().string()), before);
    // The new catalog works.
    FixtureVolume volume(dir.path() / "V", 5);
    IndexOptions options;
    options.paths = {qs(volume.root())};
    // The place of the damaged file is taken by a catalog that can be written to, not just opened.
    EXPECT_EQ(catalog::RunIndex(*catalog, options, {}).indexed, 5);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, DamagedFile,
                         ::testing::Values(DamagedCase{
                             "HeaderOverwritten",
                             [](const fs::path& p) {
                                 {
                                     Problem problem;
                                     // Opening a path that does not exist yet creates a real
                                     // catalog there. The inner block closes it before the bytes
                                     // are changed.
                                     auto c = Catalog::Open(qs(p), nullptr, &problem);
                                 }
                                 // Opening for both reading and writing does not empty the file,
                                 // so only the first 24 bytes are replaced and the rest remains
                                 // that of a real catalog. An SQLite file is recognised by its
                                 // first 16 bytes, which are among them.
                                 std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                                 f.seekp(0);
                                 f << "GARBAGE GARBAGE GARBAGE!";
                             },
                             "damaged or not a database"}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in such a
                             // name, so a new case must be named without spaces.
                             return info.param.name;
                         });

TEST(DefaultLocation, IsNamedByTheEnvironmentOrLivesInOrnsDataFolder) {
    testutils::TempDir dir;
    // The environment belongs to the whole process, so both variables are read here before the
    // test changes them, for use at its end.
    const QByteArray savedCatalog = qgetenv("ORN_CATALOG");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("ORN_CATALOG", QByteArray());
    qunsetenv("ORN_CATALOG");
    qputenv("XDG_DATA_HOME", dir.path().string().c_str());
    // With ORN_CATALOG unset, the place is worked out from XDG_DATA_HOME. The test points that at
    // its own folder, so the expected path does not depend on who runs it.
    EXPECT_EQ(catalog::DefaultCatalogLocation(), qs(dir.path() / "ORN" / "catalog.sqlite"));
    qputenv("ORN_CATALOG", "/elsewhere/mine.sqlite");
    // The variable wins over the data folder, which is still set, and its value is used exactly as
    // given.
    EXPECT_EQ(catalog::DefaultCatalogLocation(), QStringLiteral("/elsewhere/mine.sqlite"));
    qputenv("ORN_CATALOG", savedCatalog);
    qputenv("XDG_DATA_HOME", savedData);
}

}  // namespace
