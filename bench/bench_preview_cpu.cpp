// CPU used by the desk while it shows the live picture of the demonstration
// camera at 640 x 480, 30 frames a second (the format a start switches to).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_preview_cpu/bench_preview_cpu [seconds]
//
// Prints the process's CPU time (all threads: the device's and the
// interface's) as a share of one core, and the frames drawn.
#include "bench/BenchStation.h"
#include "desk/DeskStartup.h"
#include "desk/devices/TVideoImage.h"
#include "desk/uFormPrincipal.h"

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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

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
