// Loaded into the installed desk program (LD_PRELOAD) by
// packaging/test-package, which cannot otherwise see inside it: the program
// itself is the one the package installed, unchanged. Once the main window
// is shown it prints the places its place box offers, one "place: " line
// each, and ends the program; every message box shown on the way is printed
// as a "message: " line and closed. After 60 s without places it prints
// "timeout" and ends the program with exit code 1.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// True when the watch is over: the places were printed, or time ran out.
bool look(const QElapsedTimer &started)
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        say(QStringLiteral("message: ") + box->text());
        box->done(QMessageBox::Ok);
        return false;
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        auto *places = window->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox_Localidades"));
        if (!places || places->count() == 0)
            continue;
        for (int i = 0; i < places->count(); ++i)
            say(QStringLiteral("place: ") + places->itemText(i));
        // Ends the event loop without closing the window, whose closing
        // would act on the form as a person's would.
        QCoreApplication::exit(0);
        return true;
    }
    if (started.hasExpired(60000)) {
        say(QStringLiteral("timeout"));
        QCoreApplication::exit(1);
        return true;
    }
    return false;
}

void watch()
{
    static QElapsedTimer started;
    started.start();
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (look(started))
            timer->stop();
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
