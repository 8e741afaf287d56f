// The utility's statistics tab on the large database, as a person uses it:
// the real window on the offscreen platform, the period typed and
// "Atualizar" pressed, or "Exportar Planilha" with a file chosen. Measures
// the time from the click until the figures and the five charts are shown
// and painted (or the spreadsheet is written), and the longest time the
// window went without painting meanwhile (a timer asks it to repaint every
// 10 ms). The peak memory is the process's, read by /usr/bin/time -v; the
// database is opened embedded, so it includes the engine's own. For the
// spreadsheet the program also prints the peak of the export alone.
//
// On a copy of the large database made by bench/generate-large-database
// (never on the original: the statistics count past days ahead into their
// own tables), brought up to date, which counts the days already stored:
//
//   bench/generate-large-database LARGE.fdb && cp LARGE.fdb COPY.fdb
//   time db/upgrade-database COPY.fdb
//   /usr/bin/time -v build/bench/bench_statistics/bench_statistics COPY.fdb 2024-01-01 2024-12-31
//   /usr/bin/time -v build/bench/bench_statistics/bench_statistics COPY.fdb 2021-01-01 2025-12-31
//   /usr/bin/time -v build/bench/bench_statistics/bench_statistics COPY.fdb 2024-03-01 2024-04-06 --xlsx
//   (and 2024-03-01 2024-03-04 --xlsx, a tenth of the visits, for the memory's growth with the rows)
//
// A year counted afresh: remove its counted days first, and sweep the
// database so that the engine's garbage collection does not run meanwhile:
//
//   echo "DELETE FROM ESTATISTICAS_GRUPOS WHERE DIA BETWEEN '2024-01-01' AND '2024-12-31';
//         DELETE FROM ESTATISTICAS_DIAS WHERE DIA BETWEEN '2024-01-01' AND '2024-12-31';
//         COMMIT;" | isql-fb -q COPY.fdb && gfix -sweep COPY.fdb
//
// The counting of a database without the counted days (every visit of the
// period read each time): the same commands on a copy not brought up to
// date.
#include "../tests/support/ModalAnswerer.h"

#include "data/DataModuleBase.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StationFile.h"
#include "ui/Messages.h"
#include "util/uDM.h"
#include "util/uEstatisticas.h"
#include "util/uPrincipal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// A line of /proc/self/status, in kB ("VmRSS", "VmHWM").
long statusKb(const char *name)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak resident size afresh at the present size (Linux).
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
} // namespace


int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Util"_s);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s DATABASE FIRST LAST [--xlsx]\n", argv[0]);
        return 2;
    }
    const QString database = QFileInfo(args.at(1)).absoluteFilePath();
    const QDate first = QDate::fromString(args.at(2), Qt::ISODate);
    const QDate last = QDate::fromString(args.at(3), Qt::ISODate);
    const bool xlsx = args.contains(u"--xlsx"_s);

    QFile ini(stationFilePath());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    ini.write("[Quelmora]\r\nServer=\r\nDatabase=" + database.toUtf8()
              + "\r\n\r\n[Parametros]\r\nNomePortaria=BENCH\r\n");
    ini.close();

    TDataModuleBase::setFailureReporter(&Messages::plain);
    ModalAnswerer answerer;
    Util::DM = new Util::UtilDataModule;
    Form_Principal = new TForm_Principal;
    Form_Principal->show();
    auto *tab = Form_Principal->findChild<TFrameEstatisticas *>(u"tabEstatisticas"_s);
    {
        // The first show counts the last 30 days by the server's date.
        QSignalSpy shown(tab, &TFrameEstatisticas::atualizado);
        Form_Principal->PageControl1->setCurrentWidget(tab);
        shown.wait(600000);
    }
    tab->dtEstatInicio->setDate(first);
    tab->dtEstatFim->setDate(last);

    // The longest stretch without a paint while the work runs.
    QElapsedTimer sincePaint, total;
    qint64 longestGap = 0;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        tab->lblEstatSituacao->repaint();
        longestGap = qMax(longestGap, sincePaint.restart());
    });

    total.start();
    sincePaint.start();
    repaint.start(10);
    if (!xlsx) {
        QSignalSpy done(tab, &TFrameEstatisticas::atualizado);
        tab->btnAtualizar->click();
        done.wait(600000);
        repaint.stop();
        tab->grab();   // the figures and the five charts painted
        const qint64 ms = total.elapsed();
        if (const QByteArray folder = qgetenv("QUELMORA_SCREENSHOTS"); !folder.isEmpty()) {
            Form_Principal->resize(1366, 900);
            Form_Principal->grab().save(QString::fromLocal8Bit(folder) + u"/estatisticas-%1-%2.png"_s.arg(args.at(2), args.at(3)));
        }
        std::printf("period %s to %s: %s, %s, %s, %s\n", qPrintable(args.at(2)), qPrintable(args.at(3)),
                    qPrintable(tab->lblEstatVisitas->text()), qPrintable(tab->lblEstatVisitantes->text()),
                    qPrintable(tab->lblEstatPrimeiraVisita->text()), qPrintable(tab->lblEstatPermanencia->text()));
        std::printf("time to show: %lld ms; longest time without painting: %lld ms\n", ms, longestGap);
        std::printf("messages: %s\n", qPrintable(answerer.texts().join(u" | "_s)));
    } else {
        QSignalSpy done(tab, &TFrameEstatisticas::atualizado);
        tab->btnAtualizar->click();
        done.wait(600000);
        const qint64 counted = total.elapsed();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"estatisticas.xlsx"_s);
        answerer.chooseFile(path);
        // The counting's own peak (the engine sorts the period's groups)
        // is not the spreadsheet's: the peak starts again here.
        const long before = statusKb("VmRSS");
        resetPeak();
        QElapsedTimer writing;
        writing.start();
        tab->btnExportarPlanilha->click();
        while (tab->emAndamento() || (answerer.texts().isEmpty() || !answerer.texts().last().startsWith(u"Planilha"_s)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        repaint.stop();
        std::printf("period %s to %s: %s (counted in %lld ms)\n", qPrintable(args.at(2)), qPrintable(args.at(3)),
                    qPrintable(tab->lblEstatVisitas->text()), counted);
        std::printf("spreadsheet: %lld ms, %lld bytes; longest time without painting: %lld ms\n",
                    writing.elapsed(), QFileInfo(path).size(), longestGap);
        std::printf("resident before the spreadsheet: %ld kB; peak while writing it: %ld kB\n", before,
                    statusKb("VmHWM"));
        std::printf("messages: %s\n", qPrintable(answerer.texts().join(u" | "_s)));
    }
    delete Form_Principal;
    delete Util::DM;
    return 0;
}
