#pragma once

#include "data/StationFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>

// The benchmark's own station: an embedded database with the demonstration
// places beside the executable (made once, reused afterwards) and the
// station file naming it, with the given lines of section Parametros.
inline QString prepareBenchStation(const QByteArray &parametros)
{
    using namespace Qt::StringLiterals;
    const QString database = QCoreApplication::applicationDirPath() + u"/QUELMORAS.FDB"_s;
    QProcess script;
    if (!QFile::exists(database))
        script.start(u"bash"_s, {QString::fromUtf8(QUELMORA_SOURCE_DIR) + u"/db/create-database"_s,
                                 u"--demo"_s, database});
    else   // made by an earlier build: what the schema gained since
        script.start(u"bash"_s, {QString::fromUtf8(QUELMORA_SOURCE_DIR) + u"/db/upgrade-database"_s, database});
    script.waitForFinished(60000);
    QFile ini(stationFilePath());
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[Quelmora]\r\nServer=\r\nDatabase=" + database.toUtf8() + "\r\n\r\n[Parametros]\r\n"
                  + parametros);
    return database;
}
