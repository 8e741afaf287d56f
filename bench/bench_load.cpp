// Load and fault harness: N desk processes register visits at once on a
// real Firebird server on 127.0.0.1, while another process checks badges
// out and reads the period query; optionally the server is killed (SIGKILL)
// at random moments and started again. Afterwards the database is checked
// against what every desk was told.
//
//   build/bench/bench_load/bench_load --workers 8 --visits 1000
//   build/bench/bench_load/bench_load --workers 4 --kills 100
//   build/bench/bench_load/bench_load --workers 1 --visits 30 --tamper
//     (changes the database after the run: the checks must find each change)
//   --invitations N: N invitations of one to three entries (30 by default,
//     0 for none); a third of the registrations come with one of them, so
//     desks compete for the last entry. Checked: never more uses than
//     entries, never a use without its stored visit, and a use for exactly
//     the confirmed visits whose desk was told the invitation counted.
//
// Needs root (it starts and kills the server through scripts/); the server's
// SYSDBA password comes from FIREBIRD_TEST_PASSWORD (default "brisktone").
// Exit status 0 only when every property holds.
//
// Each desk process runs the desk's own registration code (the badge check
// the Gravar button makes, then the visitor, the server's clock and the
// visit) with a freshly encoded photo, for a mix of new and returning
// visitors, most with a badge from a pool every desk shares. A failure is
// recorded with the text the standard error box would show, and the same
// visitor is registered again, as a receptionist would, without restarting
// the process.

#include "../tests/support/TestDatabase.h"

#include "data/DocumentNumber.h"
#include "data/DataModuleBase.h"
#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StationFile.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "data/VisitRegistration.h"
#include "ui/Picture.h"
#include "ui/StandardErrorBox.h"

#include <QGuiApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    int workers = 1;
    int visits = 1000;
    int kills = 0;
    int badges = 500;       // badge numbers every desk shares
    int invitations = 30;   // invitations every desk may register with
    quint32 seed = 20261213;
    // Desk and check-out processes
    int worker = -1;
    bool checkout = false;
    bool period = false;
    bool tamper = false;
    QString log;
    QString stop;
};

QString argValue(const QStringList &args, const QString &name, const QString &fallback = QString())
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

Options parse(const QStringList &args)
{
    Options o;
    o.workers = argValue(args, u"--workers"_s, u"1"_s).toInt();
    o.visits = argValue(args, u"--visits"_s, u"1000"_s).toInt();
    o.kills = argValue(args, u"--kills"_s, u"0"_s).toInt();
    o.badges = argValue(args, u"--badges"_s, u"500"_s).toInt();
    o.invitations = argValue(args, u"--invitations"_s, u"30"_s).toInt();
    o.seed = argValue(args, u"--seed"_s, u"20261213"_s).toUInt();
    o.worker = argValue(args, u"--worker"_s, u"-1"_s).toInt();
    o.checkout = args.contains(u"--checkout"_s);
    o.period = args.contains(u"--period"_s);
    o.tamper = args.contains(u"--tamper"_s);
    o.log = argValue(args, u"--log"_s);
    o.stop = argValue(args, u"--stop"_s);
    return o;
}

bool serverRunning()
{
    QProcess pgrep;
    pgrep.start(u"pgrep"_s, {u"-x"_s, u"firebird"_s});
    pgrep.waitForFinished();
    return pgrep.exitCode() == 0;
}

void killServer()
{
    // The guardian first, or it would start the server again itself.
    QProcess::execute(u"pkill"_s, {u"-KILL"_s, u"-x"_s, u"fbguard"_s});
    QProcess::execute(u"pkill"_s, {u"-KILL"_s, u"-x"_s, u"firebird"_s});
    for (int i = 0; i < 100 && serverRunning(); ++i)
        QThread::msleep(20);
}

// One line of a desk's log: fields separated by tabs.
class Log
{
public:
    explicit Log(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            qFatal("cannot write %s", qPrintable(path));
    }
    void write(const QStringList &fields)
    {
        // Unbuffered: what a desk was told survives the desk.
        m_file.write((fields.join(u'\t') + u'\n').toUtf8());
    }

private:
    QFile m_file;
};

QString clean(QString text)
{
    return text.replace(u'\t', u' ').replace(u'\n', u' ');
}

QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A camera-sized frame, different for each desk and take.
QImage frame(int worker, int take)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor::fromHsv((worker * 47 + take * 13) % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((worker * 91 + take * 29) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.drawEllipse(QPoint(320, 220), 120 + take, 150);
    p.drawText(QRect(0, 400, 640, 60), Qt::AlignCenter, u"DESK %1 TAKE %2"_s.arg(worker).arg(take));
    return image;
}

// Asked to stop, or the controller is gone (killed by a time limit, say).
bool stopRequested(const Options &o)
{
    static const pid_t controller = getppid();
    return (!o.stop.isEmpty() && QFile::exists(o.stop)) || getppid() != controller;
}

int runWorker(const Options &o)
{
    TDataModuleBase::setFailureReporter([](const QString &text) {
        fprintf(stderr, "desk: %s\n", qPrintable(text));
    });
    TDM dm;
    DM = &dm;
    Log log(o.log);
    QRandomGenerator rng(o.seed * 7919u + quint32(o.worker));
    QList<QImage> frames;
    for (int take = 0; take < 4; ++take)
        frames.append(frame(o.worker, take));

    QStringList documents;   // this desk's visitors so far
    const bool untilStopped = !o.stop.isEmpty();
    stopRequested(o);   // notes the controller
    for (int i = 0; untilStopped ? !stopRequested(o) : i < o.visits && !stopRequested(o); ++i) {
        QString document;
        if (!documents.isEmpty() && rng.bounded(2) == 0) {
            document = documents.at(rng.bounded(int(documents.size())));
        } else {
            // Typed with dots and a dash, as receptionists do.
            document = u"9%1.%2-0"_s.arg(o.worker, 2, 10, QChar(u'0')).arg(i, 6, 10, QChar(u'0'));
            documents.append(document);
        }
        int badge = rng.bounded(10) < 3 ? 0 : 1 + rng.bounded(o.badges);
        int badgesRefused = 0;
        int invitation = 0;

        for (int attempt = 0;; ++attempt) {
            const QString token = u"W%1-%2-%3"_s.arg(o.worker).arg(i).arg(attempt);
            VisitRecord visit;
            visit.document = document;
            visit.name = u"VISITANTE %1 %2"_s.arg(o.worker).arg(rng.bounded(1000));
            visit.company = u"EMPRESA %1"_s.arg(rng.bounded(50));
            visit.phone = token;
            visit.otherDocument = u"RG%1"_s.arg(rng.bounded(100000));
            visit.placeId = 1 + rng.bounded(5);
            visit.visited = u"MORADOR %1"_s.arg(rng.bounded(300));
            visit.obs = u"OBS "_s + token;
            visit.type = rng.bounded(2);
            visit.deadline = QDate(2027, 1, 1).addDays(rng.bounded(700));
            visit.badge = badge;
            visit.gatehouse = u"PORTARIA %1"_s.arg(o.worker);
            visit.releasedBy = token;
            // A third come with an invitation; the same one is tried again
            // after a failure, as the form keeps it.
            if (attempt == 0)
                invitation = o.invitations > 0 && rng.bounded(3) == 0 ? 1 + rng.bounded(o.invitations) : 0;
            visit.invitation = invitation;
            QElapsedTimer timer;
            timer.start();
            // The capture is encoded when the visit is saved.
            visit.photo = Picture::fromBitmap(frames.at(rng.bounded(int(frames.size())))).toJpeg();
            log.write({u"BEGIN"_s, token, DocumentNumber::normalised(document),
                       QString::number(badge), visit.name, visit.company, visit.phone, visit.otherDocument,
                       visit.placeId.toString(), visit.visited, visit.obs, QString::number(visit.type),
                       visit.deadline.toString(Qt::ISODate), md5(visit.photo), QString::number(invitation)});
            dm.SP_INS_UDP_VISITANTES->clearParams();
            dm.SP_GravaVisita->clearParams();
            QString outcome, text, kind;
            bool invitationCounted = false;
            try {
                if (badge > 0 && VisitRegistration::badgeOpen(dm, badge)) {
                    outcome = u"PRECHECK"_s;
                } else {
                    switch (VisitRegistration::record(dm, visit)) {
                    case VisitRegistration::Outcome::Registered:
                        outcome = u"OK"_s;
                        invitationCounted = invitation > 0;
                        break;
                    case VisitRegistration::Outcome::RegisteredWithoutInvitation:
                        outcome = u"OK"_s;
                        break;
                    default:
                        outcome = u"RACE"_s;
                    }
                }
            } catch (const DatabaseError &e) {
                // What the standard error box shows, and whether the server
                // or the connection to it was the cause.
                outcome = u"FAIL"_s;
                text = StandardErrorBox::text(QString::fromUtf8(e.what()));
                kind = FDConnection::isConnectionLost(e.sqlCode(), e.message()) ? u"connection"_s
                                                                                 : u"sqlcode %1"_s.arg(e.sqlCode());
            } catch (const std::exception &e) {
                outcome = u"FAIL"_s;
                text = StandardErrorBox::text(QString::fromUtf8(e.what()));
                kind = u"other"_s;
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            log.write({u"END"_s, token, outcome, dm.SP_GravaVisita->commitSent() ? u"1"_s : u"0"_s,
                       QString::number(ms, 'f', 3), dm.SP_INS_UDP_VISITANTES->commitSent() ? u"1"_s : u"0"_s,
                       clean(text), kind, invitationCounted ? u"1"_s : u"0"_s});
            if (outcome == u"OK"_s)
                break;
            if (outcome != u"FAIL"_s) {
                // The badge is out: another one is handed over, or after a
                // few tries none at all.
                badge = ++badgesRefused < 5 ? 1 + rng.bounded(o.badges) : 0;
                continue;
            }
            // The receptionist reads the message and presses Gravar again.
            QThread::msleep(100 + rng.bounded(200));
            if (stopRequested(o) && (attempt > 50 || !untilStopped))
                break;
        }
    }
    return 0;
}

// Badges come back while the desks work; with --period, the period's
// visits are read instead, photos included, as the report reads them.
int runCheckout(const Options &o)
{
    TDataModuleBase::setFailureReporter([](const QString &text) {
        fprintf(stderr, "check-out: %s\n", qPrintable(text));
    });
    TDM dm;
    DM = &dm;
    Log log(o.log);
    QRandomGenerator rng(o.seed);
    while (!stopRequested(o)) {
        try {
            if (o.period) {
                QElapsedTimer timer;
                timer.start();
                FDQuery *period = dm.qryVisitasPorData;
                period->close();
                period->setParam(u"D1"_s, QDate::currentDate().addDays(-1));
                period->setParam(u"D2"_s, QDate::currentDate().addDays(1));
                period->open();
                period->fetchUpTo(std::numeric_limits<int>::max() - 1);
                log.write({u"PERIOD"_s, QString::number(period->recordCount()),
                           QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1)});
                period->close();
                QThread::msleep(500);
                continue;
            }
            // Visitors leave at a pace that grows with how many are inside:
            // a quarter of the open badges come back each round.
            FDQuery *open = dm.qryCrachasEmAberto;
            open->close();
            open->open();
            QList<int> rows(open->recordCount());
            std::iota(rows.begin(), rows.end(), 0);
            std::shuffle(rows.begin(), rows.end(), rng);
            rows.resize(std::min<qsizetype>(rows.size(), 5 + rows.size() / 4));
            for (int row : rows) {
                open->setRecNo(row);
                const QString cpf = open->fieldByName(u"CPF"_s).toString();
                const int badge = open->fieldByName(u"CRACHA"_s).toInt();
                VisitRegistration::checkOut(dm, cpf, badge);
                log.write({u"OUT"_s, cpf, QString::number(badge)});
            }
        } catch (const std::exception &e) {
            // What the report shows, or what the open-badges window shows for
            // any failure of a check-out.
            log.write({u"OUTFAIL"_s, o.period ? clean(StandardErrorBox::text(QString::fromUtf8(e.what())))
                                              : u"Erro na Gravação e Baixa do Crachás."_s});
            QThread::msleep(100);
        }
        QThread::msleep(2 + rng.bounded(8));
    }
    return 0;
}

// ---- the controller ----------------------------------------------------

struct Attempt
{
    QString token, document, outcome, text, kind;
    QStringList visitor;   // name .. photo md5, as written
    int worker = 0;
    int badge = 0;
    int invitation = 0;               // registered with this invitation; 0: none
    bool invitationCounted = false;   // the desk was told its entry counted
    bool commitSent = false;          // the visit's commit was asked for
    bool visitorCommitSent = false;   // the visitor's commit was asked for
    bool ended = false;
    double ms = 0;
};

struct Report
{
    QStringList failures;   // broken properties
    void require(bool ok, const QString &what)
    {
        if (!ok && failures.size() < 50)
            failures.append(what);
        else if (!ok)
            failures.last() = u"(and more)"_s;
    }
};

QList<Attempt> readLog(const QString &path, int worker, int *checkouts, int *periods, int *checkoutFailures)
{
    QList<Attempt> attempts;
    QHash<QString, qsizetype> byToken;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return attempts;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const QStringList f = line.split(u'\t');
        if (f.value(0) == u"BEGIN"_s && f.size() >= 15) {
            Attempt a;
            a.token = f.at(1);
            a.document = f.at(2);
            a.badge = f.at(3).toInt();
            a.visitor = f.mid(4, 10);
            a.invitation = f.at(14).toInt();
            a.worker = worker;
            byToken.insert(a.token, attempts.size());
            attempts.append(a);
        } else if (f.value(0) == u"END"_s && f.size() >= 9 && byToken.contains(f.at(1))) {
            Attempt &a = attempts[byToken.value(f.at(1))];
            a.outcome = f.at(2);
            a.commitSent = f.at(3) == u"1"_s;
            a.ms = f.at(4).toDouble();
            a.visitorCommitSent = f.at(5) == u"1"_s;
            a.text = f.at(6);
            a.kind = f.at(7);
            a.invitationCounted = f.at(8) == u"1"_s;
            a.ended = true;
        } else if (f.value(0) == u"OUT"_s && checkouts) {
            ++*checkouts;
        } else if (f.value(0) == u"PERIOD"_s && periods) {
            ++*periods;
        } else if (f.value(0) == u"OUTFAIL"_s && checkoutFailures) {
            ++*checkoutFailures;
        }
    }
    return attempts;
}

QSqlDatabase openCheck(const TestDatabase &db)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(u"QIBASE"_s, u"check"_s);
    c.setHostName(db.server());
    c.setDatabaseName(db.path());
    c.setUserName(u"SYSDBA"_s);
    c.setPassword(TestDatabase::serverPassword());
    c.setConnectOptions(u"ISC_DPB_LC_CTYPE=WIN1252"_s);
    if (!c.open())
        qFatal("cannot open the database to check it: %s", qPrintable(c.lastError().text()));
    return c;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(p * double(values.size()))));
}

// Invitations 1..count of one host, valid from yesterday to tomorrow at
// any hour, of one to three entries.
void addInvitations(const TestDatabase &db, int count, quint32 seed)
{
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QIBASE"_s, u"invitations"_s);
        c.setHostName(db.server());
        c.setDatabaseName(db.path());
        c.setUserName(u"SYSDBA"_s);
        c.setPassword(TestDatabase::serverPassword());
        if (!c.open())
            qFatal("cannot open the database: %s", qPrintable(c.lastError().text()));
        c.transaction();
        QSqlQuery q(c);
        if (!q.exec(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('ANFITRIAO DA CARGA', 1)"_s))
            qFatal("%s", qPrintable(q.lastError().text()));
        QRandomGenerator rng(seed);
        for (int i = 1; i <= count; ++i) {
            q.prepare(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS, "
                      u"CODIGO_HASH, CRIADO_POR) VALUES (1, 1, ?, CURRENT_DATE - 1, CURRENT_DATE + 1, ?, "
                      u"LPAD(CAST(? AS VARCHAR(64)), 64, '0'), 'CARGA')"_s);
            q.addBindValue(u"CONVIDADO %1"_s.arg(i));
            q.addBindValue(1 + rng.bounded(3));
            q.addBindValue(QString::number(i));
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
        c.commit();
        c.close();
    }
    QSqlDatabase::removeDatabase(u"invitations"_s);
}

int runController(const Options &o, const QString &self)
{
    if (geteuid() != 0) {
        fprintf(stderr, "bench_load: killing and starting the server needs root, as scripts/test runs it\n");
        return 77;
    }
    if (!TestDatabase::startServer()) {
        fprintf(stderr, "bench_load: the Firebird server could not be started\n");
        return 2;
    }
    TestDatabase db(TestDatabase::Access::Server, true);
    if (!db.isValid()) {
        fprintf(stderr, "bench_load: %s\n", qPrintable(db.error()));
        return 2;
    }
    {
        QFile ini(stationFilePath());
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the station file");
        ini.write("[Quelmora]\r\nServer=127.0.0.1\r\nDatabase=" + db.path().toUtf8() + "\r\nPassword="
                  + TestDatabase::serverPassword().toUtf8() + "\r\n\r\n[Parametros]\r\nNomePortaria=CARGA\r\n");
    }
    if (o.invitations > 0)
        addInvitations(db, o.invitations, o.seed);
    QTemporaryDir logs;
    const QString stop = logs.filePath(u"stop"_s);
    const bool faults = o.kills > 0;

    QList<QProcess *> desks;
    QElapsedTimer wall;
    wall.start();
    auto start = [&](const QStringList &args) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(self, args);
        p->waitForStarted();
        return p;
    };
    for (int w = 0; w < o.workers; ++w) {
        QStringList args{u"--worker"_s, QString::number(w), u"--visits"_s, QString::number(o.visits),
                         u"--badges"_s, QString::number(o.badges), u"--seed"_s, QString::number(o.seed),
                         u"--invitations"_s, QString::number(o.invitations),
                         u"--log"_s, logs.filePath(u"desk-%1.log"_s.arg(w))};
        if (faults)
            args << u"--stop"_s << stop;
        desks.append(start(args));
    }
    QProcess *checkout = start({u"--checkout"_s, u"--seed"_s, QString::number(o.seed), u"--log"_s,
                                logs.filePath(u"checkout.log"_s), u"--stop"_s, stop});
    QProcess *period = start({u"--checkout"_s, u"--period"_s, u"--log"_s, logs.filePath(u"period.log"_s),
                              u"--stop"_s, stop});

    int killsDone = 0;
    QList<double> restartMs;
    Report report;
    if (faults) {
        QRandomGenerator rng(o.seed);
        QThread::msleep(1000);
        for (; killsDone < o.kills; ++killsDone) {
            QThread::msleep(150 + rng.bounded(1200));
            killServer();
            report.require(!serverRunning(), u"the server survived kill %1"_s.arg(killsDone + 1));
            QThread::msleep(rng.bounded(300));
            QElapsedTimer restart;
            restart.start();
            if (!TestDatabase::startServer()) {
                fprintf(stderr, "bench_load: the server did not start again after kill %d\n", killsDone + 1);
                break;
            }
            restartMs.append(double(restart.elapsed()));
            if ((killsDone + 1) % 10 == 0)
                fprintf(stderr, "bench_load: %d kills\n", killsDone + 1);
        }
        // A last stretch without faults: every desk must register again.
        QThread::msleep(3000);
        QFile(stop).open(QIODevice::WriteOnly);
    }
    for (QProcess *p : desks)
        p->waitForFinished(-1);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    QFile(stop).open(QIODevice::WriteOnly);
    checkout->waitForFinished(-1);
    period->waitForFinished(-1);

    // ---- what the desks were told, against the database -----------------
    const QList<QProcess *> processes = QList<QProcess *>(desks) << checkout << period;
    for (QProcess *p : processes)
        report.require(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                       u"process %1 crashed or failed"_s.arg(p->arguments().join(u' ')));
    report.require(killsDone == o.kills, u"only %1 of %2 kills done"_s.arg(killsDone).arg(o.kills));

    QList<Attempt> attempts;
    for (int w = 0; w < o.workers; ++w)
        attempts += readLog(logs.filePath(u"desk-%1.log"_s.arg(w)), w, nullptr, nullptr, nullptr);
    int checkouts = 0, periods = 0, checkoutFailures = 0, periodFailures = 0;
    readLog(logs.filePath(u"checkout.log"_s), -1, &checkouts, nullptr, &checkoutFailures);
    readLog(logs.filePath(u"period.log"_s), -1, nullptr, &periods, &periodFailures);
    report.require(attempts.size() > 0 && checkouts > 0 && periods > 0, u"a process did no work"_s);

    QSqlDatabase c = openCheck(db);
    if (o.tamper) {
        // The checks' own proof: a confirmed visit lost, a visit no desk
        // confirmed, and a visitor row overwritten must all be found.
        const auto first = std::find_if(attempts.cbegin(), attempts.cend(),
                                        [](const Attempt &a) { return a.outcome == u"OK"_s; });
        if (first == attempts.cend())
            qFatal("nothing confirmed to tamper with");
        c.transaction();
        QSqlQuery t(c);
        t.prepare(u"DELETE FROM VISITAS WHERE LIBERADO_POR = ?"_s);
        t.addBindValue(first->token);
        t.exec();
        t.exec(u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA, LIBERADO_POR) "
               u"VALUES ('0', 1, CURRENT_DATE, 0, 'ABERTO', 'TAMPERED')"_s);
        t.prepare(u"UPDATE VISITANTES SET NOME = 'TAMPERED' WHERE CPF = ?"_s);
        t.addBindValue(first->document);
        t.exec();
        if (o.invitations > 0)
            t.exec(u"INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, HORA_VISITA, PORTARIA) "
                   u"VALUES (1, '0', CURRENT_DATE, '00:00:01', 'TAMPERED')"_s);
        c.commit();
    }
    QHash<QString, int> stored;   // visits by token
    {
        QSqlQuery q(c);
        q.exec(u"SELECT LIBERADO_POR, COUNT(*) FROM VISITAS GROUP BY LIBERADO_POR"_s);
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toInt());
    }
    QHash<QString, const Attempt *> byToken;
    QHash<QString, QList<const Attempt *>> byDocument;
    QHash<QString, int> storedByRegistration;   // "W<desk>-<n>": every try of one registration
    for (const Attempt &a : attempts) {
        byToken.insert(a.token, &a);
        byDocument[a.document].append(&a);
        storedByRegistration[a.token.section(u'-', 0, 1)] += stored.value(a.token);
    }
    int ok = 0, precheck = 0, race = 0, failed = 0, failedStored = 0;
    QList<double> okMs;
    QHash<QString, int> failureTexts;
    for (const Attempt &a : attempts) {
        const int n = stored.value(a.token);
        report.require(a.ended, u"%1 never ended"_s.arg(a.token));
        if (a.outcome == u"OK"_s) {
            ++ok;
            okMs.append(a.ms);
            report.require(n == 1, u"confirmed %1 stored %2 times"_s.arg(a.token).arg(n));
        } else if (a.outcome == u"PRECHECK"_s || a.outcome == u"RACE"_s) {
            ++(a.outcome == u"RACE"_s ? race : precheck);
            report.require(n == 0, u"refused %1 stored"_s.arg(a.token));
        } else if (a.outcome == u"FAIL"_s) {
            ++failed;
            ++failureTexts[a.text];
            // Under load alone nothing may fail; with kills, only for want of
            // the server (lost, refused while it starts, or not there).
            report.require(faults, u"%1 failed without a fault: %2"_s.arg(a.token, a.text));
            report.require(a.kind == u"connection"_s || a.text.contains(u"connection rejected"_s),
                           u"%1 failed for another reason (%2): %3"_s.arg(a.token, a.kind, a.text));
            // A failure stores nothing: a visit whose commit answer was lost
            // is looked for by the desk and, when found, reported as
            // registered.
            report.require(n == 0,
                           u"failed %1 stored %2 times, commit sent: %3"_s.arg(a.token).arg(n).arg(a.commitSent));
            failedStored += n;
        }
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        report.require(byToken.contains(it.key()), u"visit %1 stored that no desk wrote"_s.arg(it.key()));
    // A registration the receptionist repeated after a failure is stored
    // once: the failure stored nothing.
    int storedTwice = 0;
    for (auto it = storedByRegistration.cbegin(); it != storedByRegistration.cend(); ++it) {
        storedTwice += it.value() > 1 ? 1 : 0;
        report.require(it.value() <= 1, u"registration %1 stored %2 times"_s.arg(it.key()).arg(it.value()));
    }

    {
        QSqlQuery q(c);
        q.exec(u"SELECT CRACHA, COUNT(*) FROM VISITAS WHERE SITUACAO_CRACHA = 'ABERTO' AND CRACHA > 0 "
               u"GROUP BY CRACHA HAVING COUNT(*) > 1"_s);
        while (q.next())
            report.require(false, u"badge %1 open %2 times"_s.arg(q.value(0).toInt()).arg(q.value(1).toInt()));
    }
    // Each check-out reported done closed one open visit, and a failed one
    // closed none: a check-out whose answer was lost is looked for by the
    // desk and reported as the database has it.
    {
        QSqlQuery q(c);
        q.exec(u"SELECT COUNT(*) FROM VISITAS WHERE SITUACAO_CRACHA = 'FECHADO'"_s);
        q.next();
        const int closed = q.value(0).toInt();
        report.require(closed == checkouts,
                       u"%1 visits closed for %2 check-outs (%3 failed)"_s.arg(closed).arg(checkouts).arg(
                           checkoutFailures));
    }

    // Each visitor row holds the last registration that surely wrote it, or
    // a later one that failed once the visitor's commit had been asked for.
    int visitorsChecked = 0;
    {
        QSqlQuery q(c);
        q.exec(u"SELECT CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, VISITADO, OBS, TIPO, "
               u"VECTO_INTEGRACAO, FOTO FROM VISITANTES"_s);
        QSet<QString> seen;
        while (q.next()) {
            const QString cpf = q.value(0).toString();
            seen.insert(cpf);
            QStringList row;
            for (int i = 1; i <= 8; ++i)
                row.append(q.value(i).toString());
            row << q.value(9).toDate().toString(Qt::ISODate) << md5(q.value(10).toByteArray());
            const QList<const Attempt *> list = byDocument.value(cpf);
            qsizetype last = -1;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i)->outcome == u"OK"_s || list.at(i)->outcome == u"RACE"_s)
                    last = i;
            bool matches = false;
            for (qsizetype i = qMax<qsizetype>(last, 0); i < list.size() && !matches; ++i) {
                const Attempt *a = list.at(i);
                const bool candidate = i == last || (i > last && a->outcome == u"FAIL"_s && a->visitorCommitSent);
                matches = candidate && a->visitor == row;
            }
            report.require(matches, u"visitor %1 holds %2"_s.arg(cpf, row.mid(0, 3).join(u'/')));
            ++visitorsChecked;
        }
        for (auto it = byDocument.cbegin(); it != byDocument.cend(); ++it) {
            const bool written = std::any_of(it.value().cbegin(), it.value().cend(), [](const Attempt *a) {
                return a->outcome == u"OK"_s || a->outcome == u"RACE"_s;
            });
            report.require(!written || seen.contains(it.key()), u"visitor %1 missing"_s.arg(it.key()));
        }
    }

    // Invitations: an entry is counted with its visit or not at all, and
    // never beyond what the invitation allows.
    int uses = 0, toldCounted = 0, toldNotCounted = 0;
    if (o.invitations > 0) {
        QSqlQuery q(c);
        q.exec(u"SELECT C.ID, C.ENTRADAS, C.ENTRADAS_USADAS, (SELECT COUNT(*) FROM CONVITES_USOS U "
               u"WHERE U.ID_CONVITE = C.ID) FROM CONVITES C"_s);
        while (q.next()) {
            const int id = q.value(0).toInt(), allowed = q.value(1).toInt(), counted = q.value(2).toInt(),
                      rows = q.value(3).toInt();
            uses += rows;
            report.require(counted == rows, u"invitation %1 counts %2 entries for %3 uses"_s.arg(id).arg(counted).arg(rows));
            report.require(allowed == 0 || rows <= allowed,
                           u"invitation %1 used %2 times of %3"_s.arg(id).arg(rows).arg(allowed));
        }
        q.exec(u"SELECT COUNT(*) FROM CONVITES_USOS U WHERE NOT EXISTS (SELECT 1 FROM VISITAS V "
               u"WHERE V.CPF = U.CPF AND V.DATA_VISITA = U.DATA_VISITA AND V.HORA_VISITA = U.HORA_VISITA "
               u"AND V.PORTARIA = U.PORTARIA)"_s);
        q.next();
        report.require(q.value(0).toInt() == 0, u"%1 uses without their visit"_s.arg(q.value(0).toInt()));
        // The invitations each stored visit used, by the visit's token.
        QHash<QString, QList<int>> usedBy;
        q.exec(u"SELECT V.LIBERADO_POR, U.ID_CONVITE FROM CONVITES_USOS U JOIN VISITAS V ON V.CPF = U.CPF "
               u"AND V.DATA_VISITA = U.DATA_VISITA AND V.HORA_VISITA = U.HORA_VISITA AND V.PORTARIA = U.PORTARIA"_s);
        while (q.next())
            usedBy[q.value(0).toString()].append(q.value(1).toInt());
        for (const Attempt &a : attempts) {
            if (a.outcome != u"OK"_s || a.invitation == 0)
                continue;
            ++(a.invitationCounted ? toldCounted : toldNotCounted);
            if (a.invitationCounted)
                report.require(usedBy.value(a.token).contains(a.invitation),
                               u"%1 was told invitation %2 counted, and no use is stored"_s.arg(a.token).arg(a.invitation));
        }
        // With a use for each visit told so, any other use is one no desk
        // was told of.
        report.require(uses == toldCounted, u"%1 uses stored for %2 entries confirmed"_s.arg(uses).arg(toldCounted));
    }

    // The faults were felt, and after its last failure each desk registered
    // again without a restart.
    if (faults) {
        report.require(failed > 0, u"no registration ever failed: the kills missed"_s);
        for (int w = 0; w < o.workers; ++w) {
            qsizetype lastFail = -1, lastOk = -1;
            for (qsizetype i = 0; i < attempts.size(); ++i) {
                if (attempts.at(i).worker != w)
                    continue;
                if (attempts.at(i).outcome == u"FAIL"_s)
                    lastFail = i;
                if (attempts.at(i).outcome == u"OK"_s)
                    lastOk = i;
            }
            report.require(lastOk > lastFail, u"desk %1 did not register again after its last failure"_s.arg(w));
        }
    }
    c.close();

    printf("desks %d, visits each %d, kills %d/%d, badges %d\n", o.workers, faults ? -1 : o.visits, killsDone,
           o.kills, o.badges);
    printf("registrations confirmed %d, refused by the badge check %d, refused by the database %d, failed %d "
           "(of which stored after a lost commit answer %d; registrations stored twice %d)\n",
           ok, precheck, race, failed, failedStored, storedTwice);
    printf("visitor rows checked %d; check-outs %d (failed %d), period queries %d (failed %d)\n", visitorsChecked,
           checkouts, checkoutFailures, periods, periodFailures);
    if (o.invitations > 0)
        printf("invitations %d: entries confirmed %d, stored without their invitation %d, uses stored %d\n",
               o.invitations, toldCounted, toldNotCounted, uses);
    printf("wall %.1f s; throughput %.1f confirmed registrations/s\n", seconds, double(ok) / seconds);
    printf("registration ms: median %.2f, p99 %.2f, slowest %.2f\n", percentile(okMs, 0.5), percentile(okMs, 0.99),
           okMs.isEmpty() ? 0.0 : *std::max_element(okMs.cbegin(), okMs.cend()));
    if (!restartMs.isEmpty())
        printf("server restart ms: median %.0f, slowest %.0f\n", percentile(restartMs, 0.5),
               *std::max_element(restartMs.cbegin(), restartMs.cend()));
    for (auto it = failureTexts.cbegin(); it != failureTexts.cend(); ++it)
        printf("  failure shown %d times: %s\n", it.value(), qPrintable(it.key()));
    if (o.tamper) {
        QStringList expected{u"stored 0 times"_s, u"visit TAMPERED stored that no desk wrote"_s,
                             u"holds TAMPERED"_s};
        if (o.invitations > 0)
            expected << u"1 uses without their visit"_s << u"invitation 1 counts"_s;
        bool all = true;
        for (const QString &e : expected) {
            const bool found = std::any_of(report.failures.cbegin(), report.failures.cend(),
                                           [&](const QString &f) { return f.contains(e); });
            printf("tampering found (%s): %s\n", qPrintable(e), found ? "yes" : "NO");
            all = all && found;
        }
        return all ? 0 : 1;
    }
    if (!report.failures.isEmpty()) {
        printf("PROPERTIES BROKEN:\n");
        for (const QString &f : report.failures)
            printf("  %s\n", qPrintable(f));
        return 1;
    }
    printf("all properties hold\n");
    qDeleteAll(desks);
    delete checkout;
    delete period;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Frames are drawn with text: the GUI library, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const Options o = parse(args);
    if (o.worker >= 0)
        return runWorker(o);
    if (o.checkout || o.period)
        return runCheckout(o);
    return runController(o, app.applicationFilePath());
}
