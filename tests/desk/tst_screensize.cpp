// The main window on the screens gatehouse computers have. On a screen
// smaller than the form (1024 x 768) the form scrolls, and every control can
// be brought into view and used; on 1366 x 768 or larger it shows whole,
// with no scroll bar. The screen's size comes from QUELMORA_TEST_SCREEN
// ("1024x768"), one run per size. With QUELMORA_SCREENSHOTS set to a
// folder, the window is saved there as it opens and scrolled to its far
// corner.
#include "../support/DeskFixture.h"
#include "../support/TextRoom.h"

#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestScreenSize : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    QScrollArea *m_area = nullptr;

    QRect visibleArea() const { return m_area->viewport()->rect(); }

    QRect inViewport(const QWidget *w) const
    {
        return QRect(w->mapTo(m_area->viewport(), QPoint(0, 0)), w->size());
    }

    static void shoot(const QString &state)
    {
        TextRoom::saveScreenshot(FormPrincipal, u"TFormPrincipal-%1-%2"_s.arg(
            qEnvironmentVariable("QUELMORA_TEST_SCREEN"), state));
    }

    bool formIsLargerThanTheScreen() const
    {
        const QSize form = m_area->widget()->minimumSizeHint();
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        return form.width() > screen.width() || form.height() > screen.height();
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(u"%1x%2"_s.arg(screen.width()).arg(screen.height()), qEnvironmentVariable("QUELMORA_TEST_SCREEN"));
    }

    void init()
    {
        QVERIFY(m_desk.start());
        FormPrincipal->showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
        m_area = FormPrincipal->findChild<QScrollArea *>(u"scrFormulario"_s);
        QVERIFY(m_area);
    }

    void cleanup()
    {
        m_desk.finish();
    }

    void scrollBarsOnlyWhenTheScreenIsSmallerThanTheForm()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY(screen.contains(FormPrincipal->frameGeometry()));
        const bool small = formIsLargerThanTheScreen();
        const QSize form = m_area->widget()->minimumSizeHint();
        // The bars follow the form's size once the area has laid itself out.
        QTRY_COMPARE(m_area->horizontalScrollBar()->isVisible(), small && form.width() > screen.width());
        QTRY_COMPARE(m_area->horizontalScrollBar()->isVisible() || m_area->verticalScrollBar()->isVisible(), small);
        if (!small) {
            // The form fills the window as it did without the scroll area.
            QCOMPARE(m_area->widget()->size(), m_area->viewport()->size());
            QCOMPARE(FormPrincipal->btnGravar->mapTo(FormPrincipal, QPoint(0, 0)),
                     FormPrincipal->pnlCentro->mapTo(FormPrincipal, FormPrincipal->btnGravar->pos()));
            QCOMPARE(FormPrincipal->pnlCentro->mapTo(FormPrincipal, QPoint(0, 0)), QPoint(0, 81));
            // An empty spot of the form has the window's background colour.
            const QImage shot = FormPrincipal->grab().toImage();
            QCOMPARE(shot.pixelColor(FormPrincipal->pnlCentro->mapTo(FormPrincipal, QPoint(1090, 300))),
                     FormPrincipal->palette().color(QPalette::Window));
        }
    }

    // Tab walks the whole form; each control it reaches is scrolled into
    // view whole, and typing reaches it.
    void tabBringsEachControlIntoView()
    {
        QWidget *first = FormPrincipal->ComboBox1;
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QList<QWidget *> reached;
        QWidget *w = first;
        do {
            QVERIFY2(m_area->widget()->isAncestorOf(w), qPrintable(w->objectName() + u" "_s + QString::fromLatin1(w->metaObject()->className())));
            QVERIFY2(visibleArea().contains(inViewport(w)), qPrintable(w->objectName()));
            reached.append(w);
            QTest::keyClick(w, Qt::Key_Tab);
            // A document lookup may answer with a box: the answerer closes it.
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            FormPrincipal->activateWindow();
            QTRY_VERIFY(QApplication::focusWidget() != nullptr);
            w = QApplication::focusWidget();
        } while (w != first && reached.size() < 40);
        QCOMPARE(w, first);
        const QList<QWidget *> form{FormPrincipal->txtDocto, FormPrincipal->txtNome, FormPrincipal->txtObs,
                                    FormPrincipal->mskVectoIntegracao};
        for (QWidget *control : form)
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));

        // The last field of the tab order, far down on the right, is usable.
        QLineEdit *deadline = FormPrincipal->mskVectoIntegracao;
        deadline->setFocus();
        QTRY_VERIFY(visibleArea().contains(inViewport(deadline)));
        deadline->selectAll();
        QTest::keyClicks(deadline, u"01022031"_s);
        QCOMPARE(deadline->text(), u"01/02/2031"_s);
    }

    // Buttons never take the focus: scrolled to, each is whole in view and
    // is what a click at its centre reaches.
    void everyButtonCanBeScrolledToAndClicked()
    {
        shoot(u"opened"_s);
        const QList<QAbstractButton *> buttons = m_area->widget()->findChildren<QAbstractButton *>();
        int checked = 0;
        for (QAbstractButton *b : buttons) {
            if (!b->isVisibleTo(FormPrincipal))
                continue;
            m_area->ensureWidgetVisible(b, 0, 0);
            QVERIFY2(visibleArea().contains(inViewport(b)), qPrintable(b->objectName()));
            const QPoint centre = b->mapTo(FormPrincipal, b->rect().center());
            QWidget *hit = FormPrincipal->childAt(centre);
            QVERIFY2(hit == b || b->isAncestorOf(hit), qPrintable(b->objectName()));
            ++checked;
        }
        m_area->ensureWidgetVisible(FormPrincipal->btnFechar, 0, 0);
        shoot(u"scrolled"_s);
        QVERIFY(buttons.contains(FormPrincipal->btnFechar));
        QVERIFY(checked >= 8);
    }
};

int main(int argc, char **argv)
{
    // The offscreen platform takes its screen from a configuration file.
    QTemporaryDir dir;
    const QStringList size = qEnvironmentVariable("QUELMORA_TEST_SCREEN", u"1024x768"_s).split(u'x');
    QFile config(dir.filePath(u"screen.json"_s));
    if (size.size() != 2 || !config.open(QIODevice::WriteOnly))
        return 2;
    config.write(u"{\"screens\": [{\"name\": \"gatehouse\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                 u"\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}"_s.arg(size.at(0), size.at(1)).toUtf8());
    config.close();
    qputenv("QUELMORA_TEST_SCREEN", size.join(u'x').toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    QApplication app(argc, argv);
    TestScreenSize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screensize.moc"
