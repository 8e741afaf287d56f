// The camera and photo operations of the main window, with the
// demonstration device, as a receptionist uses them.
#include "../support/DeskFixture.h"

#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/CaptureFormatDialog.h"
#include "desk/devices/DemoCamera.h"
#include "ui/PictureBox.h"
#include "desk/devices/TVideoImage.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QFile>
#include <QListWidget>
#include <QSlider>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <jerror.h>

using namespace Qt::StringLiterals;

// Drives the camera and photo controls through simulated clicks and checks button states, picture
// bytes, painted pixels and the messages shown. A test first starts the desk, which provides
// FormPrincipal and the answerer that responds to message boxes and file choosers; cleanup then
// takes the desk down again. Tests that need live video call startCamera after that. Pictures
// reach imgFotoCapturada by capture, by a file chosen after a double click on the webcam box, or
// by BuscaFoto with stored bytes.
class TestCamera : public QObject
{
    Q_OBJECT

    // The camera tests write no rows: one database serves them all.
    DeskFixture m_desk{DeskFixture::Database::Shared};
    // Borrowed from m_desk.answerer, so it has to be fetched again after a start and must not be
    // used once that answerer is reset.
    ModalAnswerer *m_answerer = nullptr;
    QTemporaryDir m_files;

    // QVERIFY returns from the function it stands in, so a failed start is recorded here but does
    // not by itself stop the calling test.
    void start()
    {
        QVERIFY(m_desk.start());
        m_answerer = m_desk.answerer.get();
    }

    // Clicks Start and runs the event loop until two frames have been drawn, so a picture and its
    // size exist when the test goes on. The desk must be started first.
    void startCamera()
    {
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        // WriteOnly truncates, so a second file of the same name replaces the first. The files go
        // when the test object, and m_files with it, is destroyed.
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Quality 85 differs from the 90 used for captures. A photo that was decoded and encoded again
    // at 90 on its way would therefore fail the byte comparisons.
    static QByteArray photo(int w, int h, QColor colour)
    {
        QImage img(w, h, QImage::Format_RGB888);
        img.fill(colour);
        return Jpeg::encode(img, 85);
    }

    // Leads to the file chooser, so the answerer needs its chooseFile call before this one.
    static void doubleClickWebcam()
    {
        QTest::mouseDClick(FormPrincipal->imgWebCam, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    // Qt Test runs this after every test function and data row, failed and skipped ones included.
    // finish therefore also meets a desk that was not started, as when the webcam test skips.
    void cleanup()
    {
        m_desk.finish();
    }

    void withoutAWebcamTheProgramEnds()
    {
        // The test needs an empty device list, which turning off the demonstration camera gives
        // only on a machine without a webcam.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a webcam");
        QVERIFY(m_desk.start({.demonstrationCamera = false, .show = false}));
        m_answerer = m_desk.answerer.get();
        // The window is shown from inside the event loop, because a request to quit made before
        // exec runs would have no effect.
        QTimer::singleShot(0, FormPrincipal, [] { FormPrincipal->show(); });
        bool timedOut = false;
        QTimer::singleShot(10000, qApp, [&] { timedOut = true; QCoreApplication::exit(7); });
        // A result of 0 means the program ended by itself; the time limit would end the loop with
        // 7.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        QCOMPARE(FormPrincipal->windowTitle(), u"Quelmora  [Não foi encontrado WebCam]"_s);
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->seen().first().text, u"Não há serviço de webcam ativo.\nFechando aplicação."_s);
    }

    void devicesAreListedOnceAtTheFirstActivation()
    {
        start();
        QCOMPARE(FormPrincipal->ComboBox1->count(), 1);
        QCOMPARE(FormPrincipal->ComboBox1->currentText(), DemoCameraBackend::deviceName());
        QVERIFY(FormPrincipal->btnStart->isEnabled());
        QVERIFY(!FormPrincipal->btnStop->isEnabled());
        QVERIFY(!FormPrincipal->btnPropriedades->isEnabled());
        // The extra item is a marker. With one device listed, a second listing would leave one
        // item if it cleared the box or three if it appended, so two proves that nothing was
        // listed again.
        FormPrincipal->ComboBox1->addItem(u"marca"_s);
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers the activation before it returns, so the next check needs neither
        // waiting nor a window manager.
        QCoreApplication::sendEvent(FormPrincipal, &activate);
        QCOMPARE(FormPrincipal->ComboBox1->count(), 2);
    }

    void startStopStartFollowTheButtonStates()
    {
        start();
        startCamera();
        QVERIFY(!FormPrincipal->btnStart->isEnabled());
        QVERIFY(FormPrincipal->btnStop->isEnabled());
        QVERIFY(FormPrincipal->btnPropriedades->isEnabled());
        QVERIFY(FormPrincipal->ComboBox1->isEnabled());
        QCOMPARE(FormPrincipal->lblSize->text(), u"Tamanho do Vídeo 640 x 480"_s);
        QCOMPARE(FormPrincipal->cboSize->count(), 13);
        // No size is preselected, although the video already runs at the one with index 8.
        // Choosing index 0 below is therefore a real change of index and triggers the handler.
        QCOMPARE(FormPrincipal->cboSize->currentIndex(), -1);
        QCOMPARE(FormPrincipal->cboSize->itemText(8), u"640*480  (YUYV)"_s);
        QVERIFY(!FormPrincipal->lblSize->isVisible());
        QVERIFY(!FormPrincipal->cboSize->isVisible());

        // The box is hidden but still works: the label goes from the running 640 x 480 to the 160
        // x 120 of the first entry.
        FormPrincipal->cboSize->setCurrentIndex(0);
        QCOMPARE(FormPrincipal->lblSize->text(), u"Video size 160 x 120"_s);

        QTest::mouseClick(FormPrincipal->btnStop, Qt::LeftButton);
        QVERIFY(FormPrincipal->btnStart->isEnabled());
        QVERIFY(!FormPrincipal->btnStop->isEnabled());
        QVERIFY(!FormPrincipal->btnPropriedades->isEnabled());
        QVERIFY(!FormPrincipal->VideoImage->isStreaming());

        // The count is taken before the restart because startCamera's test for two frames could be
        // met by frames drawn earlier. Only a higher number shows that the video runs again.
        const int drawn = FormPrincipal->VideoImage->framesDrawn();
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() > drawn);
        QCOMPARE(m_answerer->seen().size(), 0);
    }

    void typedDeviceNameStartsTheFirstDevice()
    {
        start();
        // Editing the text adds no item, so the typed name matches no listed device and the start
        // has to manage without a match.
        FormPrincipal->ComboBox1->setEditText(u"digitado"_s);
        startCamera();
        QVERIFY(FormPrincipal->VideoImage->isStreaming());
    }

    void failedStartSaysSoAndLeavesStopEnabled()
    {
        start();
        FormPrincipal->VideoImage->setBackends({});   // the device went away after the listing
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QVERIFY(m_answerer->seen().first().text.contains(DemoCameraBackend::deviceName()));
        // After a failure the buttons stand as if the start had worked, except for the properties.
        // Stop is then the way back to an enabled Start, as the last click shows.
        QVERIFY(!FormPrincipal->btnStart->isEnabled());
        QVERIFY(FormPrincipal->btnStop->isEnabled());
        QVERIFY(!FormPrincipal->btnPropriedades->isEnabled());
        QTest::mouseClick(FormPrincipal->btnStop, Qt::LeftButton);
        QVERIFY(FormPrincipal->btnStart->isEnabled());
    }

    void captureTakesTheWholeFrame()
    {
        start();
        PictureBox *box = FormPrincipal->imgFotoCapturada;
        // Position and size are compared again after the capture, since a box that grew to 640 x
        // 480 or moved would disturb the form's layout.
        const QPoint corner = box->pos();
        QTest::mouseClick(FormPrincipal->btnCaptura, Qt::LeftButton);   // no frame ever arrived
        QVERIFY(box->picture().isEmpty());
        QCOMPARE(box->size(), QSize(320, 240));

        startCamera();
        QTest::mouseClick(FormPrincipal->btnCaptura, Qt::LeftButton);
        QCOMPARE(box->picture().kind(), Picture::Kind::Bitmap);
        QCOMPARE(box->picture().image().size(), QSize(640, 480));
        QCOMPARE(box->size(), QSize(320, 240));   // the box shows it scaled down
        QCOMPARE(box->pos(), corner);

        // After Stop the capture is the last frame received.
        QTest::mouseClick(FormPrincipal->btnStop, Qt::LeftButton);
        QImage last;
        FormPrincipal->VideoImage->GetBitmap(last);
        // Gives a late frame time to arrive. If one were still taken after Stop, the capture would
        // differ from the copy in last.
        QTest::qWait(100);
        QTest::mouseClick(FormPrincipal->btnCaptura, Qt::LeftButton);
        QCOMPARE(box->picture().image(), last);

        // The stored form of a capture is a fresh JPEG at quality 90.
        const QByteArray stored = box->picture().toJpeg();
        // Encoding the same pixels at the same quality gives the same bytes, so equality proves
        // both the quality and that the full frame was used, not the scaled view.
        QCOMPARE(stored, Jpeg::encode(last, 90));
        QCOMPARE(Jpeg::decode(stored).size(), QSize(640, 480));
    }

    // Today's webcams run at 640 x 480 and more: both boxes keep 320 x 240
    // and show the whole picture, never only its top-left quarter.
    void bothBoxesShowTheWholePictureScaledDown()
    {
        start();
        startCamera();   // the ninth format: 640 x 480
        // Stopping first keeps the picture still. Otherwise a new frame could come between
        // GetBitmap and the capture, and the two would differ.
        QTest::mouseClick(FormPrincipal->btnStop, Qt::LeftButton);
        QImage frame;
        FormPrincipal->VideoImage->GetBitmap(frame);
        QCOMPARE(frame.size(), QSize(640, 480));
        QTest::mouseClick(FormPrincipal->btnCaptura, Qt::LeftButton);
        PictureBox *captured = FormPrincipal->imgFotoCapturada;
        QCOMPARE(captured->size(), QSize(320, 240));
        // What is stored is the whole frame, encoded as always.
        QCOMPARE(captured->picture().toJpeg(), Jpeg::encode(frame, 90));

        // The test picture halved: eight bars over the top two thirds, the
        // grey ramp below. Shown unscaled, the box would hold four bars only.
        struct Spot
        {
            QPoint at;
            QColor colour;
        };
        // Halved, a bar is 640 / 8 / 2 = 40 pixels wide: x = 3 is in bar 0, x = 260 in bar 6 and x
        // = 300 in bar 7. Row 10 lies in the bars, which end at row 160, and row 236 in the ramp,
        // dark at the left and light at the right.
        const Spot spots[] = {{{3, 10}, Qt::white},   {{260, 10}, Qt::blue}, {{300, 10}, Qt::black},
                              {{3, 236}, Qt::black},  {{316, 236}, Qt::white}};
        for (PictureBox *box : {FormPrincipal->imgWebCam, captured}) {
            // grab paints the widget as the user sees it, scaling included. Its size in pixels
            // equals the widget's size only at a device pixel ratio of 1.
            const QImage shot = box->grab().toImage();
            QCOMPARE(shot.size(), QSize(320, 240));
            for (const Spot &spot : spots) {
                const QColor seen = shot.pixelColor(spot.at);
                // The sum of the three channel differences ranges from 0 to 765. The limit of 60
                // leaves room for smoothing and for the ramp: at x = 3 of 320 a linear ramp has
                // reached about 2 per channel, a distance near 7.
                const int distance = qAbs(seen.red() - spot.colour.red()) + qAbs(seen.green() - spot.colour.green())
                                     + qAbs(seen.blue() - spot.colour.blue());
                QVERIFY2(distance < 60, qPrintable(box->objectName() + u" at %1,%2: "_s.arg(spot.at.x())
                                                       .arg(spot.at.y()) + seen.name()));
            }
        }

        // Stored photos and photos from a file too: the bottom-right quarter
        // of a 640 x 480 picture shows in the box's bottom-right quarter.
        QImage quarters(640, 480, QImage::Format_RGB888);
        quarters.fill(Qt::red);
        // The temporary painter is destroyed at the end of this statement, so the drawing is
        // finished before the image is encoded.
        QPainter(&quarters).fillRect(320, 240, 320, 240, Qt::blue);
        const QByteArray stored = Jpeg::encode(quarters, 90);
        // The point is the centre of the box's bottom-right quarter. Scaled by half it shows
        // picture point (480, 360), which is blue; unscaled it would show (240, 180), which is
        // red.
        const auto bottomRight = [captured] { return captured->grab().toImage().pixelColor(240, 180); };
        FormPrincipal->BuscaFoto(stored, captured);
        QCOMPARE(captured->picture().toJpeg(), stored);
        QVERIFY2(bottomRight().blue() > 200 && bottomRight().red() < 60, qPrintable(bottomRight().name()));
        // Without this the checks below could pass on the picture that BuscaFoto left behind.
        captured->clear();
        m_answerer->chooseFile(writeFile(u"grande.jpg"_s, stored));
        doubleClickWebcam();
        QCOMPARE(captured->picture().toJpeg(), stored);
        QVERIFY2(bottomRight().blue() > 200 && bottomRight().red() < 60, qPrintable(bottomRight().name()));

        // A picture smaller than the box stays at its size, centred.
        FormPrincipal->BuscaFoto(photo(160, 120, Qt::green), captured);
        const QImage small = captured->grab().toImage();
        // Centred in 320 x 240, the picture has margins of 80 and 60 and covers x 80 to 239 and y
        // 60 to 179. So (85, 65) is just inside, while (75, 55) and (245, 185) are just outside.
        QVERIFY(small.pixelColor(160, 120).green() > 200);
        QVERIFY(small.pixelColor(85, 65).green() > 200);
        QVERIFY(small.pixelColor(75, 55).green() < 200);
        QVERIFY(small.pixelColor(245, 185).green() < 200);
    }

    void photoFromAFile()
    {
        start();
        PictureBox *box = FormPrincipal->imgFotoCapturada;
        const QByteArray first = photo(640, 480, Qt::red);
        // The upper-case extension checks that the file type is recognised whatever its case.
        const QString jpg = writeFile(u"visitante.JPG"_s, first);

        m_answerer->chooseFile(jpg);
        doubleClickWebcam();
        QCOMPARE(m_answerer->seen().size(), 1);
        // For a file chooser the answerer records the name filter as the text.
        QCOMPARE(m_answerer->seen().first().text, u"*.jpg (*.JPG *.jpg *.Jpg);;*.jpeg (*.JPEG *.jpeg *.Jpeg)"_s);
        QCOMPARE(m_answerer->seen().first().caption, QString());
        QCOMPARE(box->picture().kind(), Picture::Kind::Jpeg);
        QCOMPARE(box->picture().toJpeg(), first);   // byte for byte
        QCOMPARE(box->size(), QSize(320, 240));      // the box keeps its size

        // Cancel: nothing changes.
        m_answerer->chooseFile(QString());
        doubleClickWebcam();
        QCOMPARE(box->picture().toJpeg(), first);
    }

    void unreadablePhotoFilesKeepThePreviousPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<QString>("message");
        // The message is about the extension, so this row fails on the file's name rather than on
        // its two bytes.
        QTest::newRow("bitmap file") << u"foto.bmp"_s << QByteArray("BM") << false
                                     << u"Unknown picture file extension (.bmp)."_s;
        // The first 200 bytes cannot hold the whole picture. libjpeg counts a premature end as a
        // warning, yet here it must fail like an error. Taking the number from jerror.h keeps the
        // expected text in step with the library.
        QTest::newRow("truncated JPEG") << u"cortada.jpg"_s << photo(64, 48, Qt::blue).left(200) << false
                                        << u"JPEG error #%1."_s.arg(int(JWRN_JPEG_EOF));
        QTest::newRow("empty JPEG") << u"vazia.jpeg"_s << QByteArray() << false
                                    << u"JPEG error #%1."_s.arg(int(JERR_INPUT_EMPTY));
        // The empty message tells the test to look just for the path, since the rest of the text
        // is not fixed here.
        QTest::newRow("file vanished after the choice") << u"sumiu.jpg"_s << photo(64, 48, Qt::blue)
                                                        << true << QString();
    }

    void unreadablePhotoFilesKeepThePreviousPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, vanishes);
        QFETCH(QString, message);
        start();
        const QByteArray previous = photo(100, 100, Qt::green);
        FormPrincipal->BuscaFoto(previous, FormPrincipal->imgFotoCapturada);
        const QString path = writeFile(name, contents);
        // The file is written before the choice and deleted through this callback, so the chosen
        // path is valid at first and gone when the photo is to be read.
        m_answerer->chooseFile(path, [&] {
            if (vanishes)
                QFile::remove(path);
        });
        doubleClickWebcam();
        // The file chooser is entry 0 and the error box entry 1.
        QCOMPARE(m_answerer->seen().size(), 2);
        const ModalAnswerer::Seen &error = m_answerer->seen().at(1);
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.caption, u"Quelmora"_s);
        if (message.isEmpty())
            QVERIFY(error.text.contains(path));
        else
            QCOMPARE(error.text, message);
        QCOMPARE(FormPrincipal->imgFotoCapturada->picture().toJpeg(), previous);
    }

    void storedPhotoIsShownOrKept_data()
    {
        QTest::addColumn<QVariant>("field");
        QTest::addColumn<QString>("error");      // empty: no error
        QTest::addColumn<bool>("replaced");
        QTest::newRow("null keeps the picture") << QVariant() << QString() << false;
        QTest::newRow("no bytes keeps the picture") << QVariant(QByteArray()) << QString() << false;
        QTest::newRow("valid JPEG is shown") << QVariant(photo(200, 150, Qt::yellow)) << QString() << true;
        // The length of 12 takes in the three marker bytes, the blank, the word and the string's
        // closing zero. The data opens like a JPEG but has no usable content.
        QTest::newRow("corrupt bytes fail")
            << QVariant(QByteArray("\xFF\xD8\xFF garbage", 12)) << u"JPEG error"_s << false;
    }

    void storedPhotoIsShownOrKept()
    {
        QFETCH(QVariant, field);
        QFETCH(QString, error);
        QFETCH(bool, replaced);
        start();
        const QByteArray previous = photo(50, 50, Qt::cyan);
        FormPrincipal->BuscaFoto(previous, FormPrincipal->imgFotoCapturada);
        // BuscaFoto lets the JpegError reach its caller, unlike the double click, where the user
        // gets a message box. Both branches check error, so a missing exception fails as surely as
        // an unexpected one.
        try {
            FormPrincipal->BuscaFoto(field, FormPrincipal->imgFotoCapturada);
            QVERIFY(error.isEmpty());
        } catch (const JpegError &e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(error));
            QVERIFY(!error.isEmpty());
        }
        const QByteArray shown = FormPrincipal->imgFotoCapturada->picture().toJpeg();
        QCOMPARE(shown, replaced ? field.toByteArray() : previous);
        QCOMPARE(FormPrincipal->imgFotoCapturada->picture().kind(), Picture::Kind::Jpeg);
    }

    void propertiesPauseStreamingAndApplyTheChosenFormat()
    {
        start();
        startCamera();
        // m_answerer points to the destroyed object from here on and is not used again in this
        // test.
        m_desk.answerer.reset();   // this test answers the dialog itself
        // The dialog lists the formats; the receptionist picks the smallest.
        QTimer picker;
        // The click on the properties button does not return while the dialog is open, so the
        // answers must come from a timer started beforehand. It fires in the dialog's own event
        // loop and does nothing until the dialog is the active modal widget.
        connect(&picker, &QTimer::timeout, this, [] {
            if (auto *dialog = qobject_cast<CaptureFormatDialog *>(QApplication::activeModalWidget())) {
                QCOMPARE(dialog->windowTitle(), QString());
                QCOMPARE(dialog->formatList()->count(), 13);
                // The dialog opens on the running format, 640 x 480 at index 8; row 0 is 160 x
                // 120.
                QCOMPARE(dialog->chosenIndex(), 8);
                QVERIFY(!FormPrincipal->VideoImage->isStreaming());
                dialog->formatList()->setCurrentRow(0);
                QSlider *brightness = dialog->slider(u"Brilho"_s);
                QVERIFY(brightness);
                QCOMPARE(brightness->value(), 0);
                brightness->setValue(100);
                dialog->accept();
            }
        });
        picker.start(5);
        QTest::mouseClick(FormPrincipal->btnPropriedades, Qt::LeftButton);
        picker.stop();
        QCOMPARE(QSize(FormPrincipal->VideoImage->fWidth(), FormPrincipal->VideoImage->fHeight()),
                 QSize(160, 120));
        QVERIFY(FormPrincipal->VideoImage->isStreaming());
        const int drawn = FormPrincipal->VideoImage->framesDrawn();
        // Waits for at least two more frames, so the picture examined below was drawn after the
        // dialog closed.
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() > drawn + 1);
        // The dark end of the test picture's grey ramp now shows light.
        const QColor ramp = FormPrincipal->imgWebCam->canvas().pixelColor(2, 115);
        QVERIFY2(ramp.lightness() > 200, qPrintable(ramp.name()));
    }

    void closingStopsTheVideo()
    {
        start();
        startCamera();
        // The close is queued so that it happens inside exec; the stopped video is then checked
        // while the window object still exists.
        QTimer::singleShot(0, FormPrincipal, &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!FormPrincipal->VideoImage->isStreaming());
    }
};

// The macro creates the application before the test object, as the fixture member needs. The moc
// include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
