// The status line under the grid: how many images the directory holds and,
// as their cells are drawn, how many are damaged or unreadable; the selected
// file's size and frame (with the sample type of a 16-bit frame). And the
// label panel's scroll bars.
#include "browser_testing.h"

#include "directorylistbox.h"
#include "pdslayouts.h"
#include "statusline.h"
#include "thumbimage.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <set>

namespace {

using browser_testing::BrowserTest;

const QString kDot = QStringLiteral(" \u00B7 ");

// Sizes as Qt's English locale writes them, commas between thousands.
QString bytes(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    return QLocale(QLocale::English).toString(size) + (size == 1 ? " byte" : " bytes");
}

pdsenc::Bytes text(const std::string& s) {
    return pdsenc::Bytes(s.begin(), s.end());
}

// Lines 1 to `lines` of a frame: damaged, "only N of 800 lines".
pdsenc::Bytes truncatedFile(int lines) {
    pdsenc::FileParts parts = pdsenc::EncodeImage(pdsenc::FlatImage(70), {"PRODUCT_ID = CUT"});
    parts.lines.resize(static_cast<std::size_t>(lines));
    return pdsenc::Serialize(parts);
}

// An uncompressed 16-bit frame with its label at the start.
pdsenc::Bytes sixteenBitFile(int width, int height, bool bigEndian, bool isSigned) {
    pdsenc::RawFramePlan raw;
    raw.width = width;
    raw.height = height;
    raw.bits = 16;
    raw.bigEndian = bigEndian;
    raw.isSigned = isSigned;
    raw.values = pdsenc::PlanetValues(3, width, height, isSigned ? -2000 : 0, 4095);
    return pdsenc::AttachedRawFile(raw);
}

class StatusTest : public BrowserTest {
protected:
    QString counts() const { return FForm->controls().StatusCounts->text(); }
    QString selected() const { return FForm->controls().StatusSelected->text(); }
    int indexOf(const QString& name) const {
        for (int i = 0; i < FForm->list().count(); ++i) {
            if (FForm->list().at(i)->Path == folder.file(name)) {
                return i;
            }
        }
        return -1;
    }
    void select(const QString& name) { FForm->selectEntry(indexOf(name)); }
    // "N images · D drawn · X damaged · Y unreadable"
    static QString line(int images, int drawn, int damaged, int unreadable) {
        return QStringLiteral("%1 images").arg(images) + kDot +
               QStringLiteral("%1 drawn").arg(drawn) + kDot +
               QStringLiteral("%1 damaged").arg(damaged) + kDot +
               QStringLiteral("%1 unreadable").arg(unreadable);
    }
};

TEST_F(StatusTest, CountsGrowAsCellsAreDrawn) {
    for (int i = 0; i < 22; ++i) {
        folder.image(QStringLiteral("%1.imq").arg(i, 2, 10, QChar(u'0')));
    }
    folder.write("cut.imq", truncatedFile(312));
    folder.write("bad.img", text("not an image at all"));
    open();  // 4 columns by 5 rows drawn: 20 of the 24 cells
    const int cut = indexOf("cut.imq");
    const int bad = indexOf("bad.img");
    // The first page's share of the two, by where the file system listed them.
    EXPECT_EQ(counts(), line(24, 20, cut < 20 ? 1 : 0, bad < 20 ? 1 : 0));
    EXPECT_EQ(FForm->list().drawnCount(), 20);

    FForm->controls().ThumbScroll->setValue(23);  // the last page: every cell drawn
    EXPECT_EQ(counts(), line(24, 24, 1, 1));
    FForm->controls().ThumbScroll->setValue(0);
    EXPECT_EQ(counts(), line(24, 24, 1, 1)) << "each file counted once";

    // An unreadable file is tried again at each redraw: once it reads, it counts as sound.
    pdsenc::RawFramePlan raw;
    raw.width = 30;
    raw.height = 20;
    raw.values = pdsenc::PlanetValues(1, 30, 20, 0, 255);
    folder.write("bad.img", pdsenc::AttachedRawFile(raw));
    FForm->controls().ThumbScroll->setValue(bad);
    EXPECT_EQ(counts(), line(24, 24, 1, 0));

    // Another directory starts again.
    folder.mkdir("one");
    folder.image("one/only.imq");
    FForm->controls().DirList->setDirectory(folder.file("one"));
    EXPECT_EQ(counts(), QStringLiteral("1 image") + kDot + "1 drawn" + kDot + "0 damaged" + kDot +
                            "0 unreadable");
    folder.mkdir("none");
    FForm->controls().DirList->setDirectory(folder.file("none"));
    EXPECT_EQ(counts(), "0 images");
}

TEST_F(StatusTest, NoCellDrawnNothingCounted) {
    folder.write("cut.imq", truncatedFile(10));
    folder.image("a.imq");
    open();
    browser_testing::SetGridSize(*FForm, 100, 468);  // no column
    FForm->ScanDirectory();
    EXPECT_EQ(counts(), line(2, 0, 0, 0));
}

TEST_F(StatusTest, TheSelectedFilesSizeAndFrame) {
    folder.image("flat.imq");
    folder.write("cut.imq", truncatedFile(312));
    folder.write("msb.img", sixteenBitFile(30, 20, true, false));
    folder.write("lsb.img", sixteenBitFile(64, 48, false, true));
    pdsenc::RawFramePlan eight;
    eight.width = 40;
    eight.height = 10;
    eight.values = pdsenc::PlanetValues(2, 40, 10, 0, 255);
    folder.write("eight.img", pdsenc::AttachedRawFile(eight));
    folder.write("bad.img", text("not an image at all"));
    folder.image("gone.imq");
    open();
    EXPECT_EQ(selected(), "") << "nothing selected";
    struct Case {
        const char* name;
        QString facts;  // between the size and the name
    };
    const Case cases[] = {
        {"flat.imq", "800 \u00D7 800"},
        {"cut.imq", "800 \u00D7 800"},  // damaged: the frame as the label gives it
        {"msb.img", "30 \u00D7 20" + kDot + "16-bit MSB_UNSIGNED_INTEGER"},
        {"lsb.img", "64 \u00D7 48" + kDot + "16-bit LSB_INTEGER"},
        {"eight.img", "40 \u00D7 10"},  // 8-bit: no sample type
        {"bad.img", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.name);
        const QString path = folder.file(c.name);
        EXPECT_EQ(selected(), bytes(path) + kDot + c.facts + kDot + c.name);
    }
    EXPECT_TRUE(bytes(folder.file("flat.imq")).contains(u',')) << "a size above a thousand";
    // A file gone since the scan has no size to tell.
    folder.remove("gone.imq");
    select("gone.imq");
    EXPECT_EQ(selected(), "cannot be read" + kDot + "gone.imq");
    EXPECT_EQ(FForm->controls().StatusSelected->textFormat(), Qt::PlainText);
    FForm->ScanDirectory();
    EXPECT_EQ(selected(), "") << "a scan selects nothing";
}

// Too long for its room, the selected file's facts are cut in the middle, so
// that the size and the end of the name stay in sight, with the whole text as
// the hint; with room enough they are whole and there is no hint.
TEST_F(StatusTest, TheSelectedFactsAreCutInTheMiddleWithTheWholeTextAsTheHint) {
    folder.image("LIMB10_A_LONG_PRODUCT_NAME.IMQ");
    open();
    browser_testing::SetClientSize(*FForm, browser_testing::kDesignedClientWidth,
                                   browser_testing::kDesignedClientHeight);
    select("LIMB10_A_LONG_PRODUCT_NAME.IMQ");
    auto* part = dynamic_cast<ElidedLabel*>(FForm->controls().StatusSelected);
    ASSERT_NE(part, nullptr);
    const QString whole = selected();
    ASSERT_TRUE(whole.endsWith(QLatin1String("LIMB10_A_LONG_PRODUCT_NAME.IMQ")));
    const auto hint = [part] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), part->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(part, &help);
        return part->toolTip();
    };

    part->setFixedWidth(120);
    const QString cut = part->shownText();
    EXPECT_NE(cut, whole);
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_EQ(cut.front(), whole.front());
    EXPECT_TRUE(cut.endsWith(QLatin1String(".IMQ"))) << cut.toStdString();
    EXPECT_EQ(hint(), whole);

    part->setFixedWidth(2000);
    EXPECT_EQ(part->shownText(), whole);
    EXPECT_EQ(hint(), QString());
}

// A name is shown as the text it is.
TEST_F(StatusTest, NamesArePlainText) {
    folder.image("<b>bold<i>.imq");
    open();
    FForm->selectEntry(0);
    EXPECT_TRUE(selected().endsWith("<b>bold<i>.imq"));
    EXPECT_EQ(FForm->controls().StatusSelected->textFormat(), Qt::PlainText);
    EXPECT_EQ(FForm->controls().StatusCounts->textFormat(), Qt::PlainText);
}

// Long label lines and long labels can be read through the panel's scroll bars.
TEST_F(StatusTest, TheLabelPanelScrollsToItsLongestLineAndLastLine) {
    std::vector<std::string> label{"NOTE = \"" + std::string(400, 'x') + "\""};
    for (int i = 0; i < 60; ++i) {
        label.push_back("LINE_" + std::to_string(i) + " = " + std::to_string(i));
    }
    folder.write("long.imq", pdsenc::EncodeFile(pdsenc::FlatImage(5), label));
    folder.image("short.imq");
    open();
    select("long.imq");
    QScrollBar* across = FForm->controls().PreviewDetails->horizontalScrollBar();
    QScrollBar* down = FForm->controls().PreviewDetails->verticalScrollBar();
    // The text is laid out, and the bars set, from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return across->isVisible() && down->isVisible(); }, 5000));
    EXPECT_GT(across->maximum(), 0);
    EXPECT_GT(down->maximum(), 0);
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    // The end of the long line comes into sight across, the last line down.
    const QRect view = FForm->controls().PreviewDetails->viewport()->rect();
    QTextCursor longEnd = FForm->controls().PreviewDetails->textCursor();
    longEnd.movePosition(QTextCursor::Start);
    longEnd.movePosition(QTextCursor::EndOfBlock);
    const int x = FForm->controls().PreviewDetails->cursorRect(longEnd).center().x();
    EXPECT_TRUE(x >= view.left() && x <= view.right()) << x;
    QTextCursor last = longEnd;
    last.movePosition(QTextCursor::End);
    const int y = FForm->controls().PreviewDetails->cursorRect(last).center().y();
    EXPECT_TRUE(y >= view.top() && y <= view.bottom()) << y;
    // A label that fits shows no bars.
    select("short.imq");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !across->isVisible() && !down->isVisible(); }, 5000));
}

}  // namespace
