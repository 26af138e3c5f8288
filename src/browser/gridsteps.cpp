// Keyboard steps through the grid.
#include "gridsteps.h"

#include <algorithm>

// Works out grid moves from plain indices and keeps no state: StepSelection picks the entry a key
// leads to, and PageShowing the first entry of a page that shows a given one. An index divided by
// columns is its row.
int StepSelection(int current, int first, int count, int columns, int rows, GridStep step) {
    if (count <= 0) {
        return -1;
    }
    const int last = count - 1;
    if (current < 0 || current > last) {
        return step == GridStep::Last ? last : std::clamp(first, 0, last);
    }
    const int page = columns * rows;
    switch (step) {
        case GridStep::Left:
            return std::max(current - 1, 0);
        case GridStep::Right:
            return std::min(current + 1, last);
        case GridStep::Up:
            return current - columns >= 0 ? current - columns : current;
        case GridStep::Down:
            // With 10 entries in 4 columns, 5 goes to 9. 7 would go to 11, past the end, so it
            // takes 9; 8 is in the last row and stays.
            if (current + columns <= last) {
                return current + columns;
            }
            // Below is past the end of a short last row: its last entry, if
            // the last row is not this one.
            return last / columns > current / columns ? last : current;
        case GridStep::PageUp:
            return std::max(current - page, 0);
        case GridStep::PageDown:
            return std::min(current + page, last);
        case GridStep::First:
            return 0;
        case GridStep::Last:
            return last;
    }
    return current;
}

int PageShowing(int index, int first, int columns, int rows) {
    if (index >= first && index < first + columns * rows) {
        return first;
    }
    const int row = index / columns;
    if (index < first) {
        return row * columns;
    }
    // With 4 columns and 3 rows, index 22 is in row 5, so the page starts at row 3, entry 12.
    return std::max(0, row - (rows - 1)) * columns;
}
