#pragma once

#include <QString>

// The visitor's document number as every table stores it.
namespace DocumentNumber {

// Every "-", ".", "," and "/" removed, nothing else changed (not even
// blanks), so that a number typed with or without punctuation is one key.
QString normalised(const QString &typed);

} // namespace DocumentNumber
