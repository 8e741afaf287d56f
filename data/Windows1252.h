#pragma once

#include <QByteArray>
#include <QString>

// The code page of the database, the station files and the label printer.
// Its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control of the same value, so every byte sequence converts both ways.
namespace Windows1252 {

QString decode(const QByteArray &bytes);

// False, leaving out untouched, when a character has no place in the code page.
bool encode(const QString &text, QByteArray *out);

// Each character with no place in the code page becomes the replacement byte.
QByteArray encodeLossy(const QString &text, char replacement = '?');

// Whether every character can be typed into a field the database stores:
// a character of the code page, not one of the C1 controls.
bool fits(const QString &text);

} // namespace Windows1252
