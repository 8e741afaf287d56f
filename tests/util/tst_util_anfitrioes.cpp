// The utility's tab of hosts on a real database: included at once with
// their place, made inactive and active again, never deleted; a name
// required; and a database without the hosts.
#include "../support/UtilFixture.h"

#include "util/uAnfitrioes.h"
#include "util/uPrincipal.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestUtilAnfitrioes : public QObject, public UtilFixture
{
    Q_OBJECT

    TFrameAnfitrioes *hostsTab()
    {
        auto *tab = Form_Principal->findChild<TFrameAnfitrioes *>(u"tabAnfitrioes"_s);
        if (tab)
            Form_Principal->PageControl1->setCurrentWidget(tab);
        return tab;
    }

    QStringList shownHosts(TFrameAnfitrioes *tab)
    {
        QStringList out;
        for (int r = 0; r < tab->gridAnfitrioes->model()->rowCount(); ++r)
            out.append(gridTexts(tab->gridAnfitrioes, r).join(u'|'));
        return out;
    }

    void clickHost(TFrameAnfitrioes *tab, int row)
    {
        QTableView *grid = tab->gridAnfitrioes;
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    void init() { initFixture(); }
    void cleanup() { cleanupFixture(); }

    void hostsAreIncludedAndMadeInactiveAtOnce()
    {
        start();
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(tab);
        QCOMPARE(Form_Principal->PageControl1->tabText(Form_Principal->PageControl1->indexOf(tab)),
                 u"Anfitriões"_s);
        QVERIFY(!tab->lblSemAnfitrioes->isVisible());
        QVERIFY(!tab->btnAtivarAnfitriao->isEnabled());   // nothing picked

        // A name is required.
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Informe o nome do anfitrião !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM ANFITRIOES"_s), QList<QStringList>{{u"0"_s}});

        m_answerer->clear();
        type(tab->txtNomeAnfitriao, u"sra. clara"_s);
        tab->cboLocalAnfitriao->setKeyValue(2);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Anfitrião incluído."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        type(tab->txtNomeAnfitriao, u"ANA"_s);
        tab->cboLocalAnfitriao->setKeyValue(4);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(rows(u"SELECT NOME, ID_LOCALIDADE, TRIM(ATIVO) FROM ANFITRIOES ORDER BY ID"_s),
                 (QList<QStringList>{{u"SRA. CLARA"_s, u"2"_s, u"S"_s}, {u"ANA"_s, u"4"_s, u"S"_s}}));
        QCOMPARE(shownHosts(tab), (QStringList{u"ANA|MANUTENÇÃO|ATIVO"_s,
                                               u"SRA. CLARA|BLOCO A - APARTAMENTOS|ATIVO"_s}));

        // Desativar and Ativar: no box, the caption follows the host picked.
        m_answerer->clear();
        clickHost(tab, 1);
        QCOMPARE(tab->btnAtivarAnfitriao->text(), u"Desativar"_s);
        QTest::mouseClick(tab->btnAtivarAnfitriao, Qt::LeftButton);
        QCOMPARE(rows(u"SELECT TRIM(ATIVO) FROM ANFITRIOES WHERE NOME = 'SRA. CLARA'"_s), QList<QStringList>{{u"N"_s}});
        QCOMPARE(shownHosts(tab).last(), u"SRA. CLARA|BLOCO A - APARTAMENTOS|INATIVO"_s);
        QCOMPARE(tab->btnAtivarAnfitriao->text(), u"Ativar"_s);
        QTest::mouseClick(tab->btnAtivarAnfitriao, Qt::LeftButton);
        QCOMPARE(rows(u"SELECT TRIM(ATIVO) FROM ANFITRIOES WHERE NOME = 'SRA. CLARA'"_s), QList<QStringList>{{u"S"_s}});
        QCOMPARE(tab->btnAtivarAnfitriao->text(), u"Desativar"_s);
        QCOMPARE(m_answerer->texts(), QStringList());
    }

    void aDatabaseWithoutHostsSaysSo()
    {
        start(true, u"0020"_s);
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(tab->lblSemAnfitrioes->isVisible());
        QCOMPARE(tab->lblSemAnfitrioes->text(),
                 u"Banco de dados sem os anfitriões e convites: execute db/upgrade-database."_s);
        for (QWidget *w : std::initializer_list<QWidget *>{tab->txtNomeAnfitriao, tab->cboLocalAnfitriao,
                                                           tab->btnIncluirAnfitriao, tab->btnAtivarAnfitriao})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(m_answerer->texts(), QStringList());
    }
};

QTEST_MAIN(TestUtilAnfitrioes)
#include "tst_util_anfitrioes.moc"
