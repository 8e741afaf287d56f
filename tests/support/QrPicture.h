#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// A QR code of the text as a real encoder makes it (ZXing), about `side`
// pixels square with a quiet zone of `margin` modules: what a phone shows,
// or a printed invitation held before the camera.
QImage qrPicture(const QString &text, int side, int margin = 4, QColor dark = Qt::black, QColor light = Qt::white);

// A Code 128 barcode of the text as a real encoder makes it, `width` by
// `height` pixels, black on white: the barcode of a parcel's label.
QImage code128Picture(const QString &text, int width, int height);
