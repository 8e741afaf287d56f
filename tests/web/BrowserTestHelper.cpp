// What the browser test needs of the desk, run as a program of its own:
//
//   web_browser_helper qr FILE.png      prints the text of the QR code in
//                                       the picture (empty line: none)
//   web_browser_helper visit DOCUMENT   the desk, offscreen, on the station
//                                       file beside this program: looks the
//                                       document up, then presses Gravar
//                                       Visita; prints each message box
//                                       shown, one per line, as "BOX: text"
#include "../support/ModalAnswerer.h"

#include "desk/DeskStartup.h"
#include "desk/devices/QrReader.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printBoxes(ModalAnswerer &answerer)
{
    for (const QString &text : answerer.texts())
        std::printf("BOX: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    answerer.clear();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == u"qr"_s) {
        std::printf("%s\n", qPrintable(QrCode::read(QImage(args.at(2)))));
        return 0;
    }
    if (args.size() != 3 || args.at(1) != u"visit"_s) {
        std::fprintf(stderr, "usage: web_browser_helper qr FILE | visit DOCUMENT\n");
        return 2;
    }
    ModalAnswerer answerer;
    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->show();
    if (!QTest::qWaitFor([] { return FormPrincipal->Activated; }, 20000)) {
        std::fprintf(stderr, "the desk did not come up\n");
        return 1;
    }
    FormPrincipal->txtDocto->setText(args.at(2));
    FormPrincipal->btnLocalizar->click();
    QTest::qWait(50);
    printBoxes(answerer);
    // The photo the camera would have taken.
    QImage photo(64, 48, QImage::Format_RGB888);
    photo.fill(QColor(120, 90, 60));
    FormPrincipal->imgFotoCapturada->showStoredPhoto(Jpeg::encode(photo, 90));
    FormPrincipal->btnGravar->click();
    QTest::qWait(50);
    printBoxes(answerer);
    DeskStartup::finalise();
    return 0;
}
