// The badge label carries what the receptionist typed: no value may add,
// end or change a printer command, and the label keeps its 25 lines.
//
// Input: document, name and place separated by NUL, then a day number.

#include "desk/devices/LabelZebra.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Command characters and line ends a printer acts on; the "^FH" that marks
// an escaped field is the builder's own.
struct Shape
{
    qsizetype carets = 0, tildes = 0, crs = 0, lfs = 0;
    bool operator==(const Shape &) const = default;
};

Shape shapeOf(const QByteArray &label)
{
    return {label.count('^') - label.count("^FH"), label.count('~'), label.count('\r'), label.count('\n')};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    LabelZebra::Values values;
    values.document = QString::fromUtf8(parts.value(0));
    values.name = QString::fromUtf8(parts.value(1));
    values.place = QString::fromUtf8(parts.value(2));
    values.date = QDate(2000, 1, 1).addDays(parts.value(3).toLongLong() % 36500);

    // The dates write no command characters: one plain label serves all.
    static const Shape plainShape = [] {
        LabelZebra::Values plain;
        plain.document = plain.name = plain.place = QStringLiteral("A");
        plain.date = QDate(2000, 1, 1);
        return shapeOf(LabelZebra::build(plain));
    }();

    const QByteArray label = LabelZebra::build(values);
    if (!(shapeOf(label) == plainShape) || !label.endsWith("^XZ\r\n")
        || label.split('\n').size() != 26)
        abort();
    return 0;
}
