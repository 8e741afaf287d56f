/*
 * Draws text as a QR code in SVG markup, by walking the module matrix ZXing encodes and gathering
 * the dark modules into a single path over a white background.
 */
#include "web/QrSvg.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace Qt::StringLiterals;

namespace QrSvg {

QString of(const QString &text)
{
    // Size 0: one unit per module; the picture is scaled by the page.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), 0, 0);
    // Each dark module becomes a closed unit square: the one at column 4, row 4 adds "M4
    // 4h1v1h-1z". The viewBox counts modules too, so both share one scale.
    QString path;
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                path += u"M%1 %2h1v1h-1z"_s.arg(x).arg(y);
    return u"<svg class=\"qr\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" role=\"img\" "
           u"aria-label=\"QR code do convite\" shape-rendering=\"crispEdges\"><rect width=\"%1\" height=\"%2\" "
           u"fill=\"#fff\"/><path d=\"%3\" fill=\"#000\"/></svg>"_s.arg(matrix.width())
        .arg(matrix.height())
        .arg(path);
}

} // namespace QrSvg
