// E-mail from the outbox through a real mail server on 127.0.0.1 (aiosmtpd,
// STARTTLS on a test certificate, a login), on a database of the Firebird
// server: what the desk's visit writes in its own transaction, the web
// service (the real program, woken by the database's event) sends once.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/IniFile.h"
#include "data/Invitations.h"
#include "data/MailOutbox.h"
#include "data/ReleaseRequests.h"
#include "web/Mail.h"
#include "web/Mailer.h"
#include "WebClient.h"

#include "data/HostAccounts.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QImage>
#include <QtTest>

#define ZX_USE_UTF8   // decoded text as UTF-8
#include <ZXing/ReadBarcode.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Follows mail from a row in AVISOS_EMAIL to the message a Python SMTP server writes into a
// folder, from which the tests read it back. Rows are queued by a visit, a release request, the
// hosts' pages or directly, and are sent either by the web service as a child process or by
// Mailer::sendDue called in the test. The test class makes one certificate for the whole run, and
// a new database and mail server object for each test. A test that sends mail starts the server
// itself, because one of them needs it down at first. The login below is shared by the server and
// both kinds of settings.
const QString smtpUser = u"portaria"_s;
const QString smtpPassword = u"segredo-do-correio-42"_s;

// Listens on port 0 so that the system picks an unused port, notes its number and frees it on
// return for the program that will bind it.
int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The test's mail server, its certificate and the messages it took.
class MailServer
{
public:
    // Keeps the path only; no process runs until start(), so mail can be queued and tried while
    // the server is down.
    explicit MailServer(const QString &certificates) : m_certificates(certificates) {}
    // The process ends here, before the members go, so the message folder is removed only after
    // its writer has stopped.
    ~MailServer() { stop(); }

    // Gives true once the script has printed its ready line, with up to 15 seconds to do so. The
    // default port is picked anew at each call; a caller passes one when settings already name it.
    bool start(int port = freePort())
    {
        m_process = std::make_unique<QProcess>();
        m_process->start(u"/usr/bin/python3"_s,
                         {QStringLiteral(QUELMORA_SOURCE_DIR) + u"/tests/support/smtp_server.py"_s, u"--dir"_s, m_dir.path(),
                          u"--cert"_s, m_certificates + u"/cert.pem"_s, u"--key"_s, m_certificates + u"/key.pem"_s,
                          u"--port"_s, QString::number(port), u"--user"_s, smtpUser, u"--password"_s, smtpPassword});
        if (!m_process->waitForReadyRead(15000))
            return false;
        // The line reads "ready" and then the port: "ready 2525" gives 2525. A line without a
        // number gives 0, which counts as a failed start.
        const QString ready = QString::fromUtf8(m_process->readLine()).trimmed();
        m_port = ready.section(u' ', 1).toInt();
        return ready.startsWith(u"ready"_s) && m_port > 0;
    }
    // May be called again, or without a start, since an empty pointer is skipped. The wait lets
    // the script end by itself before the QProcess is destroyed, which would kill it.
    void stop()
    {
        if (m_process) {
            m_process->terminate();
            m_process->waitForFinished(10000);
            m_process.reset();
        }
    }
    int port() const { return m_port; }

    // Every message taken so far, as sent, in order.
    QStringList messages() const
    {
        QStringList all;
        const QDir dir(m_dir.path());
        // Name order is arrival order as long as the numbers are padded with zeros: 000010 sorts
        // after 000009.
        for (const QString &name : dir.entryList({u"*.eml"_s}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            all.append(QString::fromUtf8(f.readAll()));
        }
        return all;
    }
    // Gives the envelope's recipients, whatever the To header says. Messages count from 0 here and
    // files from 1, so message 0 is read from 000001.rcpt.
    QStringList recipients(int message) const
    {
        QFile f(QDir(m_dir.path()).filePath(u"%1.rcpt"_s.arg(message + 1, 6, 10, QChar(u'0'))));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString m_certificates;
    // A folder for each object, so a test starts with no messages and its indexes begin at 0.
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    // 0 until start() has read the port from the script.
    int m_port = 0;
};

// A header of a message, its encoded words decoded.
QString header(const QString &message, const QString &name)
{
    // Only the part before the first blank line is searched, so text in the body cannot pass for a
    // header.
    const QString head = message.section(u"\r\n\r\n"_s, 0, 0);
    // Takes the header's line and its continuation lines, those that begin with a space or a tab.
    const QRegularExpression line(u"^"_s + name + u": ([^\\r\\n]*(?:\\r\\n[ \\t][^\\r\\n]*)*)"_s,
                                  QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QString value = line.match(head).captured(1);
    // Unfolds the value: each line break goes together with the one blank after it.
    value.replace(QRegularExpression(u"\\r\\n[ \\t]"_s), QString());
    const QRegularExpression word(u"=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="_s);
    QString decoded;
    qsizetype at = 0;
    // Walks through the encoded words, with at marking the end of the last one. Blanks between two
    // encoded words are not part of the value, hence the trim: =?UTF-8?B?T2k=?= =?UTF-8?B?IQ==?=
    // gives "Oi!".
    for (auto it = word.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += value.mid(at, m.capturedStart() - at).trimmed();
        decoded += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        at = m.capturedEnd();
    }
    // Adds what follows the last encoded word; a value without encoded words comes back whole,
    // since at is still 0.
    return decoded + value.mid(at);
}

// The plain text part of a message.
QString plainText(const QString &message)
{
    // The capture runs over the base64 lines and ends at the dashes of the next boundary. A
    // message without such a part gives an empty string.
    const QRegularExpression part(u"Content-Type: text/plain; charset=utf-8\\r\\nContent-Transfer-Encoding: base64"
                                  u"\\r\\n\\r\\n([A-Za-z0-9+/=\\r\\n]+)"_s);
    return QString::fromUtf8(QByteArray::fromBase64(part.match(message).captured(1).remove(u"\r\n"_s).toLatin1()));
}

// The parts of a message of the given type, decoded.
QList<QByteArray> partsOf(const QString &message, const QString &type)
{
    QList<QByteArray> found;
    // Parameters may follow the type, and further headers may stand before the blank line, so a
    // picture is found both inline and as an attachment although their headers differ.
    const QRegularExpression part(u"Content-Type: "_s + QRegularExpression::escape(type)
                                  + u"[^\\r\\n]*\\r\\nContent-Transfer-Encoding: base64\\r\\n(?:[^\\r\\n]+\\r\\n)*\\r\\n"
                                    u"([A-Za-z0-9+/=\\r\\n]+)"_s);
    for (auto it = part.globalMatch(message); it.hasNext();)
        found.append(QByteArray::fromBase64(it.next().captured(1).remove(u"\r\n"_s).toLatin1()));
    return found;
}

// Gives the text of the QR code, or an empty string when none is found. The picture is made 8-bit
// grey because Lum means one byte for each pixel. The row length is passed because QImage pads
// rows to four bytes: a width of 210 takes 212. The view only points into the image, which
// therefore has to stay alive until the read is done.
QString qrOf(const QByteArray &png)
{
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    return QString::fromStdString(ZXing::ReadBarcode(view).text());
}

} // namespace

// Tests of the whole path start the service and wait with QTRY for its work. Tests of the rules
// for retries, expiry and failure call Mailer::sendDue on their own connection, which gives an
// exact count of mails sent, and move the times in the rows back instead of waiting.
class TestMail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certificates;
    std::unique_ptr<DataFixture> m_data;
    std::unique_ptr<MailServer> m_smtp;

    // For calls made inside the test process; serviceSettings() writes the same login and sender
    // for the service.
    Mail::Settings settings(int port) const
    {
        Mail::Settings s;
        s.server = u"127.0.0.1"_s;
        s.port = port;
        s.user = smtpUser;
        s.password = smtpPassword;
        s.sender = u"Portaria Central <portaria@condominio.exemplo>"_s;
        s.verifyCertificate = false;   // the test's own certificate
        return s;
    }

    QString value(const QString &sql) { return m_data->value(sql); }
    // Counts the mails in one state: PENDENTE, ENVIADO, EXPIRADO or FALHOU.
    int outbox(const QString &state) { return value(u"SELECT COUNT(*) FROM AVISOS_EMAIL WHERE SITUACAO = '%1'"_s.arg(state)).toInt(); }

    // Host 1 wants to be told, at a confirmed address; its invitation for
    // today.
    int invitation(const QString &guest = u"Otávio Reis"_s)
    {
        // Runs at each call and sets the address and both flags again, so a test that needs other
        // values changes them after calling this.
        m_data->execute(u"UPDATE ANFITRIOES SET EMAIL = 'clara@condominio.exemplo', EMAIL_CONFIRMADO = 'S', "
                        u"AVISAR_CHEGADA = 'S' WHERE ID = 1"_s);
        Invitations::Invitation i;
        i.hostId = 1;
        i.guest = guest;
        i.document = u"529.982.247-25"_s;
        // Today as the database sees it, because the visit is written with CURRENT_DATE; the test
        // machine's own date could differ around midnight.
        i.first = i.last = QDate::fromString(value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
        i.entries = 0;
        // create() gives the code, while the visit needs the row's id, so the invitation is looked
        // up again.
        const QString code = Invitations::create(m_data->connection(), i, u"WEB"_s);
        return Invitations::byCode(m_data->connection(), code).id;
    }

    // The visit a desk writes with an invitation, in one transaction that
    // commits or rolls back.
    void visit(int invitationId, FDConnection::Ending ending = FDConnection::Ending::Commit)
    {
        // The function gives back the error of the statement that failed, or an empty QSqlError
        // when both went through; ending then decides between commit and rollback.
        m_data->connection().runInTransaction(
            [&](QSqlQuery &q) {
                // Set when the row is read.
                if (!q.exec(u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CONVITE', %1) FROM RDB$DATABASE"_s.arg(invitationId))
                    || !q.next())
                    return q.lastError();
                // A USER_TRANSACTION variable lasts only as long as its transaction, so the insert
                // has to follow in the same one to be tied to the invitation. The hour is fixed so
                // that the mail's text can be compared in full.
                if (!q.exec(u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "
                            u"SITUACAO_CRACHA, PORTARIA) VALUES ('52998224725', 2, CURRENT_DATE, '17:35:00', 0, "
                            u"'ABERTO', 'PORTARIA LESTE')"_s))
                    return q.lastError();
                return QSqlError();
            },
            ending);
    }

    // The settings file of a web service on the test's database and mail
    // server.
    QString serviceSettings(const QString &folder, int mailPort)
    {
        // Each call picks a new web port, so two services can run side by side. A test that needs
        // the port reads it back from this file.
        const QString path = folder + u"/quelmora-web.ini"_s;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Lines are joined with CRLF, and the empty last entry gives the final line its line end.
        // Certificate checking is off because the test's certificate is self-signed.
        f.write(QStringList{u"[Quelmora]"_s, u"Server=127.0.0.1"_s, u"Database="_s + m_data->database().path(),
                            u"Password="_s + TestDatabase::serverPassword(), QString(), u"[Web]"_s,
                            u"Endereco=127.0.0.1"_s, u"Porta=%1"_s.arg(freePort()), QString(), u"[Email]"_s,
                            u"Servidor=127.0.0.1"_s, u"Porta=%1"_s.arg(mailPort), u"Seguranca=STARTTLS"_s,
                            u"Usuario="_s + smtpUser, u"Senha="_s + smtpPassword,
                            u"Remetente=Portaria Central <portaria@condominio.exemplo>"_s,
                            u"VerificarCertificado=N"_s, QString()}
                    .join(u"\r\n"_s)
                    .toUtf8());
        return path;
    }

    // Gives the running service, or null when it does not start or does not say that it sends
    // e-mail. The caller holds the process: letting go of the pointer ends it.
    std::unique_ptr<QProcess> startService(const QString &settingsPath)
    {
        auto service = std::make_unique<QProcess>();
        // Both output streams arrive as one, so the start-up lines and the later log are read in
        // the same place.
        service->setProcessChannelMode(QProcess::MergedChannels);
        service->start(QString::fromUtf8(QUELMORA_WEB_PROGRAM), {u"--config"_s, settingsPath});
        if (!service->waitForStarted(10000))
            return nullptr;
        QElapsedTimer t;
        t.start();
        QByteArray said;
        // peek leaves the output in the buffer, so a test can still read the whole log at the end.
        // The same bytes are added to said more than once, which does not matter to a search.
        while (!said.contains("listening") && t.elapsed() < 15000) {
            service->waitForReadyRead(500);
            said += service->peek(4096);
        }
        return said.contains("sending e-mail") ? std::move(service) : nullptr;
    }

private slots:
    // Runs once for all tests. The certificate is self-signed, which
    // anUntrustedCertificateIsRefused relies on, and its key has no passphrase, so the mail server
    // can load it unattended.
    void initTestCase()
    {
        QVERIFY(TestDatabase::startServer());
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                                     u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                                     u"-keyout"_s, m_certificates.filePath(u"key.pem"_s), u"-out"_s,
                                     m_certificates.filePath(u"cert.pem"_s)});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    }

    // The database is opened through the server because the web service, a process of its own, has
    // to reach it too. The host added here is the first row and so has ID 1, which the statements
    // below use.
    void init()
    {
        m_data = std::make_unique<DataFixture>(TestDatabase::Access::Server);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
        m_smtp = std::make_unique<MailServer>(m_certificates.path());
    }
    // The services are locals of the tests, so they have ended, even after a failed check, before
    // the database is dropped.
    void cleanup()
    {
        m_smtp.reset();
        m_data.reset();
    }

    // The desk registers the guest; the real service, woken by the event of
    // the visit's commit (its poll is far slower), tells the host within
    // 10 seconds: the guest's name, the day and time, the gatehouse and the
    // place, never the document. Sent once, marked sent.
    void anArrivalIsToldWithinTenSeconds()
    {
        QVERIFY(m_smtp->start());
        QTemporaryDir folder;
        const std::unique_ptr<QProcess> service = startService(serviceSettings(folder.path(), m_smtp->port()));
        QVERIFY(service);
        // The service is already running when the visit commits, so the mail cannot come from work
        // done at its start.
        const int id = invitation();
        QElapsedTimer waited;
        waited.start();
        visit(id);
        QTRY_COMPARE_WITH_TIMEOUT(m_smtp->messages().size(), 1, 10000);
        QVERIFY(waited.elapsed() < 10000);
        const QString message = m_smtp->messages().at(0);
        // The guest was entered as Otávio Reis; the visit's mail shows the name in capitals.
        QCOMPARE(header(message, u"Subject"_s), u"Seu convidado chegou: OTÁVIO REIS"_s);
        QCOMPARE(header(message, u"To"_s), u"<clara@condominio.exemplo>"_s);
        QCOMPARE(header(message, u"From"_s), u"Portaria Central <portaria@condominio.exemplo>"_s);
        QCOMPARE(m_smtp->recipients(0), QStringList{u"clara@condominio.exemplo"_s});
        const QString today = QDate::fromString(value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate)
                                  .toString(u"dd/MM/yyyy"_s);
        QCOMPARE(plainText(message), u"Seu convidado chegou.\n\nConvidado: OTÁVIO REIS\nDia: %1\nHora: 17:35\n"
                                     u"Portaria: PORTARIA LESTE\nLocal: BLOCO A - APARTAMENTOS\n"_s.arg(today));
        // Covers the headers as well as the text compared above, with the document in both
        // spellings.
        QVERIFY(!message.contains(u"52998224725"_s) && !message.contains(u"529.982.247-25"_s));
        // Polled, because the row is marked only after the mail server has taken the message.
        QTRY_COMPARE(outbox(u"ENVIADO"_s), 1);
        // Nothing more comes, and the log holds no password.
        QTest::qWait(1500);
        QCOMPARE(m_smtp->messages().size(), 1);
        service->terminate();
        QVERIFY(service->waitForFinished(10000));
        // Read after the process has ended, so the log is complete from its first line.
        QVERIFY(!QString::fromUtf8(service->readAll()).contains(smtpPassword));
    }

    // The whole path on the real service: a host confirms the address on
    // "Minha conta" with the code the mail brings (five wrong codes end
    // it); an invitation with the guest's e-mail sends the guest the code
    // and its QR picture, which reads back as the code, and then keeps
    // neither; the desk lets the guest in and the host is told.
    void aHostConfirmsTheAddressAndTheGuestGetsTheCode()
    {
        QVERIFY(m_smtp->start());
        QTemporaryDir folder;
        const QString settingsPath = serviceSettings(folder.path(), m_smtp->port());
        const std::unique_ptr<QProcess> service = startService(settingsPath);
        QVERIFY(service);
        const QString password = HostAccounts::newTemporaryPassword(m_data->connection(), 1, u"clara"_s);
        // signIn() counts only a redirect to / as success, so the flag is cleared before signing
        // in.
        m_data->execute(u"UPDATE ANFITRIOES SET TROCAR_SENHA = 'N'"_s);
        WebClient b;
        b.port = IniFile(settingsPath).readString(u"Web"_s, u"Porta"_s).toInt();
        // Matches the Host that WebClient sends by default, as a browser on that page would have
        // it.
        b.origin = u"http://portal.exemplo"_s;
        QVERIFY(b.signIn(u"clara"_s, password));

        b.page(u"/conta"_s);
        QVERIFY(b.lastPage.contains(u"Avisar quando um convidado chegar"_s));
        // The post takes the form token and one-time value from the last page read, which is why
        // /conta is opened just before.
        httplib::Result r = b.post(u"/conta"_s, {{u"email"_s, u"clara@condominio.exemplo"_s}, {u"avisar_chegada"_s, u"S"_s}});
        QCOMPARE(r->status, 303);
        QVERIFY(webText(b.follow(r)->body).contains(u"Enviamos um código para clara@condominio.exemplo."_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_smtp->messages().size(), 1, 10000);
        QCOMPARE(header(m_smtp->messages().at(0), u"Subject"_s), u"Código para confirmar seu e-mail"_s);
        const QString code = QRegularExpression(u"(\\d{6})"_s).match(plainText(m_smtp->messages().at(0))).captured(1);
        QVERIFY(!code.isEmpty());
        // N and S: the wish to be told is saved at once, while the address stays unconfirmed until
        // the code comes back.
        QCOMPARE(value(u"SELECT TRIM(EMAIL_CONFIRMADO) || TRIM(AVISAR_CHEGADA) FROM ANFITRIOES"_s), u"NS"_s);
        // The code travelled; its row keeps no copy.
        QTRY_COMPARE(value(u"SELECT SITUACAO || TRIM(IIF(CORPO IS NULL, '-', 'corpo')) FROM AVISOS_EMAIL"_s), u"ENVIADO-"_s);

        // The real code could be 000000 itself, so the wrong one is chosen to differ from it.
        const QString wrong = code == u"000000"_s ? u"000001"_s : u"000000"_s;
        // The page is read again before each try, for a fresh one-time value. Tries 1 to 4 get the
        // plain refusal; the fifth says that the code has ended.
        for (int i = 1; i <= 5; ++i) {
            b.page(u"/conta"_s);
            r = b.post(u"/conta/confirmar"_s, {{u"codigo"_s, wrong}});
            QCOMPARE(r->status, 422);
            QVERIFY(webText(r->body).contains(i < 5 ? u"Código incorreto."_s
                                                    : u"Código incorreto cinco vezes. Toque em Salvar para receber um novo código."_s));
        }
        b.page(u"/conta"_s);
        QCOMPARE(b.post(u"/conta/confirmar"_s, {{u"codigo"_s, code}})->status, 422);   // that code ended
        QCOMPARE(value(u"SELECT TRIM(EMAIL_CONFIRMADO) FROM ANFITRIOES"_s), u"N"_s);
        // Saved again: a new code.
        b.page(u"/conta"_s);
        QVERIFY(b.lastPage.contains(u"Avisar quando a portaria pedir liberação"_s));
        b.post(u"/conta"_s, {{u"email"_s, u"clara@condominio.exemplo"_s}, {u"avisar_chegada"_s, u"S"_s},
                             {u"avisar_liberacao"_s, u"S"_s}});
        QCOMPARE(value(u"SELECT TRIM(AVISAR_CHEGADA) || TRIM(AVISAR_LIBERACAO) FROM ANFITRIOES"_s), u"SS"_s);
        // The first mail is still in the folder, so the new code is in the message at index 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_smtp->messages().size(), 2, 10000);
        const QString second = QRegularExpression(u"(\\d{6})"_s).match(plainText(m_smtp->messages().at(1))).captured(1);
        b.page(u"/conta"_s);
        r = b.post(u"/conta/confirmar"_s, {{u"codigo"_s, second}});
        QCOMPARE(r->status, 303);
        QVERIFY(webText(b.follow(r)->body).contains(u"E-mail confirmado."_s));
        QCOMPARE(value(u"SELECT TRIM(EMAIL_CONFIRMADO) FROM ANFITRIOES"_s), u"S"_s);

        // An invitation with the guest's e-mail.
        b.page(u"/convites/novo"_s);
        QVERIFY(b.lastPage.contains(u"E-mail do convidado (opcional)"_s));
        const QString today = value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s);
        r = b.post(u"/convites"_s, {{u"nome"_s, u"Otávio Reis"_s}, {u"email"_s, u"otavio@exemplo.com.br"_s},
                                    {u"data_inicio"_s, today}, {u"data_fim"_s, today}, {u"entradas"_s, u"0"_s}});
        QCOMPARE(r->status, 303);
        const QString created = webText(b.follow(r)->body);
        // The page shows the code in groups with blanks between them; they are removed wherever
        // the code is looked up or compared.
        const QString shown = QRegularExpression(u"<p class=\"codigo\">([\\d ]+)</p>"_s).match(created).captured(1);
        QVERIFY(!shown.isEmpty());
        QVERIFY(created.contains(u"O convite e o código também vão por e-mail para otavio@exemplo.com.br."_s));
        // From the host's phone too: the same text, with the code.
        const QString whatsapp = QRegularExpression(u"href=\"https://wa.me/\\?text=([^\"]+)\""_s).match(created).captured(1);
        // The link carries its text percent-encoded, so it is decoded before the search.
        QVERIFY(QUrl::fromPercentEncoding(whatsapp.toLatin1()).contains(u"Código do convite: "_s + shown));
        QVERIFY(created.contains(u"href=\"mailto:otavio@exemplo.com.br?subject="_s));

        QTRY_COMPARE_WITH_TIMEOUT(m_smtp->messages().size(), 3, 10000);
        const QString invitation = m_smtp->messages().at(2);
        QCOMPARE(m_smtp->recipients(2), QStringList{u"otavio@exemplo.com.br"_s});
        QCOMPARE(header(invitation, u"Subject"_s), u"Convite de SRA. CLARA — BLOCO A - APARTAMENTOS"_s);
        const QString text = plainText(invitation);
        QVERIFY2(text.contains(u"Código do convite: "_s + shown) && text.contains(u"Apresente este código na portaria."_s),
                 qPrintable(text));
        const QList<QByteArray> pictures = partsOf(invitation, u"image/png"_s);
        QCOMPARE(pictures.size(), 2);   // inline and attached
        // The picture holds the digits alone, without the blanks the page shows.
        QCOMPARE(qrOf(pictures.at(0)), QString(shown).remove(u' '));
        QVERIFY(invitation.contains(u"Content-ID: <qr@quelmora>"_s));
        // Waits for ENVIADO with both body and attachment emptied. The kind is named because the
        // two confirmation mails have rows here as well.
        QTRY_COMPARE(value(u"SELECT SITUACAO || TRIM(IIF(CORPO IS NULL, '-', 'corpo')) || TRIM(IIF(ANEXO IS NULL, '-', 'anexo')) FROM "
                           u"AVISOS_EMAIL WHERE TIPO = 'CONVITE'"_s),
                     u"ENVIADO--"_s);

        // The desk lets the guest in; the host is told.
        visit(Invitations::byCode(m_data->connection(), QString(shown).remove(u' ')).id);
        QTRY_COMPARE_WITH_TIMEOUT(m_smtp->messages().size(), 4, 10000);
        QCOMPARE(header(m_smtp->messages().at(3), u"Subject"_s), u"Seu convidado chegou: OTÁVIO REIS"_s);
        service->terminate();
        QVERIFY(service->waitForFinished(10000));
    }

    // A request to release a visitor is told to the host who asked for it,
    // with where to answer and nothing that answers by itself; late news
    // is not sent.
    void aRequestIsToldToTheHostWhoAskedForIt()
    {
        QVERIFY(m_smtp->start());
        // Host 2 has a confirmed address and differs from host 1 only in the wish to be told, so
        // that flag alone must hold the mail back.
        m_data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_LIBERACAO) "
                        u"VALUES ('SR. MENDES', 2, 'mendes@condominio.exemplo', 'S', 'N')"_s);
        m_data->execute(u"UPDATE ANFITRIOES SET EMAIL = 'clara@condominio.exemplo', EMAIL_CONFIRMADO = 'S', "
                        u"AVISAR_LIBERACAO = 'S' WHERE ID = 1"_s);
        const auto ask = [&](int host) {
            ReleaseRequests::Request r;
            r.hostId = host;
            r.placeId = 2;
            r.gatehouse = u"PORTARIA LESTE"_s;
            r.name = u"Entregador Silva"_s;
            r.company = u"Móveis Ltda"_s;
            r.document = u"52998224725"_s;
            return ReleaseRequests::ask(m_data->connection(), r, 120);
        };
        ask(1);
        ask(2);   // did not ask to be told
        // One value checks three things: a single row, its kind and its host.
        QCOMPARE(value(u"SELECT COUNT(*) || ' ' || MIN(TIPO) || ' ' || MIN(ID_ANFITRIAO) FROM AVISOS_EMAIL"_s),
                 u"1 LIBERACAO 1"_s);
        Mail::Settings s = settings(m_smtp->port());
        // The mail names the portal's address, which the common settings leave out.
        s.portal = u"https://portaria.condominio.exemplo"_s;
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 1);
        const QString message = m_smtp->messages().at(0);
        QCOMPARE(header(message, u"Subject"_s), u"A portaria pede liberação: ENTREGADOR SILVA"_s);
        const QString text = plainText(message);
        // The address given is the portal's own; the whole message is also searched for a path to
        // a single request.
        QVERIFY2(text.contains(u"Para liberar ou recusar, abra o Portal dos anfitriões: https://portaria.condominio.exemplo\n"_s)
                     && text.contains(u"Empresa: Móveis Ltda\n"_s) && !text.contains(u"52998224725"_s)
                     && !message.contains(u"/liberacoes/"_s),
                 qPrintable(text));
        // Ten minutes late, the gatehouse has moved on.
        ask(1);
        // Only the waiting row is made older; the one already sent keeps its time.
        m_data->execute(u"UPDATE AVISOS_EMAIL SET CRIADO_EM = DATEADD(-11 MINUTE TO CURRENT_TIMESTAMP) "
                        u"WHERE SITUACAO = 'PENDENTE'"_s);
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 0);
        QCOMPARE(outbox(u"EXPIRADO"_s), 1);
    }

    // Only a committed visit tells; a host who did not ask, or whose address
    // is not confirmed, is told nothing.
    void onlyACommittedVisitOfAHostWhoAskedTells()
    {
        const int id = invitation();
        // The notice is written in the visit's transaction, so the rollback takes it away too.
        visit(id, FDConnection::Ending::RollBack);
        QCOMPARE(value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s), u"0"_s);
        // The address and the wish are switched off one at a time, so each is shown to be needed
        // by itself.
        m_data->execute(u"UPDATE ANFITRIOES SET EMAIL_CONFIRMADO = 'N'"_s);
        visit(id);
        m_data->execute(u"UPDATE ANFITRIOES SET EMAIL_CONFIRMADO = 'S', AVISAR_CHEGADA = 'N'"_s);
        visit(id);
        QCOMPARE(value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s), u"0"_s);
        m_data->execute(u"UPDATE ANFITRIOES SET AVISAR_CHEGADA = 'S'"_s);
        visit(id);
        // The same visit now leaves exactly one row, so the zeros above came from the flags and
        // not from the visit.
        QCOMPARE(value(u"SELECT COUNT(*) || ' ' || MIN(TIPO) || ' ' || MIN(ID_CONVITE) FROM AVISOS_EMAIL"_s),
                 u"1 CHEGADA %1"_s.arg(id));
    }

    // The mail server down during three arrivals: each waits for its next
    // try; up again, each arrives once.
    void theServerDownThenUp()
    {
        // Nothing listens on this port yet, so each connection fails. The server is later started
        // on the same number, and the settings need no change.
        const int port = freePort();
        const int id = invitation();
        for (int i = 0; i < 3; ++i)
            visit(id);
        QStringList log;
        const Mail::Settings s = settings(port);
        // A failed mail does not stop the run: all three are tried once, with one log line each.
        QCOMPARE(Mailer::sendDue(m_data->connection(), s, [&](const QString &l) { log.append(l); }), 0);
        QCOMPARE(outbox(u"PENDENTE"_s), 3);
        QCOMPARE(value(u"SELECT MIN(TENTATIVAS) || ' ' || MAX(TENTATIVAS) FROM AVISOS_EMAIL"_s), u"1 1"_s);
        QCOMPARE(log.size(), 3);
        // Not yet due: the next try is a minute later.
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 0);
        // The next try is set 60 seconds after the failed one; the lower bound of 45 leaves time
        // for the calls in between.
        const int ahead = value(u"SELECT MIN(DATEDIFF(SECOND FROM CURRENT_TIMESTAMP TO PROXIMA_TENTATIVA)) "
                                u"FROM AVISOS_EMAIL"_s).toInt();
        QVERIFY2(ahead > 45 && ahead <= 60, qPrintable(QString::number(ahead)));

        QVERIFY(m_smtp->start(port));
        // Makes the rows due now instead of waiting out the minute.
        m_data->execute(u"UPDATE AVISOS_EMAIL SET PROXIMA_TENTATIVA = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)"_s);
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 3);
        // Rows marked as sent are not picked up again.
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 0);
        QCOMPARE(m_smtp->messages().size(), 3);
        QCOMPARE(outbox(u"ENVIADO"_s), 3);
    }

    // A wrong password: tried again (1 minute, then 5), then FALHOU a day
    // after the mail was written, with the server's answer; the password in
    // no log and no row.
    void aWrongPasswordFailsWithTheServersAnswer()
    {
        QVERIFY(m_smtp->start());
        Mail::Settings s = settings(m_smtp->port());
        // The server knows only smtpPassword, so the connection works and the login is what fails.
        s.password = u"senha-errada-77"_s;
        visit(invitation());
        QStringList log;
        const auto logged = [&](const QString &l) { log.append(l); };
        QCOMPARE(Mailer::sendDue(m_data->connection(), s, logged), 0);
        m_data->execute(u"UPDATE AVISOS_EMAIL SET PROXIMA_TENTATIVA = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)"_s);
        QCOMPARE(Mailer::sendDue(m_data->connection(), s, logged), 0);
        // After the second failure the wait is 5 minutes, 300 seconds, with 20 seconds of slack
        // for the calls in between.
        const int ahead = value(u"SELECT DATEDIFF(SECOND FROM CURRENT_TIMESTAMP TO PROXIMA_TENTATIVA) FROM AVISOS_EMAIL"_s)
                              .toInt();
        QVERIFY2(ahead > 280 && ahead <= 300, qPrintable(QString::number(ahead)));
        QCOMPARE(outbox(u"PENDENTE"_s), 1);
        // A day later.
        m_data->execute(u"UPDATE AVISOS_EMAIL SET CRIADO_EM = DATEADD(-25 HOUR TO CURRENT_TIMESTAMP), TIPO = 'CONVITE', "
                        u"PROXIMA_TENTATIVA = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)"_s);
        // The kind was changed to CONVITE along with the times because an arrival this old would
        // expire instead of being tried. The third try is made, and its failure ends the mail.
        QCOMPARE(Mailer::sendDue(m_data->connection(), s, logged), 0);
        QCOMPARE(value(u"SELECT SITUACAO || ' ' || TENTATIVAS FROM AVISOS_EMAIL"_s), u"FALHOU 3"_s);
        const QString error = value(u"SELECT ULTIMO_ERRO FROM AVISOS_EMAIL"_s);
        QVERIFY2(error.contains(u"535 5.7.8 Authentication credentials invalid"_s), qPrintable(error));
        QCOMPARE(m_smtp->messages().size(), 0);
        // Both passwords and the recipient's address are searched for in each log line and in the
        // error kept in the row.
        for (const QString &l : log + QStringList{error})
            QVERIFY2(!l.contains(s.password) && !l.contains(smtpPassword) && !l.contains(u"clara@"_s), qPrintable(l));
    }

    // The server's certificate is checked unless the settings say not to.
    void anUntrustedCertificateIsRefused()
    {
        QVERIFY(m_smtp->start());
        Mail::Settings s = settings(m_smtp->port());
        // The one difference from the settings the other tests send with, so the refusal comes
        // from the certificate alone.
        s.verifyCertificate = true;
        visit(invitation());
        QCOMPARE(Mailer::sendDue(m_data->connection(), s), 0);
        QCOMPARE(m_smtp->messages().size(), 0);
        // The stored error has to name the certificate, which rules out a failure for another
        // reason.
        QVERIFY2(value(u"SELECT ULTIMO_ERRO FROM AVISOS_EMAIL"_s).contains(u"certificate"_s, Qt::CaseInsensitive),
                 qPrintable(value(u"SELECT ULTIMO_ERRO FROM AVISOS_EMAIL"_s)));
    }

    // News two hours late is not sent.
    void aLateArrivalExpires()
    {
        QVERIFY(m_smtp->start());
        visit(invitation());
        // 121 minutes is just past the two-hour limit.
        m_data->execute(u"UPDATE AVISOS_EMAIL SET CRIADO_EM = DATEADD(-121 MINUTE TO CURRENT_TIMESTAMP)"_s);
        QCOMPARE(Mailer::sendDue(m_data->connection(), settings(m_smtp->port())), 0);
        QCOMPARE(outbox(u"EXPIRADO"_s), 1);
        // The mail server is up and would have taken the message, so the age is what kept it back.
        QCOMPARE(m_smtp->messages().size(), 0);
    }

    // Two services on one database, both woken by the same commit: every
    // mail is sent, none twice.
    void twoServicesNeverSendOneMailTwice()
    {
        QVERIFY(m_smtp->start());
        QTemporaryDir one, two;
        // Each service has its own settings file and web port; the database and the mail server
        // are shared.
        const std::unique_ptr<QProcess> first = startService(serviceSettings(one.path(), m_smtp->port()));
        const std::unique_ptr<QProcess> second = startService(serviceSettings(two.path(), m_smtp->port()));
        QVERIFY(first && second);
        // All 60 mails are committed together, so both services find the same rows waiting at the
        // same moment.
        m_data->connection().runInTransaction([](QSqlQuery &q) {
            for (int i = 0; i < 60; ++i) {
                MailOutbox::Mail m;
                m.to = u"anfitriao%1@condominio.exemplo"_s.arg(i);
                m.subject = u"Aviso %1"_s.arg(i);
                m.body = u"Corpo %1"_s.arg(i);
                m.kind = MailOutbox::arrival;
                MailOutbox::enqueue(q, m);
            }
            return QSqlError();
        });
        QTRY_COMPARE_WITH_TIMEOUT(outbox(u"ENVIADO"_s), 60, 60000);
        // Leaves time for a second copy to arrive before counting.
        QTest::qWait(1000);
        const QStringList messages = m_smtp->messages();
        QCOMPARE(messages.size(), 60);
        // Distinct subjects are counted as well as messages: 60 messages with 59 subjects would
        // mean one mail sent twice and one lost.
        QSet<QString> subjects;
        for (const QString &m : messages)
            subjects.insert(header(m, u"Subject"_s));
        QCOMPARE(subjects.size(), 60);
    }

    // A value with a line break never starts a header of its own; the HTML
    // part shows every value as text; the text beyond ASCII is encoded.
    void aValueCannotAddAHeader()
    {
        MailOutbox::Mail m;
        m.id = 7;
        m.to = u"clara@condominio.exemplo"_s;
        // Holds both kinds of line break, CRLF and a lone LF.
        m.subject = u"Seu convidado chegou: ANA\r\nBcc: intruso@fora.exemplo\nX-Outro: 1"_s;
        m.body = u"Convidado: <b>ANA</b> & \"CIA\"\r\nBcc: intruso@fora.exemplo"_s;
        // A fixed time makes the Message-ID predictable: it is built from the id, these seconds
        // and the domain of the sender's address.
        m.createdAt = QDateTime(QDate(2026, 12, 14), QTime(17, 35));
        // compose() opens no connection, so port 25 is never reached; the real port is set before
        // send().
        Mail::Settings s = settings(25);
        s.sender = u"Portaria\r\nBcc: outro@fora.exemplo <portaria@condominio.exemplo>"_s;
        const QString message = QString::fromUtf8(Mail::compose(s, m, m.createdAt));
        const QString head = message.section(u"\r\n\r\n"_s, 0, 0);
        for (const QString &line : head.split(u"\r\n"_s))
            QVERIFY2(!line.startsWith(u"Bcc"_s, Qt::CaseInsensitive) && !line.startsWith(u"X-Outro"_s), qPrintable(line));
        // Each break has become a single blank, so the text stays in the subject as one line.
        QCOMPARE(header(message, u"Subject"_s), u"Seu convidado chegou: ANA Bcc: intruso@fora.exemplo X-Outro: 1"_s);
        QCOMPARE(header(message, u"Message-ID"_s), u"<aviso.7.%1@condominio.exemplo>"_s.arg(m.createdAt.toSecsSinceEpoch()));
        const QRegularExpression html(u"Content-Type: text/html; charset=utf-8\\r\\nContent-Transfer-Encoding: base64"
                                      u"\\r\\n\\r\\n([A-Za-z0-9+/=\\r\\n]+)"_s);
        const QString shown =
            QString::fromUtf8(QByteArray::fromBase64(html.match(message).captured(1).remove(u"\r\n"_s).toLatin1()));
        // Markup characters arrive as entities, so the tags are shown as written and not applied.
        QVERIFY2(shown.contains(u"Convidado: &lt;b&gt;ANA&lt;/b&gt; &amp; &quot;CIA&quot;"_s), qPrintable(shown));
        QVERIFY(!shown.contains(u"<b>"_s));

        // Delivered, it reaches its one recipient only.
        QVERIFY(m_smtp->start());
        s.port = m_smtp->port();
        QVERIFY(Mail::send(s, m).ok);
        // The envelope is checked here, since a recipient added there would not show in the
        // headers.
        QCOMPARE(m_smtp->recipients(0), QStringList{u"clara@condominio.exemplo"_s});
        // An address that could carry more is refused before any SMTP.
        m.to = u"clara@condominio.exemplo>\r\nRCPT TO:<intruso@fora.exemplo"_s;
        QVERIFY(!Mail::send(s, m).ok);
        // Still the one message from before, so the refused address sent nothing.
        QCOMPARE(m_smtp->messages().size(), 1);
    }
};

// A core application is enough: there are no windows, and QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestMail)
#include "tst_mail.moc"
