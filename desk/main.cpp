/*
 * Starts the desk in a fixed order, runs its event loop, and finalises it before returning the
 * loop's result.
 */
#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->showMaximized();
    const int result = QApplication::exec();
    DeskStartup::finalise();
    return result;
}
