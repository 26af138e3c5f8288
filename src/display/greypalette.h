// The grey colour table that every image bitmap of the program starts with.
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include "pdsformat.h"  // kGreyLevels

// A new 256-entry grey colour table: entry i is red = green = blue = i.
QList<QRgb> MakeGreyPalette();

// A new 800 x 800 8-bit indexed image with the grey colour table, all black.
QImage MakeImageBitmap();
