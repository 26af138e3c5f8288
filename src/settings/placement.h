// Remembering where a window was: its outer bounds and state in a section of
// the settings, restored clamped to the screen.
#pragma once

#include <QString>

class QWidget;
class TRegIniFile;

// Writes "Top", "Left", "Width", "Height" (only when the form is in the
// normal state) and then "WindowState" (0 normal, 1 minimized, 2 maximized).
// The bounds are the outer (frame) bounds of the window: for a restored form,
// the last bounds it settled at in the normal state, never the geometry a
// window manager passes through while it maximizes or restores the window.
void SaveFormPlacement(QWidget* form, TRegIniFile* ini, const QString& section);

// Restores the values that SaveFormPlacement writes, each clamped to the
// form's screen; a restored form is never minimized. Call it after the
// form's designed bounds are set and before it is first shown. While the
// window system does not know the frame yet, the outer size is applied once
// the frame is known (for a form restored maximized: once the window manager
// first makes it normal), so that what is saved and restored round-trips
// exactly, cycle after cycle.
void RestoreFormPlacement(QWidget* form, TRegIniFile* ini, const QString& section);

// text as an integer clamped to [lo, hi]: hexadecimal after "0x"/"0X"
// (saturating at the largest 32-bit signed value), otherwise signed decimal
// with lo for anything that is not a number; lo is applied before hi.
int ClampInt(const QString& text, int lo, int hi);
