// The list's selection of several files without a window: Ctrl toggles,
// Shift ranges from the anchor, select all, and the current file beside them.
#include "thumblist.h"

#include "browser_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using browser_testing::BrowseFolder;

// Plays short scripts of selection calls on a ThumbList and compares the state they leave. A
// SelectionCase holds the steps and the set, current file and anchor expected after the last one.
// The folder is listed before the steps run, because an index means a place in that listing. A
// separate test lists the same folder twice to see the selection dropped.
constexpr int kFiles = 8;

enum class Op { Select, Toggle, Extend, All, Clear };

struct Step {
    Op op;
    int index = -1;  // unused for All and Clear
};

struct SelectionCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> selected;
    int current;  // -1: none
    int anchor;   // -1: none
};

class MultiSelectTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(MultiSelectTest, KeepsTheSetTheCurrentFileAndTheAnchor) {
    const SelectionCase& c = GetParam();
    BrowseFolder folder;
    for (int i = 0; i < kFiles; ++i) {
        folder.image(QStringLiteral("F%1.IMQ").arg(i));
    }
    ThumbList list;
    list.listDirectory(folder.path());
    // The cases use indices up to 7, so a short listing has to stop the test before the steps run.
    ASSERT_EQ(list.count(), kFiles);
    for (const Step& step : c.steps) {
        switch (step.op) {
            case Op::Select:
                list.select(step.index);
                break;
            case Op::Toggle:
                list.toggle(step.index);
                break;
            case Op::Extend:
                list.extendTo(step.index);
                break;
            case Op::All:
                list.selectAll();
                break;
            case Op::Clear:
                list.clearSelection();
                break;
        }
    }
    EXPECT_EQ(list.selectedIndices(), c.selected);
    EXPECT_EQ(list.selectedCount(), static_cast<int>(c.selected.size()));
    // Asks about each index, so that a file wrongly left in the set is found as well as a missing
    // one.
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(list.isSelected(i),
                  std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end())
            << "entry " << i;
    }
    EXPECT_EQ(list.selectedIndex(), c.current);
    if (c.current >= 0) {
        EXPECT_EQ(list.selectedFile(), list.at(c.current)->File);
    } else {
        EXPECT_TRUE(list.selectedFile().isEmpty());
    }
    EXPECT_EQ(list.anchor(), c.anchor);
}

// A toggle makes its file current and the anchor even when it takes the file out: select 1, toggle
// 4, toggle 1 leaves {4} with both at 1. An extension replaces the set with the span from the
// anchor and leaves the anchor alone: from 4 to 7 and then to 1 gives 1 to 4, not 1 to 7. With no
// anchor, the target becomes the anchor too.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiSelectTest,
    ::testing::Values(
        SelectionCase{"nothing", {}, {}, -1, -1},
        SelectionCase{"one click", {{Op::Select, 3}}, {3}, 3, 3},
        SelectionCase{"a click drops the others",
                      {{Op::Select, 1}, {Op::Toggle, 4}, {Op::Select, 6}},
                      {6},
                      6,
                      6},
        SelectionCase{
            "toggles add", {{Op::Select, 1}, {Op::Toggle, 4}, {Op::Toggle, 6}}, {1, 4, 6}, 6, 6},
        SelectionCase{"toggle takes out but stays current",
                      {{Op::Select, 1}, {Op::Toggle, 4}, {Op::Toggle, 1}},
                      {4},
                      1,
                      1},
        SelectionCase{"range forwards", {{Op::Select, 2}, {Op::Extend, 5}}, {2, 3, 4, 5}, 5, 2},
        SelectionCase{"range backwards", {{Op::Select, 5}, {Op::Extend, 2}}, {2, 3, 4, 5}, 2, 5},
        SelectionCase{"range shrinks from the same anchor",
                      {{Op::Select, 2}, {Op::Extend, 6}, {Op::Extend, 3}},
                      {2, 3},
                      3,
                      2},
        SelectionCase{"range across the anchor",
                      {{Op::Select, 4}, {Op::Extend, 7}, {Op::Extend, 1}},
                      {1, 2, 3, 4},
                      1,
                      4},
        SelectionCase{"range from a toggled anchor replaces the set",
                      {{Op::Select, 0}, {Op::Toggle, 5}, {Op::Extend, 7}},
                      {5, 6, 7},
                      7,
                      5},
        SelectionCase{"range with no anchor is one file", {{Op::Extend, 3}}, {3}, 3, 3},
        SelectionCase{"all keeps the current file",
                      {{Op::Select, 2}, {Op::All}},
                      {0, 1, 2, 3, 4, 5, 6, 7},
                      2,
                      2},
        SelectionCase{"all with nothing current", {{Op::All}}, {0, 1, 2, 3, 4, 5, 6, 7}, -1, -1},
        SelectionCase{"cleared", {{Op::Select, 2}, {Op::Extend, 4}, {Op::Clear}}, {}, -1, -1}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) {
        // Googletest takes only letters, digits and underscores in a case name, so the spaces are
        // replaced; the texts must also differ from one another.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(MultiSelectTest, ANewListingDropsTheSelection) {
    BrowseFolder folder;
    folder.image(QStringLiteral("A.IMQ"));
    folder.image(QStringLiteral("B.IMQ"));
    ThumbList list;
    list.listDirectory(folder.path());
    list.select(0);
    list.extendTo(1);
    ASSERT_EQ(list.selectedCount(), 2);
    // The folder has not changed, so it is the listing itself that drops the selection, not a
    // vanished file.
    list.listDirectory(folder.path());
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.anchor(), -1);
    EXPECT_EQ(list.selectedIndex(), -1);
}

}  // namespace
