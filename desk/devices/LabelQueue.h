#pragma once

#include <QByteArray>
#include <QString>

// The badge label sent to a print queue of the print system (CUPS), for
// label printers installed the way Linux installs printers: usually a raw
// queue that passes the label's ZPL to the printer untouched.
namespace LabelQueue {

// A label output "cups:<queue>" names a print queue; any other output is a
// device or a file. Sets *queue to the queue's name when it names one.
bool isQueue(const QString &output, QString *queue);

// Sends the label's bytes, unchanged, as one raw job to the queue of the
// default print server. Throws std::runtime_error with the text the desk
// shows: "Fila de impressão "<queue>" não encontrada." for an unknown queue,
// the queue's own state message for a stopped queue, the server's address
// when it does not answer, and the print system's own text for any other
// refusal.
void send(const QString &queue, const QByteArray &label);

} // namespace LabelQueue
