// Grey colour table and the image bitmap the decoder writes into.
#include "greypalette.h"

#include "pdsreader.h"

QList<QRgb> MakeGreyPalette() {
    QList<QRgb> table;
    table.reserve(kGreyLevels);
    for (int i = 0; i < kGreyLevels; ++i) {
        table.append(qRgb(i, i, i));
    }
    return table;
}

QImage MakeImageBitmap() {
    QImage bitmap(kImageWidth, kImageHeight, QImage::Format_Indexed8);
    bitmap.setColorTable(MakeGreyPalette());
    bitmap.fill(0);
    return bitmap;
}
