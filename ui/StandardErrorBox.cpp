/*
 * Shows a failure's text in a modal box and waits for OK, over the active window if there is one.
 */
#include "ui/StandardErrorBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace StandardErrorBox {

QString text(const QString &failure)
{
    QString t = failure.trimmed();
    if (!t.endsWith(u'.'))
        t += u'.';
    return t;
}

void show(const QString &failure)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text(failure),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Otherwise Qt could take a message holding tags for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace StandardErrorBox
