#pragma once

#include <QByteArray>
#include <QString>

// An invitation's code as a QR code: a picture the page shows, a phone
// keeps (a long press saves it) and a mail carries.
namespace QrCode {

// A PNG picture, black on white, `scale` pixels a module, with the quiet zone.
QByteArray png(const QString &text, int scale = 8);

} // namespace QrCode
