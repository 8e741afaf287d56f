/*
 * Starts the utility: the data module is created before the main form, whose tabs use it, and
 * deleted after the form.
 */
#include "util/uDM.h"
#include "util/uPrincipal.h"
#include "ui/DataHooks.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Util"_s);
    DataHooks::install();
    Util::DM = new Util::UtilDataModule;
    Form_Principal = new TForm_Principal;
    Form_Principal->show();
    const int result = QApplication::exec();
    delete Form_Principal;
    delete Util::DM;
    return result;
}
