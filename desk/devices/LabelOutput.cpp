/*
 * Sends a label's finished bytes either to a print queue or to a device or file, as portaEtiqueta
 * says.
 */
#include "desk/devices/LabelOutput.h"

#include "desk/devices/LabelQueue.h"
#include "desk/devices/LabelZebra.h"

namespace LabelOutput {

void send(const QString &portaEtiqueta, const QByteArray &label)
{
    QString queue;
    if (LabelQueue::isQueue(portaEtiqueta, &queue))
        LabelQueue::send(queue, label);
    else
        LabelZebra::write(portaEtiqueta, label);
}

} // namespace LabelOutput
