// Time from process start to the desk's main window first painted, on an
// embedded demonstration database beside the benchmark's executable.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup/bench_startup
//
// Each iteration starts this executable again with "--child", which runs the
// desk's start-up sequence and ends at the main window's first paint.
#include "bench/BenchStation.h"
#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"

#include <QApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();

    struct FirstPaint : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                QCoreApplication::exit(0);
            return false;
        }
    } firstPaint;
    FormPrincipal->installEventFilter(&firstPaint);
    FormPrincipal->showMaximized();
    const int result = QApplication::exec();
    DeskStartup::finalise();
    return result;
}

QString g_self;

void BM_StartToMainWindowShown(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(g_self, {u"--child"_s});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the desk did not start");
            break;
        }
    }
}
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    prepareBenchStation("NomePortaria=PORTARIA PRINCIPAL\r\nImprimeEtiqueta=SIM\r\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
