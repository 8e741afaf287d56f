#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads back an .xlsx as a spreadsheet program would: the sheets' names in
// order and each sheet's cells, unpacked with unzip and read from the
// sheets' XML. A cell reads as its text; a number as the number, or, under
// a date or time format, as "D:dd/MM/yyyy", "T:HH:mm:ss" or
// "DT:dd/MM/yyyy HH:mm:ss" (so a date stored as text never passes for one).
class XlsxReader
{
public:
    explicit XlsxReader(const QString &path);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QStringList sheetNames() const { return m_sheetNames; }
    // The rows of a sheet, each cell as above ("" for an empty one), up to
    // the last cell of each row; empty rows included.
    QList<QStringList> rows(const QString &sheet) const;

private:
    QByteArray member(const QString &name) const;
    QString cellText(const QString &type, const QString &value, int style) const;

    QString m_path;
    QString m_error;
    QStringList m_sheetNames;
    QMap<QString, QString> m_sheetFiles;
    QStringList m_shared;
    QList<QString> m_styleFormats;   // format code by style index
};
