#pragma once

#include "data/MailOutbox.h"

#include <QByteArray>
#include <QString>

// E-mail through the site's own mail server (libcurl's SMTP), as section
// [Email] of the service's settings file sets it. Without Servidor no mail
// is sent.
namespace Mail {

struct Settings
{
    enum class Security { StartTls, Tls, None };
    QString server;
    int port = 587;
    Security security = Security::StartTls;
    QString user;
    QString password;
    QString sender;               // "Portaria Central <portaria@condominio.com.br>"
    bool verifyCertificate = true;
    // The hosts' page as its users reach it ([Web] EnderecoPublico, e.g.
    // https://portaria.condominio.com.br), written where a mail says
    // "{PORTAL}".
    QString portal;

    bool enabled() const { return !server.isEmpty(); }
    // The address alone of the sender.
    QString senderAddress() const;
    static Settings read();
};

// The message as it goes to the server: headers (a value's line breaks
// never start a header of their own; texts beyond ASCII encoded), a plain
// text part and an HTML part made of the same text with every value
// escaped, and the attachment (a PNG) shown inline and attached.
QByteArray compose(const Settings &settings, const MailOutbox::Mail &mail, const QDateTime &now);

struct Result
{
    bool ok = false;
    QString answer;   // the server's last answer, or why it could not be reached
};
// One connection to the mail server kept for several messages (a batch
// of the outbox), so that each does not log in and negotiate TLS anew.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    void *handle() const { return m_handle; }

private:
    void *m_handle;
};

// Sends a message, on the connection given or a new one; ok only when the
// server accepted it (its 250).
Result send(const Settings &settings, const MailOutbox::Mail &mail, Connection *connection = nullptr);

} // namespace Mail
