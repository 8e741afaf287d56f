/*
 * Keeps the station file at stationFilePath(): write() replaces its whole contents, and remove()
 * or the destructor deletes it. connection() only builds bytes and touches no file.
 */
#include "StationFixture.h"

#include "data/IniFile.h"
#include "data/Windows1252.h"
#include "data/StationFile.h"

#include <QFile>

StationFixture::~StationFixture()
{
    remove();
}

void StationFixture::write(const QByteArray &contents)
{
    QFile file(stationFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

void StationFixture::remove()
{
    // Removing a file already gone does no harm, so the destructor may follow an earlier remove().
    QFile::remove(stationFilePath());
}

QByteArray StationFixture::connection(const QString &server, const QString &database,
                                      const QByteArray &extra)
{
    QByteArray s, d;
    Windows1252::encode(server, &s);
    Windows1252::encode(database, &d);
    return "[Quelmora]\r\nServer=" + s + "\r\nDatabase=" + d + "\r\n" + extra;
}
