// A listing taken while an indexer writes: every page of it from one
// snapshot, so that no file is listed twice or left out; and the folders
// of a page's matches each listed once for their labels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "catalogtesting.h"
#include "localrules.h"
#include "matchlist.h"

namespace {

using namespace catalogtest;
using catalog::Catalog;
using catalog::IndexedFile;
using catalog::MatchListCounts;
using catalog::Problem;

// More than two of a listing's pages (1,000 matches each).
constexpr int kFiles = 2500;
// Files in each store() call of the writer.
constexpr int kWriterBatch = 50;
constexpr auto kRunFor = std::chrono::seconds(3);

// The path depends on `number` alone, so storing a number again with another time moves a known
// file in the order instead of adding one. Row(9, t) is /snapshot/D2/F00009.IMG, as 9 % 7 is 2.
IndexedFile Row(int number, double time) {
    IndexedFile f;
    char path[64];
    std::snprintf(path, sizeof path, "/snapshot/D%d/F%05d.IMG", number % 7, number);
    f.path = QString::fromLatin1(path);
    f.kind = QStringLiteral("uncompressed");
    f.time = time;
    f.labels.push_back({QString(),
                        QStringLiteral("FRAME_ID"),
                        QString::number(number),
                        std::nullopt,
                        std::nullopt,
                        {}});
    return f;
}

class Listing : public ::testing::TestWithParam<Backend> {};

TEST_P(Listing, ReadsOneSnapshotWhileAnIndexerWrites) {
    testutils::TempDir dir;
    QString why;
    const QString location = FreshLocation(GetParam(), dir.path(), &why);
    if (location.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL tests skipped: " << why.toStdString();
    }
    Problem problem;
    const std::unique_ptr<Catalog> reader = Catalog::Open(location, nullptr, &problem);
    ASSERT_TRUE(reader) << problem.text.toStdString();
    std::vector<IndexedFile> rows;
    for (int i = 0; i < kFiles; ++i) {
        rows.push_back(Row(i, i));
    }
    // All files are in before the writer starts, so every listing must hold exactly kFiles.
    ASSERT_TRUE(reader->store(rows, &problem)) << problem.text.toStdString();

    // The indexer: files stored again with other times, so that the order
    // of the listing moves under it.
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        Problem failed;
        // The writer opens a catalog of its own at the same location, so its writes do not go
        // through the reader's object.
        const std::unique_ptr<Catalog> catalog = Catalog::Open(location, nullptr, &failed);
        // A fixed seed repeats the same draws; only their timing against the listings varies.
        std::mt19937 random(7);
        while (catalog && !stop) {
            std::vector<IndexedFile> batch;
            for (int i = 0; i < kWriterBatch; ++i) {
                batch.push_back(Row(int(random() % kFiles), double(random() % (10 * kFiles))));
            }
            if (!catalog->store(batch, &failed)) {
                break;
            }
            ++writes;
        }
    });

    const auto until = std::chrono::steady_clock::now() + kRunFor;
    int listings = 0;
    // At least two listings are made, even when one outlasts the time allowed.
    while (std::chrono::steady_clock::now() < until || listings < 2) {
        std::vector<QString> lines;
        MatchListCounts counts;
        ASSERT_TRUE(catalog::WriteMatchList(
            *reader, QString(), QString(), {}, false, false,
            [&](const QString& line) { lines.push_back(line); }, &counts, &problem))
            << problem.text.toStdString();
        // A file that moved to a later page between reads would come twice and shrink the set; one
        // that moved to an earlier page would be missed and leave fewer lines than the total.
        const std::set<QString> distinct(lines.begin(), lines.end());
        EXPECT_EQ(distinct.size(), lines.size()) << "listing " << listings;
        EXPECT_EQ(std::int64_t(lines.size()), counts.total) << "listing " << listings;
        EXPECT_EQ(counts.total, kFiles);
        ++listings;
        // Leaves the loop at the first bad listing, so that the writer is still stopped and joined
        // below.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // Must come before join(), as the writer loops until it sees this.
    stop = true;
    writer.join();
    // Without a single write the listings would have proved nothing; this also catches a writer
    // that could not open the catalog.
    EXPECT_GT(writes.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Listing, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

TEST(FolderLabels, ListsEachFolderOnceHoweverItsFilesAreAskedInTurn) {
    testutils::TempDir dir;
    for (const char* folder : {"A", "B"}) {
        fs::create_directories(dir.path() / folder);
    }
    // Each temporary stream closes at the end of its statement, so both labels exist before the
    // first lookup. The extensions differ in case on purpose.
    std::ofstream(dir.path() / "A" / "ONE.lbl") << "label";
    std::ofstream(dir.path() / "B" / "TWO.LBL") << "label";
    catalog::FolderLabels labels;
    EXPECT_EQ(labels.of(dir.path() / "A" / "ONE.IMG"), dir.path() / "A" / "ONE.lbl");
    EXPECT_EQ(labels.of(dir.path() / "B" / "TWO.IMG"), dir.path() / "B" / "TWO.LBL");
    EXPECT_EQ(labels.of(dir.path() / "A" / "THREE.IMG"), fs::path());
    // ONE has a label only in folder A, so a lookup in B must not find it.
    EXPECT_EQ(labels.of(dir.path() / "B" / "ONE.IMG"), fs::path());
    // The four lookups went A, B, A, B; remembering only the last folder would have made four
    // listings.
    EXPECT_EQ(labels.listings(), 2u);
}

}  // namespace
