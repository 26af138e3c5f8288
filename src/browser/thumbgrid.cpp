// The thumbnail grid: cells made, placed and shown a page at a time.
#include "thumbgrid.h"

#include "imagefile.h"
#include "panels.h"
#include "thumbimage.h"
#include "thumblist.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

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
      m_thumbHeight(thumbHeight) {}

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
    const WaitCursor wait;
    const int count = m_list->count();
    const int first = m_list->firstShown();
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
                       entry->Thumb->State().condition == FileCondition::Unreadable) {
                // A file that could not be read is tried again at every redraw.
                makeThumb(index, DecodeThumbnail(entry->File));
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
                // Seen at once, while the cells after it are still decoding.
                thumb->repaint();
            }
        }
        rowTop += pitchY;
    }
    for (; index < count; ++index) {
        const ThumbEntry* entry = m_list->made(index);
        if (entry != nullptr && entry->Thumb != nullptr) {
            entry->Thumb->hide();
        }
    }
    emit countsChanged();
}

void ThumbGrid::deleteCells() {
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
    if (thumb != nullptr) {
        m_list->countState(thumb->State(), -1);
    } else {
        thumb = newThumb(index);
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

// The cell of the entry at index, without a picture yet.
TThumbImage* ThumbGrid::newThumb(int index) {
    ThumbEntry* entry = m_list->at(index);
    m_list->countDrawn();
    auto* thumb = new TThumbImage(m_panel);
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
