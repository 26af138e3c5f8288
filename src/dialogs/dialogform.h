// What the two dialogs' designs share: a fixed-size dialog frame at a designed
// screen position, and the designed fonts (a family and a character height in
// pixels).
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QDialog;

// The dialogs' own font: "MS Sans Serif", 11 pixels.
constexpr char kDialogFontFamily[] = "MS Sans Serif";
constexpr int kDialogFontHeight = 11;

// The family, or a sans-serif face of similar width where it is not installed.
QFont DesignedFont(const QString& family, int pixelHeight);

// A dialog border: title and close box only, never resized, its client area
// clientSize, its frame's top-left corner at screenPos, the dialog font.
void SetUpDialogForm(QDialog* form, const QString& caption, QSize clientSize, QPoint screenPos);
