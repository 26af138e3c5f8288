// The viewer form's design, built in code: the tool bar, the magnifier
// panel, the two views with the histogram dock, the tabs, the status bar,
// the palette menu, the cycling timer and the save dialog.
#include "viewerlayout.h"

#include "histogrampanel.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "savedialog.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Position first, then size, in pixels: setDesign uses the corner (232, 136) for move and the size
// 738 x 518 for resize.
constexpr QRect kDesignedBounds(232, 136, 738, 518);
constexpr char kDesignedCaption[] = "FullResView";
constexpr char kFormFont[] = "MS Sans Serif";
// In pixels, not points, so the text keeps its height against the fixed pixel bounds below
// whatever the screen's resolution.
constexpr int kFormFontHeight = 11;

// A button of 25 leaves two pixels spare in the bar's fixed height of 27; raise kToolBarHeight
// along with it, or the buttons no longer fit.
constexpr int kButtonSize = 25;
constexpr int kGlyphSize = 18;
constexpr int kSeparatorWidth = 8;
constexpr int kToolBarHeight = 27;

// The panel's bounds are in the form's coordinates, the four that follow in the panel's own. The
// bottom row fits edge to edge: the left arrow ends at 4 + 12 = 16, where the slider starts, and
// the slider ends at 16 + 161 = 177, where the right arrow starts. Changing one of these widths
// means moving its neighbours.
constexpr QRect kZoomPanelBounds(128, 56, 193, 201);
constexpr QRect kZoomedImageBounds(8, 8, kZoomedWidth, kZoomedHeight);
constexpr QRect kZoomFactorBounds(16, 176, 161, 17);
constexpr QRect kMoveLeftBounds(4, 180, 12, 12);
constexpr QRect kMoveRightBounds(177, 180, 12, 12);
constexpr int kArrowSize = 7;
// The slider's limits and start position; with a tick every 10 the marks fall on 10, 20, 30, 40,
// 50 and 60, so the start lies on the second.
constexpr int kZoomMin = 10;
constexpr int kZoomMax = 60;
constexpr int kZoomPosition = 20;
constexpr int kZoomTickFrequency = 10;

constexpr int kTabsHeight = 25;

constexpr char kLabelFont[] = "Courier New";
constexpr int kLabelFontHeight = 13;
constexpr char kLabelDesignText[] = "LabelView";

// Time between two timeouts of the cycling timer: 50 ms gives at most 20 colour steps a second.
constexpr int kCycleIntervalMs = 50;

constexpr char kSaveTitle[] = "Save As Bitmap...";
constexpr char kSaveFilter[] = "Windows Bitmaps (*.bmp)";
constexpr char kSaveDefaultExt[] = "bmp";

constexpr char kHistogramCaption[] = "Histogram";
constexpr char kHistogramDockName[] = "HistogramDock";

constexpr int kReasonMargin = 4;  // around the banner's text

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The name is the bare file name: "zoom" becomes ":/viewer/zoom.xpm" in the compiled-in resources.
// They must be registered by then, which is why createViewerControls calls initResources first.
QIcon glyph(const char* name) {
    return QIcon(QStringLiteral(":/viewer/%1.xpm").arg(QLatin1String(name)));
}

// Appends to the bar, so the order of the calls in createToolBar is the order on screen. A null
// hint leaves the tool tip unset.
QToolButton* toolButton(QToolBar* bar, const char* glyphName, const char* hint) {
    auto* button = new QToolButton(bar);
    button->setAutoRaise(true);
    button->setIcon(glyph(glyphName));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setFixedHeight(kButtonSize);
    // A minimum only, as the button with a menu needs extra width for its arrow part.
    button->setMinimumWidth(kButtonSize);
    // A click must not take the keyboard focus from the view or the slider that has it.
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

void setDesign(QDialog* form) {
    // The designed outer bounds: move() places the frame.
    form->move(kDesignedBounds.topLeft());
    form->resize(kDesignedBounds.size());
    form->setWindowTitle(text(kDesignedCaption));
    // setWindowFlags replaces the whole set, so the dialog type and each wanted title bar button
    // are named here. On a visible window it would also hide it, so it belongs before the form is
    // shown.
    form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont formFont(text(kFormFont));
    formFont.setPixelSize(kFormFontHeight);
    // Guides the choice of a substitute where the named family is not installed.
    formFont.setStyleHint(QFont::SansSerif);
    form->setFont(formFont);
    form->setSizeGripEnabled(false);
}

// The two views share one cell of the view area, which can hold the
// histogram panel docked beside them.
void createViews(QDialog* form, ViewerControls* c) {
    c->ViewArea = new QMainWindow(form);
    // A QMainWindow makes itself a top-level window even when it has a parent; this flag turns it
    // back into an ordinary child that the form's layout can hold.
    c->ViewArea->setWindowFlags(Qt::Widget);
    auto* views = new QWidget(c->ViewArea);
    auto* viewsLayout = new QGridLayout(views);
    viewsLayout->setContentsMargins(0, 0, 0, 0);
    c->ViewArea->setCentralWidget(views);

    c->LabelView = new QPlainTextEdit(views);
    QFont labelFont(text(kLabelFont));
    labelFont.setPixelSize(kLabelFontHeight);
    labelFont.setStyleHint(QFont::TypeWriter);
    labelFont.setFixedPitch(true);
    c->LabelView->setFont(labelFont);
    c->LabelView->setReadOnly(true);
    // Long label lines keep their line breaks and are reached by the horizontal scroll bar.
    c->LabelView->setLineWrapMode(QPlainTextEdit::NoWrap);
    c->LabelView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c->LabelView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c->LabelView->setPlainText(text(kLabelDesignText));

    c->ImageView = new QScrollArea(views);
    // The image control keeps the size it is given instead of being stretched to the view; scroll
    // bars appear once it is larger than the viewport.
    c->ImageView->setWidgetResizable(false);
    // A frame smaller than the view (zoomed out) sits in its middle.
    c->ImageView->setAlignment(Qt::AlignCenter);
    c->Image = new ImageControl(c->ImageView);
    c->ImageView->setWidget(c->Image);
    viewsLayout->addWidget(c->LabelView, 0, 0);
    viewsLayout->addWidget(c->ImageView, 0, 0);
}

void createToolBar(QDialog* form, ViewerControls* c) {
    c->ToolBar1 = new QToolBar(form);
    QToolBar* bar = c->ToolBar1;
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(kGlyphSize, kGlyphSize));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setFixedHeight(kToolBarHeight);

    c->ToolButton1 = toolSeparator(bar);
    c->DoZoom = toolButton(bar, "zoom", "Zoom Toggle (Z)");
    c->DoZoom->setCheckable(true);
    c->ToolButton2 = toolSeparator(bar);
    c->Copy = toolButton(bar, "copy", "Copy");
    c->SaveFile = toolButton(bar, "save", "Save as .bmp");
    c->ExportFile = toolButton(bar, "export", "Export as PNG, TIFF or FITS... (Ctrl+E)");
    c->ToolButton3 = toolSeparator(bar);
    c->bInvert = toolButton(bar, "invert", "Invert Image");
    c->Tools = toolButton(bar, "tools", nullptr);
    // Splits the button in two: its face sends an ordinary click, and only the arrow opens the
    // menu, which createProcessingMenu attaches later.
    c->Tools->setPopupMode(QToolButton::MenuButtonPopup);
    // A right click is reported as a signal for the form to handle, instead of opening a menu by
    // itself.
    c->Tools->setContextMenuPolicy(Qt::CustomContextMenu);
    c->StopCycle = toolButton(bar, "stop", nullptr);

    c->histogramSeparator = toolSeparator(bar);
    c->ShowHistogram = toolButton(bar, "histogram", "Histogram and Stretch (H)");
    c->ShowHistogram->setCheckable(true);
    c->zoomSeparator = toolSeparator(bar);
    c->ZoomOut = toolButton(bar, "zoomout", "Zoom Out (Ctrl+-)");
    c->ZoomIn = toolButton(bar, "zoomin", "Zoom In (Ctrl++)");
    c->ZoomFit = toolButton(bar, "zoomfit", "Fit to Window (Ctrl+0)");
    c->ZoomFit->setCheckable(true);
    c->ZoomActual = toolButton(bar, "zoomactual", "Actual Size, 1:1 (Ctrl+1)");
    c->navigationSeparator = toolSeparator(bar);
    c->PreviousImage = toolButton(bar, "previous", "Previous Image (Page Up)");
    c->NextImage = toolButton(bar, "next", "Next Image (Page Down)");
}

void createZoomPanel(QDialog* form, ViewerControls* c) {
    // A child of the form that is never put in its layout, so it floats over the views at its
    // fixed place. It is created after them, which stacks it above.
    c->ZoomPanel = new QFrame(form);
    c->ZoomPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    c->ZoomPanel->setAutoFillBackground(true);
    c->ZoomPanel->setGeometry(kZoomPanelBounds);
    c->ZoomPanel->setVisible(false);

    c->ZoomedImage = new ImageControl(c->ZoomPanel);
    c->ZoomedImage->setGeometry(kZoomedImageBounds);

    c->ZoomFactor = new QSlider(Qt::Horizontal, c->ZoomPanel);
    c->ZoomFactor->setGeometry(kZoomFactorBounds);
    c->ZoomFactor->setRange(kZoomMin, kZoomMax);
    c->ZoomFactor->setValue(kZoomPosition);
    c->ZoomFactor->setTickInterval(kZoomTickFrequency);
    c->ZoomFactor->setTickPosition(QSlider::TicksBelow);
    c->ZoomFactor->setToolTip(QStringLiteral("ZoomFactor (+/-)"));

    // Reads c->ZoomPanel when called, so the panel must exist before the first arrow is made.
    const auto arrowButton = [c](const QRect& bounds, const char* glyphName, const char* hint) {
        auto* button = new QToolButton(c->ZoomPanel);
        button->setGeometry(bounds);
        button->setIcon(glyph(glyphName));
        button->setIconSize(QSize(kArrowSize, kArrowSize));
        button->setToolTip(text(hint));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    c->MoveLeft = arrowButton(kMoveLeftBounds, "arrowleft", "Move Zoom Window Left (L)");
    c->MoveRight = arrowButton(kMoveRightBounds, "arrowright", "Move Zoom Window Right (R)");
}

void createTabs(QDialog* form, ViewerControls* c) {
    c->Tabs = new QTabBar(form);
    c->Tabs->setShape(QTabBar::TriangularSouth);
    c->Tabs->setExpanding(false);
    c->Tabs->setDrawBase(true);
    c->Tabs->setFixedHeight(kTabsHeight);
    c->Tabs->setFocusPolicy(Qt::NoFocus);
    // The order of the two addTab calls has to match ViewerTab: CopyClick compares the bar's
    // current index with kImageTab (0) and kLabelTab (1).
    c->Tabs->addTab(QStringLiteral("Image"));
    c->Tabs->addTab(QStringLiteral("Label"));
    c->Tabs->setCurrentIndex(kImageTab);
}

void createReasonBanner(QDialog* form, ViewerControls* c) {
    // Text from the decoder about the file: always plain text.
    c->ReasonBanner = new QLabel(form);
    c->ReasonBanner->setTextFormat(Qt::PlainText);
    c->ReasonBanner->setWordWrap(true);
    c->ReasonBanner->setAutoFillBackground(true);
    c->ReasonBanner->setMargin(kReasonMargin);
    // While hidden, the banner's row in the form's layout takes up no height.
    c->ReasonBanner->hide();
}

void createHistogramAndStatus(QDialog* form, ViewerControls* c) {
    // Made without a parent; setWidget below hands it to the dock, which owns it from then on.
    c->Histogram = new HistogramPanel(nullptr);
    c->HistogramDock = new QDockWidget(text(kHistogramCaption), c->ViewArea);
    // QMainWindow identifies docks by object name when it saves or restores its state, so the name
    // should stay unique and unchanged.
    c->HistogramDock->setObjectName(QLatin1String(kHistogramDockName));
    c->HistogramDock->setWidget(c->Histogram);
    c->ViewArea->addDockWidget(Qt::RightDockWidgetArea, c->HistogramDock);
    c->HistogramDock->hide();

    c->StatusBar = new QStatusBar(form);
    c->StatusBar->setSizeGripEnabled(false);
    // Its text comes from the file (the frame's values), and a long one must
    // not widen the window.
    c->Readout = new QLabel(c->StatusBar);
    c->Readout->setTextFormat(Qt::PlainText);
    c->Readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The stretch factor gives the readout the bar's free width, since its own width hint is
    // ignored.
    c->StatusBar->addWidget(c->Readout, 1);
}

void createProcessingMenu(QDialog* form, ViewerControls* c) {
    c->ProcessingMenu = new QMenu(form);
    QMenu* menu = c->ProcessingMenu;
    c->RestoretoOriginal1 = menu->addAction(QStringLiteral("Original"));
    // font() returns a copy, so the bold version has to be set back on the action.
    QFont bold = c->RestoretoOriginal1->font();
    bold.setBold(true);
    c->RestoretoOriginal1->setFont(bold);
    menu->setDefaultAction(c->RestoretoOriginal1);
    c->SensitivetoDark1 = menu->addAction(QStringLiteral("Sensitive to Dark"));
    c->SensitivetoBright1 = menu->addAction(QStringLiteral("Sensitive to Bright"));
    c->SensitivetoMidrange1 = menu->addAction(QStringLiteral("Sensitive to Mid-range"));
    c->CycleColours1 = menu->addMenu(QStringLiteral("Cycle Colours"));
    c->StraightCycle1 = c->CycleColours1->addAction(QStringLiteral("Straight Cycle"));
    c->HighContrastCycle1 = c->CycleColours1->addAction(QStringLiteral("High Contrast Cycle"));
    c->RandomCycle1 = c->CycleColours1->addAction(QStringLiteral("Random Cycle"));
    // Needs the button from createToolBar. setMenu does not take ownership: the menu still belongs
    // to the form.
    c->Tools->setMenu(menu);
}

}  // namespace

// The glyphs live in a static library: register them before the first use.
// (Outside any namespace, as the resource's initialiser is.)
static void initResources() {
    Q_INIT_RESOURCE(viewer);
}

// The order of the create calls matters twice over: later controls stack above earlier ones, and
// the dock needs ViewArea just as the menu needs Tools. The result is a plain set of pointers, so
// copying it is cheap, but they are valid only as long as the form lives.
ViewerControls createViewerControls(QDialog* form) {
    initResources();
    setDesign(form);
    ViewerControls c;

    auto* layout = new QGridLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createViews(form, &c);
    createToolBar(form, &c);
    createZoomPanel(form, &c);
    createTabs(form, &c);
    createReasonBanner(form, &c);
    createHistogramAndStatus(form, &c);

    layout->addWidget(c.ToolBar1, 0, 0);
    layout->addWidget(c.ReasonBanner, 1, 0);
    layout->addWidget(c.ViewArea, 2, 0);
    layout->addWidget(c.Tabs, 3, 0);
    layout->addWidget(c.StatusBar, 4, 0);
    // Only the views' row grows with the window; the bars, banner and tabs keep their own heights.
    layout->setRowStretch(2, 1);

    // Tab goes from the magnifier's slider to the image, then to the label. Qt accepts only
    // widgets of the same window here, so this comes after all three have their parents.
    QWidget::setTabOrder(c.ZoomFactor, c.ImageView);
    QWidget::setTabOrder(c.ImageView, c.LabelView);

    createProcessingMenu(form, &c);

    // Left stopped: startCycle starts it and StopCycleClick stops it.
    c.Cycler = new QTimer(form);
    c.Cycler->setInterval(kCycleIntervalMs);

    // One dialog serves every save: the settings here stay, while SaveFileClick fills in FileName
    // before each Execute.
    c.SaveDlg = new SaveDialog(form);
    c.SaveDlg->Title = text(kSaveTitle);
    c.SaveDlg->Filter = text(kSaveFilter);
    c.SaveDlg->DefaultExt = text(kSaveDefaultExt);
    c.SaveDlg->OverwritePrompt = true;
    c.SaveDlg->PathMustExist = true;
    c.SaveDlg->EnableSizing = true;
    return c;
}
