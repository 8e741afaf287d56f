#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

// The visitor's badge label in ZPL II: 25 lines, each ending in CR LF, in
// Windows-1252, written to a printer device or a plain file.
namespace LabelZebra {

struct Values
{
    QString document;   // as typed; trimmed where printed as text
    QString name;
    QString place;
    QDate date;
};

// The label's bytes. A value holding "^", "~" or a control character is
// written with the printer's field-hexadecimal escape (^FH, "_XX"), so no
// value can change the label's commands; other values go in unchanged.
QByteArray build(const Values &values);

// The label stuck on a parcel kept at the gatehouse, on the same printer:
// the place, the recipient, when it came, the shelf, and the parcel's
// number as text and as a Code 128 that the desk's camera reads back.
struct ShelfValues
{
    int parcel = 0;
    QString place;
    QString recipient;
    QDateTime received;
    QString shelf;
    int volumes = 1;
};
QByteArray buildShelf(const ShelfValues &values);

// A failure to write the label, with the text the desk shows for it.
class OutputError : public std::runtime_error
{
public:
    explicit OutputError(int code);
    int code() const { return m_code; }
    static QString textFor(int code);

private:
    int m_code;
};

// Creates or empties the output, writes the label and closes it; others
// may read it but not write it meanwhile. Throws OutputError.
void write(const QString &output, const QByteArray &label);

} // namespace LabelZebra
