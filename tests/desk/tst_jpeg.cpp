// Photos as JPEG through libjpeg: what is stored and what is refused.
#include "ui/Picture.h"
#include "ui/Jpeg.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <jpeglib.h>
#include <jerror.h>

using namespace Qt::StringLiterals;

namespace {

// A gradient gives the encoder smooth areas, while the ellipse and the text give it hard edges.
// Nothing in it is random, so two calls with the same size can be encoded separately and compared.
QImage cameraLikePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 40, 200));
    g.setColorAt(1, QColor(250, 200, 30));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::black);
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.drawText(10, 20, u"Visitante"_s);
    return img;
}

// The frame markers of a JPEG stream, in order.
QList<quint8> markers(const QByteArray &jpeg)
{
    QList<quint8> out;
    // The walk starts at 2 because the SOI marker has no length field. The bound keeps the two
    // marker bytes and the two length bytes in range, so an empty or very short array gives an
    // empty list.
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (quint8(jpeg[i]) != 0xFF)
            break;
        const quint8 m = quint8(jpeg[i + 1]);
        out.append(m);
        if (m == 0xDA)   // start of scan: entropy-coded data follows
            break;
        // The big-endian length counts its own two bytes but not the marker's, hence the extra 2.
        // A first segment with length 00 10 takes i from 2 to 2 + 2 + 16 = 20.
        i += 2 + ((quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]));
    }
    return out;
}

} // namespace

class TestJpeg : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void cameraPictureEncodesAsTheLibraryDefaultsAtQuality90()
    {
        const QImage frame = cameraLikePicture(640, 480);
        const QByteArray ours = Jpeg::encode(frame, 90);

        // The library's own cjpeg, same pixels, quality 90, everything else default.
        const QString cjpeg = QStandardPaths::findExecutable(u"cjpeg"_s);
        QVERIFY2(!cjpeg.isEmpty(), "cjpeg (libjpeg-turbo-progs) is installed by scripts/setup");
        const QString ppm = m_dir.filePath(u"frame.ppm"_s);
        // PPM is uncompressed RGB, so cjpeg starts from exactly the pixels given to encode().
        QVERIFY(frame.save(ppm, "PPM"));
        QProcess process;
        // With no output file named, cjpeg writes the JPEG to standard output, where it is read
        // below.
        process.start(cjpeg, {u"-quality"_s, u"90"_s, ppm});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // Equality of every byte covers the tables, the chroma subsampling and the markers at
        // once; a change to any encoder setting shows here.
        QCOMPARE(ours, process.readAllStandardOutput());

        // Baseline (SOF0, never progressive SOF2), three colour components,
        // decoded back at the frame's size.
        const QList<quint8> m = markers(ours);
        QVERIFY(m.contains(0xC0));
        QVERIFY(!m.contains(0xC2));
        const qsizetype sof = ours.indexOf("\xFF\xC0");
        // Counted from the marker: 2 bytes of marker, 2 of length, 1 of precision, 2 of height and
        // 2 of width, so the component count is at offset 9.
        QCOMPARE(int(quint8(ours[sof + 9])), 3);
        const QImage back = Jpeg::decode(ours);
        QCOMPARE(back.size(), QSize(640, 480));
    }

    void unreadableBytesRaiseTheLibraryCode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        const QByteArray good = Jpeg::encode(cameraLikePicture(64, 48), 90);
        QTest::newRow("empty") << QByteArray() << int(JERR_INPUT_EMPTY);
        QTest::newRow("not a JPEG") << QByteArray("BM not a jpeg at all") << int(JERR_NO_SOI);
        // In libjpeg an early end of data is only a warning, after which it fills in the rest. The
        // test demands an exception, so a half picture is not taken for a whole one.
        QTest::newRow("truncated") << good.left(good.size() / 2) << int(JWRN_JPEG_EOF);
        QTest::newRow("header only") << good.left(20) << int(JWRN_JPEG_EOF);
        // A damaged header must not make the desk set aside gigabytes.
        QByteArray huge = good;
        const qsizetype sof = huge.indexOf("\xFF\xC0");
        // Height is at offsets 5 and 6, width at 7 and 8, high byte first: FF DC is 65500. That is
        // the largest side libjpeg itself accepts, so the refusal has to come from a tighter limit
        // in decode(). At 3 bytes a pixel the picture would need about 12.9 GB.
        huge[sof + 5] = huge[sof + 7] = char(0xFF);
        huge[sof + 6] = huge[sof + 8] = char(0xDC);
        QTest::newRow("declares 65500 x 65500 pixels") << huge << int(JERR_IMAGE_TOO_BIG);
    }

    void unreadableBytesRaiseTheLibraryCode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        try {
            Jpeg::decode(bytes);
            QFAIL("decoded bytes that are no JPEG");
        } catch (const JpegError &e) {
            QCOMPARE(e.messageCode(), code);
            QCOMPARE(QString::fromUtf8(e.what()), u"JPEG error #%1"_s.arg(code));
        }
    }

    // The photo box decodes only what it shows of a large photo: the same
    // pixels as the whole picture's top-left corner, to the last column.
    void partShownIsTheTopLeftOfTheWholePicture()
    {
        const QByteArray photo = Jpeg::encode(cameraLikePicture(640, 480), 90);
        QSize full;
        const QImage part = Jpeg::decode(photo, QSize(160, 120), &full);
        QCOMPARE(full, QSize(640, 480));
        QCOMPARE(part.size(), QSize(160, 120));
        // The comparison has no tolerance. With subsampled colour, libjpeg's smoothing reads
        // neighbouring columns, so a decoder that stopped exactly at column 160 could alter the
        // last ones.
        QCOMPARE(part, Jpeg::decode(photo).copy(0, 0, 160, 120));
    }

    // A report's photo box gets the picture decoded at the library's
    // smallest scaling (M/8) that still covers the box.
    void photoForABoxDecodesAtTheSmallestScaleCoveringIt_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // For a 640 x 480 picture each eighth adds 80 x 60, so 1/8 already covers 40 x 30.
        QTest::newRow("thumbnail box") << QSize(40, 30) << QSize(80, 60);
        QTest::newRow("preview box, taller than the picture's shape") << QSize(83, 100) << QSize(160, 120);
        // Both sides must be covered: 4/8 gives a width of 320 for 260, but even 5/8 gives a
        // height of only 300 for 313, so 6/8 is needed.
        QTest::newRow("300 dpi box") << QSize(260, 313) << QSize(480, 360);
        // 4/8 is 320 wide, one pixel short, so the scale steps up to 5/8.
        QTest::newRow("just over half") << QSize(321, 240) << QSize(400, 300);
        // The scale stops at 8/8; a picture is not enlarged to fill its box.
        QTest::newRow("larger than the picture") << QSize(900, 700) << QSize(640, 480);
    }

    void photoForABoxDecodesAtTheSmallestScaleCoveringIt()
    {
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        const QByteArray photo = Jpeg::encode(cameraLikePicture(640, 480), 90);
        const QImage image = Jpeg::decodeCovering(photo, box);
        QCOMPARE(image.size(), decoded);
        // The same picture, only smaller: the centre keeps its colour.
        const QColor whole = Jpeg::decode(photo).pixelColor(320, 300);
        // The same relative point as (320, 300), since 300 / 480 = 5/8; at 80 x 60 it is (40, 37).
        // It lies inside the ellipse, away from the black outline and the text, which would blur
        // when scaled.
        const QColor small = image.pixelColor(decoded.width() / 2, decoded.height() * 5 / 8);
        QVERIFY2(qAbs(whole.red() - small.red()) + qAbs(whole.green() - small.green())
                         + qAbs(whole.blue() - small.blue()) < 30,
                 qPrintable(whole.name() + u' ' + small.name()));
        try {
            Jpeg::decodeCovering(photo.left(photo.size() / 2), box);
            QFAIL("decoded a truncated JPEG");
        } catch (const JpegError &e) {
            QCOMPARE(e.messageCode(), int(JWRN_JPEG_EOF));
        }
    }

    void storedPictureKeepsItsBytes()
    {
        const QByteArray original = Jpeg::encode(cameraLikePicture(100, 80), 75);
        const Picture jpeg = Picture::fromJpeg(original);
        QCOMPARE(jpeg.kind(), Picture::Kind::Jpeg);
        QCOMPARE(jpeg.toJpeg(), original);   // not re-encoded at 90
        QCOMPARE(jpeg.image().size(), QSize(100, 80));

        const Picture bitmap = Picture::fromBitmap(cameraLikePicture(100, 80));
        // A bitmap has no stored bytes to return, so toJpeg() encodes it, at quality 90.
        QCOMPARE(bitmap.toJpeg(), Jpeg::encode(bitmap.image(), 90));
    }

    void filesLoadByTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");   // empty: loads
        const QByteArray good = Jpeg::encode(cameraLikePicture(64, 48), 80);
        QTest::newRow("jpg") << u"a.jpg"_s << good << QString();
        QTest::newRow("JPEG in capitals") << u"b.JPEG"_s << good << QString();
        QTest::newRow("bitmap refused") << u"c.bmp"_s << QByteArray("BM") << u"Unknown picture file extension (.bmp)"_s;
        // The contents are a good JPEG, yet the file is refused: the extension alone decides.
        QTest::newRow("no extension") << u"d"_s << good << u"Unknown picture file extension (.)"_s;
        // This file passes the extension check and fails on its data, so fromFile() must decode
        // while loading and not at first display.
        QTest::newRow("corrupt jpg") << u"e.jpg"_s << good.left(100)
                                     << u"JPEG error #%1"_s.arg(int(JWRN_JPEG_EOF));
    }

    void filesLoadByTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();
        try {
            const Picture p = Picture::fromFile(path);
            // Reached only when nothing was thrown; if the row expected an error, its text is
            // printed as the one that did not come.
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(p.toJpeg(), contents);
        } catch (const std::exception &e) {
            // Catches both the extension error and the decoder's. For a row that should load,
            // error is empty, so an unexpected exception fails here with its own text.
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }
};

QTEST_MAIN(TestJpeg)
#include "tst_jpeg.moc"
