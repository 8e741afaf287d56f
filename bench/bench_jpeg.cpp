// Encoding a 640 x 480 camera frame at quality 90: ours (libjpeg called in
// process) next to the library's own cjpeg on the same pixels.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_jpeg
//
// cjpeg runs as a process per encode, so its figure includes starting it;
// BM_CjpegStartOnly (cjpeg on a 1 x 1 picture) shows that share.
#include "ui/Jpeg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QImage frame()
{
    QImage img(640, 480, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor(30, 60, 180));
    g.setColorAt(1, QColor(240, 210, 60));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 40; ++i)
        p.fillRect(QRect((i * 37) % 600, (i * 53) % 440, 40, 40), QColor::fromHsv((i * 29) % 360, 200, 220));
    return img;
}

QTemporaryDir *g_dir = nullptr;

void BM_EncodeOurs(benchmark::State &state)
{
    const QImage img = frame();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray jpeg = Jpeg::encode(img, 90);
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg.constData());
    }
    state.counters["jpeg_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);

void runCjpeg(benchmark::State &state, const QImage &img, const QString &name)
{
    const QString cjpeg = QStandardPaths::findExecutable(u"cjpeg"_s);
    const QString ppm = g_dir->filePath(name);
    img.save(ppm, "PPM");
    if (cjpeg.isEmpty()) {
        state.SkipWithError("cjpeg not installed (libjpeg-turbo-progs)");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(cjpeg, {u"-quality"_s, u"90"_s, ppm});
        p.waitForFinished();
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}

void BM_Cjpeg(benchmark::State &state)
{
    runCjpeg(state, frame(), u"frame.ppm"_s);
}
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CjpegStartOnly(benchmark::State &state)
{
    QImage tiny(1, 1, QImage::Format_RGB888);
    tiny.fill(Qt::gray);
    runCjpeg(state, tiny, u"tiny.ppm"_s);
}
BENCHMARK(BM_CjpegStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
