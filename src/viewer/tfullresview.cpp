// The full-resolution viewer form: its design, construction, views and
// placement, the magnifier and keys, the palette tools and colour cycling,
// copy and save.
#include "tfullresview.h"

#include "bmpfile.h"
#include "exportdialog.h"
#include "exportimage.h"
#include "greypalette.h"
#include "histogrampanel.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "pdsimage.h"
#include "readout.h"
#include "savedialog.h"
#include "utils.h"
#include "viewzoom.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The form's design.
constexpr QRect kDesignedBounds(232, 136, 738, 518);
constexpr char kDesignedCaption[] = "FullResView";
constexpr char kFormFont[] = "MS Sans Serif";
constexpr int kFormFontHeight = 11;
constexpr char kPlacementSection[] = "FullResWindow";

// Set by the last step of construction; resizes before it save nothing.
constexpr std::uint32_t kCreatedMarker = 1218631;

constexpr int kImageSize = 800;

constexpr int kButtonSize = 25;
constexpr int kGlyphSize = 18;
constexpr int kSeparatorWidth = 8;
constexpr int kToolBarHeight = 27;

constexpr QRect kZoomPanelBounds(128, 56, 193, 201);
constexpr QRect kZoomedImageBounds(8, 8, kZoomedWidth, kZoomedHeight);
constexpr QRect kZoomFactorBounds(16, 176, 161, 17);
constexpr QRect kMoveLeftBounds(4, 180, 12, 12);
constexpr QRect kMoveRightBounds(177, 180, 12, 12);
constexpr int kArrowSize = 7;
constexpr int kZoomMin = 10;
constexpr int kZoomMax = 60;
constexpr int kZoomPosition = 20;
constexpr int kZoomTickFrequency = 10;

constexpr int kTabsHeight = 25;
constexpr Qt::KeyboardModifiers kCommandModifiers =
    Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
enum TabIndex : int { kImageTab = 0, kLabelTab = 1 };

constexpr char kLabelFont[] = "Courier New";
constexpr int kLabelFontHeight = 13;
constexpr char kLabelDesignText[] = "LabelView";

constexpr int kCycleIntervalMs = 50;
// The high-contrast window starts here, moves one value a tick, and jumps
// back to the low end after the high end.
constexpr int kSweepStart = 16;
constexpr int kSweepLow = 5;
constexpr int kSweepHigh = 250;

constexpr char kCopyCaption[] = "Copy";
constexpr char kImageCopied[] = "The Image has been placed on the clipboard.";
constexpr char kSelectionCopied[] = "The selected text has been placed on the clipboard.";
constexpr char kWholeTextCopied[] = "The whole text has been placed on the clipboard.";

constexpr char kSaveTitle[] = "Save As Bitmap...";
constexpr char kSaveFilter[] = "Windows Bitmaps (*.bmp)";
constexpr char kSaveDefaultExt[] = "bmp";
constexpr char kSettingsGeneral[] = "General";
constexpr char kOutputDir[] = "OutputDir";
// The shown files end in ".imq" or ".ibg": the extension with its dot.
constexpr int kExtensionLength = 4;
constexpr char kSaveFailed[] = "The image could not be saved as %1.\n%2";

constexpr char kExportTitle[] = "Export";
constexpr char kExportFailed[] = "The image could not be exported as %1.\n%2";

constexpr char kHistogramCaption[] = "Histogram";
constexpr char kHistogramDockName[] = "HistogramDock";
// One notch of a mouse wheel, in eighths of a degree: one zoom step.
constexpr int kWheelStep = 120;

constexpr char kModifiedMark[] = "[*]";
constexpr int kReasonMargin = 4;  // around the banner's text

// Line ends of the label as the decoder gives it and as the clipboard gets it.
constexpr char kCrLf[] = "\r\n";

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QIcon glyph(const char* name) {
    return QIcon(QStringLiteral(":/viewer/%1.xpm").arg(QLatin1String(name)));
}

QToolButton* toolButton(QToolBar* bar, const char* glyphName, const char* hint) {
    auto* button = new QToolButton(bar);
    button->setAutoRaise(true);
    button->setIcon(glyph(glyphName));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setFixedHeight(kButtonSize);
    button->setMinimumWidth(kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    if (hint != nullptr) {
        button->setToolTip(text(hint));
    }
    bar->addWidget(button);
    return button;
}

ToolSeparator* toolSeparator(QToolBar* bar) {
    auto* separator = new ToolSeparator(kSeparatorWidth, bar);
    bar->addWidget(separator);
    return separator;
}

// Everything up to and including the last separator; the name after it.
QString extractFilePath(const QString& path) {
    return path.left(path.lastIndexOf(QDir::separator()) + 1);
}

QString extractFileName(const QString& path) {
    return path.mid(path.lastIndexOf(QDir::separator()) + 1);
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

// The glyphs live in a static library: register them before the first use.
// (Outside any namespace, as the resource's initialiser is.)
static void initResources() {
    Q_INIT_RESOURCE(viewer);
}

TFullResView::TFullResView(QWidget* Owner, const ImagePath& File, QImage* Bitmap)
    : QDialog(Owner), FFile(File) {
    initResources();
    createControls();
    connectHandlers();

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
    return Image->Picture();
}

void TFullResView::loadFile() {
    setWindowTitle(literalCaption(FFile.text()));
    // On black: nothing of the file decoded before shows where this one
    // supplies nothing, and a file that cannot be read shows no picture.
    const DecodedFile decoded = DecodeOnBlack(FFile, FSourceBitmap, &FFrame);
    FState = decoded.state;
    FLabel = decoded.label;
    LabelView->setPlainText(QString(decoded.label).replace(text(kCrLf), QStringLiteral("\n")));
    showReason();

    // The display bitmap has the frame's own size (the designed 800 x 800
    // when there is no frame to show) and the grey colour table; both bitmaps
    // hold the same pixel values, copied as they are.
    const bool shown = FState.condition != FileCondition::Unreadable;
    const QSize size = shown ? FSourceBitmap->size() : QSize(kImageSize, kImageSize);
    QImage& display = Image->Picture();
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

// The design. Stacking follows creation: LabelView at the bottom, ImageView
// above it, then the tool bar, the magnifier and the tab strip.
void TFullResView::createControls() {
    // The designed outer bounds: move() places the frame.
    move(kDesignedBounds.topLeft());
    resize(kDesignedBounds.size());
    setWindowTitle(text(kDesignedCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont formFont(text(kFormFont));
    formFont.setPixelSize(kFormFontHeight);
    formFont.setStyleHint(QFont::SansSerif);
    setFont(formFont);
    setSizeGripEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The two views share one cell of the view area, which can hold the
    // histogram panel docked beside them.
    ViewArea = new QMainWindow(this);
    ViewArea->setWindowFlags(Qt::Widget);
    auto* views = new QWidget(ViewArea);
    auto* viewsLayout = new QGridLayout(views);
    viewsLayout->setContentsMargins(0, 0, 0, 0);
    ViewArea->setCentralWidget(views);

    LabelView = new QPlainTextEdit(views);
    QFont labelFont(text(kLabelFont));
    labelFont.setPixelSize(kLabelFontHeight);
    labelFont.setStyleHint(QFont::TypeWriter);
    labelFont.setFixedPitch(true);
    LabelView->setFont(labelFont);
    LabelView->setReadOnly(true);
    LabelView->setLineWrapMode(QPlainTextEdit::NoWrap);
    LabelView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LabelView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LabelView->setPlainText(text(kLabelDesignText));

    ImageView = new QScrollArea(views);
    ImageView->setWidgetResizable(false);
    // A frame smaller than the view (zoomed out) sits in its middle.
    ImageView->setAlignment(Qt::AlignCenter);
    Image = new ImageControl(ImageView);
    ImageView->setWidget(Image);
    viewsLayout->addWidget(LabelView, 0, 0);
    viewsLayout->addWidget(ImageView, 0, 0);

    createToolBar();
    createZoomPanel();

    Tabs = new QTabBar(this);
    Tabs->setShape(QTabBar::TriangularSouth);
    Tabs->setExpanding(false);
    Tabs->setDrawBase(true);
    Tabs->setFixedHeight(kTabsHeight);
    Tabs->setFocusPolicy(Qt::NoFocus);
    Tabs->addTab(QStringLiteral("Image"));
    Tabs->addTab(QStringLiteral("Label"));
    Tabs->setCurrentIndex(kImageTab);

    // Text from the decoder about the file: always plain text.
    ReasonBanner = new QLabel(this);
    ReasonBanner->setTextFormat(Qt::PlainText);
    ReasonBanner->setWordWrap(true);
    ReasonBanner->setAutoFillBackground(true);
    ReasonBanner->setMargin(kReasonMargin);
    ReasonBanner->hide();

    createViewControls();

    layout->addWidget(ToolBar1, 0, 0);
    layout->addWidget(ReasonBanner, 1, 0);
    layout->addWidget(ViewArea, 2, 0);
    layout->addWidget(Tabs, 3, 0);
    layout->addWidget(StatusBar, 4, 0);
    layout->setRowStretch(2, 1);

    QWidget::setTabOrder(ZoomFactor, ImageView);
    QWidget::setTabOrder(ImageView, LabelView);

    createProcessingMenu();

    Cycler = new QTimer(this);
    Cycler->setInterval(kCycleIntervalMs);

    SaveDlg = new SaveDialog(this);
    SaveDlg->Title = text(kSaveTitle);
    SaveDlg->Filter = text(kSaveFilter);
    SaveDlg->DefaultExt = text(kSaveDefaultExt);
    SaveDlg->OverwritePrompt = true;
    SaveDlg->PathMustExist = true;
    SaveDlg->EnableSizing = true;
}

void TFullResView::createToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(kGlyphSize, kGlyphSize));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setFixedHeight(kToolBarHeight);

    ToolButton1 = toolSeparator(ToolBar1);
    DoZoom = toolButton(ToolBar1, "zoom", "Zoom Toggle (Z)");
    DoZoom->setCheckable(true);
    ToolButton2 = toolSeparator(ToolBar1);
    Copy = toolButton(ToolBar1, "copy", "Copy");
    SaveFile = toolButton(ToolBar1, "save", "Save as .bmp");
    ExportFile = toolButton(ToolBar1, "export", "Export as PNG, TIFF or FITS... (Ctrl+E)");
    ToolButton3 = toolSeparator(ToolBar1);
    bInvert = toolButton(ToolBar1, "invert", "Invert Image");
    Tools = toolButton(ToolBar1, "tools", nullptr);
    Tools->setPopupMode(QToolButton::MenuButtonPopup);
    Tools->setContextMenuPolicy(Qt::CustomContextMenu);
    StopCycle = toolButton(ToolBar1, "stop", nullptr);
    StopCycle->setEnabled(false);

    ToolButton4 = toolSeparator(ToolBar1);
    ShowHistogram = toolButton(ToolBar1, "histogram", "Histogram and Stretch (H)");
    ShowHistogram->setCheckable(true);
    ToolButton5 = toolSeparator(ToolBar1);
    ZoomOut = toolButton(ToolBar1, "zoomout", "Zoom Out (Ctrl+-)");
    ZoomIn = toolButton(ToolBar1, "zoomin", "Zoom In (Ctrl++)");
    ZoomFit = toolButton(ToolBar1, "zoomfit", "Fit to Window (Ctrl+0)");
    ZoomFit->setCheckable(true);
    ZoomActual = toolButton(ToolBar1, "zoomactual", "Actual Size, 1:1 (Ctrl+1)");
    ToolButton6 = toolSeparator(ToolBar1);
    PreviousImage = toolButton(ToolBar1, "previous", "Previous Image (Page Up)");
    NextImage = toolButton(ToolBar1, "next", "Next Image (Page Down)");
    PreviousImage->setEnabled(false);
    NextImage->setEnabled(false);
}

void TFullResView::createZoomPanel() {
    ZoomPanel = new QFrame(this);
    ZoomPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ZoomPanel->setAutoFillBackground(true);
    ZoomPanel->setGeometry(kZoomPanelBounds);
    ZoomPanel->setVisible(false);

    ZoomedImage = new ImageControl(ZoomPanel);
    ZoomedImage->setGeometry(kZoomedImageBounds);

    ZoomFactor = new QSlider(Qt::Horizontal, ZoomPanel);
    ZoomFactor->setGeometry(kZoomFactorBounds);
    ZoomFactor->setRange(kZoomMin, kZoomMax);
    ZoomFactor->setValue(kZoomPosition);
    ZoomFactor->setTickInterval(kZoomTickFrequency);
    ZoomFactor->setTickPosition(QSlider::TicksBelow);
    ZoomFactor->setToolTip(QStringLiteral("ZoomFactor (+/-)"));

    const auto arrowButton = [this](const QRect& bounds, const char* glyphName, const char* hint) {
        auto* button = new QToolButton(ZoomPanel);
        button->setGeometry(bounds);
        button->setIcon(glyph(glyphName));
        button->setIconSize(QSize(kArrowSize, kArrowSize));
        button->setToolTip(text(hint));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    MoveLeft = arrowButton(kMoveLeftBounds, "arrowleft", "Move Zoom Window Left (L)");
    MoveRight = arrowButton(kMoveRightBounds, "arrowright", "Move Zoom Window Right (R)");
}

void TFullResView::createProcessingMenu() {
    ProcessingMenu = new QMenu(this);
    RestoretoOriginal1 = ProcessingMenu->addAction(QStringLiteral("Original"));
    QFont bold = RestoretoOriginal1->font();
    bold.setBold(true);
    RestoretoOriginal1->setFont(bold);
    ProcessingMenu->setDefaultAction(RestoretoOriginal1);
    SensitivetoDark1 = ProcessingMenu->addAction(QStringLiteral("Sensitive to Dark"));
    SensitivetoBright1 = ProcessingMenu->addAction(QStringLiteral("Sensitive to Bright"));
    SensitivetoMidrange1 = ProcessingMenu->addAction(QStringLiteral("Sensitive to Mid-range"));
    CycleColours1 = ProcessingMenu->addMenu(QStringLiteral("Cycle Colours"));
    StraightCycle1 = CycleColours1->addAction(QStringLiteral("Straight Cycle"));
    HighContrastCycle1 = CycleColours1->addAction(QStringLiteral("High Contrast Cycle"));
    RandomCycle1 = CycleColours1->addAction(QStringLiteral("Random Cycle"));
    Tools->setMenu(ProcessingMenu);
}

void TFullResView::connectHandlers() {
    connect(Tabs, &QTabBar::currentChanged, this, &TFullResView::TabsClick);

    connect(DoZoom, &QToolButton::clicked, this, &TFullResView::DoZoomClick);
    connect(MoveLeft, &QToolButton::clicked, this, &TFullResView::MoveLeftClick);
    connect(MoveRight, &QToolButton::clicked, this, &TFullResView::MoveRightClick);
    connect(Image, &ImageControl::MouseMove, this, &TFullResView::ImageMouseMove);
    // The form sees every character key before the focused control.
    qApp->installEventFilter(this);

    connect(bInvert, &QToolButton::clicked, this, &TFullResView::bInvertClick);
    connect(Tools, &QToolButton::clicked, this, &TFullResView::ToolsClick);
    connect(Tools, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ProcessingMenu->popup(Tools->mapToGlobal(at)); });
    connect(RestoretoOriginal1, &QAction::triggered, this, &TFullResView::RestoretoOriginal1Click);
    connect(SensitivetoDark1, &QAction::triggered, this, &TFullResView::SensitivetoDark1Click);
    connect(SensitivetoBright1, &QAction::triggered, this, &TFullResView::SensitivetoBright1Click);
    connect(SensitivetoMidrange1, &QAction::triggered, this,
            &TFullResView::SensitivetoMidrange1Click);
    connect(StraightCycle1, &QAction::triggered, this, &TFullResView::StraightCycle1Click);
    connect(HighContrastCycle1, &QAction::triggered, this, &TFullResView::HighContrastCycle1Click);
    connect(RandomCycle1, &QAction::triggered, this, &TFullResView::RandomCycle1Click);
    connect(Cycler, &QTimer::timeout, this, &TFullResView::CyclerTimer);
    connect(StopCycle, &QToolButton::clicked, this, &TFullResView::StopCycleClick);

    connect(Copy, &QToolButton::clicked, this, &TFullResView::CopyClick);
    connect(SaveFile, &QToolButton::clicked, this, &TFullResView::SaveFileClick);

    connectViewHandlers();
}

// ---- Views and placement -------------------------------------------------

// Above both tabs, so that it is seen with the image and with the label.
void TFullResView::showReason() {
    const QString reason = FState.Describe();
    ReasonBanner->setText(reason);
    QPalette colours = ReasonBanner->palette();
    colours.setColor(QPalette::Window, ReasonColour(FState.condition));
    colours.setColor(QPalette::WindowText, Qt::black);
    ReasonBanner->setPalette(colours);
    ReasonBanner->setVisible(!reason.isEmpty());
}

void TFullResView::TabsClick() {
    switch (Tabs->currentIndex()) {
        case kImageTab:
            ImageView->raise();
            if (ZoomPanel->isVisible()) {
                ZoomPanel->raise();
            }
            break;
        case kLabelTab:
            // The label covers the image and a visible magnifier, which keeps
            // its state; the magnifier floats over the view area, so it goes
            // below it.
            LabelView->raise();
            ZoomPanel->stackUnder(ViewArea);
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
        FSpaceHeld = false;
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

// ---- Magnifier and keys --------------------------------------------------

void TFullResView::DoZoomClick() {
    ZoomPanel->setVisible(!ZoomPanel->isVisible());
    if (ZoomPanel->isVisible()) {
        ZoomPanel->raise();
    }
    DoZoom->setChecked(ZoomPanel->isVisible());
}

void TFullResView::MoveLeftClick() {
    ZoomPanel->move(0, ZoomPanel->y());
}

void TFullResView::MoveRightClick() {
    ZoomPanel->move(width() - ZoomPanel->width(), ZoomPanel->y());
}

void TFullResView::ImageMouseMove(int X, int Y) {
    // Where the next frame's magnified view is drawn, after Page Up or Down.
    FLastImagePointer = QPoint(X, Y);
    if (!ZoomPanel->isVisible()) {
        return;
    }
    const QImage& display = Image->Picture();
    const ZoomRect rect =
        ZoomSourceRect(X, Y, ZoomFactor->value(), display.width(), display.height());
    StretchNearest(display, rect, &ZoomedImage->Picture());
    FZoomRect = rect;  // what the view shows, for the status bar's readout of it
    ZoomedImage->repaint();
}

void TFullResView::FormKeyPress(QChar Key) {
    if (Tabs->currentIndex() != kImageTab) {
        return;
    }
    const char16_t key = Key.unicode();
    const char16_t upper = key >= u'a' && key <= u'z' ? key - u'a' + u'A' : key;
    switch (upper) {
        case u'Z':
            DoZoomClick();
            break;
        case u'L':
            MoveLeftClick();
            break;
        case u'R':
            MoveRightClick();
            break;
        case u'+':
            if (ZoomFactor->value() < ZoomFactor->maximum()) {
                ZoomFactor->setValue(ZoomFactor->value() + 1);
            }
            break;
        case u'-':
            if (ZoomFactor->value() > ZoomFactor->minimum()) {
                ZoomFactor->setValue(ZoomFactor->value() - 1);
            }
            break;
        case u'H':
            ShowHistogramClick();
            break;
        default:
            break;
    }
}

// The key preview: a key press reaches the form's handler when it is first
// delivered to this window (to its focus widget, or to the form itself when
// nothing has the focus), before that widget sees it. Presses that a child
// ignores and passes on to its parents are not seen twice; the event itself
// always goes on.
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
    if (viewEvent(watched, event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Palette tools and colour cycling -------------------------------------

void TFullResView::applyGreyLevels(const GreyLevels& levels) {
    SetGreyLevels(&Image->Picture(), levels);
    colourTableChanged();
}

// Builds on the colours of the moment, a stretch's too; the stretch stays
// the one the next frame is shown with.
void TFullResView::bInvertClick() {
    StopCycleClick();
    InvertColourTable(&Image->Picture());
    colourTableChanged();
}

// The plain grey ramp: no stretch, and the histogram's markers back at the
// limits that show the frame as it is stored.
void TFullResView::ToolsClick() {
    StopCycleClick();
    FStretchMode = StretchMode::Off;
    resetStretchLimits();
    applyGreyLevels(IdentityLevels());
}

void TFullResView::RestoretoOriginal1Click() {
    ToolsClick();
}

void TFullResView::SensitivetoDark1Click() {
    StopCycleClick();
    FStretchMode = StretchMode::Off;
    applyGreyLevels(DarkLevels());
}

void TFullResView::SensitivetoBright1Click() {
    StopCycleClick();
    FStretchMode = StretchMode::Off;
    applyGreyLevels(BrightLevels());
}

void TFullResView::SensitivetoMidrange1Click() {
    StopCycleClick();
    FStretchMode = StretchMode::Off;
    applyGreyLevels(MidrangeLevels());
}

void TFullResView::startCycle(CycleMode mode) {
    FStretchMode = StretchMode::Off;
    FCycleMode = mode;
    Cycler->start();
    StopCycle->setEnabled(true);
}

void TFullResView::StraightCycle1Click() {
    FCycleTable = IdentityLevels();
    startCycle(CycleMode::Rotate);
}

void TFullResView::HighContrastCycle1Click() {
    FCyclePos = kSweepStart;
    startCycle(CycleMode::Sweep);
}

// The generator is started from the clock once, at start-up; nothing else draws from it.
void TFullResView::RandomCycle1Click() {
    for (std::int32_t& level : FCycleTable) {
        level = std::rand() & 0xFF;
    }
    startCycle(CycleMode::Rotate);
}

void TFullResView::CyclerTimer() {
    switch (FCycleMode) {
        case CycleMode::Rotate:
            // Kept modulo 256: only the low 8 bits are shown anyway.
            for (std::int32_t& level : FCycleTable) {
                level = (level + 1) & 0xFF;
            }
            break;
        case CycleMode::Sweep:
            ++FCyclePos;
            if (FCyclePos > kSweepHigh) {
                FCyclePos = kSweepLow;
            }
            FillSweepLevels(&FCycleTable, FCyclePos);
            break;
    }
    applyGreyLevels(FCycleTable);
}

void TFullResView::StopCycleClick() {
    Cycler->stop();
    StopCycle->setEnabled(false);
}

// ---- Copy and save --------------------------------------------------------

void TFullResView::CopyClick() {
    StopCycleClick();
    switch (Tabs->currentIndex()) {
        case kImageTab: {
            // The file's plain grey pixels, whatever the screen shows,
            // decoded afresh on black.
            QImage copied;
            if (DecodeOnBlack(FFile, FSourceBitmap).state.condition != FileCondition::Unreadable) {
                copied = FSourceBitmap->copy();
            } else {
                // Gone since the viewer opened: its pixels as shown, in grey.
                copied = Image->Picture().copy();
                copied.setColorTable(MakeGreyPalette());
            }
            QGuiApplication::clipboard()->setImage(copied);
            ShowInfo(kImageCopied, kCopyCaption);
            break;
        }
        case kLabelTab: {
            const QTextCursor cursor = LabelView->textCursor();
            const bool selected = cursor.hasSelection();
            QString copied = selected ? cursor.selectedText() : LabelView->toPlainText();
            copied.replace(QChar::ParagraphSeparator, u'\n').replace(u'\n', text(kCrLf));
            QGuiApplication::clipboard()->setText(copied);
            ShowInfo(selected ? kSelectionCopied : kWholeTextCopied, kCopyCaption);
            break;
        }
        default:
            break;
    }
}

void TFullResView::SaveFileClick() {
    StopCycleClick();
    const QString& caption = FFile.text();
    QString folder = RegIni->ReadString(text(kSettingsGeneral), text(kOutputDir), QString());
    if (folder.isEmpty()) {
        folder = extractFilePath(caption);
    }
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    QString name = extractFileName(caption);
    name.chop(kExtensionLength);
    SaveDlg->FileName = folder + name;
    if (!SaveDlg->Execute()) {
        return;
    }
    // Through QSaveFile: a failed write leaves an earlier file as it was.
    QString error;
    if (!WriteIndexedBmp(Image->Picture(), SaveDlg->FileName, &error)) {
        ShowError(text(kSaveFailed).arg(QDir::toNativeSeparators(SaveDlg->FileName), error),
                  text(kSaveTitle));
    }
}

// ---- Reading the frame: status bar, histogram and stretch -----------------

void TFullResView::createViewControls() {
    Histogram = new HistogramPanel(nullptr);
    HistogramDock = new QDockWidget(text(kHistogramCaption), ViewArea);
    HistogramDock->setObjectName(QLatin1String(kHistogramDockName));
    HistogramDock->setWidget(Histogram);
    ViewArea->addDockWidget(Qt::RightDockWidgetArea, HistogramDock);
    HistogramDock->hide();

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Its text comes from the file (the frame's values), and a long one must
    // not widen the window.
    Readout = new QLabel(StatusBar);
    Readout->setTextFormat(Qt::PlainText);
    Readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(Readout, 1);
}

void TFullResView::connectViewHandlers() {
    connect(Image, &ImageControl::MouseMove, this, &TFullResView::ImagePointerMove);
    connect(ZoomedImage, &ImageControl::MouseMove, this, &TFullResView::ZoomedImagePointerMove);
    connect(ExportFile, &QToolButton::clicked, this, &TFullResView::ExportClick);

    connect(ShowHistogram, &QToolButton::clicked, this, &TFullResView::ShowHistogramClick);
    // The dock's own close button hides it too.
    connect(HistogramDock, &QDockWidget::visibilityChanged, this,
            [this] { ShowHistogram->setChecked(!HistogramDock->isHidden()); });
    connect(Histogram, &HistogramPanel::limitsChosen, this, &TFullResView::StretchToLimits);
    connect(Histogram, &HistogramPanel::percentChosen, this, &TFullResView::StretchToPercent);
    connect(Histogram, &HistogramPanel::gammaChosen, this, &TFullResView::StretchGamma);
    connect(Histogram, &HistogramPanel::originalChosen, this,
            &TFullResView::RestoretoOriginal1Click);

    connect(ZoomOut, &QToolButton::clicked, this, &TFullResView::ZoomOutClick);
    connect(ZoomIn, &QToolButton::clicked, this, &TFullResView::ZoomInClick);
    connect(ZoomFit, &QToolButton::clicked, this, &TFullResView::ZoomFitClick);
    connect(ZoomActual, &QToolButton::clicked, this, &TFullResView::ZoomActualClick);
    connect(PreviousImage, &QToolButton::clicked, this, &TFullResView::PreviousImageClick);
    connect(NextImage, &QToolButton::clicked, this, &TFullResView::NextImageClick);
}

// Everything that goes with the frame just shown. The zoom, the stretch
// mode and the magnifier stay as they were; the stretch is worked out anew
// for this frame.
void TFullResView::frameLoaded() {
    FHistogram = HistogramOf(FFrame);
    if (FFitWindow) {
        fitToWindow();
    } else {
        Image->setScale(Image->scale());
    }
    switch (FStretchMode) {
        case StretchMode::Off:
            resetStretchLimits();
            break;
        case StretchMode::Limits:
            break;
        case StretchMode::Percent:
            FStretchLow = PercentileValue(FHistogram, Histogram->lowPercent());
            FStretchHigh = PercentileValue(FHistogram, Histogram->highPercent());
            break;
    }
    Histogram->setFrame(&FFrame, FHistogram, FStretchLow, FStretchHigh);
    if (FStretchMode != StretchMode::Off) {
        applyStretch();
    }
    colourTableChanged();
    ExportFile->setEnabled(FState.condition != FileCondition::Unreadable);

    // The magnified view shows this frame at once, where the pointer was.
    FZoomRect.reset();
    if (ZoomPanel->isVisible() && FLastImagePointer) {
        const QSize size = Image->Picture().size();
        ImageMouseMove(std::min(FLastImagePointer->x(), size.width() - 1),
                       std::min(FLastImagePointer->y(), size.height() - 1));
    } else {
        ZoomedImage->Picture() = QImage();
        ZoomedImage->update();
    }
    if (FPointerOnMagnifier) {
        FPointer.reset();
    }
    showStatus();
    updateNavigation();
}

void TFullResView::colourTableChanged() {
    Image->update();
    if (!HistogramDock->isHidden()) {
        Histogram->setMapping(Image->Picture().colorTable());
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

void TFullResView::showStatus() {
    if (FPointer) {
        std::optional<PixelReadout> readout;
        QString zoom;
        if (FPointerOnMagnifier) {
            if (FZoomRect) {
                readout = MagnifiedReadoutAt(FFrame, ZoomedImage->Picture(), *FZoomRect,
                                             FPointer->x(), FPointer->y());
            }
            zoom = MagnifierText(ZoomFactor->value());
        } else {
            readout = ReadoutAt(FFrame, Image->Picture(), FPointer->x(), FPointer->y());
            zoom = ZoomText(ViewScale());
        }
        if (readout) {
            Readout->setText(ReadoutText(*readout, zoom));
            return;
        }
    }
    Readout->setText(FrameText(FFrame, ZoomText(ViewScale())));
}

void TFullResView::ShowHistogramClick() {
    HistogramDock->setVisible(HistogramDock->isHidden());
    ShowHistogram->setChecked(!HistogramDock->isHidden());
    if (!HistogramDock->isHidden()) {
        Histogram->setMapping(Image->Picture().colorTable());
    }
}

void TFullResView::StretchToLimits(double Low, double High) {
    FStretchMode = StretchMode::Limits;
    FStretchLow = Low;
    FStretchHigh = High;
    Histogram->setLimits(Low, High);
    applyStretch();
}

void TFullResView::StretchToPercent(double LowPercent, double HighPercent) {
    FStretchMode = StretchMode::Percent;
    FStretchLow = PercentileValue(FHistogram, LowPercent);
    FStretchHigh = PercentileValue(FHistogram, HighPercent);
    Histogram->setLimits(FStretchLow, FStretchHigh);
    applyStretch();
}

// A gamma applies to the stretch on screen, or to one between the limits
// the markers show.
void TFullResView::StretchGamma(double) {
    if (FStretchMode == StretchMode::Off) {
        FStretchMode = StretchMode::Limits;
    }
    applyStretch();
}

// Like every palette tool: cycling stops, and only the colour table changes.
void TFullResView::applyStretch() {
    StopCycleClick();
    if (FFrame.width == 0 || FFrame.height == 0) {
        return;
    }
    applyGreyLevels(StretchLevels(FFrame, FStretchLow, FStretchHigh, Histogram->gamma()));
}

// The limits at which a stretch shows the frame as stored: the whole range
// of an unsigned 8-bit frame, the stored range of any other.
void TFullResView::resetStretchLimits() {
    if (FFrame.hasSamples()) {
        FStretchLow = FFrame.minValue;
        FStretchHigh = FFrame.maxValue;
    } else {
        FStretchLow = 0;
        FStretchHigh = kColourTableSize - 1;
    }
    Histogram->setLimits(FStretchLow, FStretchHigh);
}

// ---- Zoom and pan of the whole frame ---------------------------------------

double TFullResView::ViewScale() const {
    return Image->scale();
}

QPoint TFullResView::viewCentre() const {
    return ImageView->viewport()->rect().center();
}

// The picture point under `anchor` (viewport pixels) stays under it.
void TFullResView::setViewScale(double scale, QPoint anchor) {
    const QPointF inPicture =
        QPointF(Image->mapFrom(ImageView->viewport(), anchor)) / Image->scale();
    Image->setScale(scale);
    // The scroll area has taken the new size: its ranges follow it.
    ImageView->horizontalScrollBar()->setValue(qRound(inPicture.x() * scale - anchor.x()));
    ImageView->verticalScrollBar()->setValue(qRound(inPicture.y() * scale - anchor.y()));
    ZoomFit->setChecked(FFitWindow);
    showStatus();
}

// The picture moved or changed its size under a resting pointer (a zoom by
// key, scrolling, the scroll bars coming and going): the readout follows.
void TFullResView::followPointer() {
    if (FPointerOnMagnifier || !FPointerAt) {
        return;
    }
    const QPoint at = Image->mapFrom(ImageView->viewport(), *FPointerAt);
    if (Image->rect().contains(at)) {
        FPointer = QPoint(PicturePixelOf(at.x(), ViewScale(), Image->Picture().width()),
                          PicturePixelOf(at.y(), ViewScale(), Image->Picture().height()));
    } else {
        FPointer.reset();
    }
    showStatus();
}

void TFullResView::zoomStep(bool in, QPoint anchor) {
    FFitWindow = false;
    setViewScale(in ? NextViewScale(ViewScale()) : PreviousViewScale(ViewScale()), anchor);
}

void TFullResView::fitToWindow() {
    setViewScale(FitViewScale(ImageView->maximumViewportSize(), Image->Picture().size()),
                 viewCentre());
}

void TFullResView::ZoomInClick() {
    zoomStep(true, viewCentre());
}

void TFullResView::ZoomOutClick() {
    zoomStep(false, viewCentre());
}

void TFullResView::ZoomFitClick() {
    FFitWindow = true;
    fitToWindow();
}

void TFullResView::ZoomActualClick() {
    FFitWindow = false;
    setViewScale(1.0, viewCentre());
}

void TFullResView::FullScreenClick() {
    if (windowState() & Qt::WindowFullScreen) {
        setWindowState(FStatesBeforeFullScreen & ~Qt::WindowFullScreen);
    } else {
        FStatesBeforeFullScreen = windowState();
        setWindowState(windowState() | Qt::WindowFullScreen);
    }
}

bool TFullResView::viewEvent(QObject* watched, QEvent* event) {
    QWidget* viewport = ImageView->viewport();
    switch (event->type()) {
        case QEvent::Wheel: {
            // Over the image, or over the margin around a small one.
            auto* wheel = static_cast<QWheelEvent*>(event);
            if ((watched != Image && watched != viewport) ||
                !(wheel->modifiers() & Qt::ControlModifier)) {
                return false;
            }
            const QPoint anchor = viewport->mapFromGlobal(wheel->globalPosition().toPoint());
            FWheelRemainder += wheel->angleDelta().y();
            for (; FWheelRemainder >= kWheelStep; FWheelRemainder -= kWheelStep) {
                zoomStep(true, anchor);
            }
            for (; FWheelRemainder <= -kWheelStep; FWheelRemainder += kWheelStep) {
                zoomStep(false, anchor);
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const bool pan = press->button() == Qt::MiddleButton ||
                             (press->button() == Qt::LeftButton && FSpaceHeld);
            if (watched != Image || !pan) {
                return false;
            }
            FPanFrom = press->globalPosition().toPoint();
            FPanScroll = QPoint(ImageView->horizontalScrollBar()->value(),
                                ImageView->verticalScrollBar()->value());
            Image->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        case QEvent::MouseMove:
            if (watched == Image) {
                const QPointF at = static_cast<QMouseEvent*>(event)->position();
                FPointerAt = Image->mapTo(viewport, QPoint(static_cast<int>(std::floor(at.x())),
                                                           static_cast<int>(std::floor(at.y()))));
            }
            if (watched == Image && FPanFrom) {
                const QPoint moved =
                    static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *FPanFrom;
                ImageView->horizontalScrollBar()->setValue(FPanScroll.x() - moved.x());
                ImageView->verticalScrollBar()->setValue(FPanScroll.y() - moved.y());
            }
            return false;  // the readout and the magnifier follow the pointer as ever
        case QEvent::MouseButtonRelease:
            if (watched != Image || !FPanFrom ||
                (static_cast<QMouseEvent*>(event)->buttons() &
                 (Qt::MiddleButton | Qt::LeftButton))) {
                return false;
            }
            FPanFrom.reset();
            if (FSpaceHeld) {
                Image->setCursor(Qt::OpenHandCursor);
            } else {
                Image->unsetCursor();
            }
            return true;
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == Image) {
                followPointer();
            }
            if (event->type() == QEvent::Resize && watched == ImageView && FFitWindow) {
                fitToWindow();
            }
            return false;
        case QEvent::Leave:
            if (watched == Image) {
                FPointerAt.reset();
            }
            if ((watched == Image && FPointer && !FPointerOnMagnifier) ||
                (watched == ZoomedImage && FPointer && FPointerOnMagnifier)) {
                FPointer.reset();
                showStatus();
            }
            return false;
        default:
            return false;
    }
}

// Space held down turns a left drag on the image into a pan. Not while the
// histogram panel has the focus: there it presses buttons.
bool TFullResView::spaceKey(const QKeyEvent* key, bool pressed) {
    if (key->key() != Qt::Key_Space || (key->modifiers() & kCommandModifiers) ||
        Tabs->currentIndex() != kImageTab || HistogramDock->isAncestorOf(focusWidget())) {
        return false;
    }
    if (key->isAutoRepeat()) {
        return true;
    }
    FSpaceHeld = pressed;
    if (!FPanFrom) {
        if (pressed) {
            Image->setCursor(Qt::OpenHandCursor);
        } else {
            Image->unsetCursor();
        }
    }
    return true;
}

// The viewer's command keys: the key, the modifiers it takes, whether only on
// the image tab, and its command. The character keys (Z, L, R, +, -, and H)
// stay plain keys, seen in FormKeyPress.
namespace {

enum class KeyModifiers {
    None,
    Control,         // Ctrl, with or without Shift ("+" is Shift+= on many keyboards)
    ControlNoShift,  // Ctrl alone
};

struct CommandKey {
    int key;
    KeyModifiers modifiers;
    bool imageTabOnly;
    void (TFullResView::*command)();
};

}  // namespace

bool TFullResView::FormKeyDown(const QKeyEvent* key) {
    // On the label tab Ctrl+C is the label view's own: it copies its selection.
    static const CommandKey kCommandKeys[] = {
        {Qt::Key_PageDown, KeyModifiers::None, true, &TFullResView::NextImageClick},
        {Qt::Key_PageUp, KeyModifiers::None, true, &TFullResView::PreviousImageClick},
        {Qt::Key_F11, KeyModifiers::None, false, &TFullResView::FullScreenClick},
        {Qt::Key_Plus, KeyModifiers::Control, true, &TFullResView::ZoomInClick},
        {Qt::Key_Equal, KeyModifiers::Control, true, &TFullResView::ZoomInClick},
        {Qt::Key_Minus, KeyModifiers::Control, true, &TFullResView::ZoomOutClick},
        {Qt::Key_0, KeyModifiers::Control, true, &TFullResView::ZoomFitClick},
        {Qt::Key_1, KeyModifiers::Control, true, &TFullResView::ZoomActualClick},
        {Qt::Key_C, KeyModifiers::ControlNoShift, true, &TFullResView::CopyClick},
        {Qt::Key_S, KeyModifiers::ControlNoShift, false, &TFullResView::SaveFileClick},
        {Qt::Key_E, KeyModifiers::ControlNoShift, false, &TFullResView::ExportClick},
    };
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool control =
        (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
    const bool onImage = Tabs->currentIndex() == kImageTab;
    for (const CommandKey& command : kCommandKeys) {
        if (command.key != key->key() || (command.imageTabOnly && !onImage)) {
            continue;
        }
        const bool taken = command.modifiers == KeyModifiers::None ? modifiers == Qt::NoModifier
                           : command.modifiers == KeyModifiers::Control
                               ? control
                               : control && !(modifiers & Qt::ShiftModifier);
        if (taken) {
            (this->*command.command)();
            return true;
        }
    }
    return false;
}

// ---- Next and previous -------------------------------------------------------

void TFullResView::SetFileList(std::vector<ImagePath> files, int index) {
    const int count = static_cast<int>(files.size());
    SetFileList(count, index,
                [files = std::move(files)](int at) { return files[static_cast<std::size_t>(at)]; });
}

void TFullResView::SetFileList(int count, int index, FileAt fileAt) {
    FFileCount = fileAt ? std::max(count, 0) : 0;
    FFileAt = std::move(fileAt);
    FIndex = index >= 0 && index < FFileCount ? index : -1;
    updateNavigation();
}

void TFullResView::updateNavigation() {
    PreviousImage->setEnabled(FIndex > 0);
    NextImage->setEnabled(FIndex >= 0 && FIndex + 1 < FFileCount);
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

// ---- Export ------------------------------------------------------------------

void TFullResView::ExportClick() {
    StopCycleClick();
    if (FState.condition == FileCondition::Unreadable) {
        return;  // no values to write (the button is disabled)
    }
    const QString& caption = FFile.text();
    QString folder = RegIni->ReadString(text(kSettingsGeneral), text(kOutputDir), QString());
    if (folder.isEmpty()) {
        folder = extractFilePath(caption);
    }
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    QString name = extractFileName(caption);
    if (name.contains(u'.')) {
        name.truncate(name.lastIndexOf(u'.'));
    }
    ExportDialogRequest request;
    request.title = text(kExportTitle);
    for (const ExportFormatInfo& format : ExportFormats()) {
        request.filters.append(QLatin1String(format.filter));
    }
    request.filter = FExportFilter;
    request.fileName = folder + name;
    request.values = FExportValues;
    const std::optional<ExportChoice> choice = RunExportDialog(this, request);
    if (!choice) {
        return;
    }
    // The next export of this viewer offers the same choices.
    for (std::size_t i = 0; i < ExportFormats().size(); ++i) {
        if (ExportFormats()[i].format == choice->format) {
            FExportFilter = static_cast<int>(i);
        }
    }
    FExportValues = choice->values;

    const ExportText words{FLabel.toLatin1().toStdString(), FFile.native().filename().string(),
                           QStringLiteral("ORN %1").arg(QLatin1String(ORN_VERSION)).toStdString()};
    QString error;
    const QByteArray bytes =
        ExportBytes(FFrame, Image->Picture(), choice->values, choice->format, words, &error);
    // Through QSaveFile: a failed write leaves nothing, and an earlier file as it was.
    if (bytes.isEmpty() || !SaveBytes(choice->fileName, bytes, &error)) {
        ShowError(text(kExportFailed).arg(QDir::toNativeSeparators(choice->fileName), error),
                  text(kExportTitle));
    }
}
