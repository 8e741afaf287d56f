// CPU used by the desk while it shows the live picture of the demonstration
// camera at 640 x 480, 30 frames a second (the format a start switches to).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_preview_cpu/bench_preview_cpu [seconds]
//   QT_QPA_PLATFORM=offscreen build/bench/bench_preview_cpu/bench_preview_cpu [seconds] --esperados
//
// Prints the process's CPU time (all threads: the device's and the
// interface's) as a share of one core, and the frames drawn. With
// --esperados the camera shows an invitation's QR code (one that holds
// today) and the figure is taken twice: with the main window alone, then
// with the expected-visitors window open, reading the frames for the code.
#include "bench/BenchStation.h"
#include "../tests/support/QrPicture.h"
#include "desk/DeskStartup.h"
#include "desk/devices/TVideoImage.h"
#include "desk/uFormPrincipal.h"
#include "desk/invitations/uFormEsperados.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/U_DM.h"


#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

static double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

namespace {

const QString code = u"40718265930184726351"_s;

// The code as a printed QR code, beside the program, for the camera to show.
void writeCodePicture(const QString &path)
{
    qrPicture(code, 300).save(path);
}

// An invitation of that code holding today, once.
void addInvitation()
{
    FDQuery exists(DM->FDConn, {u"SELECT COUNT(*) AS N FROM CONVITES WHERE CODIGO_HASH = :H"_s});
    exists.setParam(u"H"_s, Invitations::codeHash(code));
    exists.open();
    if (exists.value(0, u"N"_s).toInt() > 0)
        return;
    FDQuery host(DM->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) SELECT FIRST 1 'SRA. BENCH', ID "
                              u"FROM LOCALIDADES ORDER BY ID"_s});
    host.execute();
    FDQuery add(DM->FDConn, {u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, "
                             u"ENTRADAS, CODIGO_HASH, CRIADO_POR) SELECT FIRST 1 ID, ID_LOCALIDADE, 'CONVIDADO', "
                             u"DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(3650 DAY TO CURRENT_DATE), 0, :H, 'BENCH' "
                             u"FROM ANFITRIOES ORDER BY ID DESC"_s});
    add.setParam(u"H"_s, Invitations::codeHash(code));
    add.execute();
}

struct Figure
{
    double cpuStart = 0;
    int framesStart = 0;
    QElapsedTimer wall;

    void start()
    {
        cpuStart = cpuSeconds();
        framesStart = FormPrincipal->VideoImage->framesDrawn();
        wall.start();
    }
    void print(const char *what) const
    {
        const double cpu = cpuSeconds() - cpuStart;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const int frames = FormPrincipal->VideoImage->framesDrawn() - framesStart;
        std::printf("%s: video %dx%d, %.1f s: CPU %.1f %% of one core, %d frames drawn (%.1f a second)\n", what,
                    FormPrincipal->VideoImage->fWidth(), FormPrincipal->VideoImage->fHeight(), elapsed,
                    100.0 * cpu / elapsed, frames, frames / elapsed);
    }
};

// The main window alone, then with the expected visitors open.
int measureWithExpectedVisitors(QApplication &app, int seconds)
{
    const QString picture = QCoreApplication::applicationDirPath() + u"/convite-bench.png"_s;
    writeCodePicture(picture);
    prepareBenchStation("CameraDemonstracao=convite-bench.png\r\nNomePortaria=BENCH\r\n");
    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->showMaximized();
    addInvitation();

    Figure alone, open;
    QTimer::singleShot(500, [&] {
        FormPrincipal->btnStart->click();
        QTimer::singleShot(1000, [&] {
            alone.start();
            QTimer::singleShot(seconds * 1000, [&] {
                alone.print("main window alone");
                // Modal: what follows runs in the window's own event loop.
                QTimer::singleShot(0, [&] {
                    QTimer::singleShot(1000, [&] {
                        open.start();
                        QTimer::singleShot(seconds * 1000, [&] {
                            open.print("expected visitors open");
                            std::printf("rows selected by the code read: %s\n",
                                        FormEsperados->gridEsperados->selectionModel()->hasSelection() ? "yes" : "no");
                            FormEsperados->reject();
                        });
                    });
                });
                FormPrincipal->btnEsperados->click();
                FormPrincipal->VideoImage->VideoStop();
                QCoreApplication::quit();
            });
        });
    });
    const int result = QApplication::exec();
    DeskStartup::finalise();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (app.arguments().contains(u"--esperados"_s))
        return measureWithExpectedVisitors(app, seconds);

    prepareBenchStation("CameraDemonstracao=SIM\r\n");

    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->showMaximized();

    double cpuStart = 0;
    int framesStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(500, [&] {
        FormPrincipal->btnStart->click();   // switches to 640 x 480
        // Let the stream settle before measuring.
        QTimer::singleShot(1000, [&] {
            cpuStart = cpuSeconds();
            framesStart = FormPrincipal->VideoImage->framesDrawn();
            wall.start();
            QTimer::singleShot(seconds * 1000, [&] {
                const double cpu = cpuSeconds() - cpuStart;
                const double elapsed = double(wall.elapsed()) / 1000.0;
                const int frames = FormPrincipal->VideoImage->framesDrawn() - framesStart;
                std::printf("video %dx%d, %.1f s: CPU %.1f %% of one core, %d frames drawn (%.1f a second)\n",
                            FormPrincipal->VideoImage->fWidth(), FormPrincipal->VideoImage->fHeight(),
                            elapsed, 100.0 * cpu / elapsed, frames, frames / elapsed);
                FormPrincipal->VideoImage->VideoStop();
                QCoreApplication::quit();
            });
        });
    });
    const int result = QApplication::exec();
    DeskStartup::finalise();
    return result;
}
