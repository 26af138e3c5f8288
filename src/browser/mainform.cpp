// The browser window: construction, layout, directory scan, thumbnail grid,
// selection and the opening of the viewer.
#include "mainform.h"

#include "directorylistbox.h"
#include "drivecombobox.h"
#include "filescan.h"
#include "greypalette.h"
#include "modal.h"
#include "panels.h"
#include "pdsimage.h"
#include "taboutox.h"
#include "tfullresview.h"
#include "thumbimage.h"
#include "toptions.h"
#include "utils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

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

TOrvanelPreview::TOrvanelPreview(QWidget* owner) : QMainWindow(owner) {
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
    PreviewDetails->clear();
    show();
    CheckLastVersion(RegIni, GetAppVersion());
    ScanDirectory();
    // The viewer's colour cycling draws from this generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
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

    ThumbPanel = new TPanel(client);
    ThumbPanel->setObjectName(QStringLiteral("ThumbPanel"));
    client->AddAligned(ThumbPanel, TAlign::Client);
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
    PreviewDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PreviewDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
}

void TOrvanelPreview::createMenu() {
    // Nothing shows this menu: its item is kept for when it is offered again.
    Tools1 = menuBar()->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    Tools1->menuAction()->setVisible(false);
    Options1 = Tools1->addAction(QStringLiteral("&Options..."));
    Options1->setObjectName(QStringLiteral("Options1"));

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
    return QMainWindow::eventFilter(watched, event);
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
    DrawThumbs();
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
    return FThumbs[static_cast<std::size_t>(index)].get();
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
        delete entry->Thumb;
    }
    FThumbs.clear();
}

void TOrvanelPreview::ScanDirectory() {
    ClearThumbs();
    QString dir = DirList->directory();
    FFirstThumb = 0;
    FSelectedFile = ImagePath();
    PreviewDetails->clear();
    PreviewDetails->setEnabled(false);
    ShowPreviewReason(FileState{});
    FullView->setEnabled(false);
    dir = IncludeTrailingSeparator(dir);
    // Which files are images is decided over the whole directory: a detached
    // label is listed by its data file, unless that is not beside it.
    std::vector<std::pair<QString, std::filesystem::path>> files;
    std::vector<std::string> names;
    ForEachOrdinaryFile(dir, [&files, &names](const QString& name, const std::filesystem::path& path) {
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

void TOrvanelPreview::DrawThumbs() {
    const int pitchX = FThumbWidth + kThumbGap;
    const int pitchY = FThumbHeight + kThumbGap;
    FColumns = ThumbScroll->x() / pitchX;
    ThumbHighlight->resize(pitchX, pitchY);
    ThumbHighlight->hide();
    int rowTop = 0;
    const WaitCursor wait;
    const int count = ThumbCount();
    for (int i = 0; i < std::min(FFirstThumb, count); ++i) {
        if (TThumbImage* thumb = ThumbAt(i)->Thumb) {
            thumb->hide();
        }
    }
    int index = FFirstThumb;
    while (rowTop < ThumbPanel->height() && index < count) {
        for (int column = 0; column < FColumns && index < count; ++column, ++index) {
            ThumbEntry* entry = ThumbAt(index);
            // A file that could not be read is tried again at every redraw.
            if (entry->Thumb == nullptr ||
                entry->Thumb->State().condition == FileCondition::Unreadable) {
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
        if (TThumbImage* thumb = ThumbAt(index)->Thumb) {
            thumb->hide();
        }
    }
}

// Makes the entry's cell, or brings an unreadable one up to date: its picture
// from the image bitmap (just decoded, on black) unless the file cannot be
// read, and its frame in the colour of what the file is.
void TOrvanelPreview::MakeThumb(int index, const FileState& state) {
    ThumbEntry* entry = ThumbAt(index);
    TThumbImage* thumb = entry->Thumb;
    if (thumb == nullptr) {
        thumb = new TThumbImage(ThumbPanel);
        entry->Thumb = thumb;
        thumb->resize(FThumbWidth, FThumbHeight);
        // The scroll bar stays above every picture.
        thumb->stackUnder(ThumbScroll);
        connect(thumb, &TThumbImage::clicked, this, &TOrvanelPreview::PreviewClick);
        connect(thumb, &TThumbImage::doubleClicked, this, &TOrvanelPreview::PreviewDblClick);
        thumb->setTag(index);
        thumb->setHint(entry->Path);
    }
    if (state.condition != FileCondition::Unreadable) {
        thumb->CopyRect(FDecodeBitmap);
    }
    thumb->setState(state);
    thumb->FrameRect(FrameColour(state.condition));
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
    const ThumbEntry* entry = ThumbAt(thumb->Tag());
    // Selected whether or not it decodes.
    FSelectedFile = entry->File;
    const DecodedFile decoded = DecodeOnBlack(entry->File, &FDecodeBitmap);
    ShowPreviewReason(decoded.state);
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
    std::vector<ImagePath> files;
    files.reserve(FThumbs.size());
    int selected = -1;
    for (const auto& entry : FThumbs) {
        if (entry->File == FSelectedFile && selected < 0) {
            selected = static_cast<int>(files.size());
        }
        files.push_back(entry->File);
    }
    view.SetFileList(files, selected);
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
