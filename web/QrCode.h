#pragma once

#include "web/Html.h"

#include <QString>

// A QR code of the text as an SVG picture drawn by the page itself (one
// path of its dark modules, a quiet zone of four modules around them).
namespace QrSvg {
Html::Safe of(const QString &text);
} // namespace QrSvg
