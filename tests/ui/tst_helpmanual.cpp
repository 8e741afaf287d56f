// F1 on the desk's and the utility's main windows: each opens its own
// manual page from the folder the package installs it in, through the
// station's web browser; where the page is absent an error box names the
// path and no browser is asked. The windows are the programs' own, on real
// databases; the browser is a URL handler that records what it was given.
#include "../support/DataFixture.h"
#include "../support/DeskFixture.h"
#include "../support/ModalAnswerer.h"

#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"
#include "ui/HelpManual.h"
#include "util/uDM.h"
#include "util/uPrincipal.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Stands in for the web browser: every URL the program asks to be shown.
class Browser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void show(const QUrl &url) { opened.append(url); }
};

class TestHelpManual : public QObject
{
    Q_OBJECT

    Browser m_browser;
    DeskFixture m_desk{DeskFixture::Database::Shared};
    std::unique_ptr<DataFixture> m_utilData;
    std::unique_ptr<ModalAnswerer> m_utilAnswerer;
    ModalAnswerer *m_answerer = nullptr;   // the started program's boxes

    // The program's main window as the program starts it, shown, with the
    // answerer of its message boxes.
    QWidget *startProgram(const QString &program)
    {
        if (program == u"desk"_s) {
            if (!m_desk.start())
                return nullptr;
            m_answerer = m_desk.answerer.get();
            m_answerer->clear();
            return FormPrincipal;
        }
        m_utilAnswerer = std::make_unique<ModalAnswerer>();
        m_answerer = m_utilAnswerer.get();
        m_utilData = std::make_unique<DataFixture>();
        if (!m_utilData->isValid())
            return nullptr;
        Util::DM = new Util::UtilDataModule;
        Form_Principal = new TForm_Principal;
        Form_Principal->show();
        return Form_Principal;
    }

    // F1 as a person presses it: into whatever has the focus in the window.
    static void pressF1(QWidget *window)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_F1);
    }

    static void addProgramRows()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("page");
        QTest::newRow("desk: the operator's manual") << u"desk"_s << u"manual-do-operador.html"_s;
        QTest::newRow("utility: the administrator's manual") << u"util"_s << u"manual-do-administrador.html"_s;
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
        // No real browser is ever started by these tests.
        QDesktopServices::setUrlHandler(u"file"_s, &m_browser, "show");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"file"_s);
    }

    void cleanup()
    {
        m_browser.opened.clear();
        if (FormPrincipal)
            m_desk.finish();
        delete Form_Principal;
        Form_Principal = nullptr;
        delete Util::DM;
        Util::DM = nullptr;
        m_utilData.reset();
        m_utilAnswerer.reset();
        m_answerer = nullptr;
    }

    void eachProgramLooksForItsPageWhereThePackageInstallsIt_data() { addProgramRows(); }
    void eachProgramLooksForItsPageWhereThePackageInstallsIt()
    {
        QFETCH(QString, program);
        QFETCH(QString, page);
        QWidget *window = startProgram(program);
        QVERIFY(window);
        HelpManual *help = HelpManual::of(window);
        QVERIFY2(help, "the main window has no F1");
        QCOMPARE(help->path(), u"/usr/share/doc/quelmora/"_s + page);
    }

    void f1OpensThePageInTheBrowser_data() { addProgramRows(); }
    void f1OpensThePageInTheBrowser()
    {
        QFETCH(QString, program);
        QFETCH(QString, page);
        QWidget *window = startProgram(program);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTemporaryDir folder;
        QFile html(folder.filePath(page));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<!DOCTYPE html><title>Manual</title>");
        html.close();
        HelpManual::of(window)->setFolder(folder.path());

        pressF1(window);

        QTRY_COMPARE(m_browser.opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(page))});
        QVERIFY2(m_answerer->seen().isEmpty(), qPrintable(m_answerer->texts().join(u'\n')));
        QVERIFY(window->isActiveWindow());
    }

    void f1WithoutThePageSaysWhereItWasLooked_data() { addProgramRows(); }
    void f1WithoutThePageSaysWhereItWasLooked()
    {
        QFETCH(QString, program);
        QFETCH(QString, page);
        QWidget *window = startProgram(program);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // A folder holding the other program's page but not this one's.
        QTemporaryDir folder;
        const QString other = page == HelpManual::operatorManual() ? HelpManual::administratorManual()
                                                                    : HelpManual::operatorManual();
        QFile html(folder.filePath(other));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.close();
        HelpManual::of(window)->setFolder(folder.path());

        pressF1(window);

        QTRY_COMPARE(m_answerer->seen().size(), 1);
        const ModalAnswerer::Seen box = m_answerer->seen().constFirst();
        QCOMPARE(box.caption, u"Error"_s);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, u"O manual não foi encontrado em %1.\n"
                           u"Ele é instalado com o pacote quelmora; peça ao administrador da estação."_s
                               .arg(folder.filePath(page)));
        QVERIFY(m_browser.opened.isEmpty());
    }
};

QTEST_MAIN(TestHelpManual)
#include "tst_helpmanual.moc"
