#include "web/QrSvg.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace QrSvg {

Html::Safe of(const QString &text)
{
    // Size 0: one unit per module; the picture is scaled by the page.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), 0, 0);
    Html::Safe path;
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                path += Html::literal(u"M%1 %2h1v1h-1z").arg(Html::number(x), Html::number(y));
    return Html::literal(u"<svg class=\"qr\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" role=\"img\" "
                         u"aria-label=\"QR code do convite\" shape-rendering=\"crispEdges\"><rect width=\"%1\" "
                         u"height=\"%2\" fill=\"#fff\"/><path d=\"%3\" fill=\"#000\"/></svg>")
        .arg(Html::number(matrix.width()), Html::number(matrix.height()), path);
}

} // namespace QrSvg
