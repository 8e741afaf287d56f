// The webcam object with the demonstration device and with a camera of the
// tests' own that delivers frames on demand: device choice, format list,
// frames drawn on the user-interface thread, newest frame only.
#include "../support/OnDemandCamera.h"

#include "desk/devices/DemoCamera.h"
#include "ui/PictureBox.h"
#include "desk/devices/TVideoImage.h"

#include <QPainter>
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

// The same box with the tests' camera, which delivers only when asked.
struct OnDemandDisplay
{
    PictureBox box;
    TVideoImage video;
    OnDemandCamera *camera;

    explicit OnDemandDisplay(QList<VideoFormat> formats = {{0, 64, 48, "RGB "}})
    {
        box.resize(320, 240);
        video.SetDisplayCanvas(&box);
        auto own = std::make_unique<OnDemandCamera>(std::move(formats));
        camera = own.get();
        std::vector<std::unique_ptr<VideoBackend>> backends;
        backends.push_back(std::move(own));
        video.setBackends(std::move(backends));
    }
};

// Bars like those of the demonstration device's test picture: white at the
// top-left, and nowhere black, so a frame drawn differs from a blank surface.
QImage barsPicture()
{
    QImage picture(640, 480, QImage::Format_RGB888);
    picture.fill(QColor(0, 0, 255));
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 160, 320), Qt::white);
    painter.fillRect(QRect(160, 0, 160, 320), Qt::yellow);
    painter.fillRect(QRect(320, 0, 160, 320), Qt::green);
    return picture;
}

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

    // The tests' camera offers the demonstration device's formats, each
    // frame packed into the format in force as that device packs it.
    void framesAreDrawnAndTheLastOneStays()
    {
        QFETCH(int, formatIndex);
        QFETCH(QSize, size);
        OnDemandDisplay display(DemoCameraBackend::allFormats());
        PictureBox &box = display.box;
        TVideoImage &video = display.video;
        QImage bitmap;
        video.GetBitmap(bitmap);
        QVERIFY(bitmap.isNull());   // never started: empty
        QVERIFY(allOneColour(box.canvas(), qRgb(0, 0, 0)));
        QCOMPARE(video.VideoStart(QString()), 0);
        video.SetResolutionByIndex(formatIndex);
        for (int frame = 0; frame < 2; ++frame) {
            QVERIFY(display.camera->deliver({barsPicture()}));
            QCoreApplication::processEvents();
        }
        QCOMPARE(video.framesDrawn(), 2);
        QCOMPARE(box.canvas().size(), size);   // the surface holds the whole frame
        QVERIFY(!allOneColour(box.canvas(), qRgb(0, 0, 0)));
        // White bar of the test picture at the top-left.
        const QColor topLeft = box.canvas().pixelColor(2, 2);
        QVERIFY2(topLeft.red() > 200 && topLeft.green() > 200 && topLeft.blue() > 200,
                 qPrintable(topLeft.name()));

        // A frame that arrives and is stopped before its draw is never
        // drawn, yet it is the last frame the bitmap gives.
        QVERIFY(display.camera->deliver({OnDemandCamera::plain(Qt::black)}));
        video.VideoStop();
        const int drawn = video.framesDrawn();
        const QImage afterStop = box.canvas().copy();
        QCoreApplication::processEvents();
        QCOMPARE(video.framesDrawn(), drawn);
        QCOMPARE(box.canvas(), afterStop);
        QVERIFY(!display.camera->deliver({barsPicture()}));   // the device is closed
        video.GetBitmap(bitmap);
        QCOMPARE(bitmap.size(), size);
        QCOMPARE(bitmap.format(), QImage::Format_RGB888);
        QVERIFY(allOneColour(bitmap, bitmap.pixel(0, 0)));
        QVERIFY(bitmap.pixelColor(0, 0).lightness() < 40);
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
        OnDemandDisplay display;
        TVideoImage &video = display.video;
        QCOMPARE(video.VideoStart(QString()), 0);
        QVERIFY(display.camera->deliver({OnDemandCamera::plain(Qt::white)}));
        QCoreApplication::processEvents();
        QCOMPARE(video.framesDrawn(), 1);
        const int before = video.framesDrawn();
        // Fifteen frames arrive, each of its own colour, while the
        // interface is busy (this thread waits for the device's)...
        QList<QImage> frames;
        QList<QRgb> colours;
        for (int i = 0; i < 15; ++i) {
            colours.append(qRgb(10 + i * 15, 200 - i * 10, i * 3));
            frames.append(OnDemandCamera::plain(QColor(colours.last())));
        }
        QVERIFY(display.camera->deliver(frames));
        QCOMPARE(video.framesDrawn(), before);
        QCoreApplication::processEvents();
        // ...and exactly one draw follows, of the newest; nothing is left
        // queued for the frames it replaced.
        QCOMPARE(video.framesDrawn() - before, 1);
        QVERIFY(allOneColour(display.box.canvas(), colours.last()));
        QCoreApplication::processEvents();
        QCOMPARE(video.framesDrawn() - before, 1);
        video.VideoStop();
    }

    void startStopStartRunsTheDeviceAgain()
    {
        OnDemandDisplay display;
        TVideoImage &video = display.video;
        QCOMPARE(video.VideoStart(QString()), 0);
        QVERIFY(display.camera->deliver({OnDemandCamera::plain(Qt::red)}));
        QCoreApplication::processEvents();
        QCOMPARE(video.framesDrawn(), 1);
        video.VideoStop();
        QVERIFY(!display.camera->deliver({OnDemandCamera::plain(Qt::blue)}));
        QCoreApplication::processEvents();
        const int drawn = video.framesDrawn();
        QCOMPARE(video.VideoStart(QString()), 0);
        QCOMPARE(display.camera->timesOpened(), 2);
        QVERIFY(display.camera->deliver({OnDemandCamera::plain(Qt::green)}));
        QCoreApplication::processEvents();
        QVERIFY(video.framesDrawn() > drawn);
        QVERIFY(allOneColour(display.box.canvas(), qRgb(0, 255, 0)));
        video.VideoStop();
    }
};

QTEST_MAIN(TestVideoImage)
#include "tst_videoimage.moc"
