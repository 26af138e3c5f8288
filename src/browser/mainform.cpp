// The browser window: construction, layout, directory scan, thumbnail grid,
// selection and the opening of the viewer; the grid's keys, the status line,
// paths opened from the command line or dropped, and the catalog's search.
#include "mainform.h"

#include "application.h"
#include "catalog.h"
#include "directorylistbox.h"
#include "drivecombobox.h"
#include "filescan.h"
#include "greypalette.h"
#include "gridsteps.h"
#include "modal.h"
#include "panels.h"
#include "pdsimage.h"
#include "taboutox.h"
#include "tfullresview.h"
#include "thumbimage.h"
#include "tindexdialog.h"
#include "toptions.h"
#include "utils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

QString AppDir;

namespace {

constexpr char kSettingsKey[] = "OrvanelView";
constexpr char kPlacementSection[] = "MDIWindow";
constexpr char kGeneralSection[] = "General";
constexpr char kLastVersion[] = "LastVersion";
constexpr char kNoVersion[] = "0.0.0.0";
constexpr char kVersionCaption[] = "Version";
constexpr char kHelpFile[] = "ORN.htm";

// The window as designed.
constexpr QRect kFormBounds(247, 197, 696, 514);
constexpr char kCaption[] = "Orvanel Image Viewer";
constexpr char kFormFont[] = "MS Sans Serif";
constexpr char kPreviewFont[] = "Courier New";
constexpr int kFontPixels = 11;
constexpr int kPanel2Width = 193;
constexpr int kSplitterThickness = 2;
constexpr int kScrollWidth = 16;
constexpr int kScrollMax = 100;
constexpr int kDirPanelHeight = 249;
constexpr QPoint kLabel1Pos(8, 8);
constexpr QRect kDriveListBounds(8, 24, 169, 0);  // its height is the combo box's own
constexpr QPoint kLabel2Pos(8, 56);
constexpr QRect kDirListBounds(8, 72, 177, 161);
constexpr QRect kPreviewDetailsBounds(8, 8, 177, 161);
constexpr QRect kFullViewBounds(8, 174, 65, 25);
constexpr char kFullViewHint[] = "View Full Resolution Image";

constexpr int kReasonMargin = 2;  // around the text of the reason line

// The left column's margins kept by FormResize.
constexpr int kButtonGap = 4;      // below and above the View button
constexpr int kDirListBottom = 8;  // below the directory list

constexpr int kFocusThickness = 2;  // the focus frame around the grid or its scroll bar
constexpr int kStatusGap = 2;       // between the grid and the status line, and between its parts
constexpr char kSeparator[] = " \u00B7 ";  // between the facts of the status line
constexpr char kNotListed[] =
    "%1 is not one of the image files ORN lists (.imq, .ibg, .img, .lbl).";
constexpr char kLabelExtension[] = ".LBL";

// The search above the grid.
constexpr char kSearchHint[] = "Search the catalog, e.g. TARGET_NAME=JUPITER FILTER_NAME=CLEAR";
constexpr char kSearchTip[] =
    "KEYWORD=value, KEYWORD~text, KEYWORD>=value, KEYWORD<=value, free words;\n"
    "a blank means and, OR means or, parentheses group. Enter searches; Esc shows the directory.";
constexpr char kSortTip[] =
    "The keyword (or NAME, FILE, FOLDER, SIZE, LINES, ...) the matches are sorted by;\n"
    "a - before it sorts them the other way round. START_TIME: when the frame was taken, then the "
    "file name.";
// Offered by the sort chooser; any other keyword can be typed.
constexpr const char* kSortKeys[] = {
    "START_TIME",
    "-START_TIME",
    "NAME",
    "FOLDER",
    "TARGET_NAME",
    "FILTER_NAME",
    "EXPOSURE_DURATION",
    "INSTRUMENT_NAME",
    "SPACECRAFT_NAME",
    "IMAGE_ID",
    "LINES",
    "LINE_SAMPLES",
    "SIZE",
    "KIND",
};
constexpr char kCatalogCaption[] = "Catalog";
const QColor kSearchProblemBackground(255, 180, 180);
// The frame of a match moved or deleted since it was indexed: its stored
// picture is shown, in a frame that tells it is not there.
const QColor kGoneFrame(128, 128, 128);
// Matches read at a time when an entry is reached outside the grid's page
// (the keyboard's End, the viewer's list).
constexpr int kReadBlock = 256;

// A count with its thousands grouped by commas, the same in every locale.
QString Grouped(long long count) {
    QString digits = QString::number(count < 0 ? -count : count);
    for (int at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, u',');
    }
    return count < 0 ? u'-' + digits : digits;
}

QString CountOf(long long count, const char* one, const char* many) {
    return Grouped(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

// The first local file or directory among what is dragged; empty if none.
ImagePath DroppedPath(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return ImagePath();
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            return ImagePath(url.toLocalFile());
        }
    }
    return ImagePath();
}

QFont designFont(const char* family, QFont::StyleHint hint) {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(hint);
    font.setPixelSize(kFontPixels);
    return font;
}

// The hour-glass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CheckLastVersion(TRegIniFile* ini, const QString& running) {
    const QString section = QLatin1String(kGeneralSection);
    const QString last =
        ini->ReadString(section, QLatin1String(kLastVersion), QLatin1String(kNoVersion));
    // Plain byte order, not numeric: only a running text that sorts lower is told.
    if (running.toUtf8() < last.toUtf8()) {
        ShowError(
            QStringLiteral("This version is ") + running + QStringLiteral(" last was ") + last,
            QLatin1String(kVersionCaption));
    }
    ini->WriteString(section, QLatin1String(kLastVersion), running);
}

TOrvanelPreview::TOrvanelPreview(QWidget* owner, const ImagePath& openPath) : QMainWindow(owner) {
    createControls();
    createMenu();
    FSelectedFile = ImagePath();
    AppDir = IncludeTrailingSeparator(QCoreApplication::applicationDirPath());
    FThumbs.clear();
    OpenSettings(QLatin1String(kSettingsKey));
    FThumbWidth = kThumbSize;
    FThumbHeight = kThumbSize;
    FDecodeBitmap = MakeImageBitmap();
    // Resizes from here on redraw the grid: the list, sizes and bitmap exist.
    RestoreFormPlacement(this, RegIni, QLatin1String(kPlacementSection));
    // A directory to open, or a file's, is the one the first scan lists.
    const OpenTarget start = ResolveOpenPath(openPath);
    if (start.kind == OpenKind::Directory || start.kind == OpenKind::File) {
        DirList->setDirectory(start.directory);
    }
    PreviewDetails->clear();
    // The first control in tab order has the focus at the start, as it had
    // before the search box came above the grid.
    DriveList->setFocus();
    show();
    CheckLastVersion(RegIni, GetAppVersion());
    // A path that cannot be opened is told, and the start goes on as usual.
    const QString failure = OpenFailureText(start.kind, openPath);
    if (!failure.isEmpty()) {
        ShowError(failure, QLatin1String(kApplicationTitle));
    }
    ScanDirectory();
    // The viewer's colour cycling draws from this generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (start.kind == OpenKind::File) {
        OpenTargetFile(start);
    }
}

TOrvanelPreview::~TOrvanelPreview() {
    FormDestroy();
}

void TOrvanelPreview::createControls() {
    setGeometry(kFormBounds);
    setWindowTitle(QLatin1String(kCaption));
    setFont(designFont(kFormFont, QFont::SansSerif));

    auto* client = new TPanel(this);
    setCentralWidget(client);

    Panel2 = new TPanel(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->resize(kPanel2Width, Panel2->height());
    client->AddAligned(Panel2, TAlign::Left);

    Splitter1 = new TSplitter(client, TAlign::Left, Panel2, kSplitterThickness);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    // The grid fills the rest of the window but for the status line under it.
    GridColumn = new TPanel(client);
    GridColumn->setObjectName(QStringLiteral("GridColumn"));
    client->AddAligned(GridColumn, TAlign::Client);

    // The search above the grid: the query, the sort key, and a line for
    // what is wrong with a query (plain text: it quotes the query).
    SearchPanel = new TPanel(GridColumn);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto* search = new QVBoxLayout(SearchPanel);
    search->setContentsMargins(kStatusGap, kStatusGap, kStatusGap, kStatusGap);
    search->setSpacing(kStatusGap);
    search->setSizeConstraint(QLayout::SetNoConstraint);
    auto* query = new QHBoxLayout;
    SearchLabel = new QLabel(QStringLiteral("&Search:"), SearchPanel);
    SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    SearchBox = new QLineEdit(SearchPanel);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setPlaceholderText(QLatin1String(kSearchHint));
    SearchBox->setToolTip(QLatin1String(kSearchTip));
    SearchBox->setClearButtonEnabled(true);
    SearchBox->installEventFilter(this);
    SearchLabel->setBuddy(SearchBox);
    SortLabel = new QLabel(QStringLiteral("Sort b&y:"), SearchPanel);
    SortLabel->setObjectName(QStringLiteral("SortLabel"));
    SortBy = new QComboBox(SearchPanel);
    SortBy->setObjectName(QStringLiteral("SortBy"));
    SortBy->setEditable(true);
    SortBy->setInsertPolicy(QComboBox::NoInsert);
    for (const char* key : kSortKeys) {
        SortBy->addItem(QLatin1String(key));
    }
    SortBy->setToolTip(QLatin1String(kSortTip));
    SortLabel->setBuddy(SortBy);
    query->addWidget(SearchLabel);
    query->addWidget(SearchBox, 1);
    query->addWidget(SortLabel);
    query->addWidget(SortBy);
    search->addLayout(query);
    SearchMessage = new QLabel(SearchPanel);
    SearchMessage->setObjectName(QStringLiteral("SearchMessage"));
    SearchMessage->setTextFormat(Qt::PlainText);
    SearchMessage->setWordWrap(true);
    SearchMessage->setAutoFillBackground(true);
    SearchMessage->setMargin(kReasonMargin);
    QPalette problem = SearchMessage->palette();
    problem.setColor(QPalette::Window, kSearchProblemBackground);
    problem.setColor(QPalette::WindowText, Qt::black);
    SearchMessage->setPalette(problem);
    SearchMessage->hide();
    search->addWidget(SearchMessage);
    GridColumn->AddAligned(SearchPanel, TAlign::Top);

    ThumbPanel = new TPanel(GridColumn);
    ThumbPanel->setObjectName(QStringLiteral("ThumbPanel"));
    GridColumn->AddAligned(ThumbPanel, TAlign::Client);
    // The grid itself takes the focus, by a click or Tab, for the selection keys.
    ThumbPanel->setFocusPolicy(Qt::StrongFocus);
    ThumbPanel->installEventFilter(this);

    // Made before any thumbnail, so that thumbnails lie above it.
    ThumbHighlight = new TShape(ThumbPanel, palette().color(QPalette::Highlight),
                                palette().color(QPalette::HighlightedText));
    ThumbHighlight->setObjectName(QStringLiteral("ThumbHighlight"));
    ThumbHighlight->hide();

    ThumbScroll = new QScrollBar(Qt::Vertical, ThumbPanel);
    ThumbScroll->setObjectName(QStringLiteral("ThumbScroll"));
    ThumbScroll->resize(kScrollWidth, ThumbScroll->height());
    ThumbScroll->setRange(0, kScrollMax);
    ThumbScroll->setValue(0);
    ThumbScroll->setSingleStep(1);
    ThumbScroll->setPageStep(1);
    // Reached by Tab like the other controls, so the grid can be paged from
    // the keyboard: arrows, Page Up and Down, Home and End.
    ThumbScroll->setFocusPolicy(Qt::StrongFocus);
    ThumbPanel->AddAligned(ThumbScroll, TAlign::Right);
    ThumbScroll->installEventFilter(this);

    // Above every thumbnail (they are placed under the scroll bar).
    GridFocus = new TFocusFrame(ThumbPanel, kFocusThickness);
    GridFocus->setObjectName(QStringLiteral("GridFocus"));
    GridFocus->hide();
    GridFocus->raise();

    // Text from files (names) is shown as plain text; a long one is cut
    // rather than widening the window.
    StatusPanel = new TPanel(GridColumn);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    auto* status = new QHBoxLayout(StatusPanel);
    status->setContentsMargins(0, kStatusGap, 0, 0);
    status->setSpacing(kStatusGap);
    StatusCounts = new QLabel(StatusPanel);
    StatusSelected = new QLabel(StatusPanel);
    StatusCounts->setObjectName(QStringLiteral("StatusCounts"));
    StatusSelected->setObjectName(QStringLiteral("StatusSelected"));
    for (QLabel* part : {StatusCounts, StatusSelected}) {
        part->setTextFormat(Qt::PlainText);
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // The counts at their own width; the selected file's facts in the rest.
    status->setSizeConstraint(QLayout::SetNoConstraint);
    StatusCounts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    StatusSelected->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->addWidget(StatusCounts);
    status->addWidget(StatusSelected, 1);
    StatusPanel->resize(StatusPanel->width(), kStatusGap + StatusCounts->sizeHint().height());
    GridColumn->AddAligned(StatusPanel, TAlign::Bottom);

    DirPanel = new TPanel(Panel2);
    DirPanel->setObjectName(QStringLiteral("DirPanel"));
    DirPanel->resize(DirPanel->width(), kDirPanelHeight);
    Panel2->AddAligned(DirPanel, TAlign::Top);

    Label1 = new QLabel(QStringLiteral("&Drive:"), DirPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(kLabel1Pos);

    // Its parent is the left column itself, above the directory panel.
    DriveList = new TDriveComboBox(Panel2);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    DriveList->setGeometry(kDriveListBounds.x(), kDriveListBounds.y(), kDriveListBounds.width(),
                           DriveList->sizeHint().height());
    DriveList->raise();
    Label1->setBuddy(DriveList);

    Label2 = new QLabel(QStringLiteral("Di&rectory:"), DirPanel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(kLabel2Pos);

    DirList = new TDirectoryListBox(DirPanel);
    DirList->setObjectName(QStringLiteral("DirList"));
    DirList->setGeometry(kDirListBounds);
    Label2->setBuddy(DirList);
    DriveList->setDirList(DirList);

    DirSplitter = new TSplitter(Panel2, TAlign::Top, DirPanel, kSplitterThickness);
    DirSplitter->setObjectName(QStringLiteral("DirSplitter"));

    PreviewPanel = new TPanel(Panel2);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    Panel2->AddAligned(PreviewPanel, TAlign::Client);

    PreviewDetails = new QPlainTextEdit(QStringLiteral("PreviewDetails"), PreviewPanel);
    PreviewDetails->setObjectName(QStringLiteral("PreviewDetails"));
    PreviewDetails->setGeometry(kPreviewDetailsBounds);
    PreviewDetails->setEnabled(false);
    PreviewDetails->setReadOnly(true);
    PreviewDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Scroll bars where the label needs them, so that long lines can be read.
    PreviewDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PreviewDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PreviewDetails->setFont(designFont(kPreviewFont, QFont::TypeWriter));

    // Text from the decoder about a file: always plain text.
    PreviewReason = new QLabel(PreviewPanel);
    PreviewReason->setObjectName(QStringLiteral("PreviewReason"));
    PreviewReason->setTextFormat(Qt::PlainText);
    PreviewReason->setWordWrap(true);
    PreviewReason->setAutoFillBackground(true);
    PreviewReason->setMargin(kReasonMargin);
    PreviewReason->hide();

    FullView = new QPushButton(QStringLiteral("&View"), PreviewPanel);
    FullView->setObjectName(QStringLiteral("FullView"));
    FullView->setGeometry(kFullViewBounds);
    FullView->setToolTip(QLatin1String(kFullViewHint));

    connect(Splitter1, &TSplitter::moved, this, &TOrvanelPreview::FormResize);
    connect(DirSplitter, &TSplitter::moved, this, &TOrvanelPreview::FormResize);
    connect(ThumbScroll, &QScrollBar::valueChanged, this, &TOrvanelPreview::ThumbScrollChange);
    connect(DirList, &TDirectoryListBox::directoryChanged, this, &TOrvanelPreview::DirListClick);
    connect(FullView, &QPushButton::clicked, this, &TOrvanelPreview::FullViewClick);
    connect(SearchBox, &QLineEdit::returnPressed, this, &TOrvanelPreview::SearchCatalog);
    // Emptied by the user (its clear button, or every character deleted).
    connect(SearchBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) {
            ClearSearch();
        }
    });
    connect(SortBy, &QComboBox::activated, this, &TOrvanelPreview::SortByChange);
    connect(SortBy->lineEdit(), &QLineEdit::returnPressed, this, &TOrvanelPreview::SortByChange);

    // Down the left column, then the search, the grid and its scroll bar.
    setTabOrder(DriveList, DirList);
    setTabOrder(DirList, PreviewDetails);
    setTabOrder(PreviewDetails, FullView);
    setTabOrder(FullView, SearchBox);
    setTabOrder(SearchBox, SortBy);
    setTabOrder(SortBy, ThumbPanel);
    setTabOrder(ThumbPanel, ThumbScroll);

    setAcceptDrops(true);
}

void TOrvanelPreview::createMenu() {
    // Nothing shows this menu: its item is kept for when it is offered again.
    Tools1 = menuBar()->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    Tools1->menuAction()->setVisible(false);
    Options1 = Tools1->addAction(QStringLiteral("&Options..."));
    Options1->setObjectName(QStringLiteral("Options1"));

    Folder1 = menuBar()->addMenu(QStringLiteral("&Folder"));
    Folder1->setObjectName(QStringLiteral("Folder1"));
    ParentDir1 = Folder1->addAction(QStringLiteral("&Up One Level"));
    ParentDir1->setObjectName(QStringLiteral("ParentDir1"));
    ParentDir1->setShortcut(QKeySequence(Qt::Key_Backspace));
    Rescan1 = Folder1->addAction(QStringLiteral("&Rescan"));
    Rescan1->setObjectName(QStringLiteral("Rescan1"));
    Rescan1->setShortcut(QKeySequence(Qt::Key_F5));

    Catalog1 = menuBar()->addMenu(QStringLiteral("&Catalog"));
    Catalog1->setObjectName(QStringLiteral("Catalog1"));
    Index1 = Catalog1->addAction(QStringLiteral("&Index..."));
    Index1->setObjectName(QStringLiteral("Index1"));
    Find1 = Catalog1->addAction(QStringLiteral("&Search"));
    Find1->setObjectName(QStringLiteral("Find1"));
    Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = Help1->addAction(QStringLiteral("&Contents"));
    Contents1->setObjectName(QStringLiteral("Contents1"));
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    About1 = Help1->addAction(QStringLiteral("&About..."));
    About1->setObjectName(QStringLiteral("About1"));

    connect(Options1, &QAction::triggered, this, &TOrvanelPreview::Options1Click);
    connect(Contents1, &QAction::triggered, this, &TOrvanelPreview::Contents1Click);
    connect(About1, &QAction::triggered, this, &TOrvanelPreview::About1Click);
    connect(ParentDir1, &QAction::triggered, this, &TOrvanelPreview::ParentDir1Click);
    connect(Rescan1, &QAction::triggered, this, &TOrvanelPreview::Rescan1Click);
    connect(Index1, &QAction::triggered, this, &TOrvanelPreview::Index1Click);
    connect(Find1, &QAction::triggered, this, &TOrvanelPreview::Find1Click);
}

void TOrvanelPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Every panel has its new size before the handler reads them.
    static_cast<TPanel*>(centralWidget())->Realign();
    FormResize();
}

bool TOrvanelPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ThumbPanel && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        FWheelRemainder += wheel->angleDelta().y();
        const int rows = FWheelRemainder / QWheelEvent::DefaultDeltasPerStep;
        FWheelRemainder -= rows * QWheelEvent::DefaultDeltasPerStep;
        if (rows != 0 && FColumns > 0) {
            ThumbScroll->setValue(ThumbScroll->value() - rows * FColumns);
        }
        return true;
    }
    if (watched == ThumbPanel && event->type() == QEvent::KeyPress &&
        GridKeyPress(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if ((watched == ThumbPanel || watched == ThumbScroll) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        LayOutFocusFrame();
    }
    // Esc in the search box ends the search.
    if (watched == SearchBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (Searching()) {
            ClearSearch();
        } else {
            SearchBox->clear();
            ShowSearchMessage(QString());
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The grid's own keys; the others (Tab, shortcuts, keys with modifiers) go on.
bool TOrvanelPreview::GridKeyPress(const QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    GridStep step = GridStep::First;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // As the View button would, when it can be pressed.
            if (FullView->isEnabled()) {
                FullViewClick();
            }
            return true;
        case Qt::Key_Left:
            step = GridStep::Left;
            break;
        case Qt::Key_Right:
            step = GridStep::Right;
            break;
        case Qt::Key_Up:
            step = GridStep::Up;
            break;
        case Qt::Key_Down:
            step = GridStep::Down;
            break;
        case Qt::Key_PageUp:
            step = GridStep::PageUp;
            break;
        case Qt::Key_PageDown:
            step = GridStep::PageDown;
            break;
        case Qt::Key_Home:
            step = GridStep::First;
            break;
        case Qt::Key_End:
            step = GridStep::Last;
            break;
        default:
            return false;
    }
    // With no column shown the entries still follow one another.
    const int columns = std::max(1, FColumns);
    const int current = SelectedIndex();
    const int next = StepSelection(current, FFirstThumb, ThumbCount(), columns, RowsShown(), step);
    if (next < 0) {
        return true;
    }
    if (next != current) {
        SelectEntry(next);
    } else if (RevealEntry(next)) {
        // Going nowhere from a selection scrolled out of sight brings it back.
        DrawThumbs();
    }
    return true;
}

// Rows whose cells show whole in the grid's panel (at least one).
int TOrvanelPreview::RowsShown() const {
    return std::max(1, ThumbPanel->height() / (FThumbHeight + kThumbGap));
}

// The frame marks the grid or its scroll bar while it has the focus.
void TOrvanelPreview::LayOutFocusFrame() {
    if (ThumbPanel->hasFocus()) {
        GridFocus->setGeometry(0, 0, ThumbScroll->x(), ThumbPanel->height());
    } else if (ThumbScroll->hasFocus()) {
        GridFocus->setGeometry(ThumbScroll->geometry());
    } else {
        GridFocus->hide();
        return;
    }
    GridFocus->raise();
    GridFocus->show();
}

void TOrvanelPreview::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TOrvanelPreview::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TOrvanelPreview::dropEvent(QDropEvent* event) {
    const ImagePath path = DroppedPath(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the source of the drag waits for it to
    // end, and opening may show a message or the viewer.
    QTimer::singleShot(0, this, [this, path] { OpenPath(path); });
}

void TOrvanelPreview::FormResize() {
    FullView->move(FullView->x(), PreviewPanel->height() - (FullView->height() + kButtonGap));
    PreviewDetails->resize(PreviewDetails->width(),
                           (FullView->y() - kButtonGap) - PreviewDetails->y());
    PreviewDetails->resize(PreviewPanel->width() - 2 * PreviewDetails->x(),
                           PreviewDetails->height());
    DirList->resize(DirList->width(), (DirPanel->height() - kDirListBottom) - DirList->y());
    DirList->resize(PreviewDetails->width(), DirList->height());
    DriveList->resize(PreviewDetails->width(), DriveList->height());
    LayOutPreview();
    LayOutSearchPanel();
    LayOutFocusFrame();
    DrawThumbs();
}

// The search panel as high as its query row and, when shown, the message
// wrapped to the panel's width.
void TOrvanelPreview::LayOutSearchPanel() {
    const int height = SearchPanel->layout()->totalHeightForWidth(SearchPanel->width());
    const int wanted = height > 0 ? height : SearchPanel->layout()->totalSizeHint().height();
    if (SearchPanel->height() != wanted) {
        SearchPanel->resize(SearchPanel->width(), wanted);
        GridColumn->Realign();
    }
}

void TOrvanelPreview::FormDestroy() {
    SaveFormPlacement(this, RegIni, QLatin1String(kPlacementSection));
}

void TOrvanelPreview::Contents1Click() {
    ShellOpen(AppDir + QLatin1String(kHelpFile));
}

// Each modal window is made for one use, so that it shows the state of the
// moment, and is destroyed as soon as it closes.
void TOrvanelPreview::Options1Click() {
    TOptions options(this);
    ShowModal(options);
}

void TOrvanelPreview::About1Click() {
    TAboutOX about(this);
    ShowModal(about);
}

ThumbEntry* TOrvanelPreview::ThumbAt(int index) const {
    if (index < 0 || index >= ThumbCount()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    auto& slot = FThumbs[static_cast<std::size_t>(index)];
    if (slot == nullptr) {
        // A match not read yet: the block of matches that holds it.
        const int first = index / kReadBlock * kReadBlock;
        ReadMatches(first, std::min(ThumbCount(), first + kReadBlock) - 1, false);
    }
    return slot.get();
}

void TOrvanelPreview::DirListClick() {
    // Changes while the window is still being built are not scanned: the
    // constructor scans once everything exists.
    if (isVisible()) {
        ScanDirectory();
    }
}

void TOrvanelPreview::ClearThumbs() {
    for (const auto& entry : FThumbs) {
        if (entry != nullptr) {
            delete entry->Thumb;
        }
    }
    FThumbs.clear();
    FDrawnCount = 0;
    FDamagedCount = 0;
    FUnreadableCount = 0;
    FGoneCount = 0;
}

void TOrvanelPreview::ScanDirectory() {
    // The directory is shown: a search shown until now ends.
    if (FSearch != nullptr) {
        FSearch.reset();
        const QSignalBlocker quiet(SearchBox);
        SearchBox->clear();
        ShowSearchMessage(QString());
    }
    ClearThumbs();
    QString dir = DirList->directory();
    ResetSelection();
    dir = IncludeTrailingSeparator(dir);
    // Which files are images is decided over the whole directory: a detached
    // label is listed by its data file, unless that is not beside it.
    std::vector<std::pair<QString, std::filesystem::path>> files;
    std::vector<std::string> names;
    ForEachOrdinaryFile(dir,
                        [&files, &names](const QString& name, const std::filesystem::path& path) {
                            files.emplace_back(name, path);
                            names.push_back(path.filename().string());
                        });
    for (const std::size_t i : ImageNamesToList(names)) {
        FThumbs.push_back(std::make_unique<ThumbEntry>(
            ThumbEntry{dir + files[i].first, nullptr, ImagePath::FromNative(files[i].second)}));
    }
    ThumbScroll->setValue(0);
    if (!FThumbs.empty()) {
        ThumbScroll->setMaximum(ThumbCount() - 1);
    }
    DrawThumbs();
}

// Everything but the entries themselves goes back to nothing selected, on the
// first page.
void TOrvanelPreview::ResetSelection() {
    FFirstThumb = 0;
    FSelectedFile = ImagePath();
    FSelectedIndex = -1;
    StatusSelected->clear();
    StatusSelected->setToolTip(QString());
    PreviewDetails->clear();
    PreviewDetails->setEnabled(false);
    ShowPreviewReason(FileState{});
    FullView->setEnabled(false);
}

void TOrvanelPreview::DrawThumbs() {
    const int pitchX = FThumbWidth + kThumbGap;
    const int pitchY = FThumbHeight + kThumbGap;
    FColumns = ThumbScroll->x() / pitchX;
    ThumbHighlight->resize(pitchX, pitchY);
    ThumbHighlight->hide();
    int rowTop = 0;
    const WaitCursor wait;
    const int count = ThumbCount();
    // Entries off the page are not read from the catalog for this.
    for (int i = 0; i < std::min(FFirstThumb, count); ++i) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(i)].get();
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
    if (FSearch != nullptr) {
        ReadShownMatches(FFirstThumb, std::min(count, FFirstThumb + CellsStarted()) - 1);
    }
    int index = FFirstThumb;
    while (rowTop < ThumbPanel->height() && index < count) {
        for (int column = 0; column < FColumns && index < count; ++column, ++index) {
            ThumbEntry* entry = ThumbAt(index);
            if (entry->Stored != nullptr) {
                // A match shows what the catalog stored: nothing is decoded.
                if (entry->Thumb == nullptr) {
                    MakeStoredThumb(index);
                }
            } else if (entry->Thumb == nullptr ||
                       entry->Thumb->State().condition == FileCondition::Unreadable) {
                // A file that could not be read is tried again at every redraw.
                MakeThumb(index, DecodeOnBlack(entry->File, &FDecodeBitmap).state);
            }
            if (TThumbImage* thumb = entry->Thumb) {
                if (entry->File == FSelectedFile) {
                    ThumbHighlight->move(column * pitchX, rowTop);
                    ThumbHighlight->show();
                }
                thumb->move(column * pitchX + kThumbGap / 2, rowTop + kThumbGap / 2);
                thumb->show();
                // Seen at once, while the cells after it are still decoding.
                thumb->repaint();
            }
        }
        rowTop += pitchY;
    }
    for (; index < count; ++index) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(index)].get();
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
    ShowCounts();
}

// Cells whose rows start inside the grid's panel: those a redraw fills.
int TOrvanelPreview::CellsStarted() const {
    const int pitchY = FThumbHeight + kThumbGap;
    const int columns = ThumbScroll->x() / (FThumbWidth + kThumbGap);
    return columns * std::max(0, (ThumbPanel->height() + pitchY - 1) / pitchY);
}

// Makes the entry's cell, or brings an unreadable one up to date: its picture
// from the image bitmap (just decoded, on black) unless the file cannot be
// read, and its frame in the colour of what the file is.
void TOrvanelPreview::MakeThumb(int index, const FileState& state) {
    ThumbEntry* entry = ThumbAt(index);
    TThumbImage* thumb = entry->Thumb;
    if (thumb != nullptr) {
        CountState(thumb->State(), -1);
    } else {
        thumb = NewThumb(index);
    }
    if (state.condition != FileCondition::Unreadable) {
        thumb->CopyRect(FDecodeBitmap);
    }
    thumb->setState(state);
    CountState(state, +1);
    thumb->FrameRect(FrameColour(state.condition));
}

// The cell of the entry at index, without a picture yet.
TThumbImage* TOrvanelPreview::NewThumb(int index) {
    ThumbEntry* entry = ThumbAt(index);
    ++FDrawnCount;
    auto* thumb = new TThumbImage(ThumbPanel);
    entry->Thumb = thumb;
    thumb->resize(FThumbWidth, FThumbHeight);
    // The scroll bar stays above every picture.
    thumb->stackUnder(ThumbScroll);
    connect(thumb, &TThumbImage::clicked, this, &TOrvanelPreview::PreviewClick);
    connect(thumb, &TThumbImage::doubleClicked, this, &TOrvanelPreview::PreviewDblClick);
    thumb->setTag(index);
    thumb->setHint(entry->Path);
    return thumb;
}

// A match's cell: the thumbnail the catalog stored and the condition the file
// was indexed in; one moved or deleted since says so, in a grey frame.
void TOrvanelPreview::MakeStoredThumb(int index) {
    TThumbImage* thumb = NewThumb(index);
    SearchMatch& match = *ThumbAt(index)->Stored;
    thumb->setState(match.indexed);
    if (!match.thumbnail.isNull()) {
        thumb->SetPicture(match.thumbnail);
    }
    thumb->setRemark(SinceText(match.since));
    const bool gone = match.since == SinceIndexed::Gone;
    thumb->FrameRect(gone ? kGoneFrame : FrameColour(match.indexed.condition));
    CountState(match.indexed, +1);
    FGoneCount += gone ? 1 : 0;
    // The cell holds the picture from here on.
    match.thumbnail = QImage();
}

void TOrvanelPreview::CountState(const FileState& state, int sign) {
    if (state.condition == FileCondition::Damaged) {
        FDamagedCount += sign;
    } else if (state.condition == FileCondition::Unreadable) {
        FUnreadableCount += sign;
    }
}

// The directory's counts, as far as its cells have been drawn.
void TOrvanelPreview::ShowCounts() {
    const QString separator = QString::fromUtf8(kSeparator);
    const bool searching = FSearch != nullptr;
    QString text = searching ? CountOf(ThumbCount(), "match", "matches")
                             : CountOf(ThumbCount(), "image", "images");
    if (ThumbCount() > 0) {
        text += separator + Grouped(FDrawnCount) + QStringLiteral(" drawn") + separator +
                Grouped(FDamagedCount) + QStringLiteral(" damaged") + separator +
                Grouped(FUnreadableCount) + QStringLiteral(" unreadable");
        if (searching) {
            text += separator + Grouped(FGoneCount) + QStringLiteral(" gone");
        }
    }
    StatusCounts->setText(text);
    StatusCounts->setToolTip(PlainTextHint(text));
}

// The selected file's size and frame (its width and height, and for 16-bit
// frames how the samples are stored), then its name, which may be cut.
void TOrvanelPreview::ShowSelectedStatus(const ThumbEntry& entry, const DecodedFile& decoded) {
    QStringList facts;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(entry.File.native(), error);
    if (!error) {
        facts << CountOf(static_cast<long long>(size), "byte", "bytes");
    }
    if (entry.Stored != nullptr && entry.Stored->since == SinceIndexed::Gone) {
        facts << SinceText(SinceIndexed::Gone);
    } else if (decoded.state.condition == FileCondition::Unreadable) {
        facts << QStringLiteral("cannot be read");
    } else {
        facts << QStringLiteral("%1 \u00D7 %2").arg(decoded.width).arg(decoded.height);
        if (decoded.bits == 16) {
            facts << (decoded.sampleType.isEmpty()
                          ? QStringLiteral("16-bit")
                          : QStringLiteral("16-bit ") + decoded.sampleType);
        }
    }
    facts << QFileInfo(entry.Path).fileName();
    const QString text = facts.join(QString::fromUtf8(kSeparator));
    // The whole line in the hint, where the window is too narrow for it.
    StatusSelected->setToolTip(PlainTextHint(text));
    StatusSelected->setText(text);
}

void TOrvanelPreview::ThumbScrollChange() {
    // With no column there is no row to move to.
    if (FColumns <= 0) {
        return;
    }
    const int row = ThumbScroll->value() / FColumns;
    if (row != FFirstThumb / FColumns) {
        FFirstThumb = row * FColumns;
        DrawThumbs();
    }
}

bool TOrvanelPreview::SelectThumb(QObject* sender) {
    const auto* thumb = qobject_cast<TThumbImage*>(sender);
    if (thumb == nullptr || thumb->Tag() < 0) {
        return false;
    }
    // A clicked cell is in sight: the page stays.
    return SelectIndex(thumb->Tag(), false);
}

bool TOrvanelPreview::SelectEntry(int index) {
    return SelectIndex(index, true);
}

// Selects the entry at index, decodes it for its label and redraws the grid;
// with reveal, the page first moves so that the entry's cell shows whole.
bool TOrvanelPreview::SelectIndex(int index, bool reveal) {
    const ThumbEntry* entry = ThumbAt(index);
    // Selected whether or not it decodes.
    FSelectedFile = entry->File;
    FSelectedIndex = index;
    if (reveal) {
        RevealEntry(index);
    }
    const DecodedFile decoded = DecodeOnBlack(entry->File, &FDecodeBitmap);
    ShowPreviewReason(decoded.state);
    ShowSelectedStatus(*entry, decoded);
    if (decoded.state.condition == FileCondition::Unreadable) {
        // Nothing of the previous selection stays beside this one: only the
        // file's own label where one could be read (a file refused for its
        // format says why in it), and the mark moves to its cell.
        PreviewDetails->setPlainText(decoded.label);
        PreviewDetails->setEnabled(!decoded.label.isEmpty());
        DrawThumbs();
        return false;
    }
    PreviewDetails->setPlainText(decoded.label);
    PreviewDetails->setEnabled(true);
    FullView->setEnabled(true);
    DrawThumbs();
    return true;
}

// The reason line above the label: shown for a damaged or unreadable file,
// hidden for a sound one. The label itself stays exactly the label.
void TOrvanelPreview::ShowPreviewReason(const FileState& state) {
    const QString reason = state.Describe();
    PreviewReason->setText(reason);
    QPalette colours = PreviewReason->palette();
    colours.setColor(QPalette::Window, ReasonColour(state.condition));
    colours.setColor(QPalette::WindowText, Qt::black);
    PreviewReason->setPalette(colours);
    PreviewReason->setVisible(!reason.isEmpty());
    LayOutPreview();
}

// With a reason shown, the label starts below it and keeps its bottom edge;
// without one, the label is where FormResize put it.
void TOrvanelPreview::LayOutPreview() {
    int top = kPreviewDetailsBounds.y();
    if (!PreviewReason->isHidden()) {
        const int width = PreviewDetails->width();
        const int height = PreviewReason->heightForWidth(width);
        PreviewReason->setGeometry(PreviewDetails->x(), top, width, height);
        top += height + kButtonGap;
    }
    const int bottom = FullView->y() - kButtonGap;
    PreviewDetails->setGeometry(PreviewDetails->x(), top, PreviewDetails->width(), bottom - top);
}

// Moves the page, without a redraw, so that the entry's cell shows whole;
// returns whether it moved. The scroll bar follows quietly.
bool TOrvanelPreview::RevealEntry(int index) {
    const int first = PageShowing(index, FFirstThumb, std::max(1, FColumns), RowsShown());
    if (first == FFirstThumb) {
        return false;
    }
    FFirstThumb = first;
    const QSignalBlocker quiet(ThumbScroll);
    ThumbScroll->setValue(first);
    return true;
}

// Among the entries made so far (a search's matches not read yet are not looked at).
int TOrvanelPreview::IndexOf(const ImagePath& file) const {
    for (int i = 0; i < ThumbCount(); ++i) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(i)].get();
        if (entry != nullptr && entry->File == file) {
            return i;
        }
    }
    return -1;
}

int TOrvanelPreview::SelectedIndex() const {
    if (FSelectedFile.isEmpty()) {
        return -1;
    }
    if (FSelectedIndex >= 0 && FSelectedIndex < ThumbCount()) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(FSelectedIndex)].get();
        if (entry != nullptr && entry->File == FSelectedFile) {
            return FSelectedIndex;
        }
    }
    return IndexOf(FSelectedFile);
}

void TOrvanelPreview::OpenPath(const ImagePath& path) {
    const OpenTarget target = ResolveOpenPath(path);
    switch (target.kind) {
        case OpenKind::Nothing:
            return;
        case OpenKind::Missing:
        case OpenKind::NotOpenable:
            ShowError(OpenFailureText(target.kind, path), QLatin1String(kApplicationTitle));
            return;
        case OpenKind::Directory:
        case OpenKind::File:
            // A search shown ends: the directory is listed afresh when it is
            // the one shown, else by the move to it.
            if (Searching() && target.directory == DirList->directory()) {
                ScanDirectory();
            }
            DirList->setDirectory(target.directory);
            if (target.kind == OpenKind::File) {
                OpenTargetFile(target);
            }
            return;
    }
}

// Selects the file in the directory now listed and views it. A detached label
// whose data file is beside it is listed by that data file, which is then
// the one selected.
void TOrvanelPreview::OpenTargetFile(const OpenTarget& target) {
    int index = IndexOf(target.file);
    const std::filesystem::path& native = target.file.native();
    if (index < 0 && QString::fromStdString(native.extension().string()).toUpper() ==
                         QLatin1String(kLabelExtension)) {
        const QString stem = QString::fromStdString(native.stem().string()).toUpper();
        for (int i = 0; i < ThumbCount() && index < 0; ++i) {
            const std::filesystem::path& listed = ThumbAt(i)->File.native();
            if (QString::fromStdString(listed.stem().string()).toUpper() == stem) {
                index = i;
            }
        }
    }
    if (index < 0) {
        ShowError(QString::fromLatin1(kNotListed).arg(QDir::toNativeSeparators(target.file.text())),
                  QLatin1String(kApplicationTitle));
        return;
    }
    SelectEntry(index);
    // The file is chosen in the grid, and the grid's keys go on from it.
    ThumbPanel->setFocus();
    // The viewer opens from the event loop, once the browser behind it is
    // drawn, whether or not the file decodes: it was asked for by name, and
    // the viewer says what is wrong with it. Not if the selection has moved on.
    const ImagePath selected = FSelectedFile;
    QTimer::singleShot(0, this, [this, selected] {
        if (FSelectedFile == selected) {
            FullViewClick();
        }
    });
}

void TOrvanelPreview::ParentDir1Click() {
    const QString dir = DirList->directory();
    const QString parent = QFileInfo(dir).path();
    if (parent != dir) {
        DirList->setDirectory(parent);
    }
}

// Lists the directory afresh, or searches again; the selected file stays
// selected if it is still there (in a search: on the first page).
void TOrvanelPreview::Rescan1Click() {
    const ImagePath selected = FSelectedFile;
    if (Searching()) {
        SearchCatalog();
    } else {
        ScanDirectory();
    }
    if (!selected.isEmpty()) {
        const int index = IndexOf(selected);
        if (index >= 0) {
            SelectEntry(index);
        }
    }
}

void TOrvanelPreview::PreviewClick(QObject* Sender) {
    SelectThumb(Sender);
}

void TOrvanelPreview::PreviewDblClick(QObject* Sender) {
    if (SelectThumb(Sender)) {
        FullViewClick();
    }
}

void TOrvanelPreview::FullViewClick() {
    // The viewer decodes into the image bitmap, which takes each frame's size
    // and keeps its format and grey colour table. It gets the list, so that
    // Page Up / Page Down go through the directory.
    TFullResView view(this, FSelectedFile, &FDecodeBitmap);
    // The matches of a search not read yet are read in blocks as the viewer
    // reaches them.
    const int selected = SelectedIndex();
    view.SetFileList(ThumbCount(), selected, [this](int index) {
        const ThumbEntry* entry = ThumbAt(index);
        return entry != nullptr ? entry->File : ImagePath();
    });
    ShowModal(view);

    // The file shown last becomes the selection: its cell brought onto the
    // page and highlighted, its label in the preview.
    const int shown = view.ShownIndex();
    if (shown < 0 || shown == selected || shown >= ThumbCount()) {
        return;
    }
    if (ThumbAt(shown)->Thumb == nullptr || ThumbAt(shown)->Thumb->isHidden()) {
        ThumbScroll->setValue(shown);
    }
    SelectThumb(ThumbAt(shown)->Thumb);
}

// ---- The catalog's search ----------------------------------------------------

bool TOrvanelPreview::OpenCatalog(QString* problem) {
    if (FCatalog != nullptr) {
        return true;
    }
    QStringList notices;
    catalog::Problem failure;
    FCatalog = catalog::Catalog::Open(catalog::DefaultCatalogLocation(), &notices, &failure,
                                      catalog::OpenMode::Read);
    // A damaged catalog set aside and a new one started: told once.
    if (!notices.isEmpty()) {
        ShowInfo(notices.join(u'\n').toUtf8().constData(), kCatalogCaption);
    }
    if (FCatalog == nullptr) {
        *problem = QStringLiteral("The catalog cannot be opened: ") + failure.text;
        return false;
    }
    return true;
}

void TOrvanelPreview::SearchCatalog() {
    const QString query = SearchBox->text().trimmed();
    if (query.isEmpty()) {
        ClearSearch();
        return;
    }
    QString problem;
    if (!OpenCatalog(&problem)) {
        ShowSearchMessage(problem);
        return;
    }
    auto search =
        std::make_unique<CatalogSearch>(*FCatalog, query, SortBy->currentText().trimmed());
    // The total and the first page's matches with their thumbnails, at once.
    std::vector<SearchMatch> first;
    if (!search->Read(0, CellsStarted(), true, &first, &problem)) {
        // The grid stays as it was: a query can be put right.
        ShowSearchMessage(problem);
        return;
    }
    ShowSearchMessage(QString());
    ClearThumbs();
    FSearch = std::move(search);
    FThumbs.resize(static_cast<std::size_t>(FSearch->Total()));
    for (std::size_t i = 0; i < first.size() && i < FThumbs.size(); ++i) {
        FThumbs[i] = std::make_unique<ThumbEntry>(ThumbEntry{
            first[i].file.text(), nullptr, first[i].file, std::make_unique<SearchMatch>(first[i])});
    }
    ResetSelection();
    {
        const QSignalBlocker quiet(ThumbScroll);
        ThumbScroll->setValue(0);
    }
    if (!FThumbs.empty()) {
        ThumbScroll->setMaximum(ThumbCount() - 1);
    }
    DrawThumbs();
}

void TOrvanelPreview::ClearSearch() {
    if (Searching()) {
        ScanDirectory();
    } else {
        ShowSearchMessage(QString());
    }
}

void TOrvanelPreview::SortByChange() {
    if (Searching() && SortBy->currentText().trimmed() != FSearch->Sort()) {
        SearchCatalog();
    }
}

// Reads the matches first to last into their entries: those not read yet, and
// (with thumbnails) the stored thumbnails of those whose cells are not made.
// What cannot be read from the catalog becomes a cell that says why.
void TOrvanelPreview::ReadMatches(int first, int last, bool thumbnails) const {
    if (FSearch == nullptr || first > last) {
        return;
    }
    std::vector<SearchMatch> matches;
    QString problem;
    if (!FSearch->Read(first, last - first + 1, thumbnails, &matches, &problem)) {
        SearchMessage->setText(problem);
        SearchMessage->show();
    }
    for (int index = first; index <= last; ++index) {
        auto& slot = FThumbs[static_cast<std::size_t>(index)];
        const std::size_t i = static_cast<std::size_t>(index - first);
        if (i >= matches.size()) {
            // The catalog changed since the search (or failed): no file here.
            if (slot == nullptr) {
                const QString why = problem.isEmpty()
                                        ? QStringLiteral("no longer in the catalog; search again")
                                        : problem;
                SearchMatch none;
                none.indexed = FileState::Unreadable(why);
                none.thumbnailRead = true;
                slot = std::make_unique<ThumbEntry>(ThumbEntry{
                    QString(), nullptr, ImagePath(), std::make_unique<SearchMatch>(none)});
            }
            continue;
        }
        if (slot == nullptr) {
            slot = std::make_unique<ThumbEntry>(
                ThumbEntry{matches[i].file.text(), nullptr, matches[i].file,
                           std::make_unique<SearchMatch>(matches[i])});
        } else if (thumbnails && slot->Thumb == nullptr && slot->Stored != nullptr &&
                   slot->File == matches[i].file) {
            *slot->Stored = matches[i];
        }
    }
}

// Before a redraw: the matches of the cells first to last that are not read,
// or whose cells still want their stored thumbnails, in one read.
void TOrvanelPreview::ReadShownMatches(int first, int last) {
    int from = -1;
    int to = -1;
    for (int index = first; index <= last; ++index) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(index)].get();
        const bool wanted =
            entry == nullptr ||
            (entry->Thumb == nullptr && entry->Stored != nullptr && !entry->Stored->thumbnailRead);
        if (wanted) {
            from = from < 0 ? index : from;
            to = index;
        }
    }
    if (from >= 0) {
        ReadMatches(from, to, true);
    }
}

void TOrvanelPreview::ShowSearchMessage(const QString& text) {
    SearchMessage->setText(text);
    SearchMessage->setVisible(!text.isEmpty());
    LayOutSearchPanel();
    if (isVisible()) {
        LayOutFocusFrame();
        DrawThumbs();
    }
}

void TOrvanelPreview::Find1Click() {
    SearchBox->setFocus(Qt::ShortcutFocusReason);
    SearchBox->selectAll();
}

// Indexes folders, starting with the directory shown; a search shown is made
// again afterwards, as the catalog may have changed.
void TOrvanelPreview::Index1Click() {
    TIndexDialog dialog(this, catalog::DefaultCatalogLocation(), {DirList->directory()});
    ShowModal(dialog);
    if (dialog.runs() > 0 && Searching()) {
        SearchCatalog();
    }
}
