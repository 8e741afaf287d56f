#include "data/StationFile.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString stationFilePath()
{
    return QCoreApplication::applicationDirPath() + u"/Conexao.ini"_s;
}
