// What the browser test needs of the desk, run as a program of its own:
//
//   web_browser_helper qr FILE.png      prints the text of the QR code in
//                                       the picture (empty line: none)
//   web_browser_helper visit DOCUMENT   the desk, offscreen, on the station
//                                       file beside this program: looks the
//                                       document up, then presses Gravar
//                                       Visita; prints each message box
//                                       shown, one per line, as "BOX: text"
//   web_browser_helper release DOCUMENT NAME COMPANY PLACE
//                                       the desk, offscreen, on the same
//                                       station file: fills the visitor in
//                                       (a photo of one colour, 320 x 240),
//                                       presses Pedir Liberação and Enviar
//                                       Pedido, prints "ASKED <request>";
//                                       a line "cancel" on its input presses
//                                       Cancelar Pedido, "close" closes the
//                                       desk's main window. When the window
//                                       is gone it prints the boxes shown
//                                       and "LIBERADOR: <Liberador por>",
//                                       and after a release presses Gravar
//                                       Visita and prints its boxes; "DONE"
//                                       last
#include "../support/ModalAnswerer.h"

#include "desk/DeskStartup.h"
#include "desk/devices/QrReader.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "ui/PictureBox.h"

#include "desk/invitations/uFormLiberacao.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void printBoxes(ModalAnswerer &answerer)
{
    for (const QString &text : answerer.texts())
        std::printf("BOX: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    answerer.clear();
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The photo the camera would have taken: one colour the page's picture is
// checked against.
QByteArray photo(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(200, 40, 40));
    return Jpeg::encode(picture, 90);
}

// The desk asks a host to release the visitor and waits for the answer in
// its event loop, as it runs; the test answers from the browser, or tells
// the desk on this program's input to withdraw or to close.
int release(QApplication &app, const QStringList &args, ModalAnswerer &answerer)
{
    FormPrincipal->txtDocto->setText(args.at(2));
    FormPrincipal->txtNome->setText(args.at(3));
    FormPrincipal->txtEmpresa->setText(args.at(4));
    FormPrincipal->imgFotoCapturada->showStoredPhoto(photo(320, 240));
    FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(args.at(5).toInt());
    if (!FormPrincipal->btnPedirLiberacao->isEnabled()) {
        std::fprintf(stderr, "Pedir Liberação is not enabled\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        typed.append(buffer, n);
        while (typed.contains('\n')) {
            const QByteArray command = typed.left(typed.indexOf('\n')).trimmed();
            typed.remove(0, typed.indexOf('\n') + 1);
            TFormLiberacao *window = FormPrincipal->findChild<TFormLiberacao *>();
            if (command == "cancel" && window)
                window->findChild<QPushButton *>(u"btnCancelarPedido"_s)->click();
            else if (command == "close")
                FormPrincipal->close();
        }
    });
    QTimer::singleShot(0, &app, [&] {
        QTimer::singleShot(0, &app, [] {
            TFormLiberacao *window = FormPrincipal->findChild<TFormLiberacao *>();
            if (!window || !QTest::qWaitForWindowExposed(window)) {
                say(u"NO WINDOW"_s);
                return;
            }
            window->findChild<QPushButton *>(u"btnEnviarPedido"_s)->click();
            say(u"ASKED %1"_s.arg(window->pedidoAguardando()));
        });
        FormPrincipal->btnPedirLiberacao->click();
        // The window is gone: answered, withdrawn, past its time, or the
        // desk closed.
        printBoxes(answerer);
        const QString liberador = FormPrincipal->txtLiberadorPor->text();
        say(u"LIBERADOR: "_s + liberador);
        if (liberador.endsWith(u" (portal)"_s)) {
            FormPrincipal->btnGravar->click();
            printBoxes(answerer);
        }
        say(u"DONE"_s);
        QCoreApplication::quit();
    });
    return app.exec();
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
    const bool visit = args.size() == 3 && args.at(1) == u"visit"_s;
    if (!visit && !(args.size() == 6 && args.at(1) == u"release"_s)) {
        std::fprintf(stderr, "usage: web_browser_helper qr FILE | visit DOCUMENT"
                             " | release DOCUMENT NAME COMPANY PLACE\n");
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
    if (!visit) {
        const int result = release(app, args, answerer);
        DeskStartup::finalise();
        return result;
    }
    FormPrincipal->txtDocto->setText(args.at(2));
    FormPrincipal->btnLocalizar->click();
    QTest::qWait(50);
    printBoxes(answerer);
    FormPrincipal->imgFotoCapturada->showStoredPhoto(photo(64, 48));
    FormPrincipal->btnGravar->click();
    QTest::qWait(50);
    printBoxes(answerer);
    DeskStartup::finalise();
    return 0;
}
