#pragma once

#include <QString>

#include <exception>

// The one place where a failure that an operation does not handle itself is
// shown: the failure's own text with a full stop added when it lacks one,
// the program's name as caption, an error icon and OK. The program goes on.
namespace StandardErrorBox {

QString text(const QString &failure);
void show(const QString &failure);

// Runs an operation; a failure it throws ends the operation and is shown.
// Returns false when it failed.
template <typename Operation>
bool run(Operation &&operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception &e) {
        show(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace StandardErrorBox
