// The browser on the files real volumes hold: uncompressed frames and their
// labels listed once, thumbnails of frames of other sizes, and lookalikes
// shown as cells that cannot be read, with the reason and the label.
#include "browser_testing.h"

#include "pdslayouts.h"
#include "thumbimage.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

using browser_testing::BrowserTest;

pdsenc::Bytes textBytes(const std::string& s) {
    return pdsenc::Bytes(s.begin(), s.end());
}

class VolumesTest : public BrowserTest {
protected:
    // The whole path is compared, so a name is looked up in the test's own folder. The result is
    // null when no listed cell has the file; the two later tests assert against that before they
    // use the cell.
    TThumbImage* thumb(const QString& name) {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (FForm->list().at(i)->Path == folder.file(name)) {
                return FForm->list().at(i)->Thumb;
            }
        }
        return nullptr;
    }
};

TEST_F(VolumesTest, DataFilesAreListedOnceAndLabelsOnlyWithoutTheirData) {
    folder.image(QStringLiteral("A.IMQ"));
    pdsenc::RawFramePlan raw;
    raw.width = 30;
    raw.height = 20;
    raw.values = pdsenc::PlanetValues(1, 30, 20, 0, 255);
    raw.dataName = "F.IMG";
    folder.write(QStringLiteral("F.IMG"), pdsenc::RawSamples(raw));
    folder.write(QStringLiteral("F.LBL"), textBytes(pdsenc::DetachedLabel(raw)));
    folder.write(QStringLiteral("g.img"), pdsenc::AttachedRawFile(raw));
    // The label is built again from the same frame after its data name changes, so lonely.lbl
    // names a file that is never written. That is why it stays in the list, while F.LBL, whose
    // F.IMG lies beside it, does not.
    raw.dataName = "ELSEWHERE.IMG";
    folder.write(QStringLiteral("lonely.lbl"), textBytes(pdsenc::DetachedLabel(raw)));
    folder.write(QStringLiteral("notes.txt"), textBytes("not an image"));
    open();
    std::vector<QString> listed = paths();
    // Sorting takes the browser's own order out of the comparison. QString compares by code unit,
    // so capitals come first: A, F, g, lonely.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<QString>{folder.file("A.IMQ"), folder.file("F.IMG"),
                                            folder.file("g.img"), folder.file("lonely.lbl")}));
    EXPECT_EQ(thumb(QStringLiteral("F.IMG"))->State().condition, FileCondition::Sound);
    EXPECT_EQ(thumb(QStringLiteral("g.img"))->Picture().size(), QSize(30, 20));
    // The label whose data file is missing says so in its cell.
    EXPECT_EQ(thumb(QStringLiteral("lonely.lbl"))->State().reason,
              QStringLiteral("the image's data file \"ELSEWHERE.IMG\" is missing"));
}

TEST_F(VolumesTest, ThumbnailsOfOtherSizesKeepTheirShapeInTheMiddleOfTheCell) {
    const pdsenc::Image mars = pdsenc::PlanetImageSized(4, 1204, 1056);
    folder.write(QStringLiteral("MARS.IMQ"),
                 pdsenc::Serialize(pdsenc::EncodeLabelledFrame(pdsenc::MarsFramePlan(mars))));
    const pdsenc::Image browse = pdsenc::PlanetImageSized(6, 300, 264);
    folder.write(QStringLiteral("BROWSE.IBG"), pdsenc::BrowseImageFile(browse));
    open();

    // 1204 x 1056 in blocks of 13: 93 x 82, the top-left pixel of each block.
    TThumbImage* big = thumb(QStringLiteral("MARS.IMQ"));
    ASSERT_NE(big, nullptr);
    const QImage& picture = big->Picture();
    // 1204 / 13 is 92.6 and 1056 / 13 is 81.2, both rounded up, so the part blocks at the right
    // and bottom edges get a pixel too.
    ASSERT_EQ(picture.size(), QSize(93, 82));
    // The offsets centre the picture in a square of 100: (100 - 93) / 2 = 3 and (100 - 82) / 2 =
    // 9, rounded down.
    EXPECT_EQ(big->PictureRect(), QRect(3, 9, 93, 82));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The last pixel, (92, 81), comes from (1196, 1053), still inside the 1204 x 1056
            // frame.
            ASSERT_EQ(picture.pixelIndex(x, y), mars.at(x * 13, y * 13)) << x << "," << y;
        }
    }
    // The frame lies around the picture, in the blue of a sound file.
    const QImage shown = big->grab().toImage();
    // The two points are opposite corners of PictureRect: 3 + 93 - 1 = 95 and 9 + 82 - 1 = 90. The
    // mask drops the alpha byte, leaving red, green and blue.
    EXPECT_EQ(shown.pixel(3, 9) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(95, 90) & 0xFFFFFF, 0x0000FFu);

    TThumbImage* small = thumb(QStringLiteral("BROWSE.IBG"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Picture().size(), QSize(100, 88));
    // Blocks of 3 turn 300 x 264 into exactly 100 x 88, so the last pixel is taken from (99 * 3,
    // 87 * 3).
    EXPECT_EQ(small->Picture().pixelIndex(99, 87), browse.at(297, 261));
}

TEST_F(VolumesTest, ALookalikeIsARedCellWithItsReasonBesideItsLabel) {
    folder.write(QStringLiteral("OTHER.IMQ"), pdsenc::OtherCompressionFile("PREDICTIVE-7"));
    open();
    TThumbImage* cell = thumb(QStringLiteral("OTHER.IMQ"));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->Picture().isNull());
    EXPECT_EQ(cell->State().condition, FileCondition::Unreadable);
    const QString why =
        QStringLiteral("cannot be read: encoded as \"PREDICTIVE-7\", which ORN does not read");
    EXPECT_EQ(cell->ShownHint(), folder.file("OTHER.IMQ") + u'\n' + why);

    // The handler is called directly, without a mouse event, and its effects are checked straight
    // after, so the preview must be filled in before it returns.
    FForm->PreviewClick(cell);
    EXPECT_TRUE(FForm->controls().PreviewDetails->toPlainText().contains(
        QStringLiteral("ENCODING_TYPE = \"PREDICTIVE-7\"")));
    const auto* reason = FForm->findChild<QLabel*>(QStringLiteral("PreviewReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), why);
    EXPECT_FALSE(FForm->controls().FullView->isEnabled());
}

}  // namespace
