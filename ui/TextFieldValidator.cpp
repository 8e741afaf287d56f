#include "ui/TextFieldValidator.h"

#include <QLineEdit>

namespace {
// The characters Windows-1252 places at 0x80..0x9F.
constexpr char16_t extraWindows1252[] = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
} // namespace

TextFieldValidator::TextFieldValidator(Case letterCase, QObject *parent)
    : QValidator(parent)
    , m_case(letterCase)
{
}

bool TextFieldValidator::fitsWindows1252(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (std::find(std::begin(extraWindows1252), std::end(extraWindows1252), u)
            == std::end(extraWindows1252))
            return false;
    }
    return true;
}

QValidator::State TextFieldValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (m_case == Case::Upper) {
        // Upper-casing must not change the length (ß would become SS).
        QString upper = input.toUpper();
        if (upper.size() == input.size())
            input = upper;
    }
    return fitsWindows1252(input) ? Acceptable : Invalid;
}

void TextFieldValidator::apply(QLineEdit *edit, Case letterCase, int maxLength)
{
    edit->setValidator(new TextFieldValidator(letterCase, edit));
    edit->setMaxLength(maxLength);
}
