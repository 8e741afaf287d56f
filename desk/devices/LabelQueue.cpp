#include "desk/devices/LabelQueue.h"

#include <cups/cups.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace LabelQueue {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// The print system's own text for its last failure, in the station's language.
QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

QString notFound(const QString &queue)
{
    return u"Fila de impressão \"%1\" não encontrada."_s.arg(queue);
}

// The client library's own text for an unreachable server says only what
// the socket said ("Bad file descriptor"): name the server instead.
QString noServer()
{
    QString server = QString::fromUtf8(cupsServer());
    if (!server.startsWith(u'/'))   // not the local socket: a host and port
        server += u':' + QString::number(ippPort());
    return u"O sistema de impressão não responde em \"%1\"."_s.arg(server);
}

// Asks the print server for the queue's state. An unknown queue, and a
// stopped one (whose jobs would wait unprinted), end the label here; a
// queue that refuses jobs is left to the job's own request, whose refusal
// carries the print system's text.
void checkState(const QByteArray &name, const QString &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");   // frees the request
    const ipp_status_t status = cupsLastError();
    if (!response && status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        fail(noServer());
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        fail(status == IPP_STATUS_ERROR_NOT_FOUND ? notFound(queue) : lastError());
    }

    QString stopped;
    ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        // The reason given when the queue was stopped, else its reason keywords.
        ipp_attribute_t *message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
        stopped = message ? QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed() : QString();
        ipp_attribute_t *reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
        for (int i = 0; stopped.isEmpty() && reasons && i < ippGetCount(reasons); ++i)
            stopped = QString::fromUtf8(ippGetString(reasons, i, nullptr));
        if (stopped.isEmpty())
            stopped = u"stopped"_s;
    }
    ippDelete(response);
    if (!stopped.isEmpty())
        fail(u"Fila de impressão \"%1\" parada: %2"_s.arg(queue, stopped));
}

} // namespace

bool isQueue(const QString &output, QString *queue)
{
    static const QString prefix = u"cups:"_s;
    if (!output.startsWith(prefix))
        return false;
    *queue = output.mid(prefix.size());
    return true;
}

void send(const QString &queue, const QByteArray &label)
{
    // An empty name would select the print server's default queue.
    if (queue.isEmpty())
        fail(notFound(queue));
    const QByteArray name = queue.toUtf8();
    checkState(name, queue);

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "Etiqueta Zebra", 0, nullptr);
    if (job == 0)
        fail(cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? notFound(queue) : lastError());

    // The label as one raw document: the queue passes its bytes on untouched.
    QString failure;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "etiqueta.zpl", CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, label.constData(), size_t(label.size()))
               != HTTP_STATUS_CONTINUE) {
        failure = lastError();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    } else if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        failure = lastError();
    }
    if (!failure.isEmpty()) {
        // No part of a label is left waiting in the queue.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        fail(failure);
    }
}

} // namespace LabelQueue
