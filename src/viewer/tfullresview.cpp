// The full-resolution viewer form's wiring: its handlers for views and
// placement, the magnifier and keys, the palette tools and colour cycling,
// the readout, histogram and stretch, zoom, and the next and previous file.
// Its design is built in viewerlayout.cpp; copy, save and export are in
// viewercopysave.cpp.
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

namespace {

constexpr char kPlacementSection[] = "FullResWindow";

// Set by the last step of construction; resizes before it save nothing.
constexpr std::uint32_t kCreatedMarker = 1218631;

constexpr int kImageSize = 800;

constexpr char kModifiedMark[] = "[*]";

// Line ends of the label as the decoder gives it and as the clipboard gets it.
constexpr char kCrLf[] = "\r\n";

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// A window title marks where "modified" goes with "[*]", and shows "[*]"
// itself only when it is written twice: a caption made from a path shows the
// path literally.
QString literalCaption(const QString& caption) {
    QString escaped = caption;
    return escaped.replace(QLatin1String(kModifiedMark),
                           QLatin1String(kModifiedMark) + QLatin1String(kModifiedMark));
}

}  // namespace

TFullResView::TFullResView(QWidget* Owner, const ImagePath& File, QImage* Bitmap)
    : QDialog(Owner),
      FControls(std::make_unique<ViewerControls>(createViewerControls(this))),
      FCycler(std::make_unique<ColourCycler>()),
      FFile(File) {
    FZoomPan = new ZoomPan(FControls->ImageView, FControls->Image, this);
    connectHandlers();
    updateActions();

    RestoreFormPlacement(this, RegIni, text(kPlacementSection));

    FSourceBitmap = Bitmap;
    loadFile();

    FCreatedMarker = kCreatedMarker;
}

TFullResView::TFullResView(QWidget* Owner, const QString& FileName, QImage* Bitmap)
    : TFullResView(Owner, ImagePath(FileName), Bitmap) {}

TFullResView::~TFullResView() {
    qApp->removeEventFilter(this);
}

const QImage& TFullResView::DisplayBitmap() const {
    return FControls->Image->Picture();
}

double TFullResView::ViewScale() const {
    return FZoomPan->scale();
}

bool TFullResView::FitsWindow() const {
    return FZoomPan->fitsWindow();
}

void TFullResView::loadFile() {
    setWindowTitle(literalCaption(FFile.text()));
    // On black: nothing of the file decoded before shows where this one
    // supplies nothing, and a file that cannot be read shows no picture.
    const DecodedFile decoded = DecodeOnBlack(FFile, FSourceBitmap, &FFrame);
    FState = decoded.state;
    FLabel = decoded.label;
    FControls->LabelView->setPlainText(
        QString(decoded.label).replace(text(kCrLf), QStringLiteral("\n")));
    showReason();

    // The display bitmap has the frame's own size (the designed 800 x 800
    // when there is no frame to show) and the grey colour table; both bitmaps
    // hold the same pixel values, copied as they are.
    const bool shown = FState.condition != FileCondition::Unreadable;
    const QSize size = shown ? FSourceBitmap->size() : QSize(kImageSize, kImageSize);
    QImage& display = FControls->Image->Picture();
    display = QImage(size, QImage::Format_Indexed8);
    display.setColorTable(MakeGreyPalette());
    display.fill(0);
    if (shown) {
        const auto rowBytes = static_cast<std::size_t>(size.width());
        for (int y = 0; y < size.height(); ++y) {
            std::memcpy(display.scanLine(y), FSourceBitmap->constScanLine(y), rowBytes);
        }
    }
    frameLoaded();
}

void TFullResView::connectHandlers() {
    const ViewerControls& c = *FControls;
    connect(c.Tabs, &QTabBar::currentChanged, this, &TFullResView::TabsClick);

    connect(c.DoZoom, &QToolButton::clicked, this, &TFullResView::DoZoomClick);
    connect(c.MoveLeft, &QToolButton::clicked, this, &TFullResView::MoveLeftClick);
    connect(c.MoveRight, &QToolButton::clicked, this, &TFullResView::MoveRightClick);
    connect(c.Image, &ImageControl::MouseMove, this, &TFullResView::ImageMouseMove);
    // The form sees every character key before the focused control.
    qApp->installEventFilter(this);

    connect(c.bInvert, &QToolButton::clicked, this, &TFullResView::bInvertClick);
    connect(c.Tools, &QToolButton::clicked, this, &TFullResView::ToolsClick);
    connect(c.Tools, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        FControls->ProcessingMenu->popup(FControls->Tools->mapToGlobal(at));
    });
    connect(c.RestoretoOriginal1, &QAction::triggered, this,
            &TFullResView::RestoretoOriginal1Click);
    connect(c.SensitivetoDark1, &QAction::triggered, this, &TFullResView::SensitivetoDark1Click);
    connect(c.SensitivetoBright1, &QAction::triggered, this,
            &TFullResView::SensitivetoBright1Click);
    connect(c.SensitivetoMidrange1, &QAction::triggered, this,
            &TFullResView::SensitivetoMidrange1Click);
    connect(c.StraightCycle1, &QAction::triggered, this, &TFullResView::StraightCycle1Click);
    connect(c.HighContrastCycle1, &QAction::triggered, this,
            &TFullResView::HighContrastCycle1Click);
    connect(c.RandomCycle1, &QAction::triggered, this, &TFullResView::RandomCycle1Click);
    connect(c.Cycler, &QTimer::timeout, this, &TFullResView::CyclerTimer);
    connect(c.StopCycle, &QToolButton::clicked, this, &TFullResView::StopCycleClick);

    connect(c.Copy, &QToolButton::clicked, this, &TFullResView::CopyClick);
    connect(c.SaveFile, &QToolButton::clicked, this, &TFullResView::SaveFileClick);
    connect(c.ExportFile, &QToolButton::clicked, this, &TFullResView::ExportClick);

    connect(c.Image, &ImageControl::MouseMove, this, &TFullResView::ImagePointerMove);
    connect(c.ZoomedImage, &ImageControl::MouseMove, this, &TFullResView::ZoomedImagePointerMove);
    connect(c.ShowHistogram, &QToolButton::clicked, this, &TFullResView::ShowHistogramClick);
    // The dock's own close button hides it too.
    connect(c.HistogramDock, &QDockWidget::visibilityChanged, this, &TFullResView::updateActions);
    connect(c.Histogram, &HistogramPanel::limitsChosen, this, &TFullResView::StretchToLimits);
    connect(c.Histogram, &HistogramPanel::percentChosen, this, &TFullResView::StretchToPercent);
    connect(c.Histogram, &HistogramPanel::gammaChosen, this, &TFullResView::StretchGamma);
    connect(c.Histogram, &HistogramPanel::originalChosen, this,
            &TFullResView::RestoretoOriginal1Click);

    connect(c.ZoomOut, &QToolButton::clicked, this, &TFullResView::ZoomOutClick);
    connect(c.ZoomIn, &QToolButton::clicked, this, &TFullResView::ZoomInClick);
    connect(c.ZoomFit, &QToolButton::clicked, this, &TFullResView::ZoomFitClick);
    connect(c.ZoomActual, &QToolButton::clicked, this, &TFullResView::ZoomActualClick);
    connect(FZoomPan, &ZoomPan::scaleChanged, this, [this] {
        updateActions();
        showStatus();
    });
    connect(FZoomPan, &ZoomPan::pictureMoved, this, &TFullResView::followPointer);
    connect(c.PreviousImage, &QToolButton::clicked, this, &TFullResView::PreviousImageClick);
    connect(c.NextImage, &QToolButton::clicked, this, &TFullResView::NextImageClick);
}

void TFullResView::updateActions() {
    const ViewerControls& c = *FControls;
    c.StopCycle->setEnabled(c.Cycler->isActive());
    c.ExportFile->setEnabled(FState.condition != FileCondition::Unreadable);
    c.PreviousImage->setEnabled(FIndex > 0);
    c.NextImage->setEnabled(FIndex >= 0 && FIndex + 1 < FFileCount);
    c.DoZoom->setChecked(c.ZoomPanel->isVisible());
    c.ShowHistogram->setChecked(!c.HistogramDock->isHidden());
    c.ZoomFit->setChecked(FZoomPan->fitsWindow());
}

// ---- Views and placement -------------------------------------------------

// Above both tabs, so that it is seen with the image and with the label.
void TFullResView::showReason() {
    QLabel* banner = FControls->ReasonBanner;
    const QString reason = FState.Describe();
    banner->setText(reason);
    QPalette colours = banner->palette();
    colours.setColor(QPalette::Window, ReasonColour(FState.condition));
    colours.setColor(QPalette::WindowText, Qt::black);
    banner->setPalette(colours);
    banner->setVisible(!reason.isEmpty());
}

void TFullResView::TabsClick() {
    const ViewerControls& c = *FControls;
    switch (c.Tabs->currentIndex()) {
        case kImageTab:
            c.ImageView->raise();
            if (c.ZoomPanel->isVisible()) {
                c.ZoomPanel->raise();
            }
            break;
        case kLabelTab:
            // The label covers the image and a visible magnifier, which keeps
            // its state; the magnifier floats over the view area, so it goes
            // below it.
            c.LabelView->raise();
            c.ZoomPanel->stackUnder(c.ViewArea);
            break;
        default:
            break;
    }
}

void TFullResView::FormResize() {
    if (FCreatedMarker == kCreatedMarker) {
        SaveFormPlacement(this, RegIni, text(kPlacementSection));
    }
}

// Closing is always allowed and only ends the modal loop: the browser
// destroys the viewer right after exec() returns, so the form never deletes
// itself on close (no Qt::WA_DeleteOnClose).
void TFullResView::FormClose(QCloseEvent* Action) {
    Action->accept();
}

void TFullResView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// Minimizing and maximizing change the state without always resizing.
void TFullResView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        FormResize();
    }
    // A Space let go in another window is never seen here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        FZoomPan->forgetSpace();
    }
}

void TFullResView::closeEvent(QCloseEvent* event) {
    FormClose(event);
    QDialog::closeEvent(event);
}

// QDialog takes Esc for its cancel action; the viewer has none.
void TFullResView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFullResView::FullScreenClick() {
    if (windowState() & Qt::WindowFullScreen) {
        setWindowState(FStatesBeforeFullScreen & ~Qt::WindowFullScreen);
    } else {
        FStatesBeforeFullScreen = windowState();
        setWindowState(windowState() | Qt::WindowFullScreen);
    }
}

// ---- Magnifier and keys --------------------------------------------------

void TFullResView::DoZoomClick() {
    QFrame* panel = FControls->ZoomPanel;
    panel->setVisible(!panel->isVisible());
    if (panel->isVisible()) {
        panel->raise();
    }
    updateActions();
}

void TFullResView::MoveLeftClick() {
    QFrame* panel = FControls->ZoomPanel;
    panel->move(0, panel->y());
}

void TFullResView::MoveRightClick() {
    QFrame* panel = FControls->ZoomPanel;
    panel->move(width() - panel->width(), panel->y());
}

void TFullResView::ImageMouseMove(int X, int Y) {
    // Where the next frame's magnified view is drawn, after Page Up or Down.
    FLastImagePointer = QPoint(X, Y);
    if (!FControls->ZoomPanel->isVisible()) {
        return;
    }
    const QImage& display = FControls->Image->Picture();
    const ZoomRect rect =
        ZoomSourceRect(X, Y, FControls->ZoomFactor->value(), display.width(), display.height());
    StretchNearest(display, rect, &FControls->ZoomedImage->Picture());
    FZoomRect = rect;  // what the view shows, for the status bar's readout of it
    FControls->ZoomedImage->repaint();
}

void TFullResView::FormKeyPress(QChar Key) {
    if (FControls->Tabs->currentIndex() != kImageTab) {
        return;
    }
    if (const std::optional<ViewerCommand> command = commandOfCharacter(Key)) {
        runCommand(*command);
    }
}

bool TFullResView::FormKeyDown(const QKeyEvent* key) {
    const std::optional<ViewerCommand> command =
        commandOfKey(key->key(), key->modifiers(), FControls->Tabs->currentIndex() == kImageTab);
    if (command) {
        runCommand(*command);
    }
    return command.has_value();
}

void TFullResView::runCommand(ViewerCommand command) {
    QSlider* factor = FControls->ZoomFactor;
    switch (command) {
        case ViewerCommand::NextImage:
            NextImageClick();
            break;
        case ViewerCommand::PreviousImage:
            PreviousImageClick();
            break;
        case ViewerCommand::FullScreen:
            FullScreenClick();
            break;
        case ViewerCommand::ZoomIn:
            ZoomInClick();
            break;
        case ViewerCommand::ZoomOut:
            ZoomOutClick();
            break;
        case ViewerCommand::ZoomFit:
            ZoomFitClick();
            break;
        case ViewerCommand::ZoomActual:
            ZoomActualClick();
            break;
        case ViewerCommand::Copy:
            CopyClick();
            break;
        case ViewerCommand::Save:
            SaveFileClick();
            break;
        case ViewerCommand::Export:
            ExportClick();
            break;
        case ViewerCommand::ToggleMagnifier:
            DoZoomClick();
            break;
        case ViewerCommand::MagnifierLeft:
            MoveLeftClick();
            break;
        case ViewerCommand::MagnifierRight:
            MoveRightClick();
            break;
        case ViewerCommand::MagnifierIn:
            if (factor->value() < factor->maximum()) {
                factor->setValue(factor->value() + 1);
            }
            break;
        case ViewerCommand::MagnifierOut:
            if (factor->value() > factor->minimum()) {
                factor->setValue(factor->value() - 1);
            }
            break;
        case ViewerCommand::ToggleHistogram:
            ShowHistogramClick();
            break;
    }
}

// Space held down turns a left drag on the image into a pan. Not while the
// histogram panel has the focus: there it presses buttons.
bool TFullResView::spaceKey(const QKeyEvent* key, bool pressed) {
    if (key->key() != Qt::Key_Space || (key->modifiers() & kCommandModifiers) ||
        FControls->Tabs->currentIndex() != kImageTab ||
        FControls->HistogramDock->isAncestorOf(focusWidget())) {
        return false;
    }
    if (!key->isAutoRepeat()) {
        FZoomPan->setSpaceHeld(pressed);
    }
    return true;
}

// The key preview: a key press reaches the form's handler when it is first
// delivered to this window (to its focus widget, or to the form itself when
// nothing has the focus), before that widget sees it. Presses that a child
// ignores and passes on to its parents are not seen twice; the event itself
// always goes on. The pointer leaving the views clears the readout.
bool TFullResView::eventFilter(QObject* watched, QEvent* event) {
    const QWidget* receiver = focusWidget() != nullptr ? focusWidget() : this;
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched == receiver) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease) {
            return spaceKey(key, false) || QDialog::eventFilter(watched, event);
        }
        // The viewer's command keys are its own: the focused control does not
        // see them (a scroll area would page with Page Down).
        if (FormKeyDown(key) || spaceKey(key, true)) {
            return true;
        }
        // Only plain character keys (Shift allowed, for "+"): Alt+Z and the
        // like are commands of their own.
        const bool plain = !(key->modifiers() & kCommandModifiers);
        if (plain) {
            const QString typed = key->text();
            if (typed.size() == 1) {
                FormKeyPress(typed.front());
            }
        }
    }
    if (event->type() == QEvent::Leave) {
        pointerLeft(watched);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Reading the frame: status bar, histogram and stretch -----------------

// Everything that goes with the frame just shown. The zoom, the stretch
// mode and the magnifier stay as they were; the stretch is worked out anew
// for this frame.
void TFullResView::frameLoaded() {
    const ViewerControls& c = *FControls;
    FZoomPan->pictureChanged();
    const double typedLow = FStretch.low();
    const double typedHigh = FStretch.high();
    FStretch.setFrame(FFrame, c.Histogram->lowPercent(), c.Histogram->highPercent());
    c.Histogram->setFrame(&FFrame, FStretch.histogram(), FStretch.low(), FStretch.high());
    c.Histogram->setNote(QString());
    if (FStretch.mode() != StretchMode::Off) {
        applyStretch();
    }
    if (FStretch.limitsDropped()) {
        c.Histogram->setNote(
            QStringLiteral("The limits %1 to %2 were typed for a frame of another kind of "
                           "samples; this %3-bit %4 frame has the automatic stretch")
                .arg(typedLow)
                .arg(typedHigh)
                .arg(FFrame.bits)
                .arg(FFrame.isSigned ? QStringLiteral("signed") : QStringLiteral("unsigned")));
    }
    colourTableChanged();

    // The magnified view shows this frame at once, where the pointer was.
    FZoomRect.reset();
    if (c.ZoomPanel->isVisible() && FLastImagePointer) {
        const QSize size = c.Image->Picture().size();
        ImageMouseMove(std::min(FLastImagePointer->x(), size.width() - 1),
                       std::min(FLastImagePointer->y(), size.height() - 1));
    } else {
        c.ZoomedImage->Picture() = QImage();
        c.ZoomedImage->update();
    }
    if (FPointerOnMagnifier) {
        FPointer.reset();
    }
    showStatus();
    updateActions();
}

void TFullResView::colourTableChanged() {
    FControls->Image->update();
    if (!FControls->HistogramDock->isHidden()) {
        FControls->Histogram->setMapping(FControls->Image->Picture().colorTable());
    }
    // The level shown for the pixel under the pointer has changed.
    if (FPointer) {
        showStatus();
    }
}

void TFullResView::ImagePointerMove(int X, int Y) {
    FPointer = QPoint(X, Y);
    FPointerOnMagnifier = false;
    showStatus();
}

void TFullResView::ZoomedImagePointerMove(int X, int Y) {
    FPointer = QPoint(X, Y);
    FPointerOnMagnifier = true;
    showStatus();
}

void TFullResView::followPointer() {
    if (FPointerOnMagnifier || !FZoomPan->pointerResting()) {
        return;
    }
    FPointer = FZoomPan->pictureUnderPointer();
    showStatus();
}

void TFullResView::pointerLeft(QObject* watched) {
    if ((watched == FControls->Image && FPointer && !FPointerOnMagnifier) ||
        (watched == FControls->ZoomedImage && FPointer && FPointerOnMagnifier)) {
        FPointer.reset();
        showStatus();
    }
}

void TFullResView::showStatus() {
    const ViewerControls& c = *FControls;
    if (FPointer) {
        std::optional<PixelReadout> readout;
        QString zoom;
        if (FPointerOnMagnifier) {
            if (FZoomRect) {
                readout = MagnifiedReadoutAt(FFrame, c.ZoomedImage->Picture(), *FZoomRect,
                                             FPointer->x(), FPointer->y());
            }
            zoom = MagnifierText(c.ZoomFactor->value());
        } else {
            readout = ReadoutAt(FFrame, c.Image->Picture(), FPointer->x(), FPointer->y());
            zoom = ZoomText(ViewScale());
        }
        if (readout) {
            c.Readout->setText(ReadoutText(*readout, zoom));
            return;
        }
    }
    c.Readout->setText(FrameText(FFrame, ZoomText(ViewScale())));
}

void TFullResView::ShowHistogramClick() {
    QDockWidget* dock = FControls->HistogramDock;
    dock->setVisible(dock->isHidden());
    updateActions();
    if (!dock->isHidden()) {
        FControls->Histogram->setMapping(FControls->Image->Picture().colorTable());
    }
}

void TFullResView::StretchToLimits(double Low, double High) {
    FStretch.toLimits(Low, High);
    FControls->Histogram->setLimits(Low, High);
    applyStretch();
}

void TFullResView::StretchToPercent(double LowPercent, double HighPercent) {
    FStretch.toPercent(LowPercent, HighPercent);
    FControls->Histogram->setLimits(FStretch.low(), FStretch.high());
    applyStretch();
}

// A gamma applies to the stretch on screen, or to one between the limits
// the markers show.
void TFullResView::StretchGamma(double) {
    FStretch.forGamma();
    applyStretch();
}

// Like every palette tool: cycling stops, and only the colour table changes.
// Automatic limits that meet cannot stretch anything: the frame is shown as
// stored (a flat frame a flat grey at its level), and the panel says why.
void TFullResView::applyStretch() {
    StopCycleClick();
    if (FFrame.width == 0 || FFrame.height == 0) {
        return;
    }
    HistogramPanel* panel = FControls->Histogram;
    if (FStretch.flat()) {
        QString note;
        if (FStretch.nothingSupplied()) {
            note = QStringLiteral("The file supplied no samples: shown without a stretch");
        } else {
            note = QStringLiteral("The frame has one value (DN %1): shown without a stretch")
                       .arg(FStretch.low());
        }
        panel->setNote(note);
        applyGreyLevels(IdentityLevels());
        return;
    }
    panel->setNote(QString());
    applyGreyLevels(StretchLevels(FFrame, FStretch.low(), FStretch.high(), panel->gamma()));
}

// No stretch, and the histogram's markers at the limits that show the frame
// as stored.
void TFullResView::resetStretchLimits() {
    FStretch.reset(FFrame);
    FControls->Histogram->setLimits(FStretch.low(), FStretch.high());
}

// ---- Zoom of the whole frame ----------------------------------------------

void TFullResView::ZoomInClick() {
    FZoomPan->zoomIn();
}

void TFullResView::ZoomOutClick() {
    FZoomPan->zoomOut();
}

void TFullResView::ZoomFitClick() {
    FZoomPan->fitWindow();
}

void TFullResView::ZoomActualClick() {
    FZoomPan->actualSize();
}

// ---- Next and previous ------------------------------------------------------

void TFullResView::SetFileList(std::vector<ImagePath> files, int index) {
    const int count = static_cast<int>(files.size());
    SetFileList(count, index,
                [files = std::move(files)](int at) { return files[static_cast<std::size_t>(at)]; });
}

void TFullResView::SetFileList(int count, int index, FileAt fileAt) {
    FFileCount = fileAt ? std::max(count, 0) : 0;
    FFileAt = std::move(fileAt);
    FIndex = index >= 0 && index < FFileCount ? index : -1;
    updateActions();
}

void TFullResView::NextImageClick() {
    moveInList(1);
}

void TFullResView::PreviousImageClick() {
    moveInList(-1);
}

void TFullResView::moveInList(int step) {
    const int to = FIndex + step;
    if (FIndex < 0 || to < 0 || to >= FFileCount) {
        return;
    }
    StopCycleClick();
    FIndex = to;
    FFile = FFileAt(to);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loadFile();
    QApplication::restoreOverrideCursor();
}
