// The viewer's palette tools and colour cycling: inverting, the contrast curves,
// restoring the original levels, and the cycles driven by the timer.
#include "tfullresview.h"
#include "colourcycler.h"
#include "commandkeys.h"
#include "greypalette.h"
#include "histogrampanel.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "pdsimage.h"
#include "readout.h"
#include "savedialog.h"
#include "utils.h"
#include "viewerlayout.h"
#include "viewzoom.h"
#include "zoompan.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>

void TFullResView::applyGreyLevels(const GreyLevels& levels) {
    SetGreyLevels(&FControls->Image->Picture(), levels);
    colourTableChanged();
}

// Builds on the colours of the moment, a stretch's too; the stretch stays
// the one the next frame is shown with.
void TFullResView::bInvertClick() {
    StopCycleClick();
    InvertColourTable(&FControls->Image->Picture());
    colourTableChanged();
}

// The plain grey ramp: no stretch, and the histogram's markers back at the
// limits that show the frame as it is stored.
void TFullResView::ToolsClick() {
    StopCycleClick();
    resetStretchLimits();
    FControls->Histogram->resetGamma();
    FControls->Histogram->setNote(QString());
    applyGreyLevels(IdentityLevels());
}

void TFullResView::RestoretoOriginal1Click() {
    ToolsClick();
}

void TFullResView::SensitivetoDark1Click() {
    StopCycleClick();
    stretchReplaced(QStringLiteral("the curve Sensitive to Dark"));
    applyGreyLevels(DarkLevels());
}

void TFullResView::SensitivetoBright1Click() {
    StopCycleClick();
    stretchReplaced(QStringLiteral("the curve Sensitive to Bright"));
    applyGreyLevels(BrightLevels());
}

void TFullResView::SensitivetoMidrange1Click() {
    StopCycleClick();
    stretchReplaced(QStringLiteral("the curve Sensitive to Midrange"));
    applyGreyLevels(MidrangeLevels());
}

void TFullResView::startCycle() {
    stretchReplaced(QStringLiteral("colour cycling"));
    FControls->Cycler->start();
    updateActions();
}

void TFullResView::stretchReplaced(const QString& what) {
    const bool wasOn = FStretch.mode() != StretchMode::Off;
    FStretch.reset(FFrame);
    HistogramPanel* panel = FControls->Histogram;
    panel->setLimits(FStretch.low(), FStretch.high());
    panel->resetGamma();
    panel->setNote(wasOn ? QStringLiteral("No stretch: %1 has replaced it").arg(what)
                         : QStringLiteral("No stretch: %1 is shown").arg(what));
}

void TFullResView::StraightCycle1Click() {
    FCycler->startStraight();
    startCycle();
}

void TFullResView::HighContrastCycle1Click() {
    FCycler->startHighContrast();
    startCycle();
}

void TFullResView::RandomCycle1Click() {
    FCycler->startRandom();
    startCycle();
}

void TFullResView::CyclerTimer() {
    applyGreyLevels(FCycler->tick());
}

void TFullResView::StopCycleClick() {
    FControls->Cycler->stop();
    updateActions();
}
