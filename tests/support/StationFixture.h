#pragma once

#include <QByteArray>
#include <QString>

// Writes the station file beside the test's own executable, where the
// programs look for it, and removes it afterwards.
class StationFixture
{
public:
    StationFixture() = default;
    explicit StationFixture(const QByteArray &contents) { write(contents); }
    ~StationFixture();

    void write(const QByteArray &contents);
    void remove();

    // "[Quelmora]" with Server/Database (and Password when given), then any
    // extra lines; CR LF line ends, Windows-1252.
    static QByteArray connection(const QString &server, const QString &database,
                                 const QByteArray &extra = QByteArray());
};
