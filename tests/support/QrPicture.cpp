/*
 * Turns text into a QR code or Code 128 picture: ZXing encodes it as a bit matrix, and each bit
 * becomes one pixel.
 */
#include "QrPicture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

QImage qrPicture(const QString &text, int side, int margin, QColor dark, QColor light)
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(margin).encode(text.toStdString(), side, side);
    // Sized from the matrix and not from side, since the encoder may return a larger one when the
    // code does not fit.
    QImage picture(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            picture.setPixelColor(x, y, matrix.get(x, y) ? dark : light);
    return picture;
}

QImage code128Picture(const QString &text, int width, int height)
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(20).encode(text.toStdString(), width, height);
    QImage picture(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            picture.setPixelColor(x, y, matrix.get(x, y) ? Qt::black : Qt::white);
    return picture;
}
