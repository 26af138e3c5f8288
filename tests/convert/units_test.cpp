// The converter's pieces that the end-to-end runs see only in part: which
// names the scan takes, output names, the damage report's wording and the
// progress line.
#include <gtest/gtest.h>

#include <QString>

#include "console.h"
#include "convertfile.h"
#include "damage.h"
#include "inputscan.h"
#include "pdsfile.h"

namespace {

// All names go to ImageNamesToList in one call, because whether a label is taken depends on its
// neighbours. X.LBL is left out since x.img is in the same list, z.lbl since Z.IMQ is, and
// lonely.Lbl is taken since nothing shares its stem. A row added here can change the answer for
// another row.
TEST(Names, TheScanTakesImagesAndLabelsWithoutTheirDataWhateverTheirCase) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"ABC.IMQ", true},
        {"abc.Ibg", true},
        {".imq", true},
        {"a.b.ibg", true},
        {"abc.imq.bak", false},
        {"abc", false},
        {"abcimq", false},
        {"x.im", false},
        {"x.imqq", false},
        {"x.img", true},
        {"imq.", false},
        {"x.ibg ", false},
        // A label is listed by its data file, unless that is not beside it.
        {"X.LBL", false},
        {"lonely.Lbl", true},
        {"z.lbl", false},
        {"Z.IMQ", true},
        {"x.lbl.txt", false},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.emplace_back(c.name);
    }
    // The scan answers with indices into `names`. One flag per name makes a name wrongly listed
    // fail as well as one wrongly left out; the order of the indices is not checked.
    std::vector<bool> taken(names.size(), false);
    for (const std::size_t i : ImageNamesToList(names)) {
        taken[i] = true;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(taken[i], cases[i].taken) << cases[i].name;
    }
}

TEST(Names, OutputNamesReplaceTheLastExtension) {
    const struct {
        const char* name;
        const char* output;
    } cases[] = {
        {"PIC00042.IMQ", "PIC00042.png"},
        {"a.b.ibg", "a.b.png"},
        {".imq", ".png"},
        {"noext", "noext.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceExtension(QString::fromUtf8(c.name), QStringLiteral(".png")),
                  QString::fromUtf8(c.output))
            << c.name;
    }
}

// The undamaged starting point: each row below spoils one fact of it, so exactly one entry is
// expected from DescribeDamage. The 800 lines here match the "of 800 lines" in the wording.
DecodeReport soundReport() {
    DecodeReport r;
    r.opened = true;
    r.labelEnded = true;
    r.leaves = 300;
    r.lines = 800;
    return r;
}

TEST(Damage, EveryFactOfTheReportIsNamed) {
    const struct {
        const char* name;
        void (*damage)(DecodeReport&);
        const char* phrase;
    } cases[] = {
        {"sound", [](DecodeReport&) {}, ""},
        {"no END", [](DecodeReport& r) { r.labelEnded = false; }, "no END in the label"},
        {"no table", [](DecodeReport& r) { r.leaves = 0; }, "no code table"},
        {"few lines", [](DecodeReport& r) { r.lines = 799; }, "only 799 of 800 lines"},
        {"one short line",
         [](DecodeReport& r) {
             r.shortLines = 1;
             r.firstShortLine = 0;
         },
         "1 line yielding fewer than 800 pixels (the first is line 1)"},
        {"short lines",
         [](DecodeReport& r) {
             r.shortLines = 12;
             r.firstShortLine = 41;
         },
         "12 lines yielding fewer than 800 pixels (the first is line 42)"},
        {"truncated", [](DecodeReport& r) { r.truncated = true; }, "the file ends inside a record"},
        {"oversize", [](DecodeReport& r) { r.oversizeRecords = 2; }, "2 records longer than"},
    };
    for (const auto& c : cases) {
        DecodeReport report = soundReport();
        c.damage(report);
        const QString described = QString::fromStdString(DamageSummary(report));
        // Every string starts with the empty phrase, so the sound report needs this check of its
        // own.
        if (*c.phrase == '\0') {
            EXPECT_TRUE(described.isEmpty()) << c.name << ": " << described.toStdString();
        } else {
            EXPECT_EQ(DescribeDamage(report).size(), 1) << c.name;
            EXPECT_TRUE(described.startsWith(QString::fromUtf8(c.phrase)))
                << c.name << ": " << described.toStdString();
        }
    }
}

TEST(Progress, TheLineShowsCountPercentRateAndFileWithinTheWidth) {
    // 37 of 120 is 30.8 percent, shown cut to 30, and fills 37 * 20 / 120 = 6 of the 20 cells. The
    // text before the name takes 48 columns, so a width of 64 leaves 16: exactly
    // ".../PIC00042.IMQ".
    const Progress state{37, 120, 24.46, QStringLiteral("volume/sub/PIC00042.IMQ")};
    const QString line = ProgressLine(state, 80);
    EXPECT_EQ(line, QStringLiteral(
                        "[######--------------] 37/120  30% 24.5 files/s volume/sub/PIC00042.IMQ"));

    // Too narrow for the whole name: its start goes first.
    EXPECT_EQ(ProgressLine(state, 64),
              QStringLiteral("[######--------------] 37/120  30% 24.5 files/s .../PIC00042.IMQ"));

    // Narrower than the counts alone: cut, never longer than the terminal.
    EXPECT_LE(ProgressLine(state, 20).size(), 20);
    EXPECT_TRUE(ProgressLine(state, 0).isEmpty());

    // The percentage is padded to three places, so 100% has one blank before it where 30% has two.
    const QString done = ProgressLine({120, 120, 50, QString()}, 80);
    EXPECT_TRUE(done.startsWith(QStringLiteral("[####################] 120/120 100%")))
        << done.toStdString();
}

}  // namespace
