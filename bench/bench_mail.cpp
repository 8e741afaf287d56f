// E-mail: how fast the web service empties its outbox, and what the arrival
// notice costs the desk's registration.
//
// 1. NOTICES pending arrival notices (rows of AVISOS_EMAIL, kind CHEGADA, as
//    the trigger CONVITES_USOS_AVISO writes them) sent by Mailer::sendDue, as
//    the service does when woken, to the tests' mail server on 127.0.0.1
//    (tests/support/smtp_server.py under /usr/bin/python3: aiosmtpd,
//    STARTTLS on a self-signed certificate made here with openssl, a login;
//    the certificate not checked, as VerificarCertificado=N). A call of
//    sendDue keeps one connection (STARTTLS and login once) for its
//    batches, as the service does. Total time and messages a second; every
//    row must end ENVIADO and the server must hold every message.
// 2. The desk's registration of a guest who came with an invitation,
//    through the desk's own path (VisitRegistration::record with a TDM: the
//    visitor, the server's clock, the visit naming its invitation), on two
//    databases alike but for the trigger CONVITES_USOS_AVISO: active (the
//    host asked for the notice at a confirmed address, so each visit writes
//    one) and inactive (ALTER TRIGGER CONVITES_USOS_AVISO INACTIVE). The two
//    alternate, REGISTRATIONS each per round, for ROUNDS rounds (the first
//    of a round swapping every round), after 20 untimed registrations on
//    each, every guest with an invitation of their own made beforehand;
//    the median time of a registration of each, and the difference. No
//    service listens for the outbox's event meanwhile.
//
//   build/bench/bench_mail/bench_mail [NOTICES [REGISTRATIONS [ROUNDS]]]   (1000 200 5)
//
// Needs the Firebird server on 127.0.0.1 (scripts/start-firebird-server;
// FIREBIRD_TEST_PASSWORD), python3-aiosmtpd and openssl. Databases of their
// own, dropped at the end.
#include "../tests/support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/Invitations.h"
#include "data/MailOutbox.h"
#include "data/U_DM.h"
#include "data/VisitRegistration.h"
#include "web/Mail.h"
#include "web/Mailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Thrown up to main, so that the mail server and the databases go on the way.
[[noreturn]] void die(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// The n-th valid CPF of the run (its check digits computed), so that each
// guest is a visitor of their own.
QString cpf(int n)
{
    QString digits = u"%1"_s.arg(100000000 + n, 9, 10, QLatin1Char('0'));
    for (int length = 9; length <= 10; ++length) {
        int sum = 0;
        for (int i = 0; i < length; ++i)
            sum += digits.at(i).digitValue() * (length + 1 - i);
        const int rest = sum % 11;
        digits += QChar(u'0' + (rest < 2 ? 0 : 11 - rest));
    }
    return digits;
}

// A port free on 127.0.0.1 (the mail server is told which to take).
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// The tests' mail server.
class MailServer
{
public:
    bool start(const QString &certificates, const QString &user, const QString &password)
    {
        // Nothing here reads its standard error while the mails go: its
        // warnings (one for each login) would fill the pipe and stop it.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(u"/usr/bin/python3"_s,
                        {QStringLiteral(QUELMORA_SOURCE_DIR) + u"/tests/support/smtp_server.py"_s, u"--dir"_s,
                         m_dir.path(), u"--cert"_s, certificates + u"/cert.pem"_s, u"--key"_s,
                         certificates + u"/key.pem"_s, u"--port"_s, QString::number(freePort()), u"--user"_s, user,
                         u"--password"_s, password});
        if (!m_process.waitForReadyRead(15000))
            return false;
        const QString ready = QString::fromUtf8(m_process.readLine()).trimmed();
        m_port = ready.section(u' ', 1).toInt();
        return ready.startsWith(u"ready"_s) && m_port > 0;
    }
    ~MailServer()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    int port() const { return m_port; }
    qsizetype messages() const { return QDir(m_dir.path()).entryList({u"*.eml"_s}, QDir::Files).size(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

void sendNotices(int count)
{
    QTemporaryDir certificates;
    QProcess openssl;
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s,
                   certificates.filePath(u"key.pem"_s), u"-out"_s, certificates.filePath(u"cert.pem"_s)});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        die(u"openssl made no certificate"_s);
    MailServer server;
    if (!server.start(certificates.path(), u"portaria"_s, u"segredo-do-correio"_s))
        die(u"the mail server did not start (python3-aiosmtpd?)"_s);

    DataFixture data(TestDatabase::Access::Server);
    if (!data.isValid())
        die(data.error());
    data.connection().runInTransaction([&](QSqlQuery &q) {
        for (int i = 0; i < count; ++i) {
            MailOutbox::Mail m;
            m.to = u"anfitriao%1@condominio.exemplo"_s.arg(i);
            m.subject = u"Seu convidado chegou: CONVIDADO %1"_s.arg(i);
            m.body = u"Seu convidado chegou.\n\nConvidado: CONVIDADO %1\nDia: 14/12/2026\nHora: 17:35\n"
                     u"Portaria: PORTARIA PRINCIPAL\nLocal: BLOCO A - APARTAMENTOS\n"_s.arg(i);
            m.kind = MailOutbox::arrival;
            MailOutbox::enqueue(q, m);
        }
        return QSqlError();
    });

    Mail::Settings settings;
    settings.server = u"127.0.0.1"_s;
    settings.port = server.port();
    settings.user = u"portaria"_s;
    settings.password = u"segredo-do-correio"_s;
    settings.sender = u"Portaria Central <portaria@condominio.exemplo>"_s;
    settings.verifyCertificate = false;

    int failures = 0;
    const auto log = [&](const QString &) { ++failures; };
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    // A call goes on batch after batch while they come full; another only
    // when one left mails behind.
    for (int calls = 0; calls < 3 && sent < count; ++calls)
        sent += Mailer::sendDue(data.connection(), settings, log);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int enviado = data.value(u"SELECT COUNT(*) FROM AVISOS_EMAIL WHERE SITUACAO = 'ENVIADO'"_s).toInt();
    std::printf("outbox: %d notices sent in %.2f s, %.1f messages/s (%.1f ms each); %d rows ENVIADO, "
                "%lld messages at the server, %d failures\n",
                sent, seconds, sent / seconds, seconds * 1000 / std::max(sent, 1), enviado,
                static_cast<long long>(server.messages()), failures);
    std::fflush(stdout);
    if (sent != count || enviado != count || server.messages() != count)
        die(u"not every notice was sent once"_s);
}

// A database of the registrations' measure, with its desk's data module.
struct Desk
{
    std::unique_ptr<DataFixture> data;
    std::unique_ptr<TDM> dm;
    QList<int> invitations;   // one for each guest, in order
    QList<double> ms;   // each registration's time
    int next = 0;
};

void prepare(Desk &desk, bool notice, int guests)
{
    desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Server);
    if (!desk.data->isValid())
        die(desk.data->error());
    // The same host on both: asked for the notice at a confirmed address.
    desk.data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA, ATIVO) "
                       u"VALUES ('SRA. CLARA', 2, 'clara@condominio.exemplo', 'S', 'S', 'S')"_s);
    if (!notice) {
        QSqlQuery alter(desk.data->connection().database());
        if (!alter.exec(u"ALTER TRIGGER CONVITES_USOS_AVISO INACTIVE"_s))
            die(alter.lastError().text());
    }
    const QDate today = QDate::fromString(desk.data->value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
    const int host = desk.data->value(u"SELECT MIN(ID) FROM ANFITRIOES"_s).toInt();
    for (int g = 0; g < guests; ++g) {
        Invitations::Invitation i;
        i.hostId = host;
        i.guest = u"CONVIDADO %1"_s.arg(g);
        i.document = cpf(g);
        i.first = today;
        i.last = today.addDays(1);
        i.entries = 1;
        Invitations::create(desk.data->connection(), i, u"PORTARIA PRINCIPAL"_s);
    }
    for (const QStringList &row : desk.data->rows(u"SELECT ID FROM CONVITES ORDER BY ID"_s))
        desk.invitations.append(row.at(0).toInt());
    // The desk's data module reads the station file the fixture just wrote.
    desk.dm = std::make_unique<TDM>();
    if (!desk.dm->FDConn->isOpen())
        die(u"the desk did not connect"_s);
}

// The desk's next guests, each with their own invitation.
void registerGuests(Desk &desk, int count)
{
    for (int n = 0; n < count; ++n, ++desk.next) {
        VisitRecord v;
        v.document = cpf(desk.next);
        v.name = u"CONVIDADO %1"_s.arg(desk.next);
        v.placeId = 2;
        v.visited = u"SRA. CLARA"_s;
        v.photo = QByteArray(30000, 'f');   // about a webcam photo's size
        v.gatehouse = u"PORTARIA PRINCIPAL"_s;
        v.releasedBy = u"PORTEIRO"_s;
        v.invitation = desk.invitations.at(desk.next);
        QElapsedTimer clock;
        clock.start();
        const VisitRegistration::Outcome outcome = VisitRegistration::record(*desk.dm, v);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (outcome != VisitRegistration::Outcome::Registered)
            die(u"a registration did not use its invitation"_s);
        desk.ms.append(ms);
    }
}

void registrations(int perRound, int rounds)
{
    // A few guests more on each for untimed registrations first, which
    // bring both databases' pages and statements into the server's cache.
    constexpr int warmUp = 20;
    const int guests = perRound * rounds + warmUp;
    Desk active, inactive;
    prepare(active, true, guests);
    prepare(inactive, false, guests);
    registerGuests(active, warmUp);
    registerGuests(inactive, warmUp);
    active.ms.clear();
    inactive.ms.clear();
    for (int round = 0; round < rounds; ++round) {
        Desk *order[2] = {&active, &inactive};
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Desk *desk : order) {
            const qsizetype before = desk->ms.size();
            registerGuests(*desk, perRound);
            const QList<double> these = desk->ms.mid(before);
            double total = 0;
            for (double t : these)
                total += t;
            std::printf("round %d, notice %-8s %d registrations in %.0f ms, median %.2f ms\n", round + 1,
                        desk == &active ? "active:" : "inactive:", perRound, total, median(these));
            std::fflush(stdout);
        }
    }
    const int written = active.data->value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s).toInt();
    const int none = inactive.data->value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s).toInt();
    const double with = median(active.ms), without = median(inactive.ms);
    std::printf("registration with an invitation, median of %lld each: trigger active %.2f ms, inactive %.2f ms, "
                "difference %+.2f ms (%+.1f %%); notices written: %d active, %d inactive\n",
                static_cast<long long>(active.ms.size()), with, without, with - without,
                without > 0 ? (with - without) * 100 / without : 0.0, written, none);
    if (written != guests || none != 0)
        die(u"the notices written are not one for each registration with the trigger active"_s);
    // The data modules go before their databases are dropped.
    active.dm.reset();
    inactive.dm.reset();
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int notices = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int perRound = args.size() > 2 ? args.at(2).toInt() : 200;
    const int rounds = args.size() > 3 ? args.at(3).toInt() : 5;
    if (notices < 1 || perRound < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_mail [NOTICES [REGISTRATIONS [ROUNDS]]]\n");
        return 2;
    }
    try {
        if (!TestDatabase::startServer())
            die(u"no Firebird server on 127.0.0.1"_s);
        sendNotices(notices);
        registrations(perRound, rounds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_mail: %s\n", e.what());
        return 1;
    }
    return 0;
}
