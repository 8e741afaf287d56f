#pragma once

#include <QString>

// The station file lies beside the running executable, unless the program
// was told another (the web service's --config).
QString stationFilePath();
void setStationFilePath(const QString &path);

// Section and key names of the station file.
namespace Station {
inline const QString sectionQuelmora = QStringLiteral("Quelmora");
inline const QString sectionParametros = QStringLiteral("Parametros");
inline const QString keyServer = QStringLiteral("Server");
inline const QString keyDatabase = QStringLiteral("Database");
inline const QString keyPassword = QStringLiteral("Password");
inline const QString keyNomePortaria = QStringLiteral("NomePortaria");
inline const QString keyPortaEtiqueta = QStringLiteral("PortaEtiqueta");
inline const QString keyImprimeEtiqueta = QStringLiteral("ImprimeEtiqueta");
inline const QString keyCameraDemonstracao = QStringLiteral("CameraDemonstracao");
inline const QString keyTempoLiberacao = QStringLiteral("TempoLiberacao");
} // namespace Station
