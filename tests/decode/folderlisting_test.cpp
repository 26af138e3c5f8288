// The folder listing: which entries are files and folders, which files are
// images, and which label lies beside each; the label found for a whole
// folder's listing is the one SiblingLabel finds for a single file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asciitext.h"
#include "folderlisting.h"

namespace {

namespace fs = std::filesystem;

// A fresh empty folder under the system's temporary folder, removed at the end.
class Sandbox {
public:
    explicit Sandbox(const std::string& name)
        : m_dir(fs::temp_directory_path() /
                ("orn-listing-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const fs::path& dir() const { return m_dir; }
    void touch(const std::string& name) const { std::ofstream(m_dir / name) << name; }

private:
    fs::path m_dir;
};

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

struct BesideCase {
    const char* title;
    std::vector<std::string> names;  // in directory order
    // Each listed image, and the label beside it ("" for none), in order.
    std::vector<std::pair<std::string, std::string>> listed;
};

class LabelBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(LabelBeside, ListingAndSiblingLabelAgree) {
    const BesideCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ListedImage& image : listImages(c.names)) {
        ASSERT_LT(image.name, c.names.size());
        ASSERT_NE(image.label, image.name);
        listed.emplace_back(c.names[image.name],
                            image.label == kNoLabel ? std::string() : c.names.at(image.label));
    }
    EXPECT_EQ(listed, c.listed);

    // The same names on disk: SiblingLabel finds the same label for each image.
    Sandbox sandbox(std::string("beside-") + c.title);
    for (const std::string& name : c.names) {
        sandbox.touch(name);
    }
    const FolderListing listing = listFolder(sandbox.dir());
    ASSERT_FALSE(listing.error);
    EXPECT_EQ(sorted(listing.files), sorted(c.names));
    for (const auto& [image, label] : c.listed) {
        // Directory order decides between labels whose names differ only in
        // case, and the disk's order is not the list's: those are left out.
        const std::string wanted = labelNameBeside(image);
        if (std::count_if(c.names.begin(), c.names.end(), [&wanted](const std::string& n) {
                return asciiUpperCopy(n) == wanted;
            }) > 1) {
            continue;
        }
        fs::path found = SiblingLabel(sandbox.dir() / image);
        if (found.filename() == image) {
            found.clear();  // a lone label is no label beside itself
        }
        EXPECT_EQ(found.filename().string(), label) << image;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LabelBeside,
    testing::Values(
        BesideCase{"plain", {"F1.IMG", "F1.LBL", "F2.IMQ"}, {{"F1.IMG", "F1.LBL"}, {"F2.IMQ", ""}}},
        BesideCase{"anycase", {"f1.lbl", "F1.Img"}, {{"F1.Img", "f1.lbl"}}},
        BesideCase{"lonelylabel", {"ALONE.LBL", "X.IBG"}, {{"ALONE.LBL", ""}, {"X.IBG", ""}}},
        // Two labels of one name but for case: the first in directory order,
        // and the second, listed itself, has the first beside it.
        BesideCase{"twolabels", {"a.lbl", "A.LBL"}, {{"a.lbl", ""}, {"A.LBL", "a.lbl"}}},
        // Only the last extension counts: these are not labels of F3.
        BesideCase{"nolabel",
                   {"F3.IMG", "F3.LBL.TXT", "F3.IMG.LBL"},
                   {{"F3.IMG", ""}, {"F3.IMG.LBL", ""}}},
        // Stems with dots: the label belongs to the whole stem.
        BesideCase{
            "dots", {"a.b.imq", "a.b.LBL", "a.lbl"}, {{"a.b.imq", "a.b.LBL"}, {"a.lbl", ""}}}),
    [](const testing::TestParamInfo<BesideCase>& info) { return info.param.title; });

TEST(FolderListing, FilesAndFoldersButNeitherLinkedFoldersNorOtherEntries) {
    Sandbox sandbox("kinds");
    const fs::path& dir = sandbox.dir();
    sandbox.touch("plain.imq");
    sandbox.touch(".hidden.img");
    fs::create_directory(dir / "sub");
    fs::create_directory_symlink(dir / "sub", dir / "linked-sub");
    fs::create_symlink(dir / "plain.imq", dir / "linked.imq");
    fs::create_symlink(dir / "missing.imq", dir / "broken.imq");
    ASSERT_EQ(::mkfifo((dir / "pipe.imq").c_str(), 0600), 0);

    const FolderListing listing = listFolder(dir);
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(sorted(listing.files),
              (std::vector<std::string>{".hidden.img", "linked.imq", "plain.imq"}));
    EXPECT_EQ(listing.folders, std::vector<std::string>{"sub"});

    const FolderListing missing = listFolder(dir / "no-such-folder");
    EXPECT_TRUE(missing.error);
    EXPECT_TRUE(missing.files.empty());
    EXPECT_TRUE(missing.folders.empty());
}

}  // namespace

// Each list is in natural order, and so is it after a sort of any order of it.
TEST(NaturalNameLess, SortsDigitRunsByValueAndKeepsATotalOrder) {
    const std::vector<std::vector<std::string>> orders = {
        // By value, not by character: F2 before F10, F10 before F100.
        {"F1.IMQ", "F2.IMQ", "F9.IMQ", "F10.IMQ", "F11.IMQ", "F100.IMQ"},
        // Several runs: the first that differs decides.
        {"C12A3.IMQ", "C12A20.IMQ", "C13A1.IMQ"},
        // Letter case does not order; it breaks a tie by the bytes (upper first).
        {"a1.imq", "B1.IMQ", "b2.imq", "C1.IMQ", "c1.imq"},
        // Equal values: fewer leading zeros first.
        {"F2.IMQ", "F02.IMQ", "F002.IMQ", "F3.IMQ"},
        // A name that is a start of another comes first; digits before letters.
        {"F", "F1", "F1A", "FA"},
        // Values longer than any integer.
        {"X99999999999999999999999", "X100000000000000000000000"},
        // Bytes that are not text keep places of their own, after ASCII.
        {"Z1",
         "\xC3\xA9"
         "1",
         "\xFF"
         "1",
         "\xFF"
         "2"},
    };
    for (const std::vector<std::string>& order : orders) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(NaturalNameLess(order[i], order[i])) << order[i];
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                EXPECT_TRUE(NaturalNameLess(order[i], order[j])) << order[i] << " < " << order[j];
                EXPECT_FALSE(NaturalNameLess(order[j], order[i])) << order[j] << " > " << order[i];
            }
        }
        std::vector<std::string> shuffled(order.rbegin(), order.rend());
        std::sort(shuffled.begin(), shuffled.end(), NaturalNameLess);
        EXPECT_EQ(shuffled, order);
    }
}
