#pragma once

#include "web/Html.h"

#include <QByteArray>
#include <QString>

// An invitation's code as a QR code: drawn in the page, and as a picture a
// phone can keep (a long press saves it).
namespace QrCode {

// An <svg> element, scaled by the page.
Html::Safe svg(const QString &text);
// A PNG picture, black on white, `scale` pixels a module, with the quiet zone.
QByteArray png(const QString &text, int scale = 8);

} // namespace QrCode
