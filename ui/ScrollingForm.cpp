#include "ui/ScrollingForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace ScrollingForm {

QScrollArea *install(QMainWindow *window)
{
    auto *area = new QScrollArea(window);
    area->setObjectName(u"scrFormulario"_s);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);   // not a stop of its own in the tab order
    area->setWidgetResizable(true);
    area->setWidget(window->takeCentralWidget());
    // The window's own background shows through, as it did without the area.
    area->widget()->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    window->setCentralWidget(area);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        if (now && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });
    return area;
}

} // namespace ScrollingForm
