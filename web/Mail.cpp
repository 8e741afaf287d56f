/*
 * Builds outbox rows into MIME messages and hands them to an SMTP server through libcurl.
 * Settings::read() takes the server, login and sender from the station file, compose() turns a row
 * into headers and nested MIME parts, and send() composes, sets up the curl handle, runs the
 * transfer and reports how it ended. A Connection owns the curl handle and may serve several calls
 * of send(), which is why send() takes back the options that point at its own locals before it
 * returns.
 */
#include "web/Mail.h"

#include "data/IniFile.h"
#include "data/StationFile.h"
#include "web/Html.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace Mail {

namespace {

const QString section = u"Email"_s;

// A header's value on one line: line breaks and other controls as blanks.
QString oneLine(const QString &text)
{
    // A value of "a", a line break and "Bcc: b" comes out as "a Bcc: b" on one line, where the
    // break would otherwise have begun a new header. simplified() also folds runs of blanks into
    // one.
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() == 0x7F ? u' ' : c;
    return out.simplified();
}

// Text beyond printable ASCII as RFC 2047 encoded words, each short enough
// for a header line.
QByteArray encodedWords(const QString &text)
{
    const QString line = oneLine(text);
    bool plain = true;
    for (const QChar c : line)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    // Plain ASCII goes as it stands, readable in the raw message.
    if (plain)
        return line.toLatin1();
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    // 45 bytes of UTF-8 make 60 of base64; a character is never split.
    qsizetype start = 0;
    // A word is 10 characters of prefix, at most 60 of base64 and 2 of suffix: 72, within the 75
    // that RFC 2047 allows.
    while (start < utf8.size()) {
        qsizetype end = std::min(start + 45, utf8.size());
        // UTF-8 continuation bytes have 10 as their top bits. If a two-byte letter sits at bytes
        // 44 and 45, end steps back from 45 to 44 and the letter opens the next word whole.
        while (end < utf8.size() && (quint8(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        // Folds the header. Readers drop the blank between two encoded words, so the text joins
        // again without a gap.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // MIME allows 76 characters of base64 a line: 100 bytes make 136 characters, sent as lines of
    // 76 and 60.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

struct SenderParts
{
    QString name;
    QString address;
};

SenderParts senderParts(const QString &sender)
{
    static const QRegularExpression named(u"^\\s*(.*?)\\s*<([^<>]+)>\\s*$"_s);
    const QRegularExpressionMatch m = named.match(oneLine(sender));
    // The quotes go because compose() writes the name anew. A sender without angle brackets is
    // taken as all address, with no name.
    if (m.hasMatch())
        return {m.captured(1).remove(u'"'), m.captured(2).trimmed()};
    return {QString(), oneLine(sender).trimmed()};
}

// The blank line after the headers starts the content, so each header in extraHeaders must bring
// its own line break. Base64 has no hyphen, so no line of the content can be mistaken for a
// boundary.
QByteArray part(const QByteArray &type, const QByteArray &content, const QByteArray &extraHeaders = {})
{
    return "Content-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\n" + extraHeaders + "\r\n"
           + base64Lines(content);
}

// A part may itself be a multipart. Nested ones need different boundaries, or an inner end would
// close the outer one.
QByteArray multipart(const QByteArray &kind, const QByteArray &boundary, const QList<QByteArray> &parts)
{
    QByteArray out = "Content-Type: multipart/" + kind + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const QByteArray &p : parts)
        out += "--" + boundary + "\r\n" + p + "\r\n";
    out += "--" + boundary + "--\r\n";
    return out;
}

struct Upload
{
    QByteArray data;
    qsizetype sent = 0;
};

// curl calls this again and again for the next piece: 20000 bytes through a buffer of 16384 go as
// 16384 and then 3616. A return of 0 means the end.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t left = size_t(upload->data.size() - upload->sent);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data.constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

// The server's lines only (what it answered), never what was sent: the
// login goes the other way.
int keepAnswer(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // The data is not zero-terminated, hence the size. Each line replaces the one before, so the
    // last non-empty one remains.
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            *static_cast<QString *>(user) = line;
    }
    return 0;
}

} // namespace

QString Settings::senderAddress() const
{
    return senderParts(sender).address;
}

Settings Settings::read()
{
    Settings s;
    const IniFile ini(stationFilePath());
    s.server = ini.readString(section, u"Servidor"_s).trimmed();
    bool ok = false;
    const int port = ini.readString(section, u"Porta"_s).toInt(&ok);
    // Text that is no number, or a port outside 1 to 65535, leaves the default of 587.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    const QString security = ini.readString(section, u"Seguranca"_s).trimmed().toUpper();
    // Any other value falls to StartTls, so a misspelt setting does not turn encryption off.
    s.security = security == u"TLS"_s ? Security::Tls : security == u"NENHUMA"_s ? Security::None : Security::StartTls;
    s.user = ini.readString(section, u"Usuario"_s);
    s.password = ini.readString(section, u"Senha"_s);
    s.sender = ini.readString(section, u"Remetente"_s);
    // Only an explicit N turns the check off.
    s.verifyCertificate = ini.readString(section, u"VerificarCertificado"_s).trimmed().toUpper() != u"N"_s;
    s.portal = ini.readString(u"Web"_s, u"EnderecoPublico"_s).trimmed();
    return s;
}

QByteArray compose(const Settings &settings, const MailOutbox::Mail &mail, const QDateTime &now)
{
    const SenderParts from = senderParts(settings.sender);
    // Empty when the address has no at-sign; the Message-ID then takes a fixed domain.
    const QString domain = from.address.section(u'@', 1);
    QByteArray head;
    // The C locale gives the English day and month names that mail dates require, whatever the
    // system's language. The time is converted to UTC to match the fixed +0000.
    head += "Date: " + QLocale::c().toString(now.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss"_s).toLatin1() + " +0000\r\n";
    head += "From: " + (from.name.isEmpty() ? QByteArray() : encodedWords(from.name) + " ") + "<"
            + oneLine(from.address).toLatin1() + ">\r\n";
    head += "To: <" + oneLine(mail.to).toLatin1() + ">\r\n";
    head += "Subject: " + encodedWords(mail.subject) + "\r\n";
    // The same row gives the same id: a message sent again after a crash
    // is folded with the first by mail clients.
    head += "Message-ID: <aviso." + QByteArray::number(mail.id) + "."
            + QByteArray::number(mail.createdAt.toSecsSinceEpoch()) + "@"
            + (domain.isEmpty() ? QByteArray("quelmora") : oneLine(domain).toLatin1()) + ">\r\n";
    head += "MIME-Version: 1.0\r\n";

    // Replaced before the body is split, so that the text part and the HTML part carry the same
    // address of the portal.
    const QString body = QString(mail.body).replace(
        u"{PORTAL}"_s, settings.portal.isEmpty() ? u"o endereço que a administração do prédio lhe deu"_s : settings.portal);
    // The HTML part: the same lines, every one escaped.
    Html::Safe html = Html::literal(u"<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"></head>"
                                    u"<body style=\"font-family:sans-serif\">");
    for (const QString &line : body.split(u'\n'))
        html += line.isEmpty() ? Html::literal(u"<br>") : Html::literal(u"<div>%1</div>").arg(Html::escape(line));
    // The cid in the image must equal the Content-ID given to the inline PNG below, or the picture
    // does not show.
    const bool picture = !mail.attachment.isEmpty();
    if (picture)
        html += Html::literal(u"<p><img src=\"cid:qr@quelmora\" alt=\"QR code do convite\" width=\"264\" "
                              u"height=\"264\"></p>");
    html += Html::literal(u"</body></html>");

    const QByteArray id = QByteArray::number(mail.id);
    // Plain text comes first because the parts of an alternative go from the simplest to the
    // preferred, and clients show the last one they can.
    const QByteArray alternative =
        multipart("alternative", "alt-" + id,
                  {part("text/plain; charset=utf-8", body.toUtf8()), part("text/html; charset=utf-8", html.text().toUtf8())});
    if (!picture)
        return head + alternative;
    // With a picture the nesting is mixed(related(alternative(text, HTML), inline PNG), attached
    // PNG), so the image travels twice: once for the HTML to show and once to be saved.
    const QByteArray related = multipart(
        "related", "rel-" + id,
        {alternative, part("image/png", mail.attachment,
                           "Content-ID: <qr@quelmora>\r\nContent-Disposition: inline; filename=\"convite-qr.png\"\r\n")});
    return head
           + multipart("mixed", "mix-" + id,
                       {related, part("image/png; name=\"convite-qr.png\"", mail.attachment,
                                      "Content-Disposition: attachment; filename=\"convite-qr.png\"\r\n")});
}

namespace {
void startCurl()
{
    // curl's global setup should run once before any handle is made; call_once also holds back a
    // second thread until it is done.
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

Connection::Connection()
{
    startCurl();
    m_handle = curl_easy_init();
}

Connection::~Connection()
{
    // curl_easy_init() returns null on failure; send() tests for that as well.
    if (m_handle)
        curl_easy_cleanup(static_cast<CURL *>(m_handle));
}

Result send(const Settings &settings, const MailOutbox::Mail &mail, Connection *connection)
{
    // Tested before anything is composed or connected, since the address goes into the SMTP
    // envelope as well as into the To header.
    if (!MailOutbox::validAddress(mail.to))
        return {false, u"Endereço inválido: %1"_s.arg(oneLine(mail.to))};
    // Filled only when the caller gave no connection; its handle is then freed on return.
    std::optional<Connection> own;
    if (!connection)
        connection = &own.emplace();
    CURL *curl = static_cast<CURL *>(connection->handle());
    if (!curl)
        return {false, u"libcurl não iniciou"_s};

    const QByteArray url = (settings.security == Settings::Security::Tls ? "smtps://" : "smtp://")
                           + settings.server.toUtf8() + ":" + QByteArray::number(settings.port);
    const QByteArray from = "<" + settings.senderAddress().toUtf8() + ">";
    const QByteArray to = "<" + mail.to.toUtf8() + ">";
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    // curl does not copy this list, the upload or the error buffer, so they must live until the
    // transfer is over.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    Upload upload{compose(settings, mail, QDateTime::currentDateTimeUtc())};
    QString answer;
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL makes the transfer fail when the server offers no encryption, so the login is
    // not sent in the clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     settings.security == Settings::Security::None ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, settings.verifyCertificate ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, settings.verifyCertificate ? 2L : 0L);
    // Without a user no login is set.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Keeps curl from using signals for its timeouts, which does not go well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepAnswer);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);   // feeds keepAnswer; nothing is printed

    const CURLcode code = curl_easy_perform(curl);
    // The handle keeps the connection (and its login) for the next message;
    // the options pointing at this message's data go with it.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    curl_slist_free_all(recipients);
    if (code == CURLE_OK)
        return {true, answer};
    // The buffer was zeroed, so an empty first byte means curl left no detail and its general text
    // for the code serves.
    const QString why = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    return {false, answer.isEmpty() ? why : why + u" — "_s + answer};
}

} // namespace Mail
