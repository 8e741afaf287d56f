#pragma once

#include <QString>
#include <QStringList>

// A car's plate as the gatehouse writes it down: the Mercosul form
// (AAA1A23) or the older one (AAA-1234, AAA1234), kept upper-case without
// the dash. An older plate and its Mercosul conversion (the second digit
// turned into a letter, 0 -> A ... 9 -> J) are one car.
namespace LicensePlate {

inline constexpr int length = 7;
// What the desk and the hosts' page say of a plate they cannot take.
QString invalidMessage();

// The plate as stored (upper-case, no dash, no blanks around it); empty
// when the text is not a plate of either form. An empty text is no plate
// at all, and gives an empty plate with valid set true.
QString stored(const QString &typed, bool *valid = nullptr);

// The two ways of writing the same car, the stored plate first: an older
// plate and its Mercosul conversion, or a Mercosul plate whose fifth
// character is A to J and the older plate it came from. One form only when
// there is no other.
QStringList sameCar(const QString &plate);

// What a search for the typed text looks for: the text upper-case without
// dash or blanks, and, when it reaches the fifth character, the same start
// written the other way. Empty when the text cannot begin a plate.
QStringList searchPrefixes(const QString &typed);

} // namespace LicensePlate
