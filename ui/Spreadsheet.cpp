/*
 * Streams an .xlsx workbook to disk through libxlsxwriter in constant-memory mode, which takes
 * rows only from top to bottom. The row methods hand their values to write(), which puts each one
 * at m_row in a cell of the fitting type and format; the row method then moves m_row on. Library
 * error codes go through check(), which turns them into exceptions. m_workbook stays set from
 * construction until close(), and that tells the destructor whether the work was finished.
 */
#include "ui/Spreadsheet.h"

#include "data/FDQuery.h"
#include "data/VisitStatistics.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <xlsxwriter.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Sheet names hold at most 31 characters and none of these.
QString sheetName(QString name)
{
    // A forbidden character is replaced, not dropped: "A/B" becomes "A B".
    for (const QChar c : u"[]:*?/\\"_s)
        name.replace(c, u' ');
    return name.left(31);
}
} // namespace

Spreadsheet::Spreadsheet(const QString &path)
    : m_path(path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_workbook)
        throw std::runtime_error(u"Não foi possível criar o arquivo %1"_s.arg(path).toStdString());
    // The formats belong to the workbook and are freed with it.
    m_title = workbook_add_format(m_workbook);
    format_set_bold(m_title);
    format_set_font_size(m_title, 13);
    m_bold = workbook_add_format(m_workbook);
    format_set_bold(m_bold);
    m_date = workbook_add_format(m_workbook);
    format_set_num_format(m_date, "dd/mm/yyyy");
    m_time = workbook_add_format(m_workbook);
    format_set_num_format(m_time, "hh:mm:ss");
    m_dateTime = workbook_add_format(m_workbook);
    format_set_num_format(m_dateTime, "dd/mm/yyyy hh:mm:ss");
}

// Without a close(), as when an exception unwinds the caller, the workbook's memory is freed and
// the file at m_path removed.
Spreadsheet::~Spreadsheet()
{
    if (m_workbook) {
        lxw_workbook_free(m_workbook);
        QFile::remove(m_path);
    }
}

void Spreadsheet::check(int error, const char *what) const
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(u"Erro ao gravar a planilha %1 (%2): %3"_s
                                     .arg(m_path, QString::fromUtf8(what),
                                          QString::fromUtf8(lxw_strerror(lxw_error(error))))
                                     .toStdString());
}

void Spreadsheet::addSheet(const QString &name, const QList<double> &widths)
{
    // A name in use gets a number: a second "Visitas" becomes "Visitas 2", a third "Visitas 3".
    // Case is ignored, as spreadsheets ignore it when they compare sheet names. Cutting to 28
    // leaves 3 of the 31 characters for the space and two digits.
    QString unique = sheetName(name);
    for (int n = 2; m_sheetNames.contains(unique, Qt::CaseInsensitive); ++n)
        unique = sheetName(name).left(28) + u" "_s + QString::number(n);
    m_sheetNames.append(unique);
    m_sheet = workbook_add_worksheet(m_workbook, unique.toUtf8().constData());
    // The code passed is an error, so check() throws and the null sheet is not used below.
    if (!m_sheet)
        check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, "addSheet");
    m_row = 0;
    for (qsizetype c = 0; c < widths.size(); ++c)
        check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr), "set_column");
}

void Spreadsheet::addTitle(const QString &text)
{
    write(0, text, m_title);
    ++m_row;
}

void Spreadsheet::addHeading(const QStringList &texts)
{
    for (qsizetype c = 0; c < texts.size(); ++c)
        write(int(c), texts.at(c), m_bold);
    ++m_row;
}

void Spreadsheet::addRow(const QVariantList &values)
{
    for (qsizetype c = 0; c < values.size(); ++c)
        write(int(c), values.at(c), nullptr);
    ++m_row;
}

void Spreadsheet::skipRow()
{
    ++m_row;
}

double Spreadsheet::serial(const QDate &date, const QTime &time)
{
    // Noon of 1 January 2024 gives 45292.5. The count agrees with Excel's from 1 March 1900 (61)
    // on, as Excel also counts a 29 February 1900 that never existed.
    return double(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

void Spreadsheet::write(int column, const QVariant &value, lxw_format *format)
{
    // Rows may come before any addSheet(). The default sheet must be made before m_row is read,
    // since addSheet() sets it back to 0.
    if (!m_sheet)
        addSheet(u"Planilha"_s);
    // No cell is written, but the column and the row still count, so later values keep their
    // places.
    if (value.isNull() || !value.isValid())
        return;
    const lxw_row_t row = lxw_row_t(m_row);
    const lxw_col_t col = lxw_col_t(column);
    switch (value.typeId()) {
    case QMetaType::QDate:
        check(worksheet_write_number(m_sheet, row, col, serial(value.toDate()), format ? format : m_date), "date");
        return;
    case QMetaType::QTime:
        // A time of day alone: the fraction of a day.
        check(worksheet_write_number(m_sheet, row, col, value.toTime().msecsSinceStartOfDay() / 86400000.0,
                                     format ? format : m_time),
              "time");
        return;
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        check(worksheet_write_number(m_sheet, row, col, serial(at.date(), at.time()), format ? format : m_dateTime),
              "datetime");
        return;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        check(worksheet_write_number(m_sheet, row, col, value.toDouble(), format), "number");
        return;
    default:
        break;
    }
    // Text made of digits stays text, so its leading zeros survive.
    const QString text = value.toString();
    if (text.isEmpty())
        return;
    check(worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), format), "text");
}

void Spreadsheet::close()
{
    if (!m_workbook)
        return;
    if (m_sheetNames.isEmpty())
        addSheet(u"Planilha"_s);
    // Clearing the member before check() can throw keeps the destructor from freeing the workbook
    // again. The sheet and the formats go with it, so nothing may be written afterwards.
    lxw_workbook *workbook = m_workbook;
    m_workbook = nullptr;   // freed by the close, whatever its outcome
    check(workbook_close(workbook), "close");
}

QList<double> Spreadsheet::widths(const QList<Column> &columns)
{
    QList<double> out;
    for (const Column &c : columns)
        out.append(c.width);
    return out;
}

QStringList Spreadsheet::captions(const QList<Column> &columns)
{
    QStringList out;
    for (const Column &c : columns)
        out.append(c.caption);
    return out;
}

QVariant Spreadsheet::cell(const QVariant &value, bool timeText)
{
    if (!timeText || value.isNull())
        return value;
    const QTime time = VisitStatistics::leavingTime(value.toString());
    return time.isValid() ? QVariant(time) : value;
}

void Spreadsheet::addRows(const FDQuery &dataset, const QList<Column> &columns)
{
    // The dataset's statement stands whole as a derived table: its rows,
    // in its order, with the columns' fields as the select list.
    QStringList fields;
    for (const Column &c : columns)
        fields.append(c.field);
    // Columns A and B give SELECT A, B FROM (...) REPORT_ROWS, so at least one column is needed
    // and each must name its field.
    QStringList sql{u"SELECT "_s + fields.join(u", "_s), u"FROM ("_s};
    sql += dataset.sqlLines();
    sql.append(u") REPORT_ROWS"_s);
    FDQuery again(dataset.connection(), sql);
    // The derived table keeps the statement's parameters, so the new query needs the same values.
    for (const QString &name : dataset.paramNames())
        again.setParam(name, dataset.param(name));
    again.forEachRow([&](const QSqlRecord &record) { addRow(values(record, columns)); });
}
