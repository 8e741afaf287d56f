#pragma once

#include <QString>

// The visitor's document number as every table stores it.
namespace DocumentNumber {

// Every "-", ".", "," and "/" removed, nothing else changed (not even
// blanks), so that a number typed with or without punctuation is one key.
QString normalised(const QString &typed);

// Whether 11 digits carry a CPF's two check digits (eleven equal digits do
// not, though their digits add up).
bool validCpf(const QString &digits);

} // namespace DocumentNumber
