#pragma once

#include <QString>

// Full-length values as a gatehouse types and stores them. Grids size their
// columns so that such values show whole, and the windows are checked
// against them.
namespace TypicalText {

inline const QString document = QStringLiteral("123.456.789-09");   // typed documents keep their signs
inline const QString name = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA");
inline const QString company = QStringLiteral("CONSTRUTORA E INCORPORADORA AÇÃO LTDA");
inline const QString phone = QStringLiteral("(11) 95555-0000");
inline const QString otherDocument = QStringLiteral("MG-12.345.678");
inline const QString place = QStringLiteral("ADMINISTRAÇÃO DO CONDOMÍNIO");
inline const QString visited = QStringLiteral("SRA. LÚCIA HELENA FERREIRA");
inline const QString releasedBy = QStringLiteral("SR. JOSÉ ANTÔNIO - SÍNDICO");
inline const QString gatehouse = QStringLiteral("PORTARIA PRINCIPAL");

} // namespace TypicalText
