// The retention run of the utility's privacy tab on the large database, as
// a person runs it: the real window on the offscreen platform, "Anonimizar
// antigos" pressed and its question answered Yes. Measures the visitors
// anonymised per second, the total time, the process's memory as the run
// goes on (resident size at every tenth of the run, and the peak), and the
// longest time the window went without painting while a timer asked it to
// repaint every 10 ms.
//
// On a copy of the large database (never on the original), brought up to
// date and with half of the visitors older than the period:
//
//   cp LARGE.fdb /tmp/large-copy.fdb   (LARGE.fdb made by bench/generate-large-database)
//   db/upgrade-database /tmp/large-copy.fdb
//   build/bench/bench_privacy/bench_privacy --prepare /tmp/large-copy.fdb [FIRST_TENTH]
//   build/bench/bench_privacy/bench_privacy /tmp/large-copy.fdb
//
// --prepare moves every visit of the visitors with an even number six years
// back (all older than 24 months) and every visit of the others into the
// last 23 months, a hundred thousand visitors per transaction; every
// visitor of bench/generate-large-database has five visits, so exactly half
// of the visitors are older than the period.
#include "../tests/support/ModalAnswerer.h"

#include "data/DataModuleBase.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StationFile.h"
#include "ui/Messages.h"
#include "util/uDM.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

long statusKb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

void writeStation(const QString &database)
{
    QFile ini(stationFilePath());
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[Quelmora]\r\nServer=\r\nDatabase=" + database.toUtf8()
                  + "\r\n\r\n[Parametros]\r\nNomePortaria=BENCH\r\n");
}

// From the given tenth on, so that an interrupted preparation goes on.
int prepare(const QString &database, int firstPart)
{
    FDConnection conn;
    conn.setParam(u"DriverID"_s, u"FB"_s);
    conn.setParam(u"Database"_s, database);
    conn.setParam(u"User_name"_s, u"SYSDBA"_s);
    QElapsedTimer clock;
    clock.start();
    for (int part = firstPart; part < 10; ++part) {
        FDQuery q(&conn, {u"UPDATE VISITAS SET DATA_VISITA = IIF(MOD(CAST(CPF AS BIGINT), 2) = 0,"_s,
                          u"  DATEADD(-6 YEAR TO DATA_VISITA),"_s,
                          u"  DATEADD(MOD(DATEDIFF(DAY FROM DATE '2021-01-01' TO DATA_VISITA), 690) DAY"_s,
                          u"          TO DATEADD(-23 MONTH TO CURRENT_DATE)))"_s,
                          u"WHERE CPF >= :DE AND CPF < :ATE"_s});
        q.setParam(u"DE"_s, u"%1"_s.arg(part * 100000, 11, 10, QLatin1Char('0')));
        q.setParam(u"ATE"_s, u"%1"_s.arg((part + 1) * 100000, 11, 10, QLatin1Char('0')));
        const int changed = q.execute();
        std::printf("prepare: part %d, %d visits moved, %.1f s\n", part, changed, clock.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Util"_s);
    const QStringList args = app.arguments();
    if ((args.size() == 3 || args.size() == 4) && args.at(1) == u"--prepare"_s)
        return prepare(args.at(2), args.size() == 4 ? args.at(3).toInt() : 0);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_privacy [--prepare] DATABASE\n");
        return 2;
    }
    writeStation(args.at(1));
    TDataModuleBase::setFailureReporter(&Messages::plain);
    Util::DM = new Util::UtilDataModule;
    Form_Principal = new TForm_Principal;
    Form_Principal->show();
    auto *tab = Form_Principal->findChild<TFramePrivacidade *>(u"tabPrivacidade"_s);
    Form_Principal->PageControl1->setCurrentWidget(tab);
    tab->spnMeses->setValue(24);

    ModalAnswerer answerer;
    answerer.answerWith(QMessageBox::Yes);

    // Paints of the window, asked for every 10 ms; resident size sampled.
    struct Watch : QObject
    {
        QElapsedTimer clock;
        qint64 lastPaint = -1;
        qint64 longestGap = 0;
        qint64 gapEndedAt = 0;
        long paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                const qint64 now = clock.elapsed();
                if (lastPaint >= 0 && now - lastPaint > longestGap) {
                    longestGap = now - lastPaint;
                    gapEndedAt = now;
                }
                lastPaint = now;
                ++paints;
            }
            return false;
        }
    } watch;
    watch.clock.start();
    tab->pbRetencao->installEventFilter(&watch);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, tab->pbRetencao, [&] { tab->pbRetencao->update(); });
    repaint.start(10);
    app.processEvents();

    const long rssBefore = statusKb("VmRSS:");
    QList<QPair<int, long>> rssAt;   // percent done, resident kB
    QObject::connect(tab->pbRetencao, &QProgressBar::valueChanged, &app, [&](int value) {
        const int max = tab->pbRetencao->maximum();
        const int percent = max > 0 ? int(qint64(value) * 100 / max) : 0;
        if (rssAt.isEmpty() || percent / 10 > rssAt.last().first / 10)
            rssAt.append({percent, statusKb("VmRSS:")});
    });

    // The count runs in the background too; the run begins when the
    // question is answered and "Cancelar" is enabled.
    QElapsedTimer total;
    qint64 runStartedMs = -1;
    QObject::connect(&repaint, &QTimer::timeout, &app, [&] {
        if (runStartedMs < 0 && tab->btnCancelarRetencao->isEnabled())
            runStartedMs = total.elapsed();
    });
    total.start();
    watch.lastPaint = watch.clock.elapsed();
    tab->btnRetencao->click();
    while (tab->retencaoEmAndamento())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double totalSeconds = total.elapsed() / 1000.0;
    const double askedSeconds = runStartedMs / 1000.0;
    const double runSeconds = totalSeconds - askedSeconds;
    for (int i = 0; i < 20; ++i)   // the closing box
        app.processEvents(QEventLoop::AllEvents, 10);
    repaint.stop();

    FDQuery audit(Util::DM->FDConn, {u"SELECT FIRST 1 QUANTIDADE FROM AUDITORIA_PRIVACIDADE"_s,
                                     u"WHERE OPERACAO = 'RETENCAO' ORDER BY ID DESC"_s});
    audit.open();
    const int done = audit.value(0, u"QUANTIDADE"_s).toInt();

    std::printf("messages:\n");
    for (const QString &t : answerer.texts())
        std::printf("  %s\n", qPrintable(QString(t).replace(u'\n', u" / "_s)));
    std::printf("visitors anonymised: %d\n", done);
    std::printf("count and question (count on the worker thread): %.2f s\n", askedSeconds);
    std::printf("run (batches on the worker thread): %.2f s, %.0f visitors/s\n", runSeconds,
                runSeconds > 0 ? done / runSeconds : 0.0);
    std::printf("total from the click: %.2f s\n", totalSeconds);
    std::printf("window paints: %ld, longest time without painting: %lld ms (ended %.1f s after start)\n",
                watch.paints, watch.longestGap, watch.gapEndedAt / 1000.0);
    std::printf("resident size before: %ld kB\n", rssBefore);
    for (const auto &p : rssAt)
        std::printf("resident size at %3d%%: %ld kB\n", p.first, p.second);
    std::printf("peak resident size (VmHWM): %ld kB\n", statusKb("VmHWM:"));
    delete Form_Principal;
    delete Util::DM;
    return 0;
}
