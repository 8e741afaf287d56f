/*
 * Loads a style sheet by name from the program's resources and sets it over Qt's Fusion style.
 */
#include "ui/Style.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

bool applyNamedStyle(QApplication &app, const QString &name)
{
    // Must run before the resource path is opened.
    initUiResources();
    QFile sheet(u":/styles/"_s + name + u".qss"_s);
    // Nothing has been changed yet, so a failure leaves the look as it was.
    if (!sheet.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              u"Não foi possível aplicar o estilo \"%1\"."_s.arg(name));
        return false;
    }
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        app.setStyle(fusion);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
