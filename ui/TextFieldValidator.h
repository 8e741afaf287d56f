#pragma once

#include <QValidator>

class QLineEdit;

// Entry fields hold only text the database's Windows-1252 columns can store;
// some force letters to upper case as they are typed.
class TextFieldValidator : public QValidator
{
    Q_OBJECT
public:
    enum class Case { AsTyped, Upper };
    explicit TextFieldValidator(Case letterCase, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;


    // Sets the validator and the length limit on a line edit.
    static void apply(QLineEdit *edit, Case letterCase, int maxLength);

private:
    Case m_case;
};
