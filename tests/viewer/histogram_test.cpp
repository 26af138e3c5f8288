// The histogram panel and the stretch through the form: limits set by hand,
// by typing, by dragging the markers and by percentiles, with gamma; only the
// colour table changes, "Original" undoes it, Save keeps it and Copy does not.
#include "viewer_testing.h"

#include "histogrampanel.h"
#include "imagecontrol.h"
#include "messages.h"
#include "savedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using viewer_testing::Pixels;
using viewer_testing::ViewerTest;

// Two values: the first `darkLines` lines 20, the rest 220.
pdsenc::Image twoValues(int darkLines) {
    pdsenc::Image image;
    for (int y = 0; y < image.height; ++y) {
        std::fill_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width, image.width,
                    std::uint8_t(y < darkLines ? 20 : 220));
    }
    return image;
}

// The grey level colour-table entry i shows.
int shownLevel(const TFullResView& view, int entry) {
    return qGray(view.DisplayBitmap().color(entry));
}

class StretchTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FView = open(writePattern());
        FView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FView.get()));
    }

    void showPanel() {
        FView->ShowHistogramClick();
        ASSERT_FALSE(FView->controls().HistogramDock->isHidden());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Types into a value box and confirms with Enter.
    static void type(QAbstractSpinBox* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    std::unique_ptr<TFullResView> FView;
};

// ---- Limits -------------------------------------------------------------------

struct TableCase {
    const char* name;
    double low;
    double high;
    double gamma;
    std::vector<std::pair<int, int>> entries;  // entry, grey level: worked by hand
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class StretchTableTest : public StretchTest, public ::testing::WithParamInterface<TableCase> {};

// An 8-bit frame's entries are its values: value v is shown in
// 255 ((v - low) / (high - low))^(1 / gamma), rounded, black below, white above.
TEST_P(StretchTableTest, WritesTheColourTableOnly) {
    const TableCase& c = GetParam();
    const std::vector<std::uint8_t> before = Pixels(FView->DisplayBitmap());
    if (c.gamma != 1.0) {
        FView->controls().Histogram->Gamma->setValue(c.gamma);
    }
    FView->StretchToLimits(c.low, c.high);
    for (const auto& [entry, level] : c.entries) {
        EXPECT_EQ(shownLevel(*FView, entry), level) << "entry " << entry;
    }
    for (int i = 1; i < 256; ++i) {
        ASSERT_GE(shownLevel(*FView, i), shownLevel(*FView, i - 1)) << i;
        ASSERT_EQ(qRed(FView->DisplayBitmap().color(i)), qBlue(FView->DisplayBitmap().color(i)));
    }
    EXPECT_EQ(Pixels(FView->DisplayBitmap()), before) << "not a pixel changes";
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(FView->controls().Histogram->LowValue->value(), c.low);
    EXPECT_EQ(FView->controls().Histogram->HighValue->value(), c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, StretchTableTest,
    ::testing::Values(
        TableCase{"Linear",
                  50,
                  150,
                  1.0,
                  {{0, 0}, {50, 0}, {51, 3}, {100, 128}, {149, 252}, {150, 255}, {255, 255}}},
        // 255 sqrt(1/4) = 127.5; 255 sqrt(3/4) = 220.8.
        TableCase{"Gamma2", 0, 255, 2.0, {{0, 0}, {64, 128}, {191, 221}, {255, 255}}},
        // 255 (1/2)^2 = 63.75.
        TableCase{"GammaHalf", 100, 200, 0.5, {{100, 0}, {150, 64}, {200, 255}}},
        // Equal limits: a step.
        TableCase{"Step", 90, 90, 1.0, {{0, 0}, {89, 0}, {90, 255}, {255, 255}}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(StretchTest, TypedLimitsApplyOnEnterInEitherOrder) {
    showPanel();
    type(FView->controls().Histogram->LowValue, QStringLiteral("30"));
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(FView->StretchLow(), 30);
    EXPECT_EQ(FView->StretchHigh(), 255);
    EXPECT_EQ(shownLevel(*FView, 30), 0);
    EXPECT_EQ(shownLevel(*FView, 31), 1);
    // Black above white is taken in order: 100 to 240.
    type(FView->controls().Histogram->HighValue, QStringLiteral("100"));
    type(FView->controls().Histogram->LowValue, QStringLiteral("240"));
    EXPECT_EQ(FView->StretchLow(), 100);
    EXPECT_EQ(FView->StretchHigh(), 240);
    EXPECT_EQ(shownLevel(*FView, 100), 0);
    EXPECT_EQ(shownLevel(*FView, 240), 255);
    // Enter in a value box presses no button of the panel.
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
}

// The nearer marker takes the press and follows the drag.
TEST_F(StretchTest, DraggingTheMarkersStretches) {
    showPanel();
    HistogramView* view = FView->controls().Histogram->View;
    const auto at = [view](double value) {
        return QPoint(static_cast<int>(std::lround(view->columnOf(value))), view->height() / 2);
    };
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(60));
    QTest::mouseMove(view, at(80));
    QMouseEvent move(QEvent::MouseMove, QPointF(at(80)), view->mapToGlobal(QPointF(at(80))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(80));
    EXPECT_NEAR(FView->StretchLow(), 80, 1) << "a column stands for about a value";
    EXPECT_EQ(FView->StretchHigh(), 255);
    EXPECT_EQ(FView->controls().Histogram->LowValue->value(), FView->StretchLow());
    const int low = static_cast<int>(FView->StretchLow());
    EXPECT_EQ(shownLevel(*FView, low), 0);
    EXPECT_GT(shownLevel(*FView, low + 1), 0);

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(230));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(230));
    EXPECT_NEAR(FView->StretchHigh(), 230, 1);
    EXPECT_EQ(FView->StretchLow(), low) << "the other marker stays";
    // Dragged past the other marker, a marker stops at it.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(FView->StretchHigh()));
    QMouseEvent past(QEvent::MouseMove, QPointF(at(10)), view->mapToGlobal(QPointF(at(10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &past);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(10));
    EXPECT_EQ(FView->StretchHigh(), FView->StretchLow());
}

// ---- Percentiles ----------------------------------------------------------------

TEST_F(StretchTest, AutoStretchesBetweenThePercentilesOfTheSamples) {
    const auto view = open(writeImage("TWO.IMQ", twoValues(400), kLabel));
    view->show();
    view->ShowHistogramClick();
    EXPECT_EQ(view->controls().Histogram->LowPercent->value(), 0.5);
    EXPECT_EQ(view->controls().Histogram->HighPercent->value(), 99.5);
    view->controls().Histogram->AutoStretch->click();
    EXPECT_EQ(view->Stretch(), TFullResView::StretchMode::Percent);
    EXPECT_EQ(view->StretchLow(), 20);
    EXPECT_EQ(view->StretchHigh(), 220);
    EXPECT_EQ(shownLevel(*view, 20), 0);
    EXPECT_EQ(shownLevel(*view, 120), 128);
    EXPECT_EQ(shownLevel(*view, 220), 255);
    EXPECT_EQ(view->controls().Histogram->LowValue->value(), 20);

    // A percentage changed stretches again: above half the samples are 220.
    view->controls().Histogram->LowPercent->setValue(60);
    EXPECT_EQ(view->StretchLow(), 220);
    EXPECT_EQ(shownLevel(*view, 219), 0);
    EXPECT_EQ(shownLevel(*view, 220), 255);
}

// A 16-bit frame: the limits are stored values, and each entry stands for
// the value it shows (its levels spread the stored range over 0..255).
TEST_F(StretchTest, WideFramesStretchTheirStoredValues) {
    // Values -1000 + 3 x + 1000 y over 300 x 5: -1000 .. 3897.
    const auto view = open(writeBytes("WIDE.IMG", viewer_testing::SignedFrameFile(300, 5, -1000)));
    ASSERT_EQ(view->ShownFrame().bits, 16);
    const std::vector<std::uint8_t> before = Pixels(view->DisplayBitmap());
    view->StretchToLimits(0, 1000);
    const Frame& frame = view->ShownFrame();
    EXPECT_EQ(shownLevel(*view, LevelOfValue(frame, -1000)), 0);
    EXPECT_EQ(shownLevel(*view, LevelOfValue(frame, 3897)), 255);
    // Entry 64 stands for -1000 + 64 x 4897 / 255 = 229.1: 255 x 0.229 = 58.
    EXPECT_EQ(shownLevel(*view, 64), 58);
    EXPECT_EQ(Pixels(view->DisplayBitmap()), before);
    EXPECT_EQ(view->controls().Histogram->LowValue->minimum(), -32768);
    EXPECT_EQ(view->controls().Histogram->HighValue->maximum(), 32767);

    // The markers show the stored range before any stretch.
    view->RestoretoOriginal1Click();
    EXPECT_EQ(view->StretchLow(), -1000);
    EXPECT_EQ(view->StretchHigh(), 3897);
    EXPECT_EQ(view->controls().Histogram->View->axisLow(), -1000);
    EXPECT_EQ(view->controls().Histogram->View->axisHigh(), 3897);
}

// Auto on a flat frame cannot stretch: the frame is shown as stored, a flat
// grey at its level, and the panel says that it has one value.
TEST_F(StretchTest, AutoOnAFlatFrameShowsItAsStoredAndSaysSo) {
    const auto view = open(writeImage("DARK.IMQ", pdsenc::FlatImage(3), kLabel));
    view->show();
    view->ShowHistogramClick();
    view->controls().Histogram->AutoStretch->click();
    EXPECT_EQ(view->DisplayBitmap().colorTable(), MakeGreyPalette());
    EXPECT_EQ(shownLevel(*view, 3), 3);
    EXPECT_EQ(view->controls().Histogram->note().toStdString(),
              "The frame has one value (DN 3): shown without a stretch");
    // A stretch that works clears the note.
    view->StretchToLimits(0, 10);
    EXPECT_EQ(view->controls().Histogram->note(), QString());
}

// Auto on a damaged frame: the lines the file did not supply (black) are not
// counted.
TEST_F(StretchTest, AutoOnADamagedFrameLeavesOutTheMissingLines) {
    pdsenc::Image image = twoValues(0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.at(x, y) = static_cast<std::uint8_t>(100 + (x + y) % 100);
        }
    }
    pdsenc::FileParts parts = pdsenc::EncodeImage(image, kLabel);
    parts.lines.resize(200);  // 600 of 800 lines missing: black
    const QString path = folder() + QStringLiteral("/CUT.IMQ");
    ASSERT_TRUE(testutils::writeFile(path.toStdString(), pdsenc::Serialize(parts)));
    const auto view = open(path);
    view->StretchToPercent(0.5, 99.5);
    EXPECT_GE(view->StretchLow(), 100);
    EXPECT_LE(view->StretchHigh(), 199);
    EXPECT_GT(view->StretchHigh(), 190);
}

// A value typed beyond the frame's range is refused whole, with the range.
TEST_F(StretchTest, TypedLimitsOutOfRangeAreRefusedNeverCutShort) {
    showPanel();
    HistogramPanel* panel = FView->controls().Histogram;
    for (const char* typed : {"300", "-5", "1000000"}) {
        SCOPED_TRACE(typed);
        type(panel->HighValue, QString::fromLatin1(typed));
        EXPECT_EQ(panel->HighValue->value(), 255);
        EXPECT_EQ(panel->LowValue->value(), 0);
        EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Off);
        EXPECT_EQ(panel->note().toStdString(),
                  std::string(typed) +
                      " is outside the values of this frame's samples (0 to 255); "
                      "not used");
    }
    type(panel->HighValue, QStringLiteral("200"));
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(FView->StretchHigh(), 200);
}

// A curve or colour cycling in place of a stretch: the panel shows no
// stretch (markers at the stored range, gamma 1) and says what is shown.
TEST_F(StretchTest, AfterACurveOrCyclingThePanelShowsWhatIsOnScreen) {
    showPanel();
    HistogramPanel* panel = FView->controls().Histogram;
    struct Case {
        const char* name;
        void (TFullResView::*tool)();
        const char* note;
    };
    const Case cases[] = {
        {"dark", &TFullResView::SensitivetoDark1Click,
         "No stretch: the curve Sensitive to Dark has replaced it"},
        {"cycle", &TFullResView::StraightCycle1Click, "No stretch: colour cycling has replaced it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FView->StretchToLimits(40, 60);
        panel->Gamma->setValue(2.0);
        (FView.get()->*c.tool)();
        EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Off);
        EXPECT_EQ(panel->LowValue->value(), 0);
        EXPECT_EQ(panel->HighValue->value(), 255);
        EXPECT_EQ(panel->View->low(), 0);
        EXPECT_EQ(panel->View->high(), 255);
        EXPECT_EQ(panel->gamma(), 1.0);
        EXPECT_EQ(panel->note().toStdString(), c.note);
        FView->StopCycleClick();
    }
}

// ---- Gamma, Original, cycling, Save and Copy -------------------------------------

TEST_F(StretchTest, GammaAloneStretchesBetweenTheMarkers) {
    showPanel();
    FView->controls().Histogram->Gamma->setValue(2.0);
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(shownLevel(*FView, 64), 128);
    EXPECT_EQ(shownLevel(*FView, 255), 255);
}

TEST_F(StretchTest, OriginalUndoesTheStretchAndPutsTheMarkersBack) {
    for (QObject* original : {static_cast<QObject*>(FView->controls().RestoretoOriginal1),
                              static_cast<QObject*>(FView->controls().Histogram->Original)}) {
        FView->StretchToLimits(40, 60);
        ASSERT_NE(FView->DisplayBitmap().colorTable(), MakeGreyPalette());
        if (auto* action = qobject_cast<QAction*>(original)) {
            action->trigger();
        } else {
            qobject_cast<QPushButton*>(original)->click();
        }
        EXPECT_EQ(FView->DisplayBitmap().colorTable(), MakeGreyPalette());
        EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Off);
        EXPECT_EQ(FView->controls().Histogram->LowValue->value(), 0);
        EXPECT_EQ(FView->controls().Histogram->HighValue->value(), 255);
    }
}

TEST_F(StretchTest, AStretchStopsCyclingAndACurveEndsTheStretch) {
    FView->StraightCycle1Click();
    FView->CyclerTimer();
    FView->StretchToLimits(0, 127);
    EXPECT_FALSE(FView->controls().Cycler->isActive());
    EXPECT_FALSE(FView->controls().StopCycle->isEnabled());
    EXPECT_EQ(shownLevel(*FView, 127), 255);
    EXPECT_EQ(shownLevel(*FView, 0), 0);

    FView->SensitivetoBright1Click();
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Off);
    // Invert builds on the stretch and keeps it.
    FView->StretchToLimits(0, 127);
    FView->bInvertClick();
    EXPECT_EQ(FView->Stretch(), TFullResView::StretchMode::Limits);
    EXPECT_EQ(shownLevel(*FView, 127), 0);
}

TEST_F(StretchTest, SaveKeepsTheStretchAndCopyIsPlainGrey) {
    FView->StretchToLimits(50, 150);
    const QString saved = folder() + QStringLiteral("/stretched.bmp");
    {
        ScopedSaveDialogHook hook(
            [&](const SaveDialogRequest&) { return std::optional<QString>(saved); });
        FView->controls().SaveFile->click();
    }
    const std::vector<std::uint8_t> bmp = testutils::readFile(saved.toStdString());
    ASSERT_EQ(bmp.size(), 641078u);
    // Colour-table entry 100 (blue, green, red, 0) at 54 + 4 x 100.
    EXPECT_EQ(bmp[54 + 400], 128);
    EXPECT_EQ(bmp[54 + 4 * 150 + 2], 255);
    EXPECT_EQ(bmp[54 + 4 * 49], 0);

    MessageBoxRecorder boxes;
    FView->CopyClick();
    const QImage grey =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(Pixels(grey), viewer_testing::PatternImage().pixels);
    EXPECT_EQ(shownLevel(*FView, 100), 128) << "the screen keeps the stretch";
}

// ---- The panel ------------------------------------------------------------------

// Counts of 20 (6,400 samples) and 220 (633,600): linear, 20's bar is a
// hundredth of 220's; log, ln 6401 / ln 633601 of it.
TEST_F(StretchTest, BarsAreLogOrLinearCounts) {
    const auto view = open(writeImage("TWO.IMQ", twoValues(8), kLabel));
    view->show();
    view->ShowHistogramClick();
    QCoreApplication::processEvents();
    HistogramView* histogram = view->controls().Histogram->View;
    const auto heightAt = [histogram](double value) {
        const std::vector<double> heights = histogram->columnHeights();
        const auto column = static_cast<std::size_t>(std::lround(histogram->columnOf(value)) -
                                                     std::lround(histogram->columnOf(0)));
        return heights.at(column);
    };
    EXPECT_TRUE(view->controls().Histogram->LogCounts->isChecked());
    EXPECT_NEAR(heightAt(20), std::log(6401.0) / std::log(633601.0), 1e-9);
    EXPECT_DOUBLE_EQ(heightAt(220), 1.0);
    EXPECT_EQ(heightAt(120), 0.0);
    view->controls().Histogram->LogCounts->setChecked(false);
    EXPECT_NEAR(heightAt(20), 6400.0 / 633600.0, 1e-12);
    EXPECT_DOUBLE_EQ(heightAt(220), 1.0);
    // Every column holds the samples of its value: together, all of them.
    EXPECT_EQ(view->ValueCounts().total, 640000u);
}

TEST_F(StretchTest, HTogglesThePanelOnTheImageTabAndTheButtonEverywhere) {
    FView->controls().ImageView->setFocus();
    QTest::keyClick(FView->controls().ImageView, 'h');
    EXPECT_FALSE(FView->controls().HistogramDock->isHidden());
    EXPECT_TRUE(FView->controls().ShowHistogram->isChecked());
    QTest::keyClick(FView->controls().ImageView, 'H');
    EXPECT_TRUE(FView->controls().HistogramDock->isHidden());
    EXPECT_FALSE(FView->controls().ShowHistogram->isChecked());
    FView->controls().Tabs->setCurrentIndex(1);
    QTest::keyClick(FView->controls().LabelView, 'h');
    EXPECT_TRUE(FView->controls().HistogramDock->isHidden()) << "H is the image tab's";
    FView->controls().ShowHistogram->click();
    EXPECT_FALSE(FView->controls().HistogramDock->isHidden());
    // The dock's own close button hides it; the tool bar button follows.
    FView->controls().HistogramDock->close();
    EXPECT_FALSE(FView->controls().ShowHistogram->isChecked());
}

TEST_F(StretchTest, AFileThatCannotBeReadHasNothingToStretch) {
    const auto view = open(folder() + QStringLiteral("/GONE.IMQ"));
    view->StretchToLimits(10, 20);
    EXPECT_EQ(view->DisplayBitmap().colorTable(), MakeGreyPalette());
    EXPECT_FALSE(view->controls().Histogram->AutoStretch->isEnabled());
    EXPECT_FALSE(view->controls().Histogram->LowValue->isEnabled());
    EXPECT_TRUE(view->controls().Histogram->View->columnHeights().size() > 0);
    for (const double height : view->controls().Histogram->View->columnHeights()) {
        ASSERT_EQ(height, 0.0);
    }
}

}  // namespace
