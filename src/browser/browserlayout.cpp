// The browser window's widget tree, as designed.
#include "browserlayout.h"

#include "directorylistbox.h"
#include "drivecombobox.h"
#include "panels.h"
#include "statusline.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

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
constexpr QRect kFullViewBounds(8, 174, 65, 25);
constexpr char kFullViewHint[] = "View Full Resolution Image";

constexpr int kReasonMargin = 2;    // around the text of the reason line
constexpr int kFocusThickness = 2;  // the focus frame around the grid or its scroll bar
constexpr int kStatusGap = 2;       // between the grid and the status line, and between its parts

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
const QColor kSearchProblemBackground(255, 180, 180);

QFont designFont(const char* family, QFont::StyleHint hint) {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(hint);
    font.setPixelSize(kFontPixels);
    return font;
}

}  // namespace

void buildBrowserLayout(QMainWindow* window, BrowserLayout* ui) {
    window->setGeometry(kFormBounds);
    window->setWindowTitle(QLatin1String(kCaption));
    window->setFont(designFont(kFormFont, QFont::SansSerif));

    auto* client = new TPanel(window);
    window->setCentralWidget(client);

    ui->Panel2 = new TPanel(client);
    ui->Panel2->setObjectName(QStringLiteral("Panel2"));
    ui->Panel2->resize(kPanel2Width, ui->Panel2->height());
    client->AddAligned(ui->Panel2, TAlign::Left);

    ui->Splitter1 = new TSplitter(client, TAlign::Left, ui->Panel2, kSplitterThickness);
    ui->Splitter1->setObjectName(QStringLiteral("Splitter1"));

    // The grid fills the rest of the window but for the status line under it.
    ui->GridColumn = new TPanel(client);
    ui->GridColumn->setObjectName(QStringLiteral("GridColumn"));
    client->AddAligned(ui->GridColumn, TAlign::Client);

    // The search above the grid: the query, the sort key, and a line for
    // what is wrong with a query (plain text: it quotes the query).
    ui->SearchPanel = new TPanel(ui->GridColumn);
    ui->SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto* search = new QVBoxLayout(ui->SearchPanel);
    search->setContentsMargins(kStatusGap, kStatusGap, kStatusGap, kStatusGap);
    search->setSpacing(kStatusGap);
    search->setSizeConstraint(QLayout::SetNoConstraint);
    auto* query = new QHBoxLayout;
    ui->SearchLabel = new QLabel(QStringLiteral("&Search:"), ui->SearchPanel);
    ui->SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    ui->SearchBox = new QLineEdit(ui->SearchPanel);
    ui->SearchBox->setObjectName(QStringLiteral("SearchBox"));
    ui->SearchBox->setPlaceholderText(QLatin1String(kSearchHint));
    ui->SearchBox->setToolTip(QLatin1String(kSearchTip));
    ui->SearchBox->setClearButtonEnabled(true);
    ui->SearchLabel->setBuddy(ui->SearchBox);
    ui->SortLabel = new QLabel(QStringLiteral("Sort b&y:"), ui->SearchPanel);
    ui->SortLabel->setObjectName(QStringLiteral("SortLabel"));
    ui->SortBy = new QComboBox(ui->SearchPanel);
    ui->SortBy->setObjectName(QStringLiteral("SortBy"));
    ui->SortBy->setEditable(true);
    ui->SortBy->setInsertPolicy(QComboBox::NoInsert);
    for (const char* key : kSortKeys) {
        ui->SortBy->addItem(QLatin1String(key));
    }
    ui->SortBy->setToolTip(QLatin1String(kSortTip));
    ui->SortLabel->setBuddy(ui->SortBy);
    query->addWidget(ui->SearchLabel);
    query->addWidget(ui->SearchBox, 1);
    query->addWidget(ui->SortLabel);
    query->addWidget(ui->SortBy);
    search->addLayout(query);
    ui->SearchMessage = new QLabel(ui->SearchPanel);
    ui->SearchMessage->setObjectName(QStringLiteral("SearchMessage"));
    ui->SearchMessage->setTextFormat(Qt::PlainText);
    ui->SearchMessage->setWordWrap(true);
    ui->SearchMessage->setAutoFillBackground(true);
    ui->SearchMessage->setMargin(kReasonMargin);
    QPalette problem = ui->SearchMessage->palette();
    problem.setColor(QPalette::Window, kSearchProblemBackground);
    problem.setColor(QPalette::WindowText, Qt::black);
    ui->SearchMessage->setPalette(problem);
    ui->SearchMessage->hide();
    search->addWidget(ui->SearchMessage);
    ui->GridColumn->AddAligned(ui->SearchPanel, TAlign::Top);

    ui->ThumbPanel = new TPanel(ui->GridColumn);
    ui->ThumbPanel->setObjectName(QStringLiteral("ThumbPanel"));
    ui->GridColumn->AddAligned(ui->ThumbPanel, TAlign::Client);
    // The grid itself takes the focus, by a click or Tab, for the selection keys.
    ui->ThumbPanel->setFocusPolicy(Qt::StrongFocus);

    // Made before any thumbnail, so that thumbnails lie above it.
    ui->ThumbHighlight = new TShape(ui->ThumbPanel, window->palette().color(QPalette::Highlight),
                                    window->palette().color(QPalette::HighlightedText));
    ui->ThumbHighlight->setObjectName(QStringLiteral("ThumbHighlight"));
    ui->ThumbHighlight->hide();

    ui->ThumbScroll = new QScrollBar(Qt::Vertical, ui->ThumbPanel);
    ui->ThumbScroll->setObjectName(QStringLiteral("ThumbScroll"));
    ui->ThumbScroll->resize(kScrollWidth, ui->ThumbScroll->height());
    ui->ThumbScroll->setRange(0, kScrollMax);
    ui->ThumbScroll->setValue(0);
    ui->ThumbScroll->setSingleStep(1);
    ui->ThumbScroll->setPageStep(1);
    // Reached by Tab like the other controls, so the grid can be paged from
    // the keyboard: arrows, Page Up and Down, Home and End.
    ui->ThumbScroll->setFocusPolicy(Qt::StrongFocus);
    ui->ThumbPanel->AddAligned(ui->ThumbScroll, TAlign::Right);

    // Above every thumbnail (they are placed under the scroll bar).
    ui->GridFocus = new TFocusFrame(ui->ThumbPanel, kFocusThickness);
    ui->GridFocus->setObjectName(QStringLiteral("GridFocus"));
    ui->GridFocus->hide();
    ui->GridFocus->raise();

    // Text from files (names) is shown as plain text; a long one is cut
    // rather than widening the window.
    ui->StatusPanel = new TPanel(ui->GridColumn);
    ui->StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    auto* status = new QHBoxLayout(ui->StatusPanel);
    status->setContentsMargins(0, kStatusGap, 0, 0);
    status->setSpacing(kStatusGap);
    ui->StatusCounts = new QLabel(ui->StatusPanel);
    ui->StatusSelected = new ElidedLabel(ui->StatusPanel);
    ui->StatusCounts->setObjectName(QStringLiteral("StatusCounts"));
    ui->StatusSelected->setObjectName(QStringLiteral("StatusSelected"));
    for (QLabel* part : {ui->StatusCounts, ui->StatusSelected}) {
        part->setTextFormat(Qt::PlainText);
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // The counts at their own width; the selected file's facts in the rest.
    status->setSizeConstraint(QLayout::SetNoConstraint);
    ui->StatusCounts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->StatusSelected->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->addWidget(ui->StatusCounts);
    status->addWidget(ui->StatusSelected, 1);
    ui->StatusPanel->resize(ui->StatusPanel->width(),
                            kStatusGap + ui->StatusCounts->sizeHint().height());
    ui->GridColumn->AddAligned(ui->StatusPanel, TAlign::Bottom);

    ui->DirPanel = new TPanel(ui->Panel2);
    ui->DirPanel->setObjectName(QStringLiteral("DirPanel"));
    ui->DirPanel->resize(ui->DirPanel->width(), kDirPanelHeight);
    ui->Panel2->AddAligned(ui->DirPanel, TAlign::Top);

    ui->Label1 = new QLabel(QStringLiteral("&Drive:"), ui->DirPanel);
    ui->Label1->setObjectName(QStringLiteral("Label1"));
    ui->Label1->move(kLabel1Pos);

    // Its parent is the left column itself, above the directory panel.
    ui->DriveList = new TDriveComboBox(ui->Panel2);
    ui->DriveList->setObjectName(QStringLiteral("DriveList"));
    ui->DriveList->setGeometry(kDriveListBounds.x(), kDriveListBounds.y(), kDriveListBounds.width(),
                               ui->DriveList->sizeHint().height());
    ui->DriveList->raise();
    ui->Label1->setBuddy(ui->DriveList);

    ui->Label2 = new QLabel(QStringLiteral("Di&rectory:"), ui->DirPanel);
    ui->Label2->setObjectName(QStringLiteral("Label2"));
    ui->Label2->move(kLabel2Pos);

    ui->DirList = new TDirectoryListBox(ui->DirPanel);
    ui->DirList->setObjectName(QStringLiteral("DirList"));
    ui->DirList->setGeometry(kDirListBounds);
    ui->Label2->setBuddy(ui->DirList);
    ui->DriveList->setDirList(ui->DirList);

    ui->DirSplitter = new TSplitter(ui->Panel2, TAlign::Top, ui->DirPanel, kSplitterThickness);
    ui->DirSplitter->setObjectName(QStringLiteral("DirSplitter"));

    ui->PreviewPanel = new TPanel(ui->Panel2);
    ui->PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    ui->Panel2->AddAligned(ui->PreviewPanel, TAlign::Client);

    ui->PreviewDetails = new QPlainTextEdit(QStringLiteral("PreviewDetails"), ui->PreviewPanel);
    ui->PreviewDetails->setObjectName(QStringLiteral("PreviewDetails"));
    ui->PreviewDetails->setGeometry(kPreviewDetailsBounds);
    ui->PreviewDetails->setEnabled(false);
    ui->PreviewDetails->setReadOnly(true);
    ui->PreviewDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Scroll bars where the label needs them, so that long lines can be read.
    ui->PreviewDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->PreviewDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->PreviewDetails->setFont(designFont(kPreviewFont, QFont::TypeWriter));

    // Text from the decoder about a file: always plain text.
    ui->PreviewReason = new QLabel(ui->PreviewPanel);
    ui->PreviewReason->setObjectName(QStringLiteral("PreviewReason"));
    ui->PreviewReason->setTextFormat(Qt::PlainText);
    ui->PreviewReason->setWordWrap(true);
    ui->PreviewReason->setAutoFillBackground(true);
    ui->PreviewReason->setMargin(kReasonMargin);
    ui->PreviewReason->hide();

    ui->FullView = new QPushButton(QStringLiteral("&View"), ui->PreviewPanel);
    ui->FullView->setObjectName(QStringLiteral("FullView"));
    ui->FullView->setGeometry(kFullViewBounds);
    ui->FullView->setToolTip(QLatin1String(kFullViewHint));

    // Down the left column, then the search, the grid and its scroll bar.
    QWidget::setTabOrder(ui->DriveList, ui->DirList);
    QWidget::setTabOrder(ui->DirList, ui->PreviewDetails);
    QWidget::setTabOrder(ui->PreviewDetails, ui->FullView);
    QWidget::setTabOrder(ui->FullView, ui->SearchBox);
    QWidget::setTabOrder(ui->SearchBox, ui->SortBy);
    QWidget::setTabOrder(ui->SortBy, ui->ThumbPanel);
    QWidget::setTabOrder(ui->ThumbPanel, ui->ThumbScroll);

    // Nothing shows this menu: its item is kept for when it is offered again.
    ui->Tools1 = window->menuBar()->addMenu(QStringLiteral("&Tools"));
    ui->Tools1->setObjectName(QStringLiteral("Tools1"));
    ui->Tools1->menuAction()->setVisible(false);
    ui->Options1 = ui->Tools1->addAction(QStringLiteral("&Options..."));
    ui->Options1->setObjectName(QStringLiteral("Options1"));

    ui->folderMenu = window->menuBar()->addMenu(QStringLiteral("&Folder"));
    ui->folderMenu->setObjectName(QStringLiteral("folderMenu"));
    ui->upAction = ui->folderMenu->addAction(QStringLiteral("&Up One Level"));
    ui->upAction->setObjectName(QStringLiteral("upAction"));
    ui->upAction->setShortcut(QKeySequence(Qt::Key_Backspace));
    ui->rescanAction = ui->folderMenu->addAction(QStringLiteral("&Rescan"));
    ui->rescanAction->setObjectName(QStringLiteral("rescanAction"));
    ui->rescanAction->setShortcut(QKeySequence(Qt::Key_F5));

    ui->catalogMenu = window->menuBar()->addMenu(QStringLiteral("&Catalog"));
    ui->catalogMenu->setObjectName(QStringLiteral("catalogMenu"));
    ui->indexAction = ui->catalogMenu->addAction(QStringLiteral("&Index..."));
    ui->indexAction->setObjectName(QStringLiteral("indexAction"));
    ui->findAction = ui->catalogMenu->addAction(QStringLiteral("&Search"));
    ui->findAction->setObjectName(QStringLiteral("findAction"));
    ui->findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    ui->Help1 = window->menuBar()->addMenu(QStringLiteral("&Help"));
    ui->Help1->setObjectName(QStringLiteral("Help1"));
    ui->Contents1 = ui->Help1->addAction(QStringLiteral("&Contents"));
    ui->Contents1->setObjectName(QStringLiteral("Contents1"));
    ui->Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    ui->About1 = ui->Help1->addAction(QStringLiteral("&About..."));
    ui->About1->setObjectName(QStringLiteral("About1"));
}
