// Decoding into the program's 8-bit QImage and the unit-level label.
#include <gtest/gtest.h>

#include "greypalette.h"
#include "pdsencoder.h"
#include "pdsimage.h"
#include "testimages.h"
#include "testutils.h"

namespace {

// Encodes an invented image to disk, loads it, and compares pixels and label with what went in; a
// second load, from a missing path, then checks the failure case.
TEST(QtImage, DecodesIntoIndexedBitmapKeepingSizeFormatAndColourTable) {
    testutils::TempDir dir;
    const pdsenc::Image planet = pdsenc::PlanetImage(8);
    const std::string path = dir.file("PLANET.IMQ");
    ASSERT_TRUE(testutils::writeFile(path, pdsenc::EncodeFile(planet, {"LINE ONE", "LINE \xE9"})));

    QImage bitmap = MakeImageBitmap();
    // Taken before the load, so the later comparison shows that loading leaves the table as it
    // was.
    const auto table = bitmap.colorTable();
    EXPECT_EQ(LoadPdsImage(QString::fromStdString(path), &bitmap), QString());
    EXPECT_EQ(bitmap.size(), QSize(800, 800));
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bitmap.colorTable(), table);
    // Steps through rows 0, 37, 74 and so on to 777, each compared over its full width.
    for (int y = 0; y < 800; y += 37) {
        for (int x = 0; x < 800; ++x) {
            ASSERT_EQ(bitmap.constScanLine(y)[x], planet.at(x, y));
        }
    }
    // Every label byte is one character.
    EXPECT_EQ(LabelTextString(), QString::fromLatin1("LINE ONE\r\nLINE \xE9\r\n"));

    // A failed load has to return its message and keep the label text of the last good load.
    EXPECT_EQ(LoadPdsImage(QStringLiteral("/no/such/file.imq"), &bitmap),
              QStringLiteral("File not found"));
    EXPECT_EQ(LabelTextString(), QString::fromLatin1("LINE ONE\r\nLINE \xE9\r\n"));
}

TEST(QtImage, GreyPaletteIsTheRamp) {
    const auto table = MakeGreyPalette();
    ASSERT_EQ(table.size(), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i], qRgb(i, i, i));
    }
}

}  // namespace
