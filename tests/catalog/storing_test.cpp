// What the catalog keeps of labels that stretch what a database holds: NUL
// bytes, huge keywords and words, and files the database refuses; the same
// on both back ends.
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "catalogtesting.h"
#include "indexer.h"
#include "pathbytes.h"

namespace {

using namespace catalogtest;
using catalog::Catalog;
using catalog::IndexedFile;
using catalog::IndexOptions;
using catalog::IndexSummary;
using catalog::Match;
using catalog::Problem;
using catalog::SearchPage;
using catalog::SearchRequest;
using catalog::UnstoredFile;

// A keyword of a megabyte and a word of 60,000 letters: far beyond a
// PostgreSQL index entry, within what a label reader takes.
constexpr std::size_t kHugeKeywordChars = 1000000;
constexpr std::size_t kHugeWordChars = 60000;

// Letters that do not repeat in any pattern a database's compression finds.
std::string Scrambled(std::size_t count, unsigned seed) {
    std::string out(count, 'A');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char('A' + (seed >> 16) % 26);
    }
    return out;
}

class OddLabels : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        QString why;
        m_location = FreshLocation(GetParam(), m_dir.path(), &why);
        if (m_location.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
        }
        Problem problem;
        m_catalog = Catalog::Open(m_location, nullptr, &problem);
        ASSERT_TRUE(m_catalog) << problem.text.toStdString();
    }

    fs::path volume() const { return m_dir.path() / "VOLUME"; }

    // An uncompressed frame whose label adds `keywords`.
    void write(const std::string& name, const std::vector<std::string>& keywords) {
        pdsenc::RawFramePlan plan;
        plan.width = kFrameWidth;
        plan.height = kFrameHeight;
        plan.values = pdsenc::PlanetValues(1, kFrameWidth, kFrameHeight, 0, 255);
        plan.keywords = keywords;
        plan.dataName = name;
        fs::create_directories(volume());
        ASSERT_TRUE(
            testutils::writeFile((volume() / name).string(), pdsenc::AttachedRawFile(plan)));
    }

    IndexSummary index() {
        IndexOptions options;
        options.paths = {qs(volume())};
        options.thumbnails = false;
        return catalog::RunIndex(*m_catalog, options, {});
    }

    // The matches of a query with the values of `columns`.
    std::vector<Match> find(const QString& query, const QStringList& columns = {}) {
        SearchRequest request;
        request.query = query;
        request.columns = columns;
        request.count = 100;
        request.thumbnails = false;
        SearchPage page;
        Problem problem;
        EXPECT_TRUE(m_catalog->search(request, &page, &problem))
            << query.left(80).toStdString() << ": " << problem.text.toStdString();
        return page.matches;
    }

    QString pathOf(const std::string& name) const { return qs(volume() / name); }

    testutils::TempDir m_dir;
    QString m_location;
    std::unique_ptr<Catalog> m_catalog;
};

TEST_P(OddLabels, ValuesBeyondWhatADatabaseHoldsAreStoredAsBothKeepThem) {
    write("NUL.IMG", {std::string("NOTE = \"before\0after\"", 21), "FRAME_ID = NUL"});
    write("KEYWORD.IMG", {Scrambled(kHugeKeywordChars, 1) + " = 1", "FRAME_ID = KEYWORD"});
    const std::string word = "W" + Scrambled(kHugeWordChars, 2);
    write("WORD.IMG", {"NOTE = \"" + word + " tail\"", "FRAME_ID = WORD"});

    const IndexSummary summary = index();
    ASSERT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();
    EXPECT_TRUE(summary.unstored.isEmpty()) << summary.unstored.join('\n').toStdString();
    EXPECT_EQ(summary.indexed, 3);

    // The value ends at the NUL byte, on both back ends.
    std::vector<Match> found = find(QStringLiteral("FRAME_ID=NUL"), {QStringLiteral("NOTE")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].columns, QStringList({QStringLiteral("before")}));
    EXPECT_EQ(find(QStringLiteral("NOTE=before")).size(), 1u);

    // The huge keyword's file is there with the rest of its label.
    found = find(QStringLiteral("FRAME_ID=KEYWORD"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, pathOf("KEYWORD.IMG"));

    // The huge word is found by its start, and the value comes back whole.
    for (const QString& query :
         {QStringLiteral("tail"), QString::fromStdString(word.substr(0, 10)),
          QString::fromStdString(word.substr(0, 1000)),
          QString::fromStdString("NOTE~\"" + word.substr(word.size() - 4) + " tail\"")}) {
        SCOPED_TRACE(query.toStdString());
        found = find(query, {QStringLiteral("NOTE")});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, pathOf("WORD.IMG"));
        EXPECT_EQ(found[0].columns, QStringList({QString::fromStdString(word + " tail")}));
    }
}

TEST_P(OddLabels, AFileTheDatabaseRefusesIsReportedAndTheOthersAreStored) {
    const auto file = [&](const std::string& name) {
        IndexedFile f;
        f.path = pathOf(name);
        f.kind = QStringLiteral("uncompressed");
        f.labels.push_back({QString(),
                            QStringLiteral("FRAME_ID"),
                            QString::fromStdString(name),
                            std::nullopt,
                            std::nullopt,
                            {}});
        return f;
    };
    // Refused by SQLite for its time (NaN is bound as NULL), by PostgreSQL
    // for the NUL in statements handed over ready made.
    IndexedFile refused = file("REFUSED.IMG");
    refused.time = std::numeric_limits<double>::quiet_NaN();
    refused.prepared.statements =
        QStringLiteral(R"([["NOTE","","a\u0000b","A\u0000B",null,null]])");
    refused.prepared.words = QStringLiteral("[]");

    std::vector<UnstoredFile> unstored;
    Problem problem;
    ASSERT_TRUE(
        m_catalog->store({file("FIRST.IMG"), refused, file("LAST.IMG")}, &problem, &unstored))
        << problem.text.toStdString();
    ASSERT_EQ(unstored.size(), 1u);
    EXPECT_EQ(unstored[0].path, refused.path);
    EXPECT_FALSE(unstored[0].reason.isEmpty());

    std::vector<std::string> stored;
    for (const Match& m : find(QString())) {
        stored.push_back(m.path.toStdString());
    }
    EXPECT_EQ(stored, std::vector<std::string>(
                          {pathOf("FIRST.IMG").toStdString(), pathOf("LAST.IMG").toStdString()}));
    // The keys the refused file brought in went with it; the next store still works.
    ASSERT_TRUE(m_catalog->store({file("AGAIN.IMG")}, &problem)) << problem.text.toStdString();
    EXPECT_EQ(find(QStringLiteral("FRAME_ID=AGAIN.IMG")).size(), 1u);
}

TEST_P(OddLabels, LabelTextIsReadAsUtf8OrLatin1AndFoundInAnyCase) {
    write("UTF8.IMG", {"NOTE = \"caf\xc3\xa9 au lait\"", "FRAME_ID = UTF8"});
    write("LATIN1.IMG", {"NOTE = \"caf\xe9 noir\"", "FRAME_ID = LATIN1"});
    write("ASCII.IMG", {"NOTE = \"cafe creme\"", "FRAME_ID = ASCII"});
    const IndexSummary summary = index();
    ASSERT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();

    const QString cafe = QStringLiteral("caf\u00e9");
    const QString upperCafe = QStringLiteral("CAF\u00c9");
    struct Case {
        QString query;
        std::vector<QString> notes;  // of the matches, in the default order (by name)
    };
    const Case cases[] = {
        {QStringLiteral("NOTE~") + cafe,
         {cafe + QStringLiteral(" noir"), cafe + QStringLiteral(" au lait")}},
        {QStringLiteral("NOTE~") + upperCafe,
         {cafe + QStringLiteral(" noir"), cafe + QStringLiteral(" au lait")}},
        {QStringLiteral("NOTE=\"") + upperCafe + QStringLiteral(" AU LAIT\""),
         {cafe + QStringLiteral(" au lait")}},
        {QStringLiteral("NOTE~cafe"), {QStringLiteral("cafe creme")}},
        {QStringLiteral("NOTE~caf\u00c3"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        std::vector<QString> notes;
        for (const Match& m : find(c.query, {QStringLiteral("NOTE")})) {
            notes.push_back(m.columns.value(0));
        }
        EXPECT_EQ(notes, c.notes);
    }
}

// A value in a sequence or set is a value of the keyword; the statement's
// own value stays the keyword's value for columns and sorting.
TEST_P(OddLabels, AValueInASequenceOrSetIsAValueOfTheKeyword) {
    write("SEQUENCE.IMG", {"FILTER_NAME = (RED, GREEN)", "EXPOSURES = {1.5, (3, 7)}"});
    write("SINGLE.IMG", {"FILTER_NAME = GREEN", "EXPOSURES = 9"});
    const IndexSummary summary = index();
    ASSERT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();

    struct Case {
        const char* query;
        std::vector<QString> names;  // in the default order (by name)
    };
    const Case cases[] = {
        {"FILTER_NAME=GREEN", {"SEQUENCE.IMG", "SINGLE.IMG"}},
        {"FILTER_NAME=red", {"SEQUENCE.IMG"}},
        {"FILTER_NAME=BLUE", {}},
        {"FILTER_NAME=\"(RED, GREEN)\"", {"SEQUENCE.IMG"}},
        {"EXPOSURES=3", {"SEQUENCE.IMG"}},
        {"EXPOSURES=7", {"SEQUENCE.IMG"}},
        {"EXPOSURES>=2 EXPOSURES<=4", {"SEQUENCE.IMG"}},
        {"EXPOSURES>=8", {"SINGLE.IMG"}},
        {"EXPOSURES<=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<QString> names;
        for (const Match& m : find(QString::fromUtf8(c.query))) {
            names.push_back(m.path.section(QLatin1Char('/'), -1));
        }
        EXPECT_EQ(names, c.names);
    }
    const std::vector<Match> found =
        find(QStringLiteral("FILTER_NAME=RED"), {QStringLiteral("FILTER_NAME")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].columns, QStringList({QStringLiteral("(RED, GREEN)")}));
}

// A name that is not UTF-8 is stored by its bytes: found again by the next
// run (not forgotten, not read again, not unreadable), and a match's path
// opens the file.
TEST_P(OddLabels, AFileNameThatIsNotUtf8IsKeptByItsBytes) {
    const std::string name = "bad\xff\xfename.IMG";
    write(name, {"FRAME_ID = BYTES"});
    write("caf\xc3\xa9.IMG", {"FRAME_ID = UTF8"});
    IndexSummary summary = index();
    ASSERT_TRUE(summary.failure.isEmpty()) << summary.failure.toStdString();
    EXPECT_EQ(summary.indexed, 2);
    EXPECT_EQ(summary.unreadable, 0);

    summary = index();
    EXPECT_EQ(summary.unchanged, 2);
    EXPECT_EQ(summary.indexed, 0);
    EXPECT_EQ(summary.forgotten, 0);
    EXPECT_EQ(summary.unreadable, 0);
    EXPECT_TRUE(summary.complete());

    const std::vector<Match> found = find(QStringLiteral("FRAME_ID=BYTES"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(PathBytesOfText(found[0].path.toStdU16String()), (volume() / name).string());
    EXPECT_EQ(found[0].state, catalog::FileState::Unchanged);
    EXPECT_EQ(find(QStringLiteral("FILE~caf\u00e9")).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, OddLabels,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// Path bytes to text and back: every byte string comes back as it was, and
// valid UTF-8 reads as what it says.
TEST(PathBytes, TurnIntoTextAndBackExactly) {
    struct Case {
        std::string bytes;
        std::u16string text;  // empty: not checked, only the way back
    };
    const Case cases[] = {
        {"/data/C0123456.IMQ", u"/data/C0123456.IMQ"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"bad\xff\xfename", u"bad\uEFFF\uEFFEname"},
        // A valid name holding a character of the range itself keeps its bytes.
        {"\xee\xbe\x80", u"\uEFEE\uEFBE\uEF80"},
        // Overlong, a surrogate, cut short, a stray continuation byte.
        {"\xc0\xaf", u"\uEFC0\uEFAF"},
        {"\xed\xa0\x80", u"\uEFED\uEFA0\uEF80"},
        {"x\xe2\x82", u"x\uEFE2\uEF82"},
        {"\x80", u"\uEF80"},
        {"", u""},
    };
    for (const Case& c : cases) {
        const std::u16string text = PathTextOfBytes(c.bytes);
        EXPECT_EQ(text, c.text) << c.bytes;
        EXPECT_EQ(PathBytesOfText(text), c.bytes) << c.bytes;
    }
}

}  // namespace
