// Reading an invitation's QR code in one 640 x 480 webcam frame, as the
// expected-visitors window does a few times a second while it is open: a
// frame with a code held before the camera (large and small), and a frame
// without any, which is what the window reads most of the time.
//
//   build/bench/bench_qr
//
// The median of the repetitions is the figure to quote.
#include "../tests/support/QrPicture.h"
#include "desk/devices/QrReader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>


#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString code = u"40718265930184726351"_s;

// A sheet with the code on a desk, at the given side in pixels.
QImage frameWithCode(int side)
{
    const QImage qr = qrPicture(code, side, 0, QColor(20, 20, 25), QColor(235, 235, 228));
    QImage frame(640, 480, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient desk(0, 0, 640, 480);
    desk.setColorAt(0, QColor(120, 96, 70));
    desk.setColorAt(1, QColor(70, 52, 40));
    p.fillRect(frame.rect(), desk);
    const QRect sheet(320 - side / 2 - 30, 240 - side / 2 - 30, side + 60, side + 60);
    p.fillRect(sheet, QColor(235, 235, 228));
    p.drawImage(QPoint(320 - qr.width() / 2, 240 - qr.height() / 2), qr);
    return frame;
}

// A visitor before the camera and no code.
QImage frameWithoutCode()
{
    QImage frame(640, 480, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor(160, 170, 190));
    g.setColorAt(1, QColor(240, 220, 180));
    p.fillRect(frame.rect(), g);
    p.setBrush(QColor(90, 60, 40));
    p.drawEllipse(QRect(220, 100, 200, 260));
    p.setBrush(QColor(40, 60, 120));
    p.drawRect(QRect(160, 360, 320, 120));
    return frame;
}

void read(benchmark::State &state, const QImage &frame, bool expectCode)
{
    QString text;
    for (auto _ : state) {
        text = QrCode::read(frame);
        benchmark::DoNotOptimize(text.size());
    }
    if ((text == code) != expectCode)
        state.SkipWithError("the frame was not read as expected");
}

void BM_QrFrameWithCode(benchmark::State &state)
{
    read(state, frameWithCode(int(state.range(0))), true);
}
BENCHMARK(BM_QrFrameWithCode)->Arg(300)->Arg(120)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_QrFrameWithoutCode(benchmark::State &state)
{
    read(state, frameWithoutCode(), false);
}
BENCHMARK(BM_QrFrameWithoutCode)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
