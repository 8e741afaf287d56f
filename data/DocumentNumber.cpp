/*
 * Strips the punctuation from a typed document number and verifies a CPF's check digits;
 * validCpf() accepts bare digits only, so a punctuated number goes through normalised() first.
 */
#include "data/DocumentNumber.h"

namespace DocumentNumber {

QString normalised(const QString &typed)
{
    QString result;
    result.reserve(typed.size());
    for (QChar c : typed)
        if (c != u'-' && c != u'.' && c != u',' && c != u'/')
            result += c;
    return result;
}

bool validCpf(const QString &digits)
{
    if (digits.size() != 11)
        return false;
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    if (digits.count(digits.at(0)) == 11)
        return false;
    // Weights fall from count + 1 to 2. For 111444777 the sum is 162, the rest 8 and the first
    // check digit 3; the second sum includes that digit.
    auto checkDigit = [&digits](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += digits.at(i).digitValue() * (count + 1 - i);
        const int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    return checkDigit(9) == digits.at(9).digitValue() && checkDigit(10) == digits.at(10).digitValue();
}

} // namespace DocumentNumber
