// "Pessoas no Local" from the open-badges window: time from the press of
// "Relatório" to the first page shown, time to save the whole PDF, and the
// peak memory of the desk process.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pessoas_no_local/bench_pessoas_no_local 500 300
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pessoas_no_local/bench_pessoas_no_local 50 300
//
// With --server (after the two numbers) the desk reaches the same file through the Firebird server on
// 127.0.0.1 (SYSDBA password from FIREBIRD_TEST_PASSWORD, default
// "brisktone"), as the stations of a site do. Embedded, the database engine
// and its page cache live in the desk's process: its peak then also counts
// every page the engine has read, up to the cache's size.
//
// QUELMORA_KEEP_REPORT=file.pdf keeps a copy of the PDF (and the preview as
// file.pdf.png).
//
// Builds (once) an embedded database beside the executable with the given
// number of badges out, each visitor with a 640 x 480 photo, and the given
// number of today's open visits without a badge; then measures in a fresh
// process of its own, so that filling the database does not count. Run it
// for both sizes: the peaks must stay close whatever the number of badges.
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StationFile.h"
#include "data/StoredProc.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/reports/ReportPreview.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory of this process, in MB.
double peakMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// A photo as the camera gives it: a face on a background, some detail.
QByteArray photo(int seed)
{
    QImage img(640, 480, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 200));
    g.setColorAt(1, QColor(240, 220, 180));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 40; ++i)
        p.fillRect(QRect((seed * 13 + i * 71) % 600, (i * 53) % 440, 40, 40),
                   QColor::fromHsv((seed + i * 29) % 360, 90, 160));
    p.setBrush(QColor(90, 60, 40));
    p.drawEllipse(QRect(220, 100, 200, 260));
    p.setPen(Qt::white);
    p.setFont(QFont(u"Arial"_s, 28));
    p.drawText(QRect(0, 400, 640, 60), Qt::AlignCenter, u"VISITANTE %1"_s.arg(seed));
    p.end();
    return Jpeg::encode(img, 90);
}

bool runIsql(const QString &database, const QString &script)
{
    QProcess isql;
    isql.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s, database});
    isql.waitForStarted();
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0) {
        std::fprintf(stderr, "isql failed: %s\n", isql.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The database with the badges and visits; false when it could not be made.
bool prepare(const QString &database, int badges, int withoutBadge)
{
    if (QFile::exists(database)) {
        // Made on another day: its visits without a badge are today's again.
        return runIsql(database, u"UPDATE VISITAS SET DATA_VISITA = CURRENT_DATE WHERE CRACHA = 0;\nCOMMIT;\n"_s);
    }
    QProcess create;
    create.start(u"bash"_s, {QString::fromUtf8(QUELMORA_SOURCE_DIR) + u"/db/create-database"_s, u"--demo"_s, database});
    if (!create.waitForFinished(60000) || create.exitCode() != 0)
        return false;
    qint64 bytes = 0;
    {
        FDConnection conn;
        conn.setParam(u"DriverID"_s, u"FB"_s);
        conn.setParam(u"Database"_s, database);
        conn.setParam(u"User_name"_s, u"SYSDBA"_s);
        StoredProc sp(&conn, u"VISITANTES_INS_UPD"_s,
                      {{u"CPF"_s}, {u"NOME"_s}, {u"EMPRESA"_s}, {u"TELEFONE"_s}, {u"RG"_s}, {u"ID_LOCAL_VISITADO"_s},
                       {u"VISITADO"_s}, {u"FOTO"_s}, {u"OBS"_s}, {u"TIPO"_s}, {u"VECTO_INTEGRACAO"_s}});
        for (int i = 1; i <= badges; ++i) {
            const QByteArray jpeg = photo(i);
            bytes += jpeg.size();
            sp.clearParams();
            sp.setParam(u"CPF"_s, QString::number(100000 + i));
            sp.setParam(u"NOME"_s, u"VISITANTE COM CRACHA %1"_s.arg(i));
            sp.setParam(u"EMPRESA"_s, u"EMPRESA %1"_s.arg(i % 20));
            sp.setParam(u"ID_LOCAL_VISITADO"_s, 1 + i % 5);
            sp.setParam(u"FOTO"_s, jpeg);
            sp.execProc();
        }
        conn.close();
    }
    std::printf("filled: %d photos of %.1f KB on average\n", badges, badges ? bytes / 1024.0 / badges : 0.0);
    // Visits and the visitors without a badge, by a loop inside the engine.
    return runIsql(database,
                   QStringLiteral("SET TERM ^ ;\n"
                                  "EXECUTE BLOCK AS DECLARE J INTEGER = 1; BEGIN\n"
                                  "WHILE (J <= %1) DO BEGIN\n"
                                  "INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA,\n"
                                  " SITUACAO_CRACHA, PORTARIA, LIBERADO_POR) VALUES (100000 + :J, MOD(:J, 5) + 1,\n"
                                  " 'MORADOR', CURRENT_DATE, DATEADD(:J SECOND TO TIME '07:00:00'), :J, 'ABERTO',\n"
                                  " 'PORTARIA PRINCIPAL', 'PORTEIRO'); J = J + 1; END\n"
                                  "J = 1;\n"
                                  "WHILE (J <= %2) DO BEGIN\n"
                                  "INSERT INTO VISITANTES (CPF, NOME, EMPRESA, ID_LOCAL_VISITADO) VALUES\n"
                                  " (200000 + :J, 'VISITANTE SEM CRACHA ' || :J, 'PRESTADORA', 1);\n"
                                  "INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA,\n"
                                  " SITUACAO_CRACHA, PORTARIA, LIBERADO_POR) VALUES (200000 + :J, MOD(:J, 5) + 1,\n"
                                  " 'SINDICO', CURRENT_DATE, DATEADD(:J * 60 SECOND TO TIME '06:00:00'), 0, 'ABERTO',\n"
                                  " 'PORTARIA PRINCIPAL', 'PORTEIRO'); J = J + 1; END END^\n"
                                  "SET TERM ; ^\nCOMMIT;\n")
                       .arg(badges)
                       .arg(withoutBadge));
}

int measure(QApplication &app, const QString &database, bool server)
{
    QFile ini(stationFilePath());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const QByteArray password = qEnvironmentVariable("FIREBIRD_TEST_PASSWORD", u"brisktone"_s).toUtf8();
    ini.write("[Quelmora]\r\nServer=" + QByteArray(server ? "127.0.0.1" : "") + "\r\nDatabase="
              + database.toUtf8() + (server ? "\r\nPassword=" + password : QByteArray())
              + "\r\n\r\n[Parametros]\r\nNomePortaria=PORTARIA PRINCIPAL\r\nCameraDemonstracao=SIM\r\n");
    ini.close();

    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->show();
    int result = 1;
    QTimer::singleShot(300, FormPrincipal, [&] {
        QTimer::singleShot(0, FormPrincipal, [&] {
            TFormCrachasAbertos *window = FormCrachasAbertos;
            const int listed = window->DBGrid1->model()->rowCount();
            const double before = peakMb();
            QElapsedTimer clock;
            double firstPage = -1, wholePdf = -1;
            int pages = 0;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
                if (!preview || !preview->isVisible())
                    return;
                poll.stop();
                // The window with its first page painted.
                const QPixmap shown = preview->grab();
                firstPage = clock.nsecsElapsed() / 1e9;
                if (const QByteArray keep = qgetenv("QUELMORA_KEEP_REPORT"); !keep.isEmpty())
                    shown.save(QString::fromLocal8Bit(keep) + u".png"_s);
                pages = preview->renderer().pageCount();
                const QString pdf = QCoreApplication::applicationDirPath() + u"/pessoas-no-local.pdf"_s;
                clock.restart();
                preview->renderer().renderToPdf(pdf);
                wholePdf = clock.nsecsElapsed() / 1e9;
                std::printf("PDF %.1f MB\n", QFile(pdf).size() / 1048576.0);
                if (const QByteArray keep = qgetenv("QUELMORA_KEEP_REPORT"); !keep.isEmpty())
                    QFile::copy(pdf, QString::fromLocal8Bit(keep));
                QFile::remove(pdf);
                preview->accept();
            });
            poll.start(1);
            clock.start();
            window->btnImpressao->click();
            std::printf("%d badges listed, %d pages: first page shown %.3f s, whole PDF saved %.3f s; "
                        "peak memory %.1f MB before the press, %.1f MB at the end\n",
                        listed, pages, firstPage, wholePdf, before, peakMb());
            result = firstPage >= 0 && wholePdf >= 0 ? 0 : 1;
            window->close();
        });
        std::printf("peak memory %.1f MB with the desk open\n", peakMb());
        FormPrincipal->btnBaixa->click();
        QCoreApplication::quit();
    });
    QApplication::exec();
    DeskStartup::finalise();
    QFile::remove(stationFilePath());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int badges = args.size() > 1 ? std::max(0, args.at(1).toInt()) : 500;
    const int withoutBadge = args.size() > 2 ? std::max(0, args.at(2).toInt()) : 300;
    const QString database =
        QCoreApplication::applicationDirPath() + u"/pessoas-%1-%2.fdb"_s.arg(badges).arg(withoutBadge);
    const bool server = args.contains(u"--server"_s);
    if (args.contains(u"--measure"_s))
        return measure(app, database, server);

    if (!prepare(database, badges, withoutBadge)) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(database));
        QFile::remove(database);
        return 1;
    }
    if (server) {
        // The server runs as its own user.
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList childArgs{QString::number(badges), QString::number(withoutBadge), u"--measure"_s};
    if (server)
        childArgs << u"--server"_s;
    child.start(QCoreApplication::applicationFilePath(), childArgs);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
