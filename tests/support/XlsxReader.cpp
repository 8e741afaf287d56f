/*
 * Reads the cells of an .xlsx workbook as text by unpacking its XML members with the unzip tool
 * and parsing them. The constructor loads what the sheets share: their names and files, the shared
 * strings and the number format of each cell style. Reading a sheet then unpacks its member and
 * turns each cell into text with the help of those tables. Dates and times come back with a prefix
 * telling which they are, so a test can tell a real date cell from a text that looks like one.
 */
#include "XlsxReader.h"

#include <QDate>
#include <QHash>
#include <QProcess>
#include <QTime>
#include <QXmlStreamReader>

#include <cmath>

using namespace Qt::StringLiterals;

// A file lacking the workbook or its relationships sets m_error and leaves the tables empty. The
// relationships are read first, because the workbook names each sheet's file just by a
// relationship id.
XlsxReader::XlsxReader(const QString &path)
    : m_path(path)
{
    const QByteArray workbook = member(u"xl/workbook.xml"_s);
    const QByteArray rels = member(u"xl/_rels/workbook.xml.rels"_s);
    if (workbook.isEmpty() || rels.isEmpty()) {
        m_error = u"not an .xlsx: "_s + path;
        return;
    }
    QHash<QString, QString> targets;
    for (QXmlStreamReader x(rels); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship"_s)
            targets.insert(x.attributes().value(u"Id"_s).toString(), x.attributes().value(u"Target"_s).toString());
    for (QXmlStreamReader x(workbook); !x.atEnd();) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet"_s) {
            const QString name = x.attributes().value(u"name"_s).toString();
            QString target;
            // Compares the local name, so the attribute is found whatever namespace prefix it
            // carries, as in r:id.
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == u"id"_s)
                    target = targets.value(a.value().toString());
            m_sheetNames.append(name);
            // A target may be absolute in the archive or relative to xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both become
            // "xl/worksheets/sheet1.xml".
            m_sheetFiles.insert(name, target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target);
        }
    }
    // Shared strings (constant-memory files write their text in the cells).
    const QByteArray shared = member(u"xl/sharedStrings.xml"_s);
    // A string with mixed formatting is split over several t elements, so the pieces are joined
    // until its si ends: "Ab" and "cd" are stored as "Abcd". Cells refer to strings by position,
    // so an empty one has to be appended too.
    QString text;
    for (QXmlStreamReader x(shared); !shared.isEmpty() && !x.atEnd();) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement && x.name() == u"si"_s)
            text.clear();
        else if (token == QXmlStreamReader::StartElement && x.name() == u"t"_s)
            text += x.readElementText();
        else if (token == QXmlStreamReader::EndElement && x.name() == u"si"_s)
            m_shared.append(text);
    }
    // Number formats: the custom ones by id, then each cell style's.
    QHash<int, QString> formats{{14, u"mm-dd-yy"_s}, {20, u"h:mm"_s}, {21, u"h:mm:ss"_s}, {22, u"m/d/yy h:mm"_s}};
    // xf elements also occur under cellStyleXfs, but a cell's style number counts those in
    // cellXfs, so others must not enter the list. A format id not in the table gives an empty
    // format, which cellText() treats as a plain number.
    bool inCellXfs = false;
    const QByteArray styles = member(u"xl/styles.xml"_s);
    for (QXmlStreamReader x(styles); !x.atEnd();) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement && x.name() == u"numFmt"_s)
            formats.insert(x.attributes().value(u"numFmtId"_s).toInt(),
                           x.attributes().value(u"formatCode"_s).toString());
        else if (token == QXmlStreamReader::StartElement && x.name() == u"cellXfs"_s)
            inCellXfs = true;
        else if (token == QXmlStreamReader::EndElement && x.name() == u"cellXfs"_s)
            inCellXfs = false;
        else if (token == QXmlStreamReader::StartElement && inCellXfs && x.name() == u"xf"_s)
            m_styleFormats.append(formats.value(x.attributes().value(u"numFmtId"_s).toInt()));
    }
}

// Unpacks to standard output, leaving no files behind. An empty result can mean a missing member
// as well as an empty one.
QByteArray XlsxReader::member(const QString &name) const
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, m_path, name});
    unzip.waitForFinished(60000);
    return unzip.exitCode() == 0 ? unzip.readAllStandardOutput() : QByteArray();
}

QString XlsxReader::cellText(const QString &type, const QString &value, int style) const
{
    // The value is a position in the shared strings; one out of range gives an empty text.
    if (type == u"s"_s)
        return m_shared.value(value.toInt());
    if (type == u"str"_s || type == u"inlineStr"_s || type == u"b"_s || type == u"e"_s)
        return value;
    const double number = value.toDouble();
    const QString format = m_styleFormats.value(style).toLower();
    // The letter m is not tested because it stands for months as well as minutes; the letters
    // beside it decide, as s does in "mm:ss".
    const bool date = format.contains(u'd') || format.contains(u'y');
    const bool time = format.contains(u'h') || format.contains(u's');
    // Plain numbers are returned as stored in the file, without applying their format.
    if (!date && !time)
        return value;
    const double days = std::floor(number);
    // Day 0 is 30 December 1899 and the fraction is the time of day: 45292.75 is 1 January 2024 at
    // 18:00, given as "DT:01/01/2024 18:00:00".
    const QDate day = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounded to the millisecond, because a fraction stored a hair too small would otherwise show
    // the second before.
    const QTime clock = QTime(0, 0).addMSecs(int(std::llround((number - days) * 86400000.0)));
    if (date && time)
        return u"DT:"_s + day.toString(u"dd/MM/yyyy"_s) + u' ' + clock.toString(u"HH:mm:ss"_s);
    if (date)
        return u"D:"_s + day.toString(u"dd/MM/yyyy"_s);
    return u"T:"_s + clock.toString(u"HH:mm:ss"_s);
}

// The position in the result is the sheet's row number less one. Rows end at their last cell, so
// their lengths can differ.
QList<QStringList> XlsxReader::rows(const QString &sheet) const
{
    QList<QStringList> out;
    const QByteArray xml = member(m_sheetFiles.value(sheet));
    QXmlStreamReader x(xml);
    int row = -1, column = 0, style = 0;
    QString type, value;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement && x.name() == u"row"_s) {
            row = x.attributes().value(u"r"_s).toInt() - 1;
            // Sheets may leave out empty rows: if the first one present is row 3, two empty lists
            // go before it.
            while (out.size() <= row)
                out.append(QStringList());
        } else if (token == QXmlStreamReader::StartElement && x.name() == u"c"_s) {
            const QString ref = x.attributes().value(u"r"_s).toString();
            column = 0;
            for (const QChar ch : ref) {
                if (!ch.isLetter())
                    break;
                // Reads the column letters as a number in base 26 with A as 1: "AB12" gives 1,
                // then 1 * 26 + 2 = 28, which becomes index 27 after the loop.
                column = column * 26 + (ch.unicode() - u'A' + 1);
            }
            --column;
            type = x.attributes().value(u"t"_s).toString();
            style = x.attributes().value(u"s"_s).toInt();
            // Without this a cell that has a style but no value would repeat the text of the cell
            // before it.
            value.clear();
        } else if (token == QXmlStreamReader::StartElement && (x.name() == u"v"_s || x.name() == u"t"_s)) {
            // Ordinary values are in v, texts written in the cell are in t; several pieces are
            // joined.
            value += x.readElementText();
        } else if (token == QXmlStreamReader::EndElement && x.name() == u"c"_s && row >= 0) {
            // Stored at the end tag, when type, style and value are all known. Skipped columns are
            // filled with empty texts so that positions match the sheet.
            QStringList &cells = out[row];
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = cellText(type, value, style);
        }
    }
    return out;
}
