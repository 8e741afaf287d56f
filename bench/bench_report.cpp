// A period report with photos rendered to PDF: time and peak memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_report/bench_report 10000
//   QT_QPA_PLATFORM=offscreen build/bench/bench_report/bench_report 1000
//
// Builds (once) an embedded database beside the executable with the given
// number of visits by 200 visitors, each with a 320 x 240 photo, then
// renders the whole period to PDF. Run it for two sizes: the peak must not
// grow with the number of pages.
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/reports/ReportLayouts.h"
#include "ui/Jpeg.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// Linux gives ru_maxrss in kilobytes, as the highest resident size the process has reached so far.
// It never falls, so a later reading can only show growth beyond an earlier peak. RUSAGE_SELF
// leaves out the child processes.
static long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1. The count also goes into the
    // file name, so each size keeps its own database.
    const int visits = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const QString folder = QCoreApplication::applicationDirPath();
    const QString database = folder + u"/report-%1.fdb"_s.arg(visits);
    // Taken before anything can create the file, since both the creation and the filling depend on
    // it. A file that exists is used as it is, without checking its contents.
    const bool fresh = !QFile::exists(database);
    try {
    if (fresh) {
        QProcess create;
        create.start(u"bash"_s, {QString::fromUtf8(QUELMORA_SOURCE_DIR) + u"/db/create-database"_s, u"--demo"_s, database});
        create.waitForFinished(60000);
    }
    FDConnection conn;
    conn.setParam(u"DriverID"_s, u"FB"_s);
    conn.setParam(u"Database"_s, database);
    conn.setParam(u"User_name"_s, u"SYSDBA"_s);
    conn.setParam(u"Password"_s, u"brisktone"_s);
    if (fresh) {
        StoredProc sp(&conn, u"VISITANTES_INS_UPD"_s,
                      {{u"CPF"_s}, {u"NOME"_s}, {u"EMPRESA"_s}, {u"TELEFONE"_s}, {u"RG"_s}, {u"ID_LOCAL_VISITADO"_s},
                       {u"VISITADO"_s}, {u"FOTO"_s}, {u"OBS"_s}, {u"TIPO"_s}, {u"VECTO_INTEGRACAO"_s}});
        for (int i = 0; i < 200; ++i) {
            QImage face(320, 240, QImage::Format_RGB888);
            QPainter p(&face);
            // The remainder keeps the hue below 360, and as 7 and 360 share no factor, the 200
            // faces all get different hues: visitor 60 gets 420 % 360 = 60.
            p.fillRect(face.rect(), QColor::fromHsv(i * 7 % 360, 120, 220));
            p.setBrush(QColor(90, 60, 40));
            p.drawEllipse(QRect(110, 40, 100, 150));
            p.end();
            sp.clearParams();
            // The numbers 0 to 199 match MOD(:J, 200) in the visits below; the report's inner join
            // drops a visit whose CPF has no visitor.
            sp.setParam(u"CPF"_s, QString::number(i));
            sp.setParam(u"NOME"_s, u"VISITANTE %1"_s.arg(i));
            sp.setParam(u"EMPRESA"_s, u"EMPRESA %1"_s.arg(i % 20));
            sp.setParam(u"ID_LOCAL_VISITADO"_s, 1 + i % 5);
            sp.setParam(u"FOTO"_s, Jpeg::encode(face, 90));
            sp.setParam(u"OBS"_s, u"visitante frequente"_s);
            sp.execProc();
        }
        // Lets go of the database before isql, another process, opens the same file.
        conn.close();
        // The visits are made by a loop inside the engine, through isql.
        QProcess isql;
        // With -b isql stops at the first error and returns a failing exit code, which the check
        // below relies on.
        isql.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s, database});
        isql.waitForStarted();
        // Visit J = 205 belongs to CPF 5, place 1, on 10 February (205 mod 28 = 9 days after the
        // 1st) at 08:03:25. The remainders keep every date inside the period queried below and
        // every entry at 17:59:59 or earlier, before the fixed exit at 18:00:00.
        isql.write(QStringLiteral(
                       "SET TERM ^ ;\n"
                       "EXECUTE BLOCK AS DECLARE J INTEGER = 0; BEGIN\n"
                       "WHILE (J < %1) DO BEGIN\n"
                       "INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA,\n"
                       " SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES (MOD(:J, 200), MOD(:J, 5) + 1,\n"
                       " 'MORADOR', DATEADD(MOD(:J, 28) DAY TO DATE '2026-02-01'),\n"
                       " DATEADD(MOD(:J, 36000) SECOND TO TIME '08:00:00'), 0, 'FECHADO', '18:00:00',\n"
                       " 'PORTARIA PRINCIPAL', 'PORTEIRO'); J = J + 1; END END^\n"
                       "SET TERM ; ^\nCOMMIT;\n")
                       .arg(visits)
                       .toUtf8());
        // End of input makes isql leave; without it the wait below would last its full ten
        // minutes.
        isql.closeWriteChannel();
        if (!isql.waitForFinished(600000) || isql.exitCode() != 0) {
            std::fprintf(stderr, "filling the visits failed: %s\n", isql.readAllStandardError().constData());
            // A half-filled file left here would pass for a finished database on the next run.
            QFile::remove(database);
            return 1;
        }
    }

    FDQuery period(&conn, {u"SELECT VISITAS.CPF, VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.HORA_SAIDA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR,"_s,
                           u"VISITAS.ID_LOCAL_VISITADO, VISITANTES.TIPO, VISITANTES.VECTO_INTEGRACAO, VISITANTES.NOME, VISITANTES.FOTO, VISITANTES.EMPRESA, VISITANTES.OBS, LOCALIDADES.LOCALIDADE"_s,
                           u"FROM (VISITAS INNER JOIN LOCALIDADES ON VISITAS.ID_LOCAL_VISITADO = LOCALIDADES.ID) INNER JOIN VISITANTES ON VISITAS.CPF = VISITANTES.CPF"_s,
                           u"WHERE VISITAS.DATA_VISITA >=:D1 AND VISITAS.DATA_VISITA <=:D2"_s,
                           u"ORDER BY VISITAS.DATA_VISITA, VISITAS.HORA_VISITA"_s});
    // Read as the period reports window reads it: a batch at a time, the
    // rows of each page released once it is drawn.
    period.setFetchOnDemand(100);
    period.setParam(u"D1"_s, QDate(2026, 2, 1));
    period.setParam(u"D2"_s, QDate(2026, 2, 28));
    QElapsedTimer timer;
    timer.start();
    period.open();
    Report::Renderer report(ReportLayouts::visitantePorPeriodo(), &period);
    report.setTotalRows(period.countAll());
    // Released rows cannot be read again, so going back to the first one means running the query
    // anew. The lambda holds a reference, so the query must outlive the renderer.
    report.setRewind([&period] {
        period.close();
        period.open();
    });
    // Covers opening and counting; rows fetched while pages are drawn count as render time.
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    // On a fresh database this peak already includes drawing and encoding the photos.
    const long beforeRender = peakKb();
    timer.restart();
    const QString pdf = folder + u"/report-%1.pdf"_s.arg(visits);
    report.renderToPdf(pdf);
    const double renderSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("%d visits, %d pages: query %.2f s, render to PDF %.2f s (%.1f pages a second), "
                "PDF %.1f MB; peak memory %.1f MB before rendering, %.1f MB after\n",
                period.recordCount(), report.pageCount(), readSeconds, renderSeconds,
                report.pageCount() / renderSeconds, QFile(pdf).size() / 1048576.0, beforeRender / 1024.0,
                peakKb() / 1024.0);
    QFile::remove(pdf);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // The connection and queries are already destroyed here, as they live inside the try
        // block. The database goes even if an earlier run built it, so the next run starts afresh.
        QFile::remove(database);
        return 1;
    }
    return 0;
}
