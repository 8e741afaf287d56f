#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>

class FDQuery;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An .xlsx workbook written row by row and sheet by sheet: each row goes to
// the file as soon as the next one starts, so a sheet of any length needs
// the memory of one row. Dates, times and date-times are written as the
// spreadsheet's own serial numbers under a date or time format (they sort
// and add up as dates), numbers as numbers, text as text, nulls as empty
// cells. Nothing shows a window: it may run on a worker thread.
class Spreadsheet
{
public:
    // Starts the file; throws std::runtime_error when it cannot be made.
    explicit Spreadsheet(const QString &path);
    ~Spreadsheet();   // an unfinished workbook is left incomplete, not saved
    Spreadsheet(const Spreadsheet &) = delete;
    Spreadsheet &operator=(const Spreadsheet &) = delete;

    // A new sheet, current from now on, with the columns' widths in
    // characters. The name is cut to what a sheet name may hold.
    void addSheet(const QString &name, const QList<double> &widths = {});
    // The next row of the current sheet.
    void addTitle(const QString &text);          // bold, larger
    void addHeading(const QStringList &texts);   // bold
    void addRow(const QVariantList &values);
    void skipRow();

    // Writes the file; throws std::runtime_error with the library's reason.
    void close();

    // A column of a dataset written as a sheet.
    struct Column
    {
        QString field;
        QString caption;
        double width = 12;
        // Text that holds a time of day (the leaving time) goes as a time
        // when it reads as one, as it is otherwise.
        bool timeText = false;
    };
    static QList<double> widths(const QList<Column> &columns);
    static QStringList captions(const QList<Column> &columns);
    // The values of a dataset's record in the columns' order, the times
    // held as text made times.
    template <typename Record>
    static QVariantList values(const Record &record, const QList<Column> &columns)
    {
        QVariantList out;
        for (const Column &c : columns)
            out.append(cell(record.value(c.field), c.timeText));
        return out;
    }
    static QVariant cell(const QVariant &value, bool timeText);

    // Every row of the dataset's statement, with the values it holds now,
    // read again and written as it comes: the dataset itself is not moved.
    // Only the columns' fields are selected from the statement's rows, so
    // what no column writes (a photo) is never read.
    void addRows(const FDQuery &dataset, const QList<Column> &columns);

    // Days since the spreadsheet's day 0, 30 December 1899, with the time
    // of day as the fraction.
    static double serial(const QDate &date, const QTime &time = QTime(0, 0));

private:
    void check(int error, const char *what) const;
    void write(int column, const QVariant &value, lxw_format *format);

    QString m_path;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_title = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_time = nullptr;
    lxw_format *m_dateTime = nullptr;
    int m_row = 0;
    QStringList m_sheetNames;
};
