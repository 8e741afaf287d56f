/*
 * Resolves the station file's path on each request: a non-empty override wins, otherwise the path
 * is built from the executable's directory.
 */
#include "data/StationFile.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {
QString &chosenPath()
{
    static QString path;
    return path;
}
} // namespace

QString stationFilePath()
{
    if (!chosenPath().isEmpty())
        return chosenPath();
    return QCoreApplication::applicationDirPath() + u"/Conexao.ini"_s;
}

void setStationFilePath(const QString &path)
{
    chosenPath() = path;
}
