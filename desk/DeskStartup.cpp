/*
 * Sets the application's name, version, style and data hooks, then creates and destroys its two
 * global objects.
 */
#include "desk/DeskStartup.h"

#include "data/U_DM.h"
#include "desk/uFormPrincipal.h"
#include "ui/DataHooks.h"
#include "ui/Style.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace DeskStartup {

void initialise(QApplication &app)
{
    QApplication::setApplicationName(u"Quelmora"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUELMORA_VERSION));
    applyNamedStyle(app, u"Cobalt XEMedia"_s);
    DataHooks::install();
}

void createDataModuleAndWindow()
{
    DM = new TDM;
    FormPrincipal = new TFormPrincipal;
}

void finalise()
{
    // Reverse of the creation order, so DM still exists while the window is destroyed.
    delete FormPrincipal;
    delete DM;
}

} // namespace DeskStartup
