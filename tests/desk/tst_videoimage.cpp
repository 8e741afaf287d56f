// The webcam object with the demonstration device: device choice, format
// list, frames drawn on the user-interface thread, newest frame only.
#include "desk/devices/DemoCamera.h"
#include "ui/PictureBox.h"
#include "desk/devices/TVideoImage.h"

#include <QThread>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::vector<std::unique_ptr<VideoBackend>> demoDevices(int count, int formatCount = -1)
{
    std::vector<std::unique_ptr<VideoBackend>> backends;
    for (int i = 0; i < count; ++i)
        backends.push_back(std::make_unique<DemoCameraBackend>(formatCount));
    return backends;
}

bool allOneColour(const QImage &img, QRgb colour)
{
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != colour)
                return false;
    return true;
}

// The webcam box of the window with the demonstration camera drawing into it.
struct LiveDisplay
{
    PictureBox box;
    TVideoImage video;

    LiveDisplay()
    {
        box.resize(320, 240);
        video.SetDisplayCanvas(&box);
        video.setBackends(demoDevices(1));
    }
};

} // namespace

class TestVideoImage : public QObject
{
    Q_OBJECT
private slots:
    void devicesAreListedByName()
    {
        TVideoImage video;
        QStringList list{u"stale"_s};
        video.setBackends(demoDevices(2));
        video.GetListOfDevices(list);
        QCOMPARE(list, (QStringList{u"Câmera de demonstração"_s, u"Câmera de demonstração"_s}));
        video.setBackends({});
        video.GetListOfDevices(list);
        QVERIFY(list.isEmpty());
    }

    void startChoosesTheDeviceByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::newRow("exact name") << u"Câmera de demonstração"_s << 0;
        QTest::newRow("other case and blanks") << u"  CÂMERA DE DEMONSTRAÇÃO "_s << 0;
        QTest::newRow("empty name: the first device") << QString() << 0;
        QTest::newRow("#1: the first device") << u"#1"_s << 0;
        QTest::newRow("#2: beyond the list") << u"#2"_s << 1;
        QTest::newRow("unknown name") << u"Logitech C920"_s << 1;
        QTest::newRow("# with two digits is a name") << u"#10"_s << 1;
    }

    void startChoosesTheDeviceByName()
    {
        QFETCH(QString, name);
        QFETCH(int, result);
        TVideoImage video;
        video.setBackends(demoDevices(1));
        QCOMPARE(video.VideoStart(name), result);
        QCOMPARE(video.isStreaming(), result == 0);
        video.VideoStop();
        QVERIFY(!video.isStreaming());
    }

    void formatsAreSortedBySizeAndTheNinthIsChosen()
    {
        TVideoImage video;
        video.setBackends(demoDevices(1));
        QCOMPARE(video.VideoStart(QString()), 0);
        QCOMPARE(QSize(video.fWidth(), video.fHeight()), QSize(320, 240));   // the device's own
        QStringList sizes;
        video.GetListOfSupportedVideoSizes(sizes);
        const QStringList expected{
            u"160*120  (YUYV)"_s, u"176*144  (YUYV)"_s, u"320*180  (YUYV)"_s, u"320*240  (YUYV)"_s,
            u"352*288  (YUYV)"_s, u"424*240  (YUYV)"_s, u"480*270  (YUYV)"_s, u"640*360  (YUYV)"_s,
            u"640*480  (YUYV)"_s, u"640*480  (MJPG)"_s, u"800*600  (RGB )"_s, u"1280*720  (MJPG)"_s,
            u"1920*1080  (H264)"_s};
        QCOMPARE(sizes, expected);
        video.SetResolutionByIndex(8);
        QCOMPARE(QSize(video.fWidth(), video.fHeight()), QSize(640, 480));
        video.SetResolutionByIndex(-1);   // out of range: unchanged
        video.SetResolutionByIndex(int(expected.size()));
        QCOMPARE(QSize(video.fWidth(), video.fHeight()), QSize(640, 480));
        video.VideoStop();
        video.GetListOfSupportedVideoSizes(sizes);
        QVERIFY(sizes.isEmpty());
    }

    void fewerThanNineFormatsKeepTheCurrentOne()
    {
        TVideoImage video;
        video.setBackends(demoDevices(1, 5));
        QCOMPARE(video.VideoStart(QString()), 0);
        video.SetResolutionByIndex(8);
        QCOMPARE(QSize(video.fWidth(), video.fHeight()), QSize(320, 240));
    }

    void framesAreDrawnAndTheLastOneStays_data()
    {
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<QSize>("size");
        QTest::newRow("YUYV 640x480") << 8 << QSize(640, 480);
        QTest::newRow("motion JPEG 640x480") << 9 << QSize(640, 480);
        QTest::newRow("RGB 800x600") << 10 << QSize(800, 600);
        QTest::newRow("YUYV 160x120") << 0 << QSize(160, 120);
    }

    void framesAreDrawnAndTheLastOneStays()
    {
        QFETCH(int, formatIndex);
        QFETCH(QSize, size);
        PictureBox box;
        box.resize(320, 240);
        TVideoImage video;
        QImage bitmap;
        video.GetBitmap(bitmap);
        QVERIFY(bitmap.isNull());   // never started: empty
        video.SetDisplayCanvas(&box);
        QVERIFY(allOneColour(box.canvas(), qRgb(0, 0, 0)));
        video.setBackends(demoDevices(1));
        QCOMPARE(video.VideoStart(QString()), 0);
        video.SetResolutionByIndex(formatIndex);
        QTRY_VERIFY(video.framesDrawn() >= 2);
        QCOMPARE(box.canvas().size(), size);   // the surface holds the whole frame
        QVERIFY(!allOneColour(box.canvas(), qRgb(0, 0, 0)));
        // White bar of the test picture at the top-left.
        const QColor topLeft = box.canvas().pixelColor(2, 2);
        QVERIFY2(topLeft.red() > 200 && topLeft.green() > 200 && topLeft.blue() > 200,
                 qPrintable(topLeft.name()));

        video.VideoStop();
        QTest::qWait(100);
        const int drawn = video.framesDrawn();
        const QImage afterStop = box.canvas().copy();
        QTest::qWait(150);
        QCOMPARE(video.framesDrawn(), drawn);
        QCOMPARE(box.canvas(), afterStop);
        video.GetBitmap(bitmap);
        QCOMPARE(bitmap.size(), size);
        QCOMPARE(bitmap.format(), QImage::Format_RGB888);
    }

    void undecodableFramesShowTheirSizeAndCode()
    {
        LiveDisplay display;
        PictureBox &box = display.box;
        TVideoImage &video = display.video;
        QCOMPARE(video.VideoStart(QString()), 0);
        video.SetResolutionByIndex(12);   // 1920x1080 H264
        QTRY_VERIFY(video.framesDrawn() >= 1);
        video.VideoStop();
        const QImage canvas = box.canvas();
        QCOMPARE(canvas.pixel(310, 230), qRgb(255, 255, 255));
        QVERIFY(!allOneColour(canvas, qRgb(255, 255, 255)));   // the text
        QCOMPARE(TVideoImage::unknownCompressionText(259200, "H264"),
                 u"Unknown compression\nDataSize: 259200  FourCC: H264"_s);
    }

    void busyInterfaceDrawsOnlyTheNewestFrame()
    {
        LiveDisplay display;
        TVideoImage &video = display.video;
        QCOMPARE(video.VideoStart(QString()), 0);
        QTRY_VERIFY(video.framesDrawn() >= 1);
        QCoreApplication::processEvents();
        const int before = video.framesDrawn();
        // About 15 frames arrive while the interface is busy...
        QThread::msleep(500);
        QCoreApplication::processEvents();
        // ...and one draw follows, of the newest (a frame arriving during
        // that draw may add a second), never one per frame received.
        const int drawn = video.framesDrawn() - before;
        QVERIFY2(drawn >= 1 && drawn <= 2, qPrintable(QString::number(drawn)));
        video.VideoStop();
    }

    void startStopStartRunsTheDeviceAgain()
    {
        LiveDisplay display;
        TVideoImage &video = display.video;
        QCOMPARE(video.VideoStart(QString()), 0);
        QTRY_VERIFY(video.framesDrawn() >= 1);
        video.VideoStop();
        QTest::qWait(50);
        const int drawn = video.framesDrawn();
        QCOMPARE(video.VideoStart(QString()), 0);
        QTRY_VERIFY(video.framesDrawn() > drawn);
        video.VideoStop();
    }
};

QTEST_MAIN(TestVideoImage)
#include "tst_videoimage.moc"
