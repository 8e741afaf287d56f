#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// A QR code of the text as a real encoder makes it (ZXing), about `side`
// pixels square with a quiet zone of `margin` modules: what a phone shows,
// or a printed invitation held before the camera.
QImage qrPicture(const QString &text, int side, int margin = 4, QColor dark = Qt::black, QColor light = Qt::white);
