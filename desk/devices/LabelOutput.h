#pragma once

#include <QByteArray>
#include <QString>

// Where the badge label goes: PortaEtiqueta names a device or file that
// receives the label's bytes, or a print queue as "cups:<queue>".
namespace LabelOutput {

// Sends the label; failures are thrown with the text the receptionist sees.
void send(const QString &portaEtiqueta, const QByteArray &label);

} // namespace LabelOutput
