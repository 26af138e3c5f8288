// The browser window's wiring: the thumbnail grid (thumbgrid) on the file list,
// selection and the opening of the viewer; the grid's keys, paths opened from
// the command line or dropped, and the catalog's search. The controls are
// built by browserlayout, the list is a ThumbList.
#include "mainform.h"

#include "application.h"
#include "browserlayout.h"
#include "catalog.h"
#include "directorylistbox.h"
#include "helpfile.h"
#include "drivecombobox.h"
#include "filescan.h"
#include "greypalette.h"
#include "gridsteps.h"
#include "modal.h"
#include "panels.h"
#include "pdsimage.h"
#include "statusline.h"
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
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

QString AppDir;

namespace {

constexpr char kSettingsKey[] = "OrvanelView";
constexpr char kPlacementSection[] = "MDIWindow";
constexpr char kGeneralSection[] = "General";
constexpr char kLastVersion[] = "LastVersion";
constexpr char kNoVersion[] = "0.0.0.0";
constexpr char kVersionCaption[] = "Version";

constexpr char kNotListed[] =
    "%1 is not one of the image files ORN lists (.imq, .ibg, .img, .lbl).";
constexpr char kLabelExtension[] = ".LBL";

// The first local file or directory among what is dragged; empty if none.
ImagePath droppedPath(const QMimeData* mime) {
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

TOrvanelPreview::TOrvanelPreview(QWidget* owner, const ImagePath& startPath) : QMainWindow(owner) {
    buildBrowserLayout(this, &m_ui);
    FThumbWidth = kThumbSide;
    FThumbHeight = kThumbSide;
    FDecodeBitmap = MakeImageBitmap();
    m_grid = new ThumbGrid(m_ui.ThumbPanel, m_ui.ThumbScroll, m_ui.ThumbHighlight, &m_list,
                           &FDecodeBitmap, FThumbWidth, FThumbHeight, this);
    connectControls();
    createBatchActions();
    AppDir = IncludeTrailingSeparator(QCoreApplication::applicationDirPath());
    OpenSettings(QLatin1String(kSettingsKey));
    // Resizes from here on redraw the grid: the list, sizes and bitmap exist.
    RestoreFormPlacement(this, RegIni, QLatin1String(kPlacementSection));
    // A directory to open, or a file's, is the one the first scan lists.
    const OpenTarget start = ResolveOpenPath(startPath);
    if (start.kind == OpenKind::Directory || start.kind == OpenKind::File) {
        m_ui.DirList->setDirectory(start.directory);
    }
    m_ui.PreviewDetails->clear();
    // The first control in tab order has the focus at the start, as it had
    // before the search box came above the grid.
    m_ui.DriveList->setFocus();
    show();
    CheckLastVersion(RegIni, GetAppVersion());
    // A path that cannot be opened is told, and the start goes on as usual.
    const QString failure = OpenFailureText(start.kind, startPath);
    if (!failure.isEmpty()) {
        ShowError(failure, QLatin1String(kApplicationTitle));
    }
    ScanDirectory();
    // The viewer's colour cycling draws from this generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (start.kind == OpenKind::File) {
        openTargetFile(start);
    }
}

TOrvanelPreview::~TOrvanelPreview() {
    FormDestroy();
}

// The window's wiring: the controls' signals to the window's slots, and the
// events the window watches.
void TOrvanelPreview::connectControls() {
    m_ui.SearchBox->installEventFilter(this);
    m_ui.ThumbPanel->installEventFilter(this);
    m_ui.ThumbScroll->installEventFilter(this);

    connect(m_ui.Splitter1, &TSplitter::moved, this, &TOrvanelPreview::FormResize);
    connect(m_ui.DirSplitter, &TSplitter::moved, this, &TOrvanelPreview::FormResize);
    connect(m_ui.ThumbScroll, &QScrollBar::valueChanged, this, &TOrvanelPreview::ThumbScrollChange);
    connect(m_grid, &ThumbGrid::clicked, this, &TOrvanelPreview::PreviewClick);
    connect(m_grid, &ThumbGrid::doubleClicked, this, &TOrvanelPreview::PreviewDblClick);
    connect(m_grid, &ThumbGrid::countsChanged, this, &TOrvanelPreview::showCounts);
    connect(m_ui.DirList, &TDirectoryListBox::directoryChanged, this,
            &TOrvanelPreview::DirListClick);
    connect(m_ui.FullView, &QPushButton::clicked, this, &TOrvanelPreview::FullViewClick);
    connect(m_ui.SearchBox, &QLineEdit::returnPressed, this, &TOrvanelPreview::searchCatalog);
    // Emptied by the user (its clear button, or every character deleted).
    connect(m_ui.SearchBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) {
            clearSearch();
        }
    });
    connect(m_ui.SortBy, &QComboBox::activated, this, &TOrvanelPreview::sortByChange);
    connect(m_ui.SortBy->lineEdit(), &QLineEdit::returnPressed, this,
            &TOrvanelPreview::sortByChange);

    connect(m_ui.Options1, &QAction::triggered, this, &TOrvanelPreview::Options1Click);
    connect(m_ui.Contents1, &QAction::triggered, this, &TOrvanelPreview::Contents1Click);
    connect(m_ui.About1, &QAction::triggered, this, &TOrvanelPreview::About1Click);
    connect(m_ui.upAction, &QAction::triggered, this, &TOrvanelPreview::goUp);
    connect(m_ui.rescanAction, &QAction::triggered, this, &TOrvanelPreview::rescan);
    connect(m_ui.indexAction, &QAction::triggered, this, &TOrvanelPreview::indexFolders);
    connect(m_ui.findAction, &QAction::triggered, this, &TOrvanelPreview::findInCatalog);

    // What a read of the catalog could not do shows under the search box.
    m_list.setReadProblemHandler([this](const QString& problem) {
        m_ui.SearchMessage->setText(problem);
        m_ui.SearchMessage->show();
    });

    setAcceptDrops(true);
}

void TOrvanelPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Every panel has its new size before the handler reads them.
    static_cast<TPanel*>(centralWidget())->Realign();
    FormResize();
}

bool TOrvanelPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui.ThumbPanel && event->type() == QEvent::Wheel) {
        m_grid->wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    if (watched == m_ui.ThumbPanel && event->type() == QEvent::KeyPress &&
        gridKeyPress(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if ((watched == m_ui.ThumbPanel || watched == m_ui.ThumbScroll) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        layOutFocusFrame();
    }
    // Esc in the search box ends the search.
    if (watched == m_ui.SearchBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_list.searching()) {
            clearSearch();
        } else {
            m_ui.SearchBox->clear();
            showSearchMessage(QString());
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The grid's own keys; the others (Tab, shortcuts, keys with modifiers) go on.
bool TOrvanelPreview::gridKeyPress(const QKeyEvent* event) {
    // Shift with a moving key extends the selection from its anchor.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) {
        return false;
    }
    const Pick how = modifiers == Qt::ShiftModifier ? Pick::Range : Pick::Only;
    GridStep step = GridStep::First;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // As the View button would, when it can be pressed.
            if (m_viewable) {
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
    const int current = m_list.selectedIndex();
    const int next =
        StepSelection(current, m_list.firstShown(), m_list.count(), columns, rowsShown(), step);
    if (next < 0) {
        return true;
    }
    if (next != current || how == Pick::Range) {
        selectIndex(next, true, how);
    } else if (revealEntry(next)) {
        // Going nowhere from a selection scrolled out of sight brings it back.
        DrawThumbs();
    }
    return true;
}

// Rows whose cells show whole in the grid's panel (at least one).
int TOrvanelPreview::rowsShown() const {
    return m_grid->rowsShown();
}

// The frame marks the grid or its scroll bar while it has the focus.
void TOrvanelPreview::layOutFocusFrame() {
    if (m_ui.ThumbPanel->hasFocus()) {
        m_ui.GridFocus->setGeometry(0, 0, m_ui.ThumbScroll->x(), m_ui.ThumbPanel->height());
    } else if (m_ui.ThumbScroll->hasFocus()) {
        m_ui.GridFocus->setGeometry(m_ui.ThumbScroll->geometry());
    } else {
        m_ui.GridFocus->hide();
        return;
    }
    m_ui.GridFocus->raise();
    m_ui.GridFocus->show();
}

void TOrvanelPreview::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TOrvanelPreview::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TOrvanelPreview::dropEvent(QDropEvent* event) {
    const ImagePath path = droppedPath(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the source of the drag waits for it to
    // end, and opening may show a message or the viewer.
    QTimer::singleShot(0, this, [this, path] { openPath(path); });
}

void TOrvanelPreview::FormResize() {
    m_ui.FullView->move(m_ui.FullView->x(),
                        m_ui.PreviewPanel->height() - (m_ui.FullView->height() + kButtonGap));
    m_ui.PreviewDetails->resize(m_ui.PreviewDetails->width(),
                                (m_ui.FullView->y() - kButtonGap) - m_ui.PreviewDetails->y());
    m_ui.PreviewDetails->resize(m_ui.PreviewPanel->width() - 2 * m_ui.PreviewDetails->x(),
                                m_ui.PreviewDetails->height());
    m_ui.DirList->resize(m_ui.DirList->width(),
                         (m_ui.DirPanel->height() - kDirListBottom) - m_ui.DirList->y());
    m_ui.DirList->resize(m_ui.PreviewDetails->width(), m_ui.DirList->height());
    m_ui.DriveList->resize(m_ui.PreviewDetails->width(), m_ui.DriveList->height());
    layOutPreview();
    layOutSearchPanel();
    layOutFocusFrame();
    DrawThumbs();
}

// The search panel as high as its query row and, when shown, the message
// wrapped to the panel's width.
void TOrvanelPreview::layOutSearchPanel() {
    const int height = m_ui.SearchPanel->layout()->totalHeightForWidth(m_ui.SearchPanel->width());
    const int wanted = height > 0 ? height : m_ui.SearchPanel->layout()->totalSizeHint().height();
    if (m_ui.SearchPanel->height() != wanted) {
        m_ui.SearchPanel->resize(m_ui.SearchPanel->width(), wanted);
        m_ui.GridColumn->Realign();
    }
}

void TOrvanelPreview::FormDestroy() {
    SaveFormPlacement(this, RegIni, QLatin1String(kPlacementSection));
}

void TOrvanelPreview::Contents1Click() {
    // Beside the program or where a package puts it; ORN's own help window
    // when the desktop has no program to open it.
    ShowHelp(AppDir, this);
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

void TOrvanelPreview::DirListClick() {
    // Changes while the window is still being built are not scanned: the
    // constructor scans once everything exists.
    if (isVisible()) {
        ScanDirectory();
    }
}

// The cells go with their entries.
void TOrvanelPreview::ClearThumbs() {
    m_grid->deleteCells();
    m_list.clear();
}

void TOrvanelPreview::ScanDirectory() {
    listDirectoryFrom(0);
}

// Lists the directory with the page on the row of entry first (the first
// row when the list is shorter), which is drawn first.
void TOrvanelPreview::listDirectoryFrom(int first) {
    // The directory is shown: a search shown until now ends.
    if (m_list.searching()) {
        m_list.endSearch();
        const QSignalBlocker quiet(m_ui.SearchBox);
        m_ui.SearchBox->clear();
        showSearchMessage(QString());
    }
    ClearThumbs();
    m_list.listDirectory(m_ui.DirList->directory());
    resetSelection();
    const int columns = std::max(1, FColumns);
    const int start = first < m_list.count() ? first / columns * columns : 0;
    m_list.setFirstShown(start);
    {
        const QSignalBlocker quiet(m_ui.ThumbScroll);
        if (m_list.count() > 0) {
            m_ui.ThumbScroll->setMaximum(m_list.count() - 1);
        }
        m_ui.ThumbScroll->setValue(start);
    }
    DrawThumbs();
}

// Everything but the entries themselves goes back to nothing selected, on the
// first page.
void TOrvanelPreview::resetSelection() {
    m_list.setFirstShown(0);
    m_list.clearSelection();
    m_ui.StatusSelected->clear();
    m_ui.StatusSelected->setToolTip(QString());
    m_ui.PreviewDetails->clear();
    showPreviewReason(FileState{});
    m_viewable = false;
    m_labelShown = false;
    updateActions();
}

// The one place where the enabled state of the controls is decided.
void TOrvanelPreview::updateActions() {
    m_ui.PreviewDetails->setEnabled(m_labelShown);
    m_ui.FullView->setEnabled(m_viewable);
}

void TOrvanelPreview::DrawThumbs() {
    m_grid->draw();
    FColumns = m_grid->columns();
}

// Cells whose rows start inside the grid's panel: those a redraw fills.
int TOrvanelPreview::cellsStarted() const {
    return m_grid->cellsStarted();
}

// The list's counts, as far as its cells have been drawn.
void TOrvanelPreview::showCounts() {
    const QString text = countsText(m_list);
    m_ui.StatusCounts->setText(text);
    m_ui.StatusCounts->setToolTip(PlainTextHint(text));
}

// The selected file's facts, whose name may be cut.
void TOrvanelPreview::showSelectedStatus(const ThumbEntry& entry, const DecodedFile& decoded) {
    const QString text = selectedText(entry, decoded);
    // The whole line in the hint, where the window is too narrow for it.
    m_ui.StatusSelected->setToolTip(PlainTextHint(text));
    m_ui.StatusSelected->setText(text);
}

void TOrvanelPreview::ThumbScrollChange() {
    m_grid->scrollChanged();
    FColumns = m_grid->columns();
}

bool TOrvanelPreview::selectThumb(QObject* sender) {
    const auto* thumb = qobject_cast<TThumbImage*>(sender);
    if (thumb == nullptr || thumb->Tag() < 0) {
        return false;
    }
    // A clicked cell is in sight: the page stays. Ctrl adds or takes out,
    // Shift extends from the anchor.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const Pick how = modifiers & Qt::ControlModifier ? Pick::Toggle
                     : modifiers & Qt::ShiftModifier ? Pick::Range
                                                     : Pick::Only;
    return selectIndex(thumb->Tag(), false, how);
}

bool TOrvanelPreview::selectEntry(int index) {
    return selectIndex(index, true);
}

// Selects the entry at index, decodes it for its label and redraws the grid;
// with reveal, the page first moves so that the entry's cell shows whole.
bool TOrvanelPreview::selectIndex(int index, bool reveal, Pick how) {
    const ThumbEntry* entry = m_list.at(index);
    // Selected whether or not it decodes.
    m_list.pick(index, how);
    if (reveal) {
        revealEntry(index);
    }
    const DecodedFile decoded = DecodeOnBlack(entry->File, &FDecodeBitmap);
    showPreviewReason(decoded.state);
    showSelectedStatus(*entry, decoded);
    if (decoded.state.condition == FileCondition::Unreadable) {
        // Nothing of the previous selection stays beside this one: only the
        // file's own label where one could be read (a file refused for its
        // format says why in it), and the mark moves to its cell.
        m_ui.PreviewDetails->setPlainText(decoded.label);
        m_labelShown = !decoded.label.isEmpty();
        updateActions();
        DrawThumbs();
        return false;
    }
    m_ui.PreviewDetails->setPlainText(decoded.label);
    m_labelShown = true;
    m_viewable = true;
    updateActions();
    DrawThumbs();
    return true;
}

// The reason line above the label: shown for a damaged or unreadable file,
// hidden for a sound one. The label itself stays exactly the label.
void TOrvanelPreview::showPreviewReason(const FileState& state) {
    const QString reason = state.Describe();
    m_ui.PreviewReason->setText(reason);
    QPalette colours = m_ui.PreviewReason->palette();
    colours.setColor(QPalette::Window, ReasonColour(state.condition));
    colours.setColor(QPalette::WindowText, Qt::black);
    m_ui.PreviewReason->setPalette(colours);
    m_ui.PreviewReason->setVisible(!reason.isEmpty());
    layOutPreview();
}

// With a reason shown, the label starts below it and keeps its bottom edge;
// without one, the label is where FormResize put it.
void TOrvanelPreview::layOutPreview() {
    int top = kPreviewDetailsBounds.y();
    if (!m_ui.PreviewReason->isHidden()) {
        const int width = m_ui.PreviewDetails->width();
        const int height = m_ui.PreviewReason->heightForWidth(width);
        m_ui.PreviewReason->setGeometry(m_ui.PreviewDetails->x(), top, width, height);
        top += height + kButtonGap;
    }
    const int bottom = m_ui.FullView->y() - kButtonGap;
    m_ui.PreviewDetails->setGeometry(m_ui.PreviewDetails->x(), top, m_ui.PreviewDetails->width(),
                                     bottom - top);
}

// Moves the page, without a redraw, so that the entry's cell shows whole;
// returns whether it moved. The scroll bar follows quietly.
bool TOrvanelPreview::revealEntry(int index) {
    return m_grid->reveal(index);
}

void TOrvanelPreview::openPath(const ImagePath& path) {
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
            if (m_list.searching() && target.directory == m_ui.DirList->directory()) {
                ScanDirectory();
            }
            m_ui.DirList->setDirectory(target.directory);
            if (target.kind == OpenKind::File) {
                openTargetFile(target);
            }
            return;
    }
}

// Selects the file in the directory now listed and views it. A detached label
// whose data file is beside it is listed by that data file, which is then
// the one selected.
void TOrvanelPreview::openTargetFile(const OpenTarget& target) {
    int index = m_list.indexOf(target.file);
    const std::filesystem::path& native = target.file.native();
    if (index < 0 && QString::fromStdString(native.extension().string()).toUpper() ==
                         QLatin1String(kLabelExtension)) {
        const QString stem = QString::fromStdString(native.stem().string()).toUpper();
        for (int i = 0; i < m_list.count() && index < 0; ++i) {
            const std::filesystem::path& listed = m_list.at(i)->File.native();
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
    selectEntry(index);
    // The file is chosen in the grid, and the grid's keys go on from it.
    m_ui.ThumbPanel->setFocus();
    // The viewer opens from the event loop, once the browser behind it is
    // drawn, whether or not the file decodes: it was asked for by name, and
    // the viewer says what is wrong with it. Not if the selection has moved on.
    const ImagePath selected = m_list.selectedFile();
    QTimer::singleShot(0, this, [this, selected] {
        if (m_list.selectedFile() == selected) {
            FullViewClick();
        }
    });
}

void TOrvanelPreview::goUp() {
    const QString dir = m_ui.DirList->directory();
    const QString parent = QFileInfo(dir).path();
    if (parent != dir) {
        m_ui.DirList->setDirectory(parent);
    }
}

// Lists the directory afresh, or searches again; the selected file stays
// selected if it is still there (in a search: on the first page). A
// directory keeps its page, drawn first.
void TOrvanelPreview::rescan() {
    const ImagePath selected = m_list.selectedFile();
    if (m_list.searching()) {
        searchCatalog();
    } else {
        listDirectoryFrom(m_list.firstShown());
    }
    if (!selected.isEmpty()) {
        const int index = m_list.indexOf(selected);
        if (index >= 0) {
            selectEntry(index);
        }
    }
}

void TOrvanelPreview::PreviewClick(QObject* Sender) {
    selectThumb(Sender);
}

void TOrvanelPreview::PreviewDblClick(QObject* Sender) {
    if (selectThumb(Sender)) {
        FullViewClick();
    }
}

void TOrvanelPreview::FullViewClick() {
    // The viewer decodes into the image bitmap, which takes each frame's size
    // and keeps its format and grey colour table. It gets the list, so that
    // Page Up / Page Down go through the directory.
    TFullResView view(this, m_list.selectedFile(), &FDecodeBitmap);
    // The matches of a search not read yet are read in blocks as the viewer
    // reaches them.
    const int selected = m_list.selectedIndex();
    view.SetFileList(m_list.count(), selected, [this](int index) {
        const ThumbEntry* entry = m_list.at(index);
        return entry != nullptr ? entry->File : ImagePath();
    });
    ShowModal(view);

    // The file shown last becomes the selection: its cell brought onto the
    // page and highlighted, its label in the preview.
    const int shown = view.ShownIndex();
    if (shown < 0 || shown == selected || shown >= m_list.count()) {
        return;
    }
    if (m_list.at(shown)->Thumb == nullptr || m_list.at(shown)->Thumb->isHidden()) {
        m_ui.ThumbScroll->setValue(shown);
    }
    selectThumb(m_list.at(shown)->Thumb);
}
