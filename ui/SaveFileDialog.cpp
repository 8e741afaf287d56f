/*
 * Wraps Qt's save dialog and completes the chosen name with the kind's suffix.
 */
#include "ui/SaveFileDialog.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace SaveFileDialog {

QString ask(QWidget *parent, const QString &caption, const QString &kind, const QString &suffix)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QString(), u"%1 (*.%2)"_s.arg(kind, suffix));
    if (path.isEmpty())
        return path;
    const QString ending = u'.' + suffix;
    // Case is ignored: for "pdf", "a.PDF" stays as typed, while "a.txt" becomes "a.txt.pdf".
    return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}

} // namespace SaveFileDialog
