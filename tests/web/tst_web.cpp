// The hosts' web page, served by the real service on 127.0.0.1 on a real
// database, spoken to over HTTP as nginx forwards a browser's requests: the
// whole path of a host, and each rule of its security.
#define ZX_USE_UTF8   // decoded text as UTF-8
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/HostAccounts.h"
#include "data/IniFile.h"
#include "data/Invitations.h"
#include "data/Parcels.h"
#include "data/ReleaseRequests.h"
#include "web/Portal.h"
#include "web/Sessions.h"
#include "web/SignInGuard.h"
#include "WebClient.h"

#include <httplib.h>

#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// A client of its own making, straight on the service's socket: it sends
// what no library would, and reads what comes back.
class RawClient
{
public:
    explicit RawClient(int port)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    // Sends the bytes; false once the service has closed its side.
    bool send(const std::string &bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // What the service answered, up to its closing the connection or the
    // seconds given.
    std::string answer(int seconds = 10)
    {
        std::string got;
        pollfd p{m_fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&p, 1, seconds * 1000) > 0) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// The QR code of a picture, read back.
QString qrOf(const std::string &png)
{
    const QImage image = QImage::fromData(QByteArray::fromStdString(png), "PNG").convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return QString();
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    return QString::fromStdString(ZXing::ReadBarcode(view).text());
}

} // namespace

class TestWeb : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    std::unique_ptr<Portal> m_portal;
    std::thread m_serving;
    std::atomic<qint64> m_now{1'800'000'000};
    QStringList m_log;
    QMutex m_logMutex;
    QString m_clara;   // the temporary password of "clara" (host 1)

    // One browser: its cookie, and whether it came in over HTTPS.
    using Browser = WebClient;

    Browser browser(bool https = false)
    {
        Browser b;
        b.port = m_portal->port();
        b.overHttps = https;
        b.origin = (https ? u"https://"_s : u"http://"_s) + u"portal.exemplo"_s;
        return b;
    }

    FDConnection &connection() { return m_data->connection(); }
    void execute(const QString &sql) { m_data->execute(sql); }
    QString value(const QString &sql) { return m_data->value(sql); }

    // A host that has changed its password: signed in, on its own pages.
    Browser signedIn(const QString &user = u"clara"_s, const QString &password = u"ipê-amarelo-22"_s)
    {
        Browser b = browser();
        if (!b.signIn(user, password))
            qWarning("sign-in of %s failed: %s", qPrintable(user), qPrintable(b.lastPage));
        b.page(u"/"_s);
        return b;
    }

    int invitations() { return value(u"SELECT COUNT(*) FROM CONVITES"_s).toInt(); }

    // A parcel received by the desk for the host of the place.
    Parcels::Received receive(int host, int place, const QString &carrier, const QString &tracking)
    {
        Parcels::Parcel p;
        p.hostId = host;
        p.placeId = place;
        p.carrier = carrier;
        p.tracking = tracking;
        p.receivedBy = u"PORTEIRO"_s;
        p.gatehouse = u"PORTARIA LESTE"_s;
        return Parcels::receive(connection(), p);
    }
    static QString codeShown(const Parcels::Received &parcel)
    {
        return u"<p class=\"codigo\">%1</p>"_s.arg(parcel.pickupCode);
    }

    // The service on a new database: the embedded engine, or the server on
    // 127.0.0.1 where another program (isql) must reach the same file; one
    // made before an upgrade step when named; the station file's extra
    // lines (a mail server, say) when given.
    void start(TestDatabase::Access access, const QString &beforeStep = QString(),
               const QByteArray &station = QByteArray())
    {
        m_data = std::make_unique<DataFixture>(access, beforeStep);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        if (!station.isEmpty())
            m_data->writeStation(station);
        execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
        execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SR. MENDES', 4)"_s);
        m_clara = HostAccounts::newTemporaryPassword(connection(), 1, u"clara"_s);
        // Mendes has chosen his password already; Clara has not.
        const QString mendes = HostAccounts::newTemporaryPassword(connection(), 2, u"mendes"_s);
        QCOMPARE(HostAccounts::changePassword(connection(), 2, mendes, u"jacarandá-roxo-9"_s, u"jacarandá-roxo-9"_s),
                 HostAccounts::Change::Done);
        m_log.clear();
        Portal::setLog([this](const QString &line) {
            QMutexLocker lock(&m_logMutex);
            m_log.append(line);
        });
        serve();
    }

    // A service started afresh, with nothing in its memory.
    void serve()
    {
        if (m_portal) {
            m_portal->stop();
            m_serving.join();
        }
        m_portal = std::make_unique<Portal>([this] { return m_now.load(); });
        QVERIFY(m_portal->bind(u"127.0.0.1"_s, 0));
        m_serving = std::thread([this] { m_portal->run(); });
        // Ready when it answers.
        QTRY_VERIFY(httplib::Client("127.0.0.1", m_portal->port()).Get("/estilo.css"));
    }

    // Runs SQL through isql, as an administrator's tool would.
    QString isql(const QString &sql)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ISC_USER"_s, u"SYSDBA"_s);
        env.insert(u"ISC_PASSWORD"_s, TestDatabase::serverPassword());
        tool.setProcessEnvironment(env);
        tool.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s, m_data->database().target()});
        tool.write(sql.toUtf8() + "\nCOMMIT;\n");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return u"isql failed: "_s + QString::fromLocal8Bit(tool.readAllStandardError() + tool.readAllStandardOutput());
        return QString();
    }

    void stop()
    {
        m_portal->stop();
        m_serving.join();
        m_portal.reset();
        m_data.reset();
    }

private slots:
    void init()
    {
        start(TestDatabase::Access::Embedded);
    }
    void cleanup()
    {
        stop();
    }

    // The host's path: a temporary password, changed; an invitation with
    // its code and QR code shown once; the desk lets the guest in with it;
    // another one cancelled; sign-out.
    void aHostSignsInChangesThePasswordAndInvitesAGuest()
    {
        Browser b = browser(true);
        QVERIFY(b.signIn(u"Clara"_s, m_clara, u"/senha"_s));
        // Every page but the password's sends there until it is changed.
        for (const QString &path : {u"/"_s, u"/convites/novo"_s})
            QCOMPARE(text(b.get(path)->get_header_value("Location")), u"/senha"_s);
        b.page(u"/senha"_s);
        const QString temporary = m_clara;
        QVERIFY(b.lastPage.contains(u"<h1>Crie sua senha</h1>"_s));
        QVERIFY(b.lastPage.contains(u"Senha provisória (recebida da administração)"_s));
        struct Try { QString current, next, confirmation, says; };
        for (const Try &t : {Try{u"errada"_s, u"ipê-amarelo-22"_s, u"ipê-amarelo-22"_s, u"Senha atual incorreta."_s},
                             Try{temporary, u"curta"_s, u"curta"_s, u"A senha deve ter pelo menos 10 caracteres."_s},
                             Try{temporary, u"ipê-amarelo-22"_s, u"ipê-amarelo-23"_s, u"A confirmação não confere."_s},
                             Try{temporary, temporary, temporary, u"A nova senha deve ser diferente da atual."_s},
                             Try{temporary, QString(12, u' '), QString(12, u' '),
                                 u"A senha deve ter pelo menos 10 caracteres."_s},
                             Try{temporary, u"ipê-amarelo-22"_s, u"ipê-amarelo-22"_s, u"Senha alterada."_s}}) {
            const httplib::Result r = b.post(u"/senha"_s, {{u"senha_atual"_s, t.current}, {u"nova_senha"_s, t.next},
                                                           {u"confirmacao"_s, t.confirmation}});
            // Changed, the host lands on the list with the word of it.
            const bool done = t.says == u"Senha alterada."_s;
            QCOMPARE(r->status, done ? 303 : 200);
            if (done)
                QCOMPARE(Browser::location(r), u"/"_s);
            QVERIFY2(text(b.follow(r)->body).contains(t.says), qPrintable(t.says));
        }
        QVERIFY(b.lastPage.contains(u"<h1>Meus convites</h1>"_s));
        QVERIFY(b.lastPage.contains(u"<title>Meus convites — Portal dos anfitriões</title>"_s));
        // Said once.
        QVERIFY(!text(b.page(u"/"_s)->body).contains(u"Senha alterada."_s));
        QVERIFY(b.lastPage.contains(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"_s));

        const QString today = value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s);
        // A site without a mail server ([Email] Servidor): no e-mail offered.
        b.page(u"/conta"_s);
        QVERIFY(b.lastPage.contains(u"Este prédio ainda não envia e-mails pelo portal."_s));
        QVERIFY(!b.lastPage.contains(u"name=\"email\""_s));
        b.page(u"/convites/novo"_s);
        QVERIFY(!b.lastPage.contains(u"E-mail do convidado"_s));
        // A week, so that Monday and Sunday fall in it whatever today is.
        const QString inAWeek = QDate::fromString(today, Qt::ISODate).addDays(6).toString(Qt::ISODate);
        httplib::Result r = b.post(u"/convites"_s, {{u"nome"_s, u"Otávio Reis"_s}, {u"documento"_s, u"529.982.247-25"_s},
                                                   {u"data_inicio"_s, today}, {u"data_fim"_s, inAWeek},
                                                   {u"dias"_s, u"seg"_s}, {u"dias"_s, u"dom"_s},
                                                   {u"entradas"_s, u"1"_s}, {u"obs"_s, u"Entrega"_s}});
        // Post, then redirect to the invitation, which shows the code.
        QCOMPARE(r->status, 303);
        QVERIFY(Browser::location(r).startsWith(u"/convites/"_s));
        const QString createdAt = Browser::location(r);
        QCOMPARE(b.follow(r)->status, 200);
        const QString created = b.lastPage;
        QVERIFY2(created.contains(u"Convite criado. Envie agora o código ao convidado: por segurança ele não aparece "
                                  u"de novo."_s),
                 qPrintable(created));
        QVERIFY(created.contains(u"Convidar outra pessoa para o mesmo horário"_s));
        const QRegularExpressionMatch shown =
            QRegularExpression(u"<p class=\"codigo\">(\\d{4} \\d{4} \\d{4} \\d{4} \\d{4})</p>"_s).match(created);
        QVERIFY2(shown.hasMatch(), qPrintable(created));
        const QString code = shown.captured(1).remove(u' ');
        // The QR picture, while the code is shown, kept by no cache.
        const httplib::Result qr = b.get(createdAt + u"/qr.png"_s);
        QCOMPARE(qr->status, 200);
        QCOMPARE(qr->get_header_value("Content-Type"), std::string("image/png"));
        QCOMPARE(qr->get_header_value("Cache-Control"), std::string("no-store"));
        QCOMPARE(qrOf(qr->body), code);
        // Another session never has it.
        QCOMPARE(browser(true).get(createdAt + u"/qr.png"_s)->status, 303);
        QCOMPARE(signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s).get(createdAt + u"/qr.png"_s)->status, 404);
        // Only the hash is stored; the desk finds the invitation by it.
        QCOMPARE(value(u"SELECT TRIM(CODIGO_HASH) FROM CONVITES"_s), Invitations::codeHash(code));
        QCOMPARE(value(u"SELECT CPF || '|' || NOME || '|' || CRIADO_POR || '|' || DIAS_SEMANA FROM CONVITES"_s),
                 u"52998224725|OTÁVIO REIS|WEB|SSNNNNN"_s);
        const Invitations::Invitation stored = Invitations::byCode(connection(), code);
        QCOMPARE(stored.hostId, 1);
        QCOMPARE(stored.placeId, 2);

        // Later views (a reload included) show neither the code nor its
        // picture again.
        b.page(u"/convites/%1"_s.arg(stored.id));
        QVERIFY(b.lastPage.contains(u"Perdeu o código? Gere um novo (o anterior deixa de valer)."_s));
        QVERIFY(!b.lastPage.contains(Invitations::grouped(code)));
        QVERIFY(b.lastPage.contains(u"Aguardando"_s));
        QVERIFY(b.lastPage.contains(u"529.982.247-25"_s));
        QVERIFY(b.lastPage.contains(u"<dt>Dias</dt><dd>segundas e domingos</dd>"_s));
        QCOMPARE(b.get(createdAt + u"/qr.png"_s)->status, 404);
        // The guest comes: the use the desk writes with the visit.
        execute(u"INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, HORA_VISITA, PORTARIA) "
                u"VALUES (%1, '52998224725', CURRENT_DATE, '09:41:00', 'PORTARIA')"_s.arg(stored.id));
        b.page(u"/"_s);
        QVERIFY2(b.lastPage.contains(u"<span class=\"selo chegou\">Chegou às 09:41</span>"_s), qPrintable(b.lastPage));

        // A new code replaces the old one, asked first.
        b.page(u"/convites/%1/codigo"_s.arg(stored.id));
        QVERIFY(b.lastPage.contains(u"Gerar um novo código? O anterior deixará de valer."_s));
        QCOMPARE(Invitations::byCode(connection(), code).id, stored.id);
        r = b.post(u"/convites/%1/codigo"_s.arg(stored.id), {});
        QCOMPARE(Browser::location(r), createdAt);
        b.follow(r);
        QVERIFY(b.lastPage.contains(u"Novo código gerado; o anterior não vale mais."_s));
        const QRegularExpressionMatch again =
            QRegularExpression(u"<p class=\"codigo\">([\\d ]{24})</p>"_s).match(b.lastPage);
        QVERIFY(again.hasMatch());
        QCOMPARE(Invitations::byCode(connection(), code).id, 0);
        QCOMPARE(Invitations::byCode(connection(), again.captured(1).remove(u' ')).id, stored.id);

        // Cancelled, asked first.
        b.page(u"/convites/%1/cancelar"_s.arg(stored.id));
        QVERIFY(b.lastPage.contains(u"Cancelar o convite de OTÁVIO REIS? O código deixará de valer."_s));
        QCOMPARE(value(u"SELECT TRIM(SITUACAO) FROM CONVITES"_s), u"ATIVO"_s);
        r = b.post(u"/convites/%1/cancelar"_s.arg(stored.id), {});
        QCOMPARE(r->status, 303);
        QVERIFY(text(b.follow(r)->body).contains(u"Convite cancelado."_s));
        b.page(u"/"_s);
        QVERIFY(b.lastPage.contains(u"Cancelado"_s));
        QCOMPARE(value(u"SELECT TRIM(SITUACAO) FROM CONVITES"_s), u"CANCELADO"_s);

        // Sign-out ends the session on the server: the old cookie is no use.
        const QString cookie = b.cookie;
        r = b.post(u"/sair"_s, {});
        QCOMPARE(text(r->get_header_value("Location")), u"/entrar"_s);
        Browser old = browser();
        old.cookie = cookie;
        QCOMPARE(text(old.get(u"/"_s)->get_header_value("Location")), u"/entrar"_s);
    }

    void aRefusedFormKeepsWhatWasTypedAndStoresNothing_data()
    {
        // Each change is "field=value"; the other fields are good.
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("at");   // the field the message is shown under
        QTest::newRow("no name") << QStringList{u"nome="_s} << u"Informe o nome do convidado."_s << u"nome"_s;
        QTest::newRow("last before first") << QStringList{u"data_fim=yesterday"_s}
                                           << u"A data final não pode ser anterior à inicial."_s << u"data_inicio"_s;
        QTest::newRow("first in the past") << QStringList{u"data_inicio=yesterday"_s}
                                           << u"A data não pode estar no passado."_s << u"data_inicio"_s;
        QTest::newRow("91 days") << QStringList{u"data_fim=+90"_s} << u"O período não pode passar de 90 dias."_s << u"data_inicio"_s;
        QTest::newRow("CPF check digits") << QStringList{u"documento=529.982.247-26"_s} << u"CPF inválido."_s << u"documento"_s;
        QTest::newRow("the same hour twice") << QStringList{u"hora_inicio=08:00"_s, u"hora_fim=08:00"_s}
                                             << u"A hora final deve ser diferente da inicial."_s << u"hora_inicio"_s;
        const QString unstorable = u"Há caracteres que não podem ser gravados (como emojis) em: "_s;
        QTest::newRow("emoji in the name") << QStringList{u"nome=Ana 😀 Lima"_s} << unstorable + u"Nome do convidado."_s << u"nome"_s;
        QTest::newRow("Polish letter in the remarks") << QStringList{u"obs=Mora em Łódź"_s}
                                                      << unstorable + u"Observações."_s << u"obs"_s;
        QTest::newRow("Chinese in the document") << QStringList{u"documento=护照 12"_s}
                                                 << unstorable + u"Documento (opcional)."_s << u"documento"_s;
        QTest::newRow("every field at fault") << QStringList{u"nome=Ana 😀"_s, u"obs=👍"_s}
                                              << unstorable + u"Nome do convidado, Observações."_s << u"nome"_s;
        // Lower case they are in the code page; upper case they are not.
        QTest::newRow("micro sign, upper-cased") << QStringList{u"nome=Ana µ"_s} << unstorable + u"Nome do convidado."_s << u"nome"_s;
        QTest::newRow("f with hook, upper-cased") << QStringList{u"nome=ƒábio"_s} << unstorable + u"Nome do convidado."_s << u"nome"_s;
        QTest::newRow("NUL in the name") << QStringList{u"nome=Ana\u0000Lima"_s} << unstorable + u"Nome do convidado."_s << u"nome"_s;
        QTest::newRow("line break in the name") << QStringList{u"nome=Ana\r\nLima"_s}
                                                << unstorable + u"Nome do convidado."_s << u"nome"_s;
        QTest::newRow("escape in the remarks") << QStringList{u"obs=\u001B[31mvermelho"_s} << unstorable + u"Observações."_s << u"obs"_s;
        QTest::newRow("a weekday that is none") << QStringList{u"dias=feriado"_s}
                                                << u"Escolha os dias da semana entre domingo e sábado."_s << u"dia_dom"_s;
        QTest::newRow("weekdays outside the period") << QStringList{u"data_fim=today"_s, u"dias=tomorrow"_s}
                                                     << u"Nenhum dos dias escolhidos cai no período."_s << u"dia_dom"_s;
        QTest::newRow("the year 9999") << QStringList{u"data_inicio=9999-01-01"_s, u"data_fim=9999-01-01"_s}
                                       << u"O primeiro dia deve estar nos próximos 12 meses."_s << u"data_inicio"_s;
    }
    void aRefusedFormKeepsWhatWasTypedAndStoresNothing()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, says);
        QFETCH(QString, at);
        const QDate today = QDate::fromString(this->value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
        QMap<QString, QString> fields{{u"nome"_s, u"Guest <b>Ana</b>"_s},
                                      {u"documento"_s, u"529.982.247-25"_s},
                                      {u"data_inicio"_s, today.toString(Qt::ISODate)},
                                      {u"data_fim"_s, today.addDays(89).toString(Qt::ISODate)},
                                      {u"obs"_s, u"Traz \"bolo\""_s}};
        for (const QString &change : changes) {
            const QString field = change.section(u'=', 0, 0);
            QString value = change.section(u'=', 1);
            if (value == u"yesterday"_s)
                value = today.addDays(-1).toString(Qt::ISODate);
            else if (value == u"today"_s)
                value = today.toString(Qt::ISODate);
            else if (value == u"+90"_s)
                value = today.addDays(90).toString(Qt::ISODate);
            else if (value == u"tomorrow"_s)   // tomorrow's weekday, as the form names it
                value = QStringList{u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sab"_s}.at(
                    today.addDays(1).dayOfWeek() % 7);
            fields[field] = value;
        }
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        QList<QPair<QString, QString>> list;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            list.append({it.key(), it.value()});
        const httplib::Result r = b.post(u"/convites"_s, list);
        QCOMPARE(r->status, 422);
        const QString page = text(r->body);
        QVERIFY2(page.contains(says), qPrintable(page));
        QCOMPARE(invitations(), 0);
        // Also under the field at fault, which says so and takes the focus.
        const QString field = QRegularExpression(u"<(?:input|textarea)[^>]* id=\"([^\"]+)\"[^>]* aria-invalid=\"true\" "
                                                 u"aria-describedby=\"([^\"]+)\" autofocus"_s)
                                  .match(page)
                                  .captured(1);
        QCOMPARE(field, at);
        QVERIFY2(page.contains(u"<p class=\"erro-campo\" id=\"%1-erro\">%2</p>"_s.arg(at, says.toHtmlEscaped())),
                 qPrintable(page));
        // What was typed comes back as typed, the refused text included.
        for (const QString &field : {u"nome"_s, u"documento"_s, u"hora_inicio"_s})
            if (!fields.value(field).isEmpty())
                QVERIFY2(page.contains(u"value=\"%1\""_s.arg(fields.value(field).toHtmlEscaped())), qPrintable(field));
        QVERIFY(page.contains(fields.value(u"obs"_s).toHtmlEscaped() + u"</textarea>"_s));
        QVERIFY(page.contains(u"Os dados do convidado são usados apenas pela portaria e apagados 90 dias após o fim "
                              u"do convite."_s));
        // The service goes on: the same host stores a good one next.
        fields.remove(u"dias"_s);
        fields[u"nome"_s] = u"Ana Lima"_s;
        fields[u"documento"_s] = QString();
        fields[u"obs"_s] = QString();
        fields[u"data_inicio"_s] = fields[u"data_fim"_s] = today.toString(Qt::ISODate);
        fields.remove(u"hora_inicio"_s);
        fields.remove(u"hora_fim"_s);
        list.clear();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            list.append({it.key(), it.value()});
        QCOMPARE(b.post(u"/convites"_s, list)->status, 303);
        QCOMPARE(invitations(), 1);
    }

    // The list answers "who is coming today": today's by hour (all day
    // first), those to come by their day, then those over or cancelled, the
    // latest first; each card with its arrival badge and its entries.
    void theListSaysWhereEachInvitationStands()
    {
        for (const QString &values :
             {u"'ESPERANDO', CURRENT_DATE, CURRENT_DATE + 2, NULL, NULL, 'ATIVO', 1, 0"_s,
              u"'JÁ VEIO', CURRENT_DATE - 3, CURRENT_DATE - 1, NULL, NULL, 'ATIVO', 0, 1"_s,
              u"'DESMARCADO', CURRENT_DATE + 5, CURRENT_DATE + 5, NULL, NULL, 'CANCELADO', 1, 0"_s,
              u"'NÃO VEIO', CURRENT_DATE - 20, CURRENT_DATE - 10, NULL, NULL, 'ATIVO', 2, 0"_s,
              u"'DEPOIS', CURRENT_DATE + 3, CURRENT_DATE + 3, NULL, NULL, 'ATIVO', 1, 0"_s,
              u"'CEDO', CURRENT_DATE, CURRENT_DATE, '07:00', '09:00', 'ATIVO', 2, 1"_s,
              u"'AMANHÃ', CURRENT_DATE + 1, CURRENT_DATE + 1, NULL, NULL, 'ATIVO', 1, 0"_s})
            execute(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, HORA_INICIO, "
                    u"HORA_FIM, SITUACAO, ENTRADAS, ENTRADAS_USADAS) VALUES (2, 4, %1)"_s.arg(values));
        for (const QString &use : {u"2, CURRENT_DATE - 2, '18:05:00'"_s, u"6, CURRENT_DATE, '07:12:00'"_s})
            execute(u"INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, HORA_VISITA, PORTARIA) "
                    u"VALUES (%1, '1', %2, 'PORTARIA')"_s.arg(use.section(u',', 0, 0), use.section(u',', 1)));
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        const QString arrived = QDate::currentDate().addDays(-2).toString(u"dd/MM"_s);
        QStringList seen;
        const QRegularExpression section(u"<section id=\"(\\w+)\"><h2>[^<]+</h2>(.*?)</section>"_s);
        const QRegularExpression card(u"<a class=\"convite\" href=\"/convites/\\d+\"><span class=\"nome\">([^<]+)</span>"
                                      u"(?:<span class=\"selo [a-z]+\">([^<]+)</span>)?"
                                      u"<span class=\"linha-convite\">[^<]+</span><span class=\"linha-convite\">[^<]+</span>"
                                      u"<span class=\"linha-convite\">([^<]+)</span></a>"_s);
        for (auto s = section.globalMatch(b.lastPage); s.hasNext();) {
            const QRegularExpressionMatch m = s.next();
            for (auto c = card.globalMatch(m.captured(2)); c.hasNext();) {
                const QRegularExpressionMatch i = c.next();
                seen.append(m.captured(1) + u": "_s + i.captured(1) + u" | "_s + i.captured(2) + u" | "_s + i.captured(3));
            }
        }
        QCOMPARE(seen, (QStringList{u"hoje: ESPERANDO |  | ainda não entrou"_s,
                                    u"hoje: CEDO | Chegou às 07:12 | entrou 1 de 2 vezes"_s,
                                    u"proximos: AMANHÃ |  | ainda não entrou"_s,
                                    u"proximos: DEPOIS |  | ainda não entrou"_s,
                                    u"encerrados: DESMARCADO | Cancelado | ainda não entrou"_s,
                                    u"encerrados: JÁ VEIO | Chegou em %1 às 18:05 | entrou 1 vez · entradas sem limite"_s.arg(arrived),
                                    u"encerrados: NÃO VEIO |  | ainda não entrou (pode entrar 2 vezes)"_s}));
    }

    // Back and send again, a reload that resends, a double tap: a form does
    // its work once, and the second send lands where the first did. A form
    // without its one-time value does nothing.
    void aFormSentTwiceDoesItsWorkOnce()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QList<QPair<QString, QString>> form{{u"nome"_s, u"Duplo"_s}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}};
        QCOMPARE(b.post(u"/convites"_s, form, false)->status, 403);
        QCOMPARE(b.post(u"/convites"_s, form + QList<QPair<QString, QString>>{{u"envio"_s, u"123"_s}})->status, 403);
        QCOMPARE(invitations(), 0);

        b.page(u"/convites/novo"_s);
        const QString once = b.once();
        QVERIFY(!once.isEmpty());
        const httplib::Result first = b.post(u"/convites"_s, form);
        QCOMPARE(first->status, 303);
        const QString at = Browser::location(first);
        QVERIFY(text(b.follow(first)->body).contains(u"<p class=\"codigo\">"_s));
        // The reload shows the invitation without its code; nothing new.
        QVERIFY(!text(b.page(at)->body).contains(u"<p class=\"codigo\">"_s));
        const httplib::Result again = b.post(u"/convites"_s, form + QList<QPair<QString, QString>>{{u"envio"_s, once}});
        QCOMPARE(again->status, 303);
        QCOMPARE(Browser::location(again), at);
        QCOMPARE(invitations(), 1);
        // A new form makes a new one.
        b.page(u"/convites/novo"_s);
        QVERIFY(b.once() != once);
        QCOMPARE(b.post(u"/convites"_s, form)->status, 303);
        QCOMPARE(invitations(), 2);

        // A new code, sent twice: replaced once.
        b.page(at + u"/codigo"_s);
        const QString hash = value(u"SELECT MIN(TRIM(CODIGO_HASH)) FROM CONVITES WHERE ID = 1"_s);
        QCOMPARE(b.post(at + u"/codigo"_s, {})->status, 303);
        const QString replaced = value(u"SELECT TRIM(CODIGO_HASH) FROM CONVITES WHERE ID = 1"_s);
        QVERIFY(replaced != hash);
        QCOMPARE(Browser::location(b.post(at + u"/codigo"_s, {})), at);
        QCOMPARE(value(u"SELECT TRIM(CODIGO_HASH) FROM CONVITES WHERE ID = 1"_s), replaced);

        // A change sent twice lands on the invitation, changed once.
        b.page(at + u"/alterar"_s);
        QCOMPARE(b.post(at + u"/alterar"_s, {{u"data_inicio"_s, today}, {u"data_fim"_s, today},
                                             {u"entradas"_s, u"0"_s}})->status, 303);
        QCOMPARE(b.post(at + u"/alterar"_s, {{u"data_inicio"_s, today}, {u"data_fim"_s, today},
                                             {u"entradas"_s, u"1"_s}})->status, 303);
        QCOMPARE(value(u"SELECT ENTRADAS FROM CONVITES WHERE ID = 1"_s), u"0"_s);
    }

    // "Quantas vezes pode entrar?": once, without a limit, or a number; when
    // the host chose nothing, once for a single day without weekdays and
    // without a limit otherwise (a cleaner on Tuesdays and Fridays for 60
    // days is let in every one of them).
    void entriesFollowThePeriodUnlessChosen_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("stored");   // ENTRADAS, or the message under the field
        QTest::newRow("one day, nothing chosen") << 1 << QStringList{} << u"1"_s;
        QTest::newRow("60 days, nothing chosen") << 60 << QStringList{} << u"0"_s;
        QTest::newRow("one day, a weekday ticked") << 7 << QStringList{u"dias=ter"_s, u"dias=sex"_s} << u"0"_s;
        QTest::newRow("60 days, once") << 60 << QStringList{u"entradas=1"_s} << u"1"_s;
        QTest::newRow("one day, without a limit") << 1 << QStringList{u"entradas=0"_s} << u"0"_s;
        QTest::newRow("a number") << 60 << QStringList{u"entradas=n"_s, u"entradas_numero=12"_s} << u"12"_s;
        QTest::newRow("a number not given")
            << 60 << QStringList{u"entradas=n"_s} << u"Informe quantas vezes o convidado pode entrar (de 1 a 999)."_s;
        QTest::newRow("a number too big")
            << 60 << QStringList{u"entradas=n"_s, u"entradas_numero=1000"_s}
            << u"Informe o número de entradas (0 = sem limite)."_s;
    }
    void entriesFollowThePeriodUnlessChosen()
    {
        QFETCH(int, days);
        QFETCH(QStringList, fields);
        QFETCH(QString, stored);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        QVERIFY(b.lastPage.contains(u"<legend>Quantas vezes pode entrar?</legend>"_s));
        const QDate today = QDate::fromString(value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
        QList<QPair<QString, QString>> form{{u"nome"_s, u"Faxina"_s},
                                            {u"data_inicio"_s, today.toString(Qt::ISODate)},
                                            {u"data_fim"_s, today.addDays(days - 1).toString(Qt::ISODate)}};
        for (const QString &f : fields)
            form.append({f.section(u'=', 0, 0), f.section(u'=', 1)});
        const httplib::Result r = b.post(u"/convites"_s, form);
        if (stored.front().isDigit()) {
            QCOMPARE(r->status, 303);
            QCOMPARE(value(u"SELECT ENTRADAS FROM CONVITES"_s), stored);
        } else {
            QCOMPARE(r->status, 422);
            QVERIFY2(text(r->body).contains(u"<p class=\"erro-campo\" id=\"entradas_1-erro\">%1</p>"_s.arg(stored)),
                     qPrintable(text(r->body)));
            QCOMPARE(invitations(), 0);
        }
    }

    // "Alterar" changes the days, hours, weekdays, entries and remarks and
    // keeps the code, by the same rules as a new invitation; entries already
    // used stay, and fewer entries than those are refused; a first day
    // already past may stay.
    void aChangeKeepsTheCode()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        const QDate today = QDate::fromString(value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
        const QString iso = today.toString(Qt::ISODate);
        b.page(u"/convites/novo"_s);
        const httplib::Result made = b.post(u"/convites"_s, {{u"nome"_s, u"Reunião"_s}, {u"data_inicio"_s, iso},
                                                             {u"data_fim"_s, iso}, {u"entradas"_s, u"0"_s}});
        const QString at = Browser::location(made);
        const QString code = QRegularExpression(u"<p class=\"codigo\">([\\d ]+)</p>"_s)
                                 .match(text(b.follow(made)->body))
                                 .captured(1)
                                 .remove(u' ');
        QVERIFY(!code.isEmpty());
        // Under way since two days ago, used three times.
        execute(u"UPDATE CONVITES SET DATA_INICIO = CURRENT_DATE - 2, ENTRADAS_USADAS = 3"_s);
        const QString first = today.addDays(-2).toString(Qt::ISODate);

        b.page(at + u"/alterar"_s);
        QVERIFY(b.lastPage.contains(u"<h1>Alterar o convite de REUNIÃO</h1>"_s));
        QVERIFY(b.lastPage.contains(u"min=\"%1\""_s.arg(first)));
        QVERIFY(!b.lastPage.contains(u"name=\"nome\""_s));
        const auto change = [&](const QString &entries) {
            return b.post(at + u"/alterar"_s, {{u"data_inicio"_s, first},
                                               {u"data_fim"_s, today.addDays(4).toString(Qt::ISODate)},
                                               {u"hora_inicio"_s, u"14:00"_s}, {u"hora_fim"_s, u"16:30"_s},
                                               {u"entradas"_s, u"n"_s}, {u"entradas_numero"_s, entries},
                                               {u"obs"_s, u"Sala 3"_s}, {u"nome"_s, u"OUTRO"_s}});
        };
        const httplib::Result fewer = change(u"2"_s);
        QCOMPARE(fewer->status, 422);
        QVERIFY2(text(fewer->body).contains(u"Este convite já foi usado 3 vezes: informe pelo menos 3 entradas, ou sem "
                                            u"limite."_s),
                 qPrintable(text(fewer->body)));
        QCOMPARE(value(u"SELECT HORA_INICIO FROM CONVITES"_s), u"<null>"_s);

        const httplib::Result changed = change(u"5"_s);
        QCOMPARE(changed->status, 303);
        QCOMPARE(Browser::location(changed), at);
        QVERIFY(text(b.follow(changed)->body).contains(u"Convite alterado."_s));
        QCOMPARE(value(u"SELECT NOME || '|' || DATA_INICIO || '|' || DATA_FIM || '|' || HORA_INICIO || '|' || "
                       u"HORA_FIM || '|' || ENTRADAS || '|' || ENTRADAS_USADAS || '|' || OBS FROM CONVITES"_s),
                 u"REUNIÃO|%1|%2|14:00:00.0000|16:30:00.0000|5|3|Sala 3"_s.arg(first, today.addDays(4).toString(Qt::ISODate)));
        // The desk still finds it by the code the guest has.
        QCOMPARE(Invitations::byCode(connection(), code).entries, 5);

        // Another guest for the same meeting: all but the name and document.
        b.page(u"/convites/novo?como=1"_s);
        QVERIFY(b.lastPage.contains(u"name=\"hora_inicio\" type=\"time\" value=\"14:00\""_s));
        QVERIFY(b.lastPage.contains(u"value=\"%1\""_s.arg(iso)));   // from today: the first day is past
        QVERIFY(b.lastPage.contains(u"Sala 3</textarea>"_s));
        QVERIFY(b.lastPage.contains(u"name=\"nome\" type=\"text\" maxlength=\"60\" required autocomplete=\"off\" value=\"\""_s));
    }

    // A desk asks Mendes to release a visitor: the list shows the request
    // on top with its photo (his alone, kept by no cache) and refreshes
    // itself while it waits; the first answer counts, a second and one
    // after the time ran out change nothing, another host gets 404, a POST
    // without the form token is refused; a withdrawn request is said.
    void aHostAnswersTheGatehouse()
    {
        const auto ask = [&](int host, int seconds) {
            ReleaseRequests::Request r;
            r.hostId = host;
            r.placeId = 4;
            r.gatehouse = u"PORTARIA LESTE"_s;
            r.name = u"Entregador <b>Silva</b>"_s;
            r.company = u"Móveis Ltda"_s;
            r.photo = "\xff\xd8jpeg";
            return ReleaseRequests::ask(connection(), r, seconds);
        };
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        QVERIFY(!b.get(u"/"_s)->has_header("Refresh"));
        const int first = ask(2, 120);
        const int late = ask(2, 1);
        const int claras = ask(1, 120);
        QTest::qWait(1200);
        httplib::Result list = b.page(u"/"_s);
        QCOMPARE(list->get_header_value("Refresh"), std::string("5"));
        QVERIFY2(b.lastPage.contains(u"<h2>Pedidos de liberação</h2>"_s), qPrintable(b.lastPage));
        QVERIFY(b.lastPage.contains(u"ENTREGADOR &lt;B&gt;SILVA&lt;/B&gt;"_s));
        QVERIFY(b.lastPage.contains(u"PORTARIA LESTE às "_s));
        QVERIFY(b.lastPage.contains(u"action=\"/liberacoes/%1/liberar\""_s.arg(first)));
        QVERIFY(!b.lastPage.contains(u"/liberacoes/%1/"_s.arg(late)));    // its time ran out
        QVERIFY(!b.lastPage.contains(u"/liberacoes/%1/"_s.arg(claras)));  // another host's
        const httplib::Result photo = b.get(u"/liberacoes/%1/foto"_s.arg(first));
        QCOMPARE(photo->status, 200);
        QCOMPARE(photo->get_header_value("Content-Type"), std::string("image/jpeg"));
        QCOMPARE(photo->get_header_value("Cache-Control"), std::string("no-store"));
        QCOMPARE(photo->body, std::string("\xff\xd8jpeg"));
        QCOMPARE(b.get(u"/liberacoes/%1/foto"_s.arg(claras))->status, 404);
        QCOMPARE(browser().get(u"/liberacoes/%1/foto"_s.arg(first))->status, 303);   // not signed in

        QCOMPARE(b.post(u"/liberacoes/%1/liberar"_s.arg(first), {}, false)->status, 403);
        QCOMPARE(b.post(u"/liberacoes/%1/liberar"_s.arg(claras), {})->status, 404);
        QCOMPARE(ReleaseRequests::byId(connection(), claras).state, ReleaseRequests::State::Pending);
        httplib::Result r = b.post(u"/liberacoes/%1/liberar"_s.arg(first), {});
        QCOMPARE(r->status, 303);
        QVERIFY(text(b.follow(r)->body).contains(u"Entrada de ENTREGADOR &lt;B&gt;SILVA&lt;/B&gt; liberada."_s));
        QCOMPARE(ReleaseRequests::byId(connection(), first).state, ReleaseRequests::State::Released);
        for (const int id : {first, late}) {
            r = b.post(u"/liberacoes/%1/recusar"_s.arg(id), {});
            QVERIFY(text(b.follow(r)->body).contains(u"Este pedido não está mais aguardando resposta."_s));
        }
        QCOMPARE(ReleaseRequests::byId(connection(), first).state, ReleaseRequests::State::Released);
        QCOMPARE(ReleaseRequests::byId(connection(), late).state, ReleaseRequests::State::Expired);
        // Nothing waits: no refresh.
        QVERIFY(!b.page(u"/"_s)->has_header("Refresh"));
        // Withdrawn by the gatehouse.
        const int withdrawn = ask(2, 120);
        QVERIFY(ReleaseRequests::cancel(connection(), withdrawn));
        b.page(u"/"_s);
        QVERIFY(b.lastPage.contains(u"Pedido cancelado pela portaria.</p><p class=\"nota\">Visitante: "_s
                                    u"ENTREGADOR &lt;B&gt;SILVA&lt;/B&gt;</p>"_s));
    }

    // The list tells the host of the parcels waiting at the gatehouse, the
    // oldest first, each with its pickup code; another host's are not
    // there; one handed over or given back is gone, and with the last one
    // the section.
    void aHostSeesTheParcelsWaitingForThem()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        QVERIFY(!b.lastPage.contains(u"Encomendas na portaria"_s));
        const Parcels::Received box = receive(2, 4, u"Correios"_s, u"AA123456785BR"_s);
        const Parcels::Received letter = receive(2, 4, u"Loggi"_s, QString());
        const Parcels::Received claras = receive(1, 2, u"Jadlog"_s, u"JD0001"_s);
        QCOMPARE(b.page(u"/"_s)->status, 200);
        QVERIFY2(b.lastPage.contains(u"<h2>Encomendas na portaria</h2>"_s), qPrintable(b.lastPage));
        QVERIFY(b.lastPage.contains(u"Apresente o código na portaria para retirar."_s));
        QVERIFY(b.lastPage.contains(u"Correios · AA123456785BR<br>Recebida em "_s));
        QVERIFY(b.lastPage.contains(u"<p>Loggi<br>Recebida em "_s));
        QVERIFY(b.lastPage.indexOf(codeShown(box)) > 0);
        QVERIFY(b.lastPage.indexOf(codeShown(letter)) > b.lastPage.indexOf(codeShown(box)));
        if (claras.pickupCode != box.pickupCode && claras.pickupCode != letter.pickupCode)
            QVERIFY(!b.lastPage.contains(codeShown(claras)));
        QVERIFY(!b.lastPage.contains(u"Jadlog"_s) && !b.lastPage.contains(u"JD0001"_s));
        // Clara's waits for her alone.
        execute(u"UPDATE ANFITRIOES SET TROCAR_SENHA = 'N' WHERE ID = 1"_s);
        Browser clara = signedIn(u"clara"_s, m_clara);
        QVERIFY2(clara.lastPage.contains(codeShown(claras)) && clara.lastPage.contains(u"Jadlog · JD0001"_s),
                 qPrintable(clara.lastPage));
        QVERIFY(!clara.lastPage.contains(u"AA123456785BR"_s) && !clara.lastPage.contains(u"Loggi"_s));

        QVERIFY(Parcels::handOver(connection(), box.id, u"SR. MENDES"_s, u"52998224725"_s, u"PORTEIRO"_s));
        b.page(u"/"_s);
        QVERIFY(!b.lastPage.contains(u"AA123456785BR"_s));
        QVERIFY(b.lastPage.contains(codeShown(letter)));
        QVERIFY(Parcels::giveBack(connection(), letter.id, u"Endereço errado"_s, u"PORTEIRO"_s));
        b.page(u"/"_s);
        QVERIFY(!b.lastPage.contains(u"encomenda"_s, Qt::CaseInsensitive));
    }

    // "Minha conta" offers the e-mail of a parcel received where the
    // database writes it, and keeps the host's wish in AVISAR_ENCOMENDA;
    // on an older database the page, the list and the rest of the account
    // work as before.
    void theAccountKeepsTheWishToBeToldOfParcels_data()
    {
        QTest::addColumn<QString>("beforeStep");
        QTest::addColumn<bool>("parcels");
        QTest::addColumn<bool>("parcelMail");
        QTest::newRow("current database") << QString() << true << true;
        QTest::newRow("parcels without their e-mail") << u"0079"_s << true << false;
        QTest::newRow("no parcels") << u"0073"_s << false << false;
    }
    void theAccountKeepsTheWishToBeToldOfParcels()
    {
        QFETCH(QString, beforeStep);
        QFETCH(bool, parcels);
        QFETCH(bool, parcelMail);
        stop();
        start(TestDatabase::Access::Embedded, beforeStep, "[Email]\r\nServidor=127.0.0.1\r\n");
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        QVERIFY2(b.lastPage.contains(u"<h1>Meus convites</h1>"_s), qPrintable(b.lastPage));
        if (parcels) {
            const Parcels::Received box = receive(2, 4, u"Correios"_s, u"AA123456785BR"_s);
            b.page(u"/"_s);
            QVERIFY2(b.lastPage.contains(codeShown(box)), qPrintable(b.lastPage));
        }
        b.page(u"/conta"_s);
        QVERIFY2(b.lastPage.contains(u"name=\"avisar_chegada\""_s), qPrintable(b.lastPage));
        QCOMPARE(b.lastPage.contains(u"Avisar quando chegar uma encomenda"_s), parcelMail);
        for (const bool wish : {true, false}) {
            QList<QPair<QString, QString>> fields{{u"email"_s, u"mendes@condominio.exemplo"_s},
                                                  {u"avisar_chegada"_s, u"S"_s}};
            if (wish)
                fields.append({u"avisar_encomenda"_s, u"S"_s});
            const httplib::Result r = b.post(u"/conta"_s, fields);
            QCOMPARE(r->status, 303);
            QCOMPARE(b.follow(r)->status, 200);
            QCOMPARE(value(u"SELECT EMAIL FROM ANFITRIOES WHERE ID = 2"_s), u"mendes@condominio.exemplo"_s);
            QCOMPARE(value(u"SELECT TRIM(AVISAR_CHEGADA) FROM ANFITRIOES WHERE ID = 2"_s), u"S"_s);
            QCOMPARE(b.lastPage.contains(u"name=\"avisar_encomenda\" value=\"S\" checked>"_s), parcelMail && wish);
            if (parcelMail)
                QCOMPARE(value(u"SELECT TRIM(AVISAR_ENCOMENDA) FROM ANFITRIOES WHERE ID = 2"_s),
                         wish ? u"S"_s : u"N"_s);
        }
        if (parcelMail)
            QCOMPARE(value(u"SELECT TRIM(AVISAR_ENCOMENDA) FROM ANFITRIOES WHERE ID = 1"_s), u"<null>"_s);
    }

    void anotherHostsInvitationIsNotFound()
    {
        Invitations::Invitation theirs;
        theirs.hostId = 1;
        theirs.guest = u"CONVIDADO DA CLARA"_s;
        theirs.first = theirs.last = QDate::currentDate().addDays(1);
        Invitations::create(connection(), theirs, u"PORTARIA"_s);
        const QString before = value(u"SELECT TRIM(CODIGO_HASH) || TRIM(SITUACAO) FROM CONVITES"_s);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        QVERIFY(!b.lastPage.contains(u"CONVIDADO DA CLARA"_s));
        QCOMPARE(b.get(u"/convites/1"_s)->status, 404);
        for (const QString &path : {u"/convites/1/cancelar"_s, u"/convites/1/codigo"_s, u"/convites/999/cancelar"_s}) {
            const httplib::Result r = b.post(path, {});
            QCOMPARE(r->status, 404);
            QVERIFY(text(r->body).contains(u"Convite não encontrado."_s));
        }
        QCOMPARE(value(u"SELECT TRIM(CODIGO_HASH) || TRIM(SITUACAO) FROM CONVITES"_s), before);
    }

    void aPostWithoutTheTokenOrFromElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("origin");
        QTest::newRow("no token") << u"none"_s << u"http://portal.exemplo"_s;
        QTest::newRow("another token") << u"0123456789abcdef0123456789abcdef"_s << u"http://portal.exemplo"_s;
        QTest::newRow("another site") << QString() << u"http://malicioso.exemplo"_s;
        QTest::newRow("another scheme") << QString() << u"https://portal.exemplo"_s;
    }

    // A browser sends "null" under the pages' no-referrer policy: the token
    // decides alone then, and without a Origin at all too.
    void aPostWithTheTokenAndNoOriginToTellIsAccepted_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("host");
        QTest::newRow("null") << u"null"_s << u"portal.exemplo"_s;
        QTest::newRow("none") << QString() << u"portal.exemplo"_s;
        // nginx names the port; a browser leaves the scheme's own out.
        QTest::newRow("default port") << u"http://portal.exemplo"_s << u"portal.exemplo:80"_s;
    }
    void aPostWithTheTokenAndNoOriginToTellIsAccepted()
    {
        QFETCH(QString, origin);
        QFETCH(QString, host);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.origin = origin;
        b.host = host.toStdString();
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const httplib::Result r =
            b.post(u"/convites"_s, {{u"nome"_s, u"ANA"_s}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}});
        QCOMPARE(r->status, 303);
        QCOMPARE(invitations(), 1);
    }
    void aPostWithoutTheTokenOrFromElsewhereIsRefused()
    {
        QFETCH(QString, token);
        QFETCH(QString, origin);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.origin = origin;
        QList<QPair<QString, QString>> fields{{u"nome"_s, u"ANA"_s},
                                              {u"data_inicio"_s, QDate::currentDate().toString(Qt::ISODate)},
                                              {u"data_fim"_s, QDate::currentDate().toString(Qt::ISODate)}};
        if (!token.isEmpty() && token != u"none"_s)
            fields.append({u"token"_s, token});
        const httplib::Result r = b.post(u"/convites"_s, fields, token.isEmpty());
        QCOMPARE(r->status, 403);
        QCOMPARE(invitations(), 0);
        // Sign-out is a POST too: the session goes on.
        QCOMPARE(b.post(u"/sair"_s, {}, token.isEmpty())->status, 403);
        QCOMPARE(b.get(u"/"_s)->status, 200);
    }

    void theSessionCookieIsGuardedAndRenewedAtSignIn()
    {
        for (const bool overHttps : {false, true}) {
            Browser b = browser(overHttps);
            const httplib::Result first = b.page(u"/entrar"_s);
            const QString before = b.cookie;
            QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(before).hasMatch());
            const QString set = text(first->get_header_value("Set-Cookie"));
            QVERIFY2(set.contains(u"; HttpOnly"_s) && set.contains(u"; SameSite=Strict"_s), qPrintable(set));
            QCOMPARE(set.contains(u"; Secure"_s), overHttps);
            QCOMPARE(set.startsWith(u"__Host-qm_sessao="_s), overHttps);
            QVERIFY(set.contains(u"; Path=/;"_s) && !set.contains(u"Domain"_s));
            QVERIFY(b.signIn(u"mendes"_s, u"jacarandá-roxo-9"_s));
            QVERIFY(b.cookie != before);
            // The session before sign-in is gone.
            Browser old = browser(overHttps);
            old.cookie = before;
            QCOMPARE(old.get(u"/entrar"_s)->status, 200);
            QVERIFY(old.cookie != before);
        }
    }

    void thirtyIdleMinutesEndTheSession()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        m_now += 29 * 60;
        QCOMPARE(b.get(u"/"_s)->status, 200);   // seen: the idle time starts again
        m_now += 29 * 60;
        QCOMPARE(b.get(u"/"_s)->status, 200);
        m_now += 30 * 60 + 1;
        QCOMPARE(text(b.get(u"/"_s)->get_header_value("Location")), u"/entrar"_s);
    }

    // Sessions before sign-in are many and cheap to ask for: capped, the
    // oldest going first, and gone after 10 minutes. Signed-in ones end
    // 12 hours after sign-in however busy, and a host keeps 10 at most.
    void sessionsHaveTheirLimits()
    {
        qint64 now = 1'000'000;
        Sessions store([&now] { return now; });
        const QString first = store.create().id;
        const QString second = store.create().id;
        for (int i = 2; i < Sessions::maxAnonymous; ++i)
            store.create();
        QCOMPARE(store.size(), qsizetype(Sessions::maxAnonymous));
        QVERIFY(store.find(first));
        store.create();
        QCOMPARE(store.size(), qsizetype(Sessions::maxAnonymous));
        QVERIFY(!store.find(first));
        QVERIFY(store.find(second));
        now += Sessions::anonymousSeconds + 1;
        QVERIFY(!store.find(second));   // seen or not, ten minutes is all
        store.create();
        QCOMPARE(store.size(), qsizetype(1));

        QStringList own;
        for (int i = 0; i <= Sessions::maxPerHost; ++i)
            own.append(store.create(7, u"mendes"_s).id);
        const QString other = store.create(8, u"clara"_s).id;
        QVERIFY(!store.find(own.first()));
        for (qsizetype i = 1; i < own.size(); ++i)
            QVERIFY(store.find(own.at(i)));
        const qint64 signedIn = now;
        while (now - signedIn < Sessions::lifetimeSeconds - 29 * 60) {
            now += 29 * 60;
            QVERIFY(store.find(own.last()));
        }
        now += 29 * 60;
        QVERIFY(!store.find(own.last()));
        QVERIFY(!store.find(other));
    }

    // A form sent after its session ended goes to the sign-in with a word
    // on why, and does nothing; a form token in the address is no token.
    void aFormOfAnEndedSessionSaysSo()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        httplib::Client client("127.0.0.1", m_portal->port());
        const std::string path = "/convites?token=" + b.token().toStdString();
        httplib::Params fields{{"nome", "Pelo endereço"}, {"data_inicio", today.toStdString()},
                               {"data_fim", today.toStdString()}};
        QCOMPARE(client.Post(path, b.headers(), fields)->status, 403);
        m_now += Sessions::idleSeconds + 1;
        const httplib::Result r =
            b.post(u"/convites"_s, {{u"nome"_s, u"Tarde"_s}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}});
        QCOMPARE(r->status, 303);
        QCOMPARE(text(r->get_header_value("Location")), u"/entrar?sessao=expirada"_s);
        QCOMPARE(invitations(), 0);
        b.page(u"/entrar?sessao=expirada"_s);
        QVERIFY(b.lastPage.contains(u"Sua sessão expirou. Entre novamente."_s));
        // Without a cookie at all (another site's form), still refused.
        Browser stranger = browser();
        QCOMPARE(stranger.post(u"/convites"_s, {{u"nome"_s, u"X"_s}}, false)->status, 403);
    }

    // An unknown name and a wrong password get the same answer, and so do
    // their locks: five failures from one address lock the name there
    // (the right password included), not elsewhere; twenty from any
    // addresses lock an account everywhere, in the database.
    void wrongSignInsLockTheNameForTheAddress()
    {
        auto attempt = [this](const QString &user, const QString &password, const std::string &address) {
            Browser b = browser();
            b.address = address;
            const bool in = b.signIn(user, password);
            return in ? u"in"_s
                      : b.lastPage.contains(u"Acesso bloqueado temporariamente. Tente novamente mais tarde. O bloqueio dura 15 minutos."_s)
                          ? u"locked"_s
                          : b.lastPage.contains(u"Usuário ou senha inválidos."_s) ? u"invalid"_s : b.lastPage;
        };
        Browser b = browser();
        QVERIFY(!b.signIn(u"ninguem"_s, u"qualquer"_s));
        const QString unknownUser = b.lastPage;
        QVERIFY(!b.signIn(u"mendes"_s, u"qualquer"_s));
        QCOMPARE(b.lastPage.remove(QRegularExpression(u"value=\"[^\"]*\""_s)),
                 QString(unknownUser).remove(QRegularExpression(u"value=\"[^\"]*\""_s)));

        for (const QString &user : {u"mendes"_s, u"ninguem"_s}) {
            QStringList answers;
            for (int i = 0; i < 6; ++i)
                answers.append(attempt(user, u"qualquer"_s, "10.0.0.1"));
            QCOMPARE(answers, (QStringList{u"invalid"_s, u"invalid"_s, u"invalid"_s, u"invalid"_s, u"invalid"_s,
                                           u"locked"_s}));
        }
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.0.1"), u"locked"_s);
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.0.2"), u"in"_s);
        QCOMPARE(value(u"SELECT BLOQUEADO_ATE FROM ANFITRIOES WHERE ID = 2"_s), u"<null>"_s);
        // Fifteen minutes later the address may try again.
        m_now += SignInGuard::windowSeconds + 1;
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.0.1"), u"in"_s);

        // Twenty from four addresses: the account is locked everywhere, in
        // the database, so that a restart does not end it.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(attempt(u"mendes"_s, u"qualquer"_s, "10.0.1." + std::to_string(i % 4)), u"invalid"_s);
        QVERIFY(value(u"SELECT BLOQUEADO_ATE FROM ANFITRIOES WHERE ID = 2"_s) != u"<null>"_s);
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.2.1"), u"locked"_s);
        serve();
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.2.1"), u"locked"_s);
        execute(u"UPDATE ANFITRIOES SET BLOQUEADO_ATE = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP) WHERE ID = 2"_s);
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.2.1"), u"in"_s);
        // An inactive host cannot sign in.
        execute(u"UPDATE ANFITRIOES SET ATIVO = 'N' WHERE ID = 2"_s);
        QCOMPARE(attempt(u"mendes"_s, u"jacarandá-roxo-9"_s, "10.0.2.2"), u"invalid"_s);
    }

    // Attempts made at once take their places before any is checked: of
    // eight wrong ones from one address, five are checked and three refused;
    // two right ones of one host at once both get in.
    void attemptsAtOnceAreCountedBeforeTheyAreChecked()
    {
        auto atOnce = [this](int n, const QString &password) {
            QList<Browser> browsers;
            for (int i = 0; i < n; ++i) {
                browsers.append(browser());
                browsers.last().address = "10.0.3.1";
                browsers.last().page(u"/entrar"_s);
            }
            QStringList answers(n);
            std::vector<std::thread> threads;
            for (int i = 0; i < n; ++i)
                threads.emplace_back([&, i] {
                    const httplib::Result r =
                        browsers[i].post(u"/entrar"_s, {{u"usuario"_s, u"mendes"_s}, {u"senha"_s, password}});
                    answers[i] = !r                  ? u"no answer"_s
                                 : r->status == 303 ? u"in"_s
                                 : text(r->body).contains(u"Acesso bloqueado"_s) ? u"locked"_s
                                 : text(r->body).contains(u"inválidos"_s)        ? u"invalid"_s
                                                                                 : QString::number(r->status);
                });
            for (std::thread &t : threads)
                t.join();
            answers.sort();
            return answers;
        };
        QCOMPARE(atOnce(2, u"jacarandá-roxo-9"_s), (QStringList{u"in"_s, u"in"_s}));
        QCOMPARE(atOnce(8, u"qualquer"_s), (QStringList{u"invalid"_s, u"invalid"_s, u"invalid"_s, u"invalid"_s,
                                                        u"invalid"_s, u"locked"_s, u"locked"_s, u"locked"_s}));
    }

    // Wrong current passwords on the password page count as wrong sign-ins.
    void wrongCurrentPasswordsCountTowardTheLock()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.address = "10.0.4.1";
        b.page(u"/senha"_s);
        auto change = [&](const QString &current) {
            const httplib::Result r = b.post(u"/senha"_s, {{u"senha_atual"_s, current}, {u"nova_senha"_s, u"figueira-branca-7"_s},
                                                          {u"confirmacao"_s, u"figueira-branca-7"_s}});
            return text(r->body);
        };
        for (int i = 0; i < 5; ++i)
            QVERIFY(change(u"errada"_s).contains(u"Senha atual incorreta."_s));
        QVERIFY(change(u"jacarandá-roxo-9"_s).contains(u"Acesso bloqueado temporariamente. Tente novamente mais tarde. O bloqueio dura 15 minutos."_s));
        Browser again = browser();
        again.address = "10.0.4.1";
        QVERIFY(!again.signIn(u"mendes"_s, u"jacarandá-roxo-9"_s));
        QVERIFY(again.lastPage.contains(u"Acesso bloqueado"_s));
        QVERIFY(HostAccounts::signIn(connection(), u"mendes"_s, u"jacarandá-roxo-9"_s).result
                == HostAccounts::SignIn::Result::Ok);   // the password was not changed
    }

    // A user name the database cannot hold is an unknown user: the same
    // answer and status, never a failure; the service answers on.
    void anUnstorableUserNameIsAnUnknownUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("emoji") << u"mendes😀"_s;
        QTest::newRow("Polish letter") << u"łucja"_s;
        QTest::newRow("Chinese") << u"王芳"_s;
        QTest::newRow("longer than any stored") << QString(61, u'm');
    }
    void anUnstorableUserNameIsAnUnknownUser()
    {
        QFETCH(QString, user);
        // Status and page, without the values that differ by nature (the
        // name typed, the form token).
        auto attempt = [this](const QString &name) {
            Browser b = browser();
            b.page(u"/entrar"_s);
            const httplib::Result r = b.post(u"/entrar"_s, {{u"usuario"_s, name}, {u"senha"_s, u"qualquer"_s}});
            return r ? u"%1 %2"_s.arg(r->status).arg(text(r->body).remove(QRegularExpression(u"value=\"[^\"]*\""_s)))
                     : u"no answer"_s;
        };
        const QString unknown = attempt(u"ninguem"_s);
        QVERIFY2(unknown.startsWith(u"200 "_s) && unknown.contains(u"Usuário ou senha inválidos."_s), qPrintable(unknown));
        QCOMPARE(attempt(user), unknown);
        Browser b = browser();
        QVERIFY(b.signIn(u"mendes"_s, u"jacarandá-roxo-9"_s));
        QMutexLocker lock(&m_logMutex);
        QVERIFY2(!m_log.join(u'\n').contains(u"failure"_s), qPrintable(m_log.join(u'\n')));
    }

    // A database failure on one request answers 503; the requests after it
    // are served again, on fresh connections.
    void aFailedStatementAnswers503AndTheServiceGoesOn()
    {
        execute(u"CREATE EXCEPTION E_TESTE_FALHA 'falha de teste'"_s);
        execute(u"CREATE TRIGGER CONVITES_TESTE_FALHA FOR CONVITES BEFORE INSERT AS BEGIN "
                u"IF (NEW.NOME = 'FALHA') THEN EXCEPTION E_TESTE_FALHA; END"_s);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        auto invite = [&](const QString &name) {
            return b.post(u"/convites"_s, {{u"nome"_s, name}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}})->status;
        };
        QCOMPARE(invite(u"falha"_s), 503);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(b.get(u"/"_s)->status, 200);
        QCOMPARE(invite(u"Bento"_s), 303);
        QCOMPARE(value(u"SELECT COUNT(*) || ' ' || MIN(NOME) FROM CONVITES"_s), u"1 BENTO"_s);
    }

    // Made inactive, or its password replaced, by whoever: the next request
    // of a session that began before is sent to sign in, and what it posted
    // is not stored.
    void aSessionEndsWithItsAccount_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("made inactive") << u"UPDATE ANFITRIOES SET ATIVO = 'N' WHERE ID = 2"_s;
        QTest::newRow("a new temporary password from the utility") << u"temporary"_s;
        QTest::newRow("password replaced with isql") << u"UPDATE ANFITRIOES SET SENHA = '%1' WHERE ID = 2"_s;
    }
    void aSessionEndsWithItsAccount()
    {
        QFETCH(QString, change);
        const bool tool = change.contains(u"%1"_s);
        if (tool) {
            // isql needs the file through the server.
            stop();
            start(TestDatabase::Access::Server);
        }
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        Browser other = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        QVERIFY(b.lastPage.contains(u"<a href=\"/senha\">Alterar senha</a>"_s));
        if (tool)
            QCOMPARE(isql(change.arg(HostAccounts::hash(u"outra-senha-forte"_s)) + u";"_s), QString());
        else if (change == u"temporary"_s)
            HostAccounts::newTemporaryPassword(connection(), 2, u"mendes"_s);
        else
            execute(change);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const httplib::Result r =
            b.post(u"/convites"_s, {{u"nome"_s, u"Depois"_s}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}});
        QCOMPARE(r->status, 303);
        QCOMPARE(text(r->get_header_value("Location")), u"/entrar?sessao=encerrada"_s);
        QCOMPARE(invitations(), 0);
        b.page(u"/entrar?sessao=encerrada"_s);
        QVERIFY(b.lastPage.contains(u"Sua sessão foi encerrada. Entre novamente."_s));
        // Every session of the account ended, each at its next request.
        QCOMPARE(text(other.get(u"/"_s)->get_header_value("Location")), u"/entrar?sessao=encerrada"_s);
        QCOMPARE(text(other.get(u"/"_s)->get_header_value("Location")), u"/entrar"_s);
    }

    // "Alterar senha" on every page; a change ends the host's other
    // sessions, and the one that made it goes on under a new id.
    void changingThePasswordEndsTheOtherSessions()
    {
        Browser phone = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        Browser laptop = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        Browser clara = browser();
        QVERIFY(clara.signIn(u"clara"_s, m_clara, u"/senha"_s));
        for (const QString &path : {u"/"_s, u"/convites/novo"_s}) {
            laptop.page(path);
            QVERIFY2(laptop.lastPage.contains(u"<a href=\"/senha\">Alterar senha</a>"_s), qPrintable(path));
        }
        laptop.page(u"/senha"_s);
        const QString before = laptop.cookie;
        const httplib::Result r =
            laptop.post(u"/senha"_s, {{u"senha_atual"_s, u"jacarandá-roxo-9"_s}, {u"nova_senha"_s, u"figueira-branca-7"_s},
                                      {u"confirmacao"_s, u"figueira-branca-7"_s}});
        QCOMPARE(r->status, 303);
        QVERIFY(laptop.cookie != before);
        // The new session lands on the list, with the word of the change.
        const httplib::Result list = laptop.follow(r);
        QCOMPARE(list->status, 200);
        QVERIFY(text(list->body).contains(u"Senha alterada."_s));
        Browser old = browser();
        old.cookie = before;
        QCOMPARE(text(old.get(u"/"_s)->get_header_value("Location")), u"/entrar"_s);
        QCOMPARE(text(phone.get(u"/"_s)->get_header_value("Location")), u"/entrar"_s);
        // Another host's session is not touched.
        QCOMPARE(text(clara.get(u"/"_s)->get_header_value("Location")), u"/senha"_s);
        Browser again = browser();
        QVERIFY(again.signIn(u"mendes"_s, u"figueira-branca-7"_s));
    }

    // A Range header is ignored: the file comes whole, once, however many
    // ranges were asked for.
    void aRangeHeaderIsIgnored()
    {
        httplib::Client client("127.0.0.1", m_portal->port());
        const httplib::Result plain = client.Get("/estilo.css");
        QCOMPARE(plain->status, 200);
        std::string ranges = "bytes=0-";
        while (ranges.size() < 7800)
            ranges += ",0-";
        for (const std::string &range : {std::string("bytes=0-9"), ranges}) {
            const httplib::Result r = client.Get("/estilo.css", {{"Range", range}});
            QCOMPARE(r->status, 200);
            QCOMPARE(r->body, plain->body);
        }
    }

    // Ids that name no invitation of the host answer 404: 0 is not "the
    // newest", for a view, a cancellation or a new code.
    void anIdThatIsNoInvitationIsNotFound()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(b.post(u"/convites"_s, {{u"nome"_s, u"Único"_s}, {u"data_inicio"_s, today}, {u"data_fim"_s, today}})->status,
                 303);
        b.page(u"/"_s);
        const QString before = value(u"SELECT TRIM(CODIGO_HASH) || TRIM(SITUACAO) FROM CONVITES"_s);
        for (const QString &id : {u"0"_s, u"00"_s, u"-1"_s, u"x"_s, u"9999999999"_s, u"2"_s}) {
            QCOMPARE(b.get(u"/convites/"_s + id)->status, 404);
            for (const QString &action : {u"/cancelar"_s, u"/codigo"_s})
                QCOMPARE(b.post(u"/convites/"_s + id + action, {})->status, 404);
        }
        QCOMPARE(value(u"SELECT TRIM(CODIGO_HASH) || TRIM(SITUACAO) FROM CONVITES"_s), before);
    }

    // A path cannot write a line of its own into the log, nor have a
    // marker in it replaced.
    void aPathCannotForgeTheLog()
    {
        // Without the start's own requests of the style sheet.
        auto logLines = [this] {
            QMutexLocker lock(&m_logMutex);
            QStringList lines = m_log.filter(QRegularExpression(u"^(?!GET /estilo.css )"_s));
            lines.sort();
            return lines;
        };
        httplib::Client client("127.0.0.1", m_portal->port());
        client.Get("/nada%0AGET%20/%20200");
        client.Get("/%251");
        client.Get("/a%1Bb");
        QTRY_COMPARE(logLines().size(), 3);
        QCOMPARE(logLines(), (QStringList{u"GET /%251 404"_s, u"GET /a%1Bb 404"_s, u"GET /nada%0AGET / 200 404"_s}));
    }

    // The port is the service's alone: a second one cannot bind it, and the
    // program says so and ends.
    void aSecondServiceCannotTakeThePort()
    {
        Portal second;
        QVERIFY(!second.bind(u"127.0.0.1"_s, m_portal->port()));
        QDir folder(m_data->database().folder());
        IniFile station(folder.filePath(u"Conexao.ini"_s));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + u"/Conexao.ini"_s, station.fileName()));
        station.writeString(u"Web"_s, u"Porta"_s, QString::number(m_portal->port()));
        QProcess program;
        // The program reads the station file beside it.
        const QString copy = folder.filePath(u"quelmora-web"_s);
        QVERIFY(QFile::copy(QStringLiteral(QUELMORA_WEB_PROGRAM), copy));
        program.start(copy, {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 1);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains(u"Porta %1 já em uso."_s.arg(m_portal->port())), qPrintable(said));
    }

    void everyAnswerCarriesTheProtectiveHeaders()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        for (const QString &path : {u"/"_s, u"/entrar"_s, u"/estilo.css"_s, u"/nada"_s, u"/convites/novo"_s}) {
            const httplib::Result r = b.get(path);
            QVERIFY(r);
            const QString csp = text(r->get_header_value("Content-Security-Policy"));
            QVERIFY2(csp.startsWith(u"default-src 'none'; style-src 'self'"_s), qPrintable(path + u": "_s + csp));
            QCOMPARE(text(r->get_header_value("X-Content-Type-Options")), u"nosniff"_s);
            QCOMPARE(text(r->get_header_value("Referrer-Policy")), u"no-referrer"_s);
            QCOMPARE(text(r->get_header_value("Cache-Control")), u"no-store"_s);
        }
        QCOMPARE(b.get(u"/nada"_s)->status, 404);
    }

    void whatAGuestIsCalledIsShownAsText()
    {
        Invitations::Invitation i;
        i.hostId = 2;
        i.guest = u"<SCRIPT>ALERT(1)</SCRIPT>"_s;
        i.obs = u"<img src=x onerror=alert(2)>"_s;
        i.first = i.last = QDate::currentDate();
        Invitations::create(connection(), i, u"PORTARIA"_s);
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        QVERIFY(b.lastPage.contains(u"&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;"_s));
        QVERIFY(!b.lastPage.contains(u"<script>"_s, Qt::CaseInsensitive));
        b.page(u"/convites/1"_s);
        QVERIFY(b.lastPage.contains(u"&lt;img src=x onerror=alert(2)&gt;"_s));
        QVERIFY(!b.lastPage.contains(u"<img"_s));
    }

    // Every SQL value is bound: what is typed is stored as typed.
    void whatIsTypedNeverBecomesSql()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString name = u"O'Hara'); DELETE FROM CONVITES; --"_s;
        const httplib::Result r = b.post(u"/convites"_s, {{u"nome"_s, name}, {u"documento"_s, u"1' OR '1'='1"_s},
                                                          {u"obs"_s, u"'||(SELECT SENHA FROM ANFITRIOES)||'"_s},
                                                          {u"data_inicio"_s, today}, {u"data_fim"_s, today}});
        QCOMPARE(r->status, 303);
        QCOMPARE(value(u"SELECT COUNT(*) FROM CONVITES"_s), u"1"_s);
        QCOMPARE(value(u"SELECT NOME || '|' || CPF || '|' || OBS FROM CONVITES"_s),
                 name.toUpper() + u"|1' OR '1'='1|'||(SELECT SENHA FROM ANFITRIOES)||'"_s);
        // A user name is a value too.
        Browser other = browser();
        QVERIFY(!other.signIn(u"' OR '1'='1"_s, u"' OR '1'='1"_s));
        QVERIFY(other.lastPage.contains(u"Usuário ou senha inválidos."_s));
    }

    void oversizedRequestsAreRefusedByTheServiceItself()
    {
        Browser b = signedIn(u"mendes"_s, u"jacarandá-roxo-9"_s);
        const httplib::Result big = b.post(u"/convites"_s, {{u"obs"_s, QString(65 * 1024, u'x')}});
        QCOMPARE(big->status, 413);
        QCOMPARE(invitations(), 0);
        httplib::Client client("127.0.0.1", m_portal->port());
        httplib::Headers headers = b.headers();
        for (int i = 0; i < 5; ++i)
            headers.emplace("X-Enchimento-" + std::to_string(i), std::string(4000, 'a'));
        QCOMPARE(client.Get("/", headers)->status, 431);
        headers.erase("X-Enchimento-4");
        QCOMPARE(client.Get("/", headers)->status, 200);
    }

    // Straight on 127.0.0.1 the service holds its own limits: a body sent in
    // chunks is refused before it is read, a header block stops being read
    // at 16 KB, and a body over the limit at its limit.
    void theServiceHoldsItsLimitsOnItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::newRow("64 MB in chunks") << u"chunked"_s << u"411"_s;
        QTest::newRow("16 MB of headers") << u"headers"_s << u"431"_s;
        QTest::newRow("64 MB body with its length") << u"length"_s << u"413"_s;
    }
    void theServiceHoldsItsLimitsOnItsOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        RawClient client(m_portal->port());
        QVERIFY(client.connected());
        std::string start = "POST /convites HTTP/1.1\r\nHost: portal.exemplo\r\n";
        std::string piece;
        if (kind == u"chunked"_s) {
            start += "Transfer-Encoding: chunked\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n";
            piece = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
        } else if (kind == u"headers"_s) {
            piece = "X-Enchimento: " + std::string(1000, 'a') + "\r\n";
        } else {
            start += "Content-Length: 67108864\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n";
            piece = std::string(0x100000, 'a');
        }
        QVERIFY(client.send(start));
        const size_t whole = 64u << 20;
        size_t sent = 0;
        while (sent < whole && client.send(piece))
            sent += piece.size();
        // The socket's buffers take a few megabytes; the rest was refused.
        QVERIFY2(sent < whole / 4, qPrintable(QString::number(sent)));
        const std::string answer = client.answer();
        QVERIFY2(text(answer).startsWith(u"HTTP/1.1 "_s + status), qPrintable(text(answer).left(200)));
        // And the service answers the next one.
        QCOMPARE(httplib::Client("127.0.0.1", m_portal->port()).Get("/entrar")->status, 200);
    }

    // Clients that open a connection and send slowly, or nothing, hold a
    // worker each for the request's deadline at most, and never all of
    // them: the others are served meanwhile.
    void slowClientsDoNotHoldTheService()
    {
        std::vector<std::unique_ptr<RawClient>> slow;
        for (int i = 0; i < 10; ++i) {
            slow.push_back(std::make_unique<RawClient>(m_portal->port()));
            QVERIFY(slow.back()->send("GET /entrar HTTP/1.1\r\n"));
        }
        httplib::Client client("127.0.0.1", m_portal->port());
        client.set_read_timeout(5, 0);
        const httplib::Result served = client.Get("/entrar");
        QVERIFY(served);
        QCOMPARE(served->status, 200);

        // One that trickles a byte a second is cut at the deadline.
        RawClient trickle(m_portal->port());
        const auto began = std::chrono::steady_clock::now();
        const std::string line = "GET /entrar HTTP/1.1\r\nX-Devagar: ";
        std::string answer;
        for (size_t i = 0; answer.empty() && std::chrono::steady_clock::now() - began < std::chrono::seconds(20); ++i) {
            trickle.send(std::string(1, i < line.size() ? line[i] : 'a'));
            answer = trickle.answer(1);
        }
        QVERIFY2(text(answer).startsWith(u"HTTP/1.1 408"_s), qPrintable(text(answer)));
        QVERIFY(std::chrono::steady_clock::now() - began < std::chrono::seconds(15));
    }

    // The log says what was asked and answered, never who or what was typed.
    void theLogHoldsNothingPersonalOrSecret()
    {
        Browser b = browser();
        QVERIFY(b.signIn(u"clara"_s, m_clara, u"/senha"_s));
        b.page(u"/senha"_s);
        b.post(u"/senha"_s, {{u"senha_atual"_s, m_clara}, {u"nova_senha"_s, u"ipê-amarelo-22"_s},
                             {u"confirmacao"_s, u"ipê-amarelo-22"_s}});
        b.page(u"/convites/novo"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const httplib::Result r = b.post(u"/convites"_s, {{u"nome"_s, u"TEODORO MACIEL"_s},
                                                          {u"documento"_s, u"52998224725"_s},
                                                          {u"data_inicio"_s, today}, {u"data_fim"_s, today}});
        const QString code =
            QRegularExpression(u"<p class=\"codigo\">([\\d ]+)</p>"_s).match(text(b.follow(r)->body)).captured(1);
        QVERIFY(!code.isEmpty());
        // Written once the answer has gone.
        auto logText = [this] {
            QMutexLocker lock(&m_logMutex);
            return m_log.join(u'\n');
        };
        QTRY_VERIFY(logText().contains(u"POST /convites 303"_s));
        const QString log = logText();
        const QString digits = QString(code).remove(u' ');
        for (const QString &secret : {m_clara, u"ipê-amarelo-22"_s, u"TEODORO"_s, u"52998224725"_s,
                                      digits.left(8), b.cookie, u"clara"_s})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
