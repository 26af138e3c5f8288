// The browser's file list without a window: the entries of a directory and
// of a catalog search (read a block at a time as they are reached), the page
// and the selection, and the counts the status line gives.
#include "thumblist.h"

#include "browser_testing.h"
#include "catalog.h"
#include "indexer.h"
#include "statusline.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using browser_testing::BrowseFolder;

// The names of the list's entries (as listed, without the directory), sorted:
// a directory lists its files in the file system's order.
std::vector<QString> listedNames(ThumbList& list, const QString& dir) {
    std::vector<QString> names;
    for (int i = 0; i < list.count(); ++i) {
        const QString path = list.at(i)->Path;
        EXPECT_TRUE(path.startsWith(dir + u'/')) << path.toStdString();
        names.push_back(path.mid(dir.size() + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct DirectoryCase {
    const char* what;
    std::vector<QString> files;    // written with an image in each
    std::vector<QString> folders;  // made as sub-directories
    std::vector<QString> listed;   // sorted
};

class ThumbListDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ThumbListDirectoryTest, ListsTheImageFilesOfTheDirectory) {
    const DirectoryCase& c = GetParam();
    BrowseFolder folder;
    for (const QString& name : c.files) {
        folder.image(name);
    }
    for (const QString& name : c.folders) {
        folder.mkdir(name);
    }
    ThumbList list;
    list.listDirectory(folder.path());
    EXPECT_FALSE(list.searching());
    EXPECT_EQ(list.count(), static_cast<int>(c.listed.size()));
    EXPECT_EQ(listedNames(list, folder.path()), c.listed);
    for (int i = 0; i < list.count(); ++i) {
        const ThumbEntry* entry = list.made(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->File.text(), entry->Path);
        EXPECT_EQ(entry->Stored, nullptr);
        EXPECT_EQ(entry->Thumb, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbListDirectoryTest,
    ::testing::Values(DirectoryCase{"empty", {}, {}, {}},
                      DirectoryCase{"kinds",
                                    {"A.IMQ", "b.ibg", "C.img", "notes.txt"},
                                    {},
                                    {"A.IMQ", "C.img", "b.ibg"}},
                      DirectoryCase{"label beside its data", {"D.IMG", "D.LBL"}, {}, {"D.IMG"}},
                      DirectoryCase{"label alone", {"E.LBL", "F.IMQ"}, {}, {"E.LBL", "F.IMQ"}},
                      DirectoryCase{"folders passed over", {"G.IMQ"}, {"H.IMQ", "sub"}, {"G.IMQ"}}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A folder is listed in natural name order whatever order the file system
// keeps, a data file where its name puts it (its label not listed).
TEST(ThumbListTest, ListsAFolderInNaturalNameOrder) {
    BrowseFolder folder;
    const std::vector<QString> order = {"F1.IMQ",  "f2.imq",  "F3.IMG",  "F9.IMQ",
                                        "F10.IMQ", "F11.ibg", "F20.IMQ", "F100.IMQ"};
    for (auto name = order.rbegin(); name != order.rend(); ++name) {
        folder.image(*name);
    }
    folder.write(QStringLiteral("F3.LBL"), pdsenc::Bytes{'P', 'D', 'S'});
    ThumbList list;
    list.listDirectory(folder.path());
    std::vector<QString> listed;
    for (int i = 0; i < list.count(); ++i) {
        listed.push_back(list.at(i)->Path.mid(folder.path().size() + 1));
    }
    EXPECT_EQ(listed, order);
}

TEST(ThumbListTest, EntriesOutsideTheListAreRefused) {
    BrowseFolder folder;
    folder.image("A.IMQ");
    ThumbList list;
    list.listDirectory(folder.path());
    ASSERT_EQ(list.count(), 1);
    EXPECT_THROW(list.at(-1), std::out_of_range);
    EXPECT_THROW(list.at(1), std::out_of_range);
    EXPECT_EQ(list.made(1), nullptr);
    EXPECT_EQ(list.made(-1), nullptr);
}

TEST(ThumbListTest, SelectionFollowsTheFileAcrossListings) {
    BrowseFolder folder;
    for (const char* name : {"A.IMQ", "B.IMQ", "C.IMQ"}) {
        folder.image(name);
    }
    ThumbList list;
    list.listDirectory(folder.path());
    EXPECT_EQ(list.selectedIndex(), -1);
    const int index = list.indexOf(ImagePath(folder.file("B.IMQ")));
    ASSERT_GE(index, 0);
    list.select(index);
    EXPECT_EQ(list.selectedIndex(), index);
    EXPECT_EQ(list.selectedFile(), ImagePath(folder.file("B.IMQ")));
    EXPECT_EQ(list.indexOf(ImagePath(folder.file("Z.IMQ"))), -1);

    // A new listing forgets the selection and goes back to the first page.
    list.setFirstShown(2);
    list.listDirectory(folder.path());
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_TRUE(list.selectedFile().isEmpty());
    EXPECT_EQ(list.firstShown(), 0);

    list.select(0);
    list.clearSelection();
    EXPECT_EQ(list.selectedIndex(), -1);
}

TEST(ThumbListTest, CountsWhatTheCellsShowAndStartAfreshWithEachListing) {
    BrowseFolder folder;
    folder.image("A.IMQ");
    folder.image("B.IMQ");
    ThumbList list;
    list.listDirectory(folder.path());
    list.countDrawn();
    list.countDrawn();
    list.countState(FileState::Unreadable(QStringLiteral("gone")), +1);
    list.countState(FileState{}, +1);
    EXPECT_EQ(countsText(list),
              QStringLiteral("2 images \u00B7 2 drawn \u00B7 0 damaged \u00B7 1 unreadable"));
    // A cell that reads at its second try takes its first condition back.
    list.countState(FileState::Unreadable(QStringLiteral("gone")), -1);
    EXPECT_EQ(list.unreadableCount(), 0);
    EXPECT_EQ(list.drawnCount(), 2);

    list.listDirectory(folder.path());
    EXPECT_EQ(list.drawnCount(), 0);
    EXPECT_EQ(countsText(list),
              QStringLiteral("2 images \u00B7 0 drawn \u00B7 0 damaged \u00B7 0 unreadable"));
}

// A catalog of `frames` indexed frames in one folder, F00, F01, ...
class ThumbListSearchTest : public ::testing::Test {
protected:
    static constexpr int kFrames = 12;

    void SetUp() override {
        ASSERT_TRUE(m_catalogDir.isValid());
        folder.mkdir("vol");
        for (int i = 0; i < kFrames; ++i) {
            folder.write(QStringLiteral("vol/F%1.IMQ").arg(i, 2, 10, QChar(u'0')),
                         pdsenc::EncodeFile(pdsenc::FlatImage(static_cast<std::uint8_t>(10 + i)),
                                            {"TARGET_NAME = IO"}));
        }
        catalog::Problem problem;
        m_catalog =
            catalog::Catalog::Open(m_catalogDir.filePath("catalog.sqlite"), nullptr, &problem);
        ASSERT_NE(m_catalog, nullptr) << problem.text.toStdString();
        catalog::IndexOptions options;
        options.paths = {folder.file("vol")};
        options.jobs = 1;
        ASSERT_EQ(catalog::RunIndex(*m_catalog, options, {}).indexed, kFrames);
    }

    BrowseFolder folder;
    QTemporaryDir m_catalogDir;
    std::unique_ptr<catalog::Catalog> m_catalog;
};

TEST_F(ThumbListSearchTest, ReadsTheFirstPageThenTheRestWhenReached) {
    ThumbList list;
    list.listDirectory(folder.file("vol"));
    ASSERT_EQ(list.count(), kFrames);
    list.select(3);

    FirstPage page;
    QString problem;
    ASSERT_TRUE(ThumbList::readFirstPage(*m_catalog, QStringLiteral("TARGET_NAME=IO"),
                                         QStringLiteral("NAME"), 4, &page, &problem))
        << problem.toStdString();
    // Read, not shown: the directory is still listed.
    EXPECT_FALSE(list.searching());
    EXPECT_EQ(list.selectedIndex(), 3);

    list.showSearch(std::move(page));
    ASSERT_TRUE(list.searching());
    EXPECT_EQ(list.search()->Sort(), QStringLiteral("NAME"));
    EXPECT_EQ(list.count(), kFrames);
    EXPECT_EQ(list.selectedIndex(), -1);
    for (int i = 0; i < kFrames; ++i) {
        const ThumbEntry* entry = list.made(i);
        EXPECT_EQ(entry != nullptr, i < 4) << i;
        if (entry != nullptr) {
            ASSERT_NE(entry->Stored, nullptr);
            EXPECT_TRUE(entry->Stored->thumbnailRead);
            EXPECT_FALSE(entry->Stored->thumbnail.isNull());
        }
    }

    // Reaching one entry reads the block that holds it, without thumbnails.
    const ThumbEntry* eighth = list.at(7);
    ASSERT_NE(eighth, nullptr);
    EXPECT_EQ(eighth->File, ImagePath(folder.file("vol/F07.IMQ")));
    for (int i = 0; i < kFrames; ++i) {
        const ThumbEntry* entry = list.made(i);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->File,
                  ImagePath(folder.file(QStringLiteral("vol/F%1.IMQ").arg(i, 2, 10, QChar(u'0')))));
        EXPECT_EQ(entry->Path, entry->File.text());
    }
    EXPECT_FALSE(list.made(9)->Stored->thumbnailRead);

    // The cells of a page read their stored thumbnails before being drawn.
    list.readShown(8, 10);
    for (int i = 8; i <= 10; ++i) {
        EXPECT_TRUE(list.made(i)->Stored->thumbnailRead) << i;
        EXPECT_FALSE(list.made(i)->Stored->thumbnail.isNull()) << i;
    }
    EXPECT_FALSE(list.made(11)->Stored->thumbnailRead);
    EXPECT_EQ(countsText(list).left(10), QStringLiteral("12 matches"));

    // Ending the search keeps the entries and reads nothing more.
    list.endSearch();
    EXPECT_FALSE(list.searching());
    EXPECT_EQ(list.count(), kFrames);
}

TEST_F(ThumbListSearchTest, AQueryTheCatalogRefusesLeavesTheListAsItWas) {
    ThumbList list;
    list.listDirectory(folder.file("vol"));
    FirstPage page;
    QString problem;
    EXPECT_FALSE(ThumbList::readFirstPage(*m_catalog, QStringLiteral("(JUPITER OR IO"), QString(),
                                          4, &page, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(page.search, nullptr);
    EXPECT_FALSE(list.searching());
    EXPECT_EQ(list.count(), kFrames);
}

}  // namespace
