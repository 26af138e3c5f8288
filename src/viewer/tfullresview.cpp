// The full-resolution viewer form: its design, construction, views and
// placement, the magnifier and keys, the palette tools and colour cycling,
// copy and save.
#include "tfullresview.h"

#include "bmpfile.h"
#include "greypalette.h"
#include "imagecontrol.h"
#include "magnifier.h"
#include "pdsimage.h"
#include "savedialog.h"
#include "utils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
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

    setWindowTitle(literalCaption(FFile.text()));
    FSourceBitmap = Bitmap;
    // On black: nothing of the file decoded before shows where this one
    // supplies nothing, and a file that cannot be read shows no picture.
    const DecodedFile decoded = DecodeOnBlack(FFile, FSourceBitmap, &FFrame);
    FState = decoded.state;
    LabelView->setPlainText(QString(decoded.label).replace(text(kCrLf), QStringLiteral("\n")));
    showReason();

    // The display bitmap has the frame's own size (the designed 800 x 800
    // when there is no frame to show) and the grey colour table; both bitmaps
    // hold the same pixel values, copied as they are.
    const bool shown = FState.condition != FileCondition::Unreadable;
    const QSize size = shown ? FSourceBitmap->size() : QSize(kImageSize, kImageSize);
    Image->setFixedSize(size);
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

    LabelView = new QPlainTextEdit(this);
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

    ImageView = new QScrollArea(this);
    ImageView->setWidgetResizable(false);
    Image = new ImageControl(ImageView);
    ImageView->setWidget(Image);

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

    layout->addWidget(ToolBar1, 0, 0);
    layout->addWidget(ReasonBanner, 1, 0);
    layout->addWidget(LabelView, 2, 0);
    layout->addWidget(ImageView, 2, 0);
    layout->addWidget(Tabs, 3, 0);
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
    ToolButton3 = toolSeparator(ToolBar1);
    bInvert = toolButton(ToolBar1, "invert", "Invert Image");
    Tools = toolButton(ToolBar1, "tools", nullptr);
    Tools->setPopupMode(QToolButton::MenuButtonPopup);
    Tools->setContextMenuPolicy(Qt::CustomContextMenu);
    StopCycle = toolButton(ToolBar1, "stop", nullptr);
    StopCycle->setEnabled(false);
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
            LabelView->raise();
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
    if (!ZoomPanel->isVisible()) {
        return;
    }
    const QImage& display = Image->Picture();
    const ZoomRect rect =
        ZoomSourceRect(X, Y, ZoomFactor->value(), display.width(), display.height());
    StretchNearest(display, rect, &ZoomedImage->Picture());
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
    if (event->type() == QEvent::KeyPress) {
        const QWidget* receiver = focusWidget() != nullptr ? focusWidget() : this;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain character keys (Shift allowed, for "+"): Alt+Z and the
        // like are commands of their own.
        const bool plain = !(key->modifiers() & kCommandModifiers);
        if (watched == receiver && plain) {
            const QString typed = key->text();
            if (typed.size() == 1) {
                FormKeyPress(typed.front());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Palette tools and colour cycling -------------------------------------

void TFullResView::applyGreyLevels(const GreyLevels& levels) {
    SetGreyLevels(&Image->Picture(), levels);
    Image->update();
}

void TFullResView::bInvertClick() {
    StopCycleClick();
    InvertColourTable(&Image->Picture());
    Image->update();
}

void TFullResView::ToolsClick() {
    StopCycleClick();
    applyGreyLevels(IdentityLevels());
}

void TFullResView::RestoretoOriginal1Click() {
    ToolsClick();
}

void TFullResView::SensitivetoDark1Click() {
    StopCycleClick();
    applyGreyLevels(DarkLevels());
}

void TFullResView::SensitivetoBright1Click() {
    StopCycleClick();
    applyGreyLevels(BrightLevels());
}

void TFullResView::SensitivetoMidrange1Click() {
    StopCycleClick();
    applyGreyLevels(MidrangeLevels());
}

void TFullResView::startCycle(CycleMode mode) {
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
            if (DecodeOnBlack(FFile, FSourceBitmap).state.condition !=
                FileCondition::Unreadable) {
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
