// The browser's thumbnail grid: the cells of the list's entries on the grid's
// panel, drawn a page at a time from the entry the page starts at, the marks
// of the selected cells, and the page moved by the scroll bar and the wheel.
// A directory's cells are made at once as empty frames when they first come
// into view and filled when their pictures arrive: the files are decoded on
// worker threads (every core), the page shown first, then a page ahead in the
// direction of scrolling; work for cells scrolled away before it started is
// dropped. A search's cells show the thumbnails the catalog stored.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <deque>
#include <set>
#include <vector>

class QImage;
class QScrollBar;
class QWidget;
class TPanel;
class TShape;
class ImagePath;
class TThumbImage;
class ThumbList;
struct ThumbnailPicture;

// Between cells; half of it around each thumbnail.
constexpr int kThumbGap = 16;

class ThumbGrid : public QObject {
    Q_OBJECT
public:
    // The cells are made on panel, under scroll (whose value is the entry the
    // page starts at); highlight marks the current file's cell. The pictures
    // take bitmap's colours.
    ThumbGrid(TPanel* panel, QScrollBar* scroll, TShape* highlight, ThumbList* list, QImage* bitmap,
              int thumbWidth, int thumbHeight, QObject* owner = nullptr);
    // Waits for the pictures being decoded; none is placed after this.
    ~ThumbGrid() override;

    // Worker threads that decode a directory's cells in the grids made from
    // here on; 0 decodes each on the window's thread as its cell is drawn.
    // Every core by default.
    static void setWorkerThreads(int threads);

    // Cells drawn whose pictures have not arrived yet, and files being decoded
    // or waiting for a worker.
    int cellsWaiting() const { return static_cast<int>(m_waiting.size()); }
    int decodesPending() const { return static_cast<int>(m_queue.size()) + m_running; }

    // The columns as of the last draw.
    int columns() const { return m_columns; }
    // Cells whose rows start inside the panel: those a draw fills.
    int cellsStarted() const;
    // Rows whose cells show whole in the panel (at least one).
    int rowsShown() const;

    // Draws the page the list starts at: its cells made (decoding a
    // directory's files that have none, and trying again those that could
    // not be read), placed and shown, the others hidden; the current file's
    // cell highlighted and the other selected ones marked.
    void draw();
    // Deletes every cell and drops the work for them; the entries stay (they
    // are the list's).
    void deleteCells();
    // Hides every cell, as before the entries are cleared or listed again.
    void hideCells();
    // The wheel's turn over the panel moves the page by whole rows.
    void wheel(int angleDelta);
    // The scroll bar moved: the page follows it by whole rows, redrawn.
    void scrollChanged();
    // Moves the page, without a draw, so that the entry's cell shows whole;
    // returns whether it moved. The scroll bar follows quietly.
    bool reveal(int index);

signals:
    // A cell was clicked or double-clicked; sender is its TThumbImage.
    void clicked(QObject* sender);
    void doubleClicked(QObject* sender);
    // The list's counts changed (cells drawn, their conditions).
    void countsChanged();
    // Every cell of the page shown has its picture (or says it has none).
    void pageDrawn();

private:
    void makeThumb(int index, const ThumbnailPicture& decoded);
    void queueDecodes(int first, int last);
    void startDecodes();
    void placeDecoded(unsigned generation, int index, const ThumbnailPicture& decoded);
    TThumbImage* newThumb(int index);
    void makeStoredThumb(int index);
    void hideSelectionMarks();
    void showSelectionMark(int x, int y, int width, int height);

    TPanel* m_panel;
    QScrollBar* m_scroll;
    TShape* m_highlight;
    ThumbList* m_list;
    QImage* m_bitmap;
    int m_thumbWidth;
    int m_thumbHeight;
    int m_columns = 0;
    int m_wheelRemainder = 0;  // wheel turn not yet worth a row
    // The marks behind the selected cells other than the current one's
    // (which is the highlight); made as needed, hidden when not used.
    std::vector<QWidget*> m_selectionMarks;
    int m_selectionMarksShown = 0;

    QThreadPool m_pool;
    // The list the work is for: work of an earlier list is dropped.
    unsigned m_generation = 0;
    std::deque<int> m_queue;  // entries to decode, nearest first, not started
    std::set<int> m_started;  // entries being decoded
    int m_running = 0;
    std::set<int> m_waiting;  // cells drawn, their pictures not arrived
    int m_lastFirst = 0;      // where the page started at the last draw
    int m_direction = 1;      // the way the page last moved: +1 down, -1 up
};
