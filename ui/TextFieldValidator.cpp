/*
 * Checks a line edit's text on every change, upper-casing it in place first when asked.
 */
#include "ui/TextFieldValidator.h"

#include "data/Windows1252.h"

#include <QLineEdit>

TextFieldValidator::TextFieldValidator(Case letterCase, QObject *parent)
    : QValidator(parent)
    , m_case(letterCase)
{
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
    // There is no Intermediate state: the edit refuses a change that does not fit.
    return Windows1252::fits(input) ? Acceptable : Invalid;
}

void TextFieldValidator::apply(QLineEdit *edit, Case letterCase, int maxLength)
{
    // The edit is the validator's parent and deletes it.
    edit->setValidator(new TextFieldValidator(letterCase, edit));
    edit->setMaxLength(maxLength);
}
