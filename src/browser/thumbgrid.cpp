// The thumbnail grid: cells made, placed and shown a page at a time.
#include "thumbgrid.h"

#include "imagefile.h"
#include "panels.h"
#include "thumbimage.h"
#include "thumblist.h"

#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "gridsteps.h"

namespace {

// The frame of a match moved or deleted since it was indexed: its stored
// picture is shown, in a frame that tells it is not there.
const QColor kGoneFrame(128, 128, 128);

// The hour-glass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Worker threads of the grids made from here on; 0: none.
int workerThreads = QThread::idealThreadCount();

// Decodes started at a time per worker: enough to keep each busy between
// two returns to the event loop, few enough that a scroll drops the rest.
constexpr int kStartedPerWorker = 2;

}  // namespace

ThumbGrid::ThumbGrid(TPanel* panel, QScrollBar* scroll, TShape* highlight, ThumbList* list,
                     QImage* bitmap, int thumbWidth, int thumbHeight, QObject* owner)
    : QObject(owner),
      m_panel(panel),
      m_scroll(scroll),
      m_highlight(highlight),
      m_list(list),
      m_bitmap(bitmap),
      m_thumbWidth(thumbWidth),
      m_thumbHeight(thumbHeight) {
    m_pool.setMaxThreadCount(std::max(1, workerThreads));
}

ThumbGrid::~ThumbGrid() {
    m_queue.clear();
    m_pool.waitForDone();
}

void ThumbGrid::setWorkerThreads(int threads) {
    workerThreads = std::max(0, threads);
}

int ThumbGrid::cellsStarted() const {
    const int pitchY = m_thumbHeight + kThumbGap;
    const int columns = m_scroll->x() / (m_thumbWidth + kThumbGap);
    return columns * std::max(0, (m_panel->height() + pitchY - 1) / pitchY);
}

int ThumbGrid::rowsShown() const {
    return std::max(1, m_panel->height() / (m_thumbHeight + kThumbGap));
}

void ThumbGrid::draw() {
    const int pitchX = m_thumbWidth + kThumbGap;
    const int pitchY = m_thumbHeight + kThumbGap;
    m_columns = m_scroll->x() / pitchX;
    m_highlight->resize(pitchX, pitchY);
    m_highlight->hide();
    hideSelectionMarks();
    int rowTop = 0;
    const int count = m_list->count();
    const int first = m_list->firstShown();
    if (first != m_lastFirst) {
        m_direction = first > m_lastFirst ? 1 : -1;
        m_lastFirst = first;
    }
    // Entries off the page are not read from the catalog for this.
    for (int i = 0; i < std::min(first, count); ++i) {
        const ThumbEntry* entry = m_list->made(i);
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
    if (m_list->searching()) {
        m_list->readShown(first, std::min(count, first + cellsStarted()) - 1);
    }
    const bool onWorkers = workerThreads > 0;
    // Decoding on the window's thread, the user waits for the page: the
    // hour-glass shows, and each cell is painted as soon as it is placed.
    std::optional<WaitCursor> wait;
    if (!onWorkers) {
        wait.emplace();
    }
    std::deque<int> wanted;
    int index = first;
    while (rowTop < m_panel->height() && index < count) {
        for (int column = 0; column < m_columns && index < count; ++column, ++index) {
            ThumbEntry* entry = m_list->at(index);
            if (entry->Stored != nullptr) {
                // A match shows what the catalog stored: nothing is decoded.
                if (entry->Thumb == nullptr) {
                    makeStoredThumb(index);
                }
            } else if (entry->Thumb == nullptr ||
                       (entry->Thumb->State().condition == FileCondition::Unreadable &&
                        m_waiting.count(index) == 0)) {
                // A file that could not be read is tried again at every redraw.
                if (!onWorkers) {
                    makeThumb(index, DecodeThumbnail(entry->File));
                } else {
                    if (entry->Thumb == nullptr) {
                        newThumb(index);
                        m_waiting.insert(index);
                    }
                    wanted.push_back(index);
                }
            } else if (m_waiting.count(index) > 0) {
                wanted.push_back(index);
            }
            if (TThumbImage* thumb = entry->Thumb) {
                if (entry->File == m_list->selectedFile() && m_list->isSelected(index)) {
                    m_highlight->move(column * pitchX, rowTop);
                    m_highlight->show();
                } else if (m_list->isSelected(index)) {
                    showSelectionMark(column * pitchX, rowTop, pitchX, pitchY);
                }
                thumb->move(column * pitchX + kThumbGap / 2, rowTop + kThumbGap / 2);
                thumb->show();
                if (!onWorkers) {
                    thumb->repaint();
                }
            }
        }
        rowTop += pitchY;
    }
    const int pageEnd = index;
    for (; index < count; ++index) {
        const ThumbEntry* entry = m_list->made(index);
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
    if (onWorkers && !m_list->searching()) {
        // Then a page ahead, the way the page last moved, nearest first.
        const int ahead = std::max(1, pageEnd - first);
        for (int i = 0; i < ahead; ++i) {
            const int next = m_direction > 0 ? pageEnd + i : first - 1 - i;
            if (next < 0 || next >= count) {
                break;
            }
            ThumbEntry* entry = m_list->at(next);
            if (entry->Thumb == nullptr) {
                newThumb(next)->hide();
                m_waiting.insert(next);
            }
            if (m_waiting.count(next) > 0) {
                wanted.push_back(next);
            }
        }
    }
    // What is no longer near the page is dropped: its cell waits, empty,
    // until it comes into view again.
    m_queue.clear();
    for (const int wantedIndex : wanted) {
        if (m_started.count(wantedIndex) == 0) {
            m_queue.push_back(wantedIndex);
        }
    }
    startDecodes();
    emit countsChanged();
    if (m_queue.empty() && m_started.empty()) {
        emit pageDrawn();
    }
}

void ThumbGrid::startDecodes() {
    const int most = kStartedPerWorker * m_pool.maxThreadCount();
    while (!m_queue.empty() && m_running < most) {
        const int index = m_queue.front();
        m_queue.pop_front();
        const ThumbEntry* entry = m_list->made(index);
        if (entry == nullptr) {
            continue;
        }
        const ImagePath file = entry->File;
        const unsigned generation = m_generation;
        m_started.insert(index);
        ++m_running;
        m_pool.start([this, file, generation, index] {
            const ThumbnailPicture decoded = DecodeThumbnail(file);
            QMetaObject::invokeMethod(
                this,
                [this, generation, index, decoded] { placeDecoded(generation, index, decoded); },
                Qt::QueuedConnection);
        });
    }
}

// A picture decoded by a worker: placed in its cell unless the list it was
// for has gone.
void ThumbGrid::placeDecoded(unsigned generation, int index, const ThumbnailPicture& decoded) {
    if (generation != m_generation) {
        return;
    }
    --m_running;
    m_started.erase(index);
    if (index < m_list->count() && m_list->made(index) != nullptr &&
        m_list->made(index)->Thumb != nullptr) {
        makeThumb(index, decoded);
        emit countsChanged();
    }
    startDecodes();
    if (m_queue.empty() && m_started.empty()) {
        emit pageDrawn();
    }
}

void ThumbGrid::deleteCells() {
    // Pictures still being decoded are for cells that go: they are dropped.
    ++m_generation;
    m_queue.clear();
    m_started.clear();
    m_running = 0;
    m_waiting.clear();
    m_lastFirst = 0;
    m_direction = 1;
    for (int i = 0; i < m_list->count(); ++i) {
        if (ThumbEntry* entry = m_list->made(i)) {
            delete entry->Thumb;
            entry->Thumb = nullptr;
        }
    }
}

void ThumbGrid::hideCells() {
    for (int i = 0; i < m_list->count(); ++i) {
        const ThumbEntry* entry = m_list->made(i);
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
}

void ThumbGrid::wheel(int angleDelta) {
    m_wheelRemainder += angleDelta;
    const int rows = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder -= rows * QWheelEvent::DefaultDeltasPerStep;
    if (rows != 0 && m_columns > 0) {
        m_scroll->setValue(m_scroll->value() - rows * m_columns);
    }
}

void ThumbGrid::scrollChanged() {
    // With no column there is no row to move to.
    if (m_columns <= 0) {
        return;
    }
    const int row = m_scroll->value() / m_columns;
    if (row != m_list->firstShown() / m_columns) {
        m_list->setFirstShown(row * m_columns);
        draw();
    }
}

bool ThumbGrid::reveal(int index) {
    const int first = PageShowing(index, m_list->firstShown(), std::max(1, m_columns), rowsShown());
    if (first == m_list->firstShown()) {
        return false;
    }
    m_list->setFirstShown(first);
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setValue(first);
    return true;
}

// Makes the entry's cell, or brings an unreadable one up to date: its picture
// (decoded on black, in the image bitmap's colours) unless the file cannot be
// read, and its frame in the colour of what the file is.
void ThumbGrid::makeThumb(int index, const ThumbnailPicture& decoded) {
    const FileState& state = decoded.state;
    ThumbEntry* entry = m_list->at(index);
    TThumbImage* thumb = entry->Thumb;
    // A cell is counted as drawn with its first picture; a file tried again
    // takes back what it was counted as.
    if (thumb == nullptr) {
        thumb = newThumb(index);
        m_list->countDrawn();
    } else if (m_waiting.erase(index) > 0) {
        m_list->countDrawn();
    } else {
        m_list->countState(thumb->State(), -1);
    }
    if (state.condition != FileCondition::Unreadable) {
        if (decoded.picture.isNull()) {
            // A frame with nothing to sample: a black picture.
            thumb->CopyRect(QImage());
        } else {
            QImage picture = decoded.picture;
            picture.setColorTable(m_bitmap->colorTable());
            thumb->SetPicture(picture);
        }
    }
    thumb->setState(state);
    m_list->countState(state, +1);
    thumb->FrameRect(FrameColour(state.condition));
}

// The cell of the entry at index, without a picture yet: an empty frame,
// not counted as drawn until its picture comes.
TThumbImage* ThumbGrid::newThumb(int index) {
    ThumbEntry* entry = m_list->at(index);
    auto* thumb = new TThumbImage(m_panel);
    thumb->FrameRect(m_panel->palette().color(QPalette::Mid));
    entry->Thumb = thumb;
    thumb->resize(m_thumbWidth, m_thumbHeight);
    // The scroll bar stays above every picture.
    thumb->stackUnder(m_scroll);
    connect(thumb, &TThumbImage::clicked, this, &ThumbGrid::clicked);
    connect(thumb, &TThumbImage::doubleClicked, this, &ThumbGrid::doubleClicked);
    thumb->setTag(index);
    thumb->setHint(entry->Path);
    return thumb;
}

// A match's cell: the thumbnail the catalog stored and the condition the file
// was indexed in; one moved or deleted since says so, in a grey frame.
void ThumbGrid::makeStoredThumb(int index) {
    TThumbImage* thumb = newThumb(index);
    m_list->countDrawn();
    SearchMatch& match = *m_list->at(index)->Stored;
    thumb->setState(match.indexed);
    if (!match.thumbnail.isNull()) {
        thumb->SetPicture(match.thumbnail);
    }
    thumb->setRemark(SinceText(match.since));
    const bool gone = match.since == SinceIndexed::Gone;
    thumb->FrameRect(gone ? kGoneFrame : FrameColour(match.indexed.condition));
    m_list->countState(match.indexed, +1);
    if (gone) {
        m_list->countGone();
    }
    // The cell holds the picture from here on.
    match.thumbnail = QImage();
}

void ThumbGrid::hideSelectionMarks() {
    for (int i = 0; i < m_selectionMarksShown; ++i) {
        m_selectionMarks[static_cast<std::size_t>(i)]->hide();
    }
    m_selectionMarksShown = 0;
}

void ThumbGrid::showSelectionMark(int x, int y, int width, int height) {
    if (m_selectionMarksShown == static_cast<int>(m_selectionMarks.size())) {
        // As the current file's mark looks, and like it below the cells.
        const QPalette colours = m_panel->window()->palette();
        auto* mark = new TShape(m_panel, colours.color(QPalette::Highlight),
                                colours.color(QPalette::HighlightedText));
        mark->setObjectName(QStringLiteral("SelectionMark"));
        m_selectionMarks.push_back(mark);
    }
    QWidget* mark = m_selectionMarks[static_cast<std::size_t>(m_selectionMarksShown++)];
    mark->setGeometry(x, y, width, height);
    mark->lower();
    mark->show();
}
