// Moving the selection through the thumbnail grid from the keyboard: where a
// key leads from the selected entry, and which page shows an entry with the
// least scrolling. Entries are list indices; a page starts at an entry and
// shows whole rows of `columns` entries.
#pragma once

enum class GridStep {
    Left,      // the entry before (from a row's first column to the row above's last)
    Right,     // the entry after
    Up,        // the same column one row up
    Down,      // the same column one row down, or the last entry if it lies in a lower row
    PageUp,    // a page of rows up, or the first entry
    PageDown,  // a page of rows down, or the last entry
    First,
    Last,
};

// The entry that `step` selects, from `current` (-1: nothing selected, when
// every step but Last selects the first entry shown, `first`). `columns` and
// `rows` are the grid's columns and the rows that a page shows whole (each at
// least 1 is assumed). Returns `current` where the step leads nowhere (Left at
// the first entry, Up in the first row, ...), and -1 for an empty list.
int StepSelection(int current, int first, int count, int columns, int rows, GridStep step);

// The first entry of the page that shows `index` whole, moved as little as
// possible from the page at `first`: `first` itself when the entry is on it,
// otherwise the start of the entry's row (the entry then shows in the first
// row) or the start of the row `rows - 1` above it (in the last whole row).
int PageShowing(int index, int first, int columns, int rows);
