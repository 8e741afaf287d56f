// The utility's tab of restricted documents on a real database: added,
// replaced and deleted at once, a reason required, and a database without
// the list.
#include "../support/UtilFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Works the restrictions tab with typed text and mouse clicks, then checks three things against
// each other: the message boxes raised, the rows stored in the database and the rows shown in the
// tab. Each test calls start() itself, because the last one needs an older database, and only then
// looks up a tab. The fixture's m_answerer records the boxes and gives the answer set beforehand,
// so a step clears it before comparing the texts in full. The last test checks instead that a
// database without the list leaves the controls off.
class TestUtilRestricoes : public QObject, public UtilFixture
{
    Q_OBJECT
private slots:
    void init() { initFixture(); }
    void cleanup() { cleanupFixture(); }

    void restrictionsAreAddedReplacedAndDeletedAtOnce()
    {
        start();
        FDConnection other;
        // A second connection to the same database files the visitor, so the list has a name to
        // show for document 1234567.
        m_data->database().configure(&other);
        FDQuery visitor(&other, {u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('1234567', 'MARIA JOSÉ', 1)"_s});
        visitor.execute();

        TFrameRestricoes *tab = restrictionsTab();
        QVERIFY(tab);
        QCOMPARE(Form_Principal->PageControl1->tabText(Form_Principal->PageControl1->indexOf(tab)),
                 u"Restrições de Acesso"_s);
        QCOMPARE(tab->txtMotivo->maxLength(), 200);
        QVERIFY(!tab->btnExcluirRestricao->isEnabled());   // nothing picked

        // Typed as at the desk; stored as the desk stores it, with the station's gatehouse.
        type(tab->txtDoctoRestricao, u"123.456-7"_s);
        type(tab->txtMotivo, u"Ordem judicial nº 5"_s);
        // Two seconds of slack on either side allow for the server's clock and its rounding: a
        // click at 10:00:05 accepts a stored time from about 10:00:03 to 10:00:07.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(m_answerer->texts(), QStringList{u"Restrição incluída."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QList<QDateTime> when;
        // The dots and the dash are dropped on the way in, so 123.456-7 is stored as 1234567.
        QCOMPARE(restrictions(&when), QStringList{u"1234567|Ordem judicial nº 5|PORTARIA LESTE"_s});
        QVERIFY(when.first() >= before && when.first() <= after);
        // The leading zeros must survive, and 0099 sorts before 1234567, so the steps below find
        // it in row 0.
        type(tab->txtDoctoRestricao, u"0099"_s);
        type(tab->txtMotivo, u"Briga"_s);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        // By document, with the name of a visitor on file and the server's date and time.
        const QStringList shown = shownRestrictions(tab);
        QCOMPARE(shown.size(), 2);
        // The second column is empty because no visitor has this document; the time was not
        // captured, so only the start of the row is compared.
        QVERIFY2(shown.at(0).startsWith(u"0099||Briga|"_s), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), u"1234567|MARIA JOSÉ|Ordem judicial nº 5|"_s
                                  + when.first().toString(u"dd/MM/yyyy HH:mm:ss"_s) + u"|PORTARIA LESTE"_s);

        // An existing restriction: its reason is replaced only when confirmed.
        m_answerer->clear();
        // Set before the click, since the box opens and is answered while the click is being
        // handled.
        m_answerer->answerWith(QMessageBox::No);
        type(tab->txtDoctoRestricao, u"1234567"_s);
        type(tab->txtMotivo, u"Novo motivo"_s);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Substituir o motivo da restrição existente?"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QCOMPARE(restrictions().last(), u"1234567|Ordem judicial nº 5|PORTARIA LESTE"_s);
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        // Nothing is typed again: a refused replacement leaves both fields as they were.
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(),
                 (QStringList{u"Substituir o motivo da restrição existente?"_s, u"Restrição incluída."_s}));
        // Still two rows, so a confirmed replacement changes the row and adds none.
        QCOMPARE(restrictions(), (QStringList{u"0099|Briga|PORTARIA LESTE"_s, u"1234567|Novo motivo|PORTARIA LESTE"_s}));

        // Excluir removes the picked row, once confirmed.
        clickRestriction(tab, 0);
        QVERIFY(tab->btnExcluirRestricao->isEnabled());
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(tab->btnExcluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Deseja realmente excluir a restrição ?"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QCOMPARE(restrictions().size(), 2);
        // Takes the place of the earlier No; the texts of this round are not compared, so nothing
        // is cleared.
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnExcluirRestricao, Qt::LeftButton);
        QCOMPARE(restrictions(), QStringList{u"1234567|Novo motivo|PORTARIA LESTE"_s});
        QCOMPARE(shownRestrictions(tab).size(), 1);
        // The reloaded list has no picked row, which turns the button off again.
        QVERIFY(!tab->btnExcluirRestricao->isEnabled());
    }

    void restrictionNeedsAReason_data()
    {
        QTest::addColumn<QString>("motivo");
        QTest::newRow("empty") << QString();
        // A reason of blanks alone counts as no reason.
        QTest::newRow("blanks") << u"   "_s;
    }

    void restrictionNeedsAReason()
    {
        QFETCH(QString, motivo);
        start();
        TFrameRestricoes *tab = restrictionsTab();
        type(tab->txtDoctoRestricao, u"555"_s);
        type(tab->txtMotivo, motivo);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Informe o motivo da restrição !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(restrictions(), QStringList());
        // The message box took the activation, and focusWidget() gives a widget only while a
        // window of the program is active.
        Form_Principal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form_Principal));
        QCOMPARE(QApplication::focusWidget(), tab->txtMotivo);
    }

    void aDatabaseBeforeEveryStepSaysSoInTheTabsThatNeedThem()
    {
        start(true, u"0001"_s);
        // The places still load, so the older database holds back only the tabs that need more.
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        TFrameRestricoes *restrictions = restrictionsTab();
        QVERIFY(restrictions->lblSemRestricoes->isVisible());
        QCOMPARE(restrictions->lblSemRestricoes->text(),
                 u"Banco de dados sem a lista de restrições: execute db/upgrade-database."_s);
        for (QWidget *w : std::initializer_list<QWidget *>{restrictions->txtDoctoRestricao, restrictions->txtMotivo,
                                                           restrictions->btnIncluirRestricao,
                                                           restrictions->btnExcluirRestricao})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        TFramePrivacidade *privacy = privacyTab();
        QVERIFY(privacy->lblSemRecursos->isVisible());
        QVERIFY(!privacy->btnLocalizarTitular->isEnabled());
        // The labels alone tell of the older database; no box is raised.
        QCOMPARE(m_answerer->texts(), QStringList());
    }
};

QTEST_MAIN(TestUtilRestricoes)
#include "tst_util_restricoes.moc"
