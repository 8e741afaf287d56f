// The utility's tab of hosts on a real database: included at once with
// their place, made inactive and active again, never deleted; a name
// required; and a database without the hosts.
#include "../support/UtilFixture.h"

#include "data/HostAccounts.h"
#include "util/uAnfitrioes.h"
#include "util/uPrincipal.h"

#include <QRegularExpression>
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

    // A host's account for the web page: a user name and a temporary
    // password, shown once and stored only as its Argon2id string.
    void novaSenhaGivesATemporaryPasswordShownOnce()
    {
        start();
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO) VALUES ('ANA', 4, 'ana')"_s});
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(tab->btnNovaSenha->isVisible());
        QVERIFY(!tab->btnNovaSenha->isEnabled());   // nothing picked
        clickHost(tab, 1);
        QCOMPARE(tab->txtUsuarioAnfitriao->text(), QString());
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Informe o usuário do anfitrião !!!"_s});

        m_answerer->clear();
        type(tab->txtUsuarioAnfitriao, u"ANA "_s);
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Usuário já existe !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM ANFITRIOES WHERE SENHA IS NOT NULL"_s), QList<QStringList>{{u"0"_s}});

        m_answerer->clear();
        tab->txtUsuarioAnfitriao->clear();
        type(tab->txtUsuarioAnfitriao, u" Clara.Souza"_s);
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        const QRegularExpression shown(u"^Senha provisória de clara\\.souza: ([A-Za-z0-9]{12})\n"_s
                                       u"Entregue ao anfitrião; ela será trocada no primeiro acesso\\.$"_s);
        const QRegularExpressionMatch match = shown.match(m_answerer->texts().first());
        QVERIFY2(match.hasMatch(), qPrintable(m_answerer->texts().first()));
        const QList<QStringList> stored =
            rows(u"SELECT USUARIO, SENHA, TRIM(TROCAR_SENHA) FROM ANFITRIOES WHERE NOME = 'SRA. CLARA'"_s);
        QCOMPARE(stored.first().at(0), u"clara.souza"_s);
        QVERIFY2(stored.first().at(1).startsWith(u"$argon2id$v=19$m=65536,t=2,"_s), qPrintable(stored.first().at(1)));
        QVERIFY(!stored.first().at(1).contains(match.captured(1)));
        QVERIFY(HostAccounts::verify(match.captured(1), stored.first().at(1)));
        QCOMPARE(stored.first().at(2), u"S"_s);
        QCOMPARE(tab->txtUsuarioAnfitriao->text(), u"clara.souza"_s);
    }

    void aDatabaseWithoutAccountsHidesThem()
    {
        start(true, u"0032"_s);
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(!tab->lblSemAnfitrioes->isVisible());
        QVERIFY(!tab->txtUsuarioAnfitriao->isVisible());
        QVERIFY(!tab->btnNovaSenha->isVisible());
        type(tab->txtNomeAnfitriao, u"ANA"_s);
        tab->cboLocalAnfitriao->setKeyValue(4);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Anfitrião incluído."_s});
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
