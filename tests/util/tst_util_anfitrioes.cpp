// The utility's tab of hosts on a real database: included at once with
// their place, made inactive and active again, never deleted; a name
// required; each host's e-mail address and last e-mails; and databases
// without the hosts, their accounts or their e-mail.
#include "../support/UtilFixture.h"

#include "data/HostAccounts.h"
#include "util/uAnfitrioes.h"
#include "util/uPrincipal.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

// Works the hosts' tab by mouse and keyboard and checks the grids, the database rows and the boxes
// raised. A test calls start(), may add rows with sql(), and then brings the tab forward with
// hostsTab(); rows added while the tab is on show appear when it is left and shown again. The
// helpers turn each grid row into one string, so that a whole list can be compared at once. Older
// databases are had by giving start() the upgrade step before which the database stops.
class TestUtilAnfitrioes : public QObject, public UtilFixture
{
    Q_OBJECT

    TFrameAnfitrioes *hostsTab()
    {
        // Found by object name, so a window without the tab gives null and no page is switched.
        // Calling this again after another tab was shown serves as the return to this one.
        auto *tab = Form_Principal->findChild<TFrameAnfitrioes *>(u"tabAnfitrioes"_s);
        if (tab)
            Form_Principal->PageControl1->setCurrentWidget(tab);
        return tab;
    }

    // A grid's rows as shown, "|" between the cells.
    static QStringList shownRows(QTableView *grid)
    {
        QStringList out;
        // An empty cell leaves nothing between its bars, so a row ending in "ATIVO|||" has three
        // empty cells after the state.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out.append(gridTexts(grid, r).join(u'|'));
        return out;
    }

    QStringList shownHosts(TFrameAnfitrioes *tab) { return shownRows(tab->gridAnfitrioes); }
    QStringList shownMails(TFrameAnfitrioes *tab) { return shownRows(tab->gridAvisosAnfitriao); }

    void clickHost(TFrameAnfitrioes *tab, int row)
    {
        QTableView *grid = tab->gridAnfitrioes;
        // Takes the column standing first on screen, wherever it is in the model, so the click
        // does not depend on the column order. visualRect and the click below both use the
        // viewport's coordinates.
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The titles of the grid's visible columns, in the order shown.
    static QStringList titles(QTableView *grid)
    {
        QStringList out;
        for (int v = 0; v < grid->model()->columnCount(); ++v) {
            // v is a position on screen and logicalIndex gives the model column shown there;
            // hidden columns are then left out.
            const int column = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(column))
                out.append(grid->model()->headerData(column, Qt::Horizontal).toString());
        }
        return out;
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
        // Read from the table and not from the grid, to show that the refused inclusion wrote
        // nothing.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM ANFITRIOES"_s), QList<QStringList>{{u"0"_s}});

        m_answerer->clear();
        type(tab->txtNomeAnfitriao, u"sra. clara"_s);
        // Picks the place by its code, as the box holds keys: 2 appears in the list below as
        // "BLOCO A - APARTAMENTOS".
        tab->cboLocalAnfitriao->setKeyValue(2);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Anfitrião incluído."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        type(tab->txtNomeAnfitriao, u"ANA"_s);
        tab->cboLocalAnfitriao->setKeyValue(4);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        // Ordered by ID, the rows come as they were included, while the grid sorts by name and so
        // shows them the other way round. A new host starts active, and the name typed in small
        // letters is stored in capitals. TRIM takes off any padding, so that plain "S" can be
        // compared.
        QCOMPARE(rows(u"SELECT NOME, ID_LOCALIDADE, TRIM(ATIVO) FROM ANFITRIOES ORDER BY ID"_s),
                 (QList<QStringList>{{u"SRA. CLARA"_s, u"2"_s, u"S"_s}, {u"ANA"_s, u"4"_s, u"S"_s}}));
        QCOMPARE(shownHosts(tab),
                 (QStringList{u"ANA|MANUTENÇÃO|ATIVO|||"_s, u"SRA. CLARA|BLOCO A - APARTAMENTOS|ATIVO|||"_s}));

        // Desativar and Ativar: no box, the caption follows the host picked.
        m_answerer->clear();
        // Row 1 is the host included first, since the grid is in name order.
        clickHost(tab, 1);
        QCOMPARE(tab->btnAtivarAnfitriao->text(), u"Desativar"_s);
        QTest::mouseClick(tab->btnAtivarAnfitriao, Qt::LeftButton);
        QCOMPARE(rows(u"SELECT TRIM(ATIVO) FROM ANFITRIOES WHERE NOME = 'SRA. CLARA'"_s), QList<QStringList>{{u"N"_s}});
        QCOMPARE(shownHosts(tab).last(), u"SRA. CLARA|BLOCO A - APARTAMENTOS|INATIVO|||"_s);
        // The list has changed, yet the same host is still picked: the caption follows at once,
        // and the next click brings the host back without picking it again.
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
        // The second host already has a user name, for the clash tested below; the first has none.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO) VALUES ('ANA', 4, 'ana')"_s});
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(tab->btnNovaSenha->isVisible());
        QVERIFY(!tab->btnNovaSenha->isEnabled());   // nothing picked
        clickHost(tab, 1);
        QCOMPARE(tab->txtUsuarioAnfitriao->text(), QString());
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        // A host without a user name gets no password: the name is asked for first.
        QCOMPARE(m_answerer->texts(), QStringList{u"Informe o usuário do anfitrião !!!"_s});

        m_answerer->clear();
        // Capitals and a space at the end do not make a different user: "ANA " clashes with the
        // stored "ana".
        type(tab->txtUsuarioAnfitriao, u"ANA "_s);
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Usuário já existe !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        // Counted over the whole table: the refusals so far have left both hosts without a
        // password.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM ANFITRIOES WHERE SENHA IS NOT NULL"_s), QList<QStringList>{{u"0"_s}});

        m_answerer->clear();
        tab->txtUsuarioAnfitriao->clear();
        // The space in front and the capitals are there to be normalised; the box and the table
        // both have "clara.souza" below.
        type(tab->txtUsuarioAnfitriao, u" Clara.Souza"_s);
        QTest::mouseClick(tab->btnNovaSenha, Qt::LeftButton);
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        // The anchors make the pattern cover the entire message. The group captures the twelve
        // letters or digits of the password, which are needed again below; the dots are escaped so
        // that they match only dots.
        const QRegularExpression shown(u"^Senha provisória de clara\\.souza: ([A-Za-z0-9]{12})\n"_s
                                       u"Entregue ao anfitrião; ela será trocada no primeiro acesso\\.$"_s);
        const QRegularExpressionMatch match = shown.match(m_answerer->texts().first());
        QVERIFY2(match.hasMatch(), qPrintable(m_answerer->texts().first()));
        const QList<QStringList> stored =
            rows(u"SELECT USUARIO, SENHA, TRIM(TROCAR_SENHA) FROM ANFITRIOES WHERE NOME = 'SRA. CLARA'"_s);
        QCOMPARE(stored.first().at(0), u"clara.souza"_s);
        // Checks the variant, the version and the cost settings at the head of the string: 65536
        // KiB of memory and two passes. What follows "t=2," is left open, as the salt and the hash
        // differ each time.
        QVERIFY2(stored.first().at(1).startsWith(u"$argon2id$v=19$m=65536,t=2,"_s), qPrintable(stored.first().at(1)));
        QVERIFY(!stored.first().at(1).contains(match.captured(1)));
        // Proves that the password in the box is the one that was hashed; a box showing some other
        // password would pass the pattern but fail here.
        QVERIFY(HostAccounts::verify(match.captured(1), stored.first().at(1)));
        // This mark goes with the promise in the box that the password will be changed at the
        // first access.
        QCOMPARE(stored.first().at(2), u"S"_s);
        // The field takes over the stored form of the name, not what was typed.
        QCOMPARE(tab->txtUsuarioAnfitriao->text(), u"clara.souza"_s);
    }

    // Each host's address and whether it is confirmed; the picked host's
    // last e-mails below, the newest first (by when they were written, not
    // by their number), with the mail server's last answer; read again when
    // the tab is shown again.
    void aHostsEmailsAreListedNewestFirstWithTheServersAnswer()
    {
        start();
        // The e-mails refer to hosts 1 and 2, so they rely on the new table numbering the hosts in
        // the order inserted. Of the first host's e-mails, the one of 5 March is inserted before
        // the one of 3 March, so that the order of writing and the order of numbers differ.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA) "_s
             u"VALUES ('ANA', 4, 'ana@predio.exemplo', 'S', 'S')"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA) "_s
             u"VALUES ('BETO', 2, 'beto@predio.exemplo', NULL, 'N')"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('CARLA', 2)"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO, ENVIADO_EM) "_s
             u"VALUES ('ana@predio.exemplo', 'Confirme seu e-mail', 'CONFIRMACAO', 1, '2026-03-01 08:00:00', "_s
             u"'ENVIADO', '2026-03-01 08:00:05')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO, TENTATIVAS, "_s
             u"ULTIMO_ERRO) VALUES ('ana@predio.exemplo', 'Seu convidado chegou: JOSÉ', 'CHEGADA', 1, "_s
             u"'2026-03-05 14:10:00', 'FALHOU', 9, '550 5.2.2 Mailbox full')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO, TENTATIVAS, "_s
             u"ULTIMO_ERRO) VALUES ('jose@fora.exemplo', 'Convite', 'CONVITE', 1, '2026-03-03 09:00:00', "_s
             u"'PENDENTE', 1, '421 4.7.0 Try again later')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('beto@predio.exemplo', 'Confirme seu e-mail', 'CONFIRMACAO', 2, '2026-03-04 10:00:00', "_s
             u"'EXPIRADO')"_s});
        TFrameAnfitrioes *tab = hostsTab();
        QCOMPARE(titles(tab->gridAnfitrioes), (QStringList{u"Nome"_s, u"Local"_s, u"Situação"_s, u"Confirmado"_s,
                                                           u"Avisar chegada"_s, u"E-mail"_s}));
        // An address that was never confirmed, with NULL in the table, reads "Não". A host without
        // an address has blanks in the three e-mail columns, not "Não".
        QCOMPARE(shownHosts(tab), (QStringList{u"ANA|MANUTENÇÃO|ATIVO|Sim|Sim|ana@predio.exemplo"_s,
                                               u"BETO|BLOCO A - APARTAMENTOS|ATIVO|Não|Não|beto@predio.exemplo"_s,
                                               u"CARLA|BLOCO A - APARTAMENTOS|ATIVO|||"_s}));
        QVERIFY(tab->lblAvisosAnfitriao->isVisible());
        QVERIFY(tab->gridAvisosAnfitriao->isVisible());
        QCOMPARE(tab->lblAvisosAnfitriao->text(), u"Últimos e-mails do anfitrião:"_s);
        // The hosts' grid has to end above the caption of the e-mails, so that the two lists do
        // not overlap.
        QVERIFY(tab->gridAnfitrioes->geometry().bottom() < tab->lblAvisosAnfitriao->geometry().top());
        QCOMPARE(titles(tab->gridAvisosAnfitriao),
                 (QStringList{u"Tipo"_s, u"Para"_s, u"Situação"_s, u"Criado em"_s, u"Enviado em"_s, u"Último erro"_s}));
        QCOMPARE(shownMails(tab), QStringList());   // nobody picked

        clickHost(tab, 0);
        // By number the invitation would come first; by date the arrival notice does. The
        // invitation went to an outside address and is listed all the same, because an e-mail
        // belongs to its host and not to its recipient. One not yet sent has an empty "Enviado
        // em", and one sent without trouble an empty last error.
        QCOMPARE(shownMails(tab),
                 (QStringList{u"Chegada|ana@predio.exemplo|FALHOU|05/03/2026 14:10:00||550 5.2.2 Mailbox full"_s,
                              u"Convite|jose@fora.exemplo|PENDENTE|03/03/2026 09:00:00||421 4.7.0 Try again later"_s,
                              u"Confirmação|ana@predio.exemplo|ENVIADO|01/03/2026 08:00:00|01/03/2026 08:00:05|"_s}));
        clickHost(tab, 1);
        QCOMPARE(shownMails(tab), QStringList{u"Confirmação|beto@predio.exemplo|EXPIRADO|04/03/2026 10:00:00||"_s});
        clickHost(tab, 2);
        // The list has to be emptied for a host without e-mails; otherwise the previous host's
        // would stay on show.
        QCOMPARE(shownMails(tab), QStringList());

        // Written since: shown when the tab comes back, the same host picked.
        clickHost(tab, 1);
        sql({u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO, ENVIADO_EM) "_s
             u"VALUES ('beto@predio.exemplo', 'Confirme seu e-mail', 'CONFIRMACAO', 2, '2026-03-06 11:00:00', "_s
             u"'ENVIADO', '2026-03-06 11:00:02')"_s});
        // Leaving the tab and coming back is what makes it read the database again.
        Form_Principal->PageControl1->setCurrentIndex(0);
        hostsTab();
        // No row is clicked after the return, so these e-mails also show that the second host is
        // still the one picked.
        QCOMPARE(shownMails(tab),
                 (QStringList{u"Confirmação|beto@predio.exemplo|ENVIADO|06/03/2026 11:00:00|06/03/2026 11:00:02|"_s,
                              u"Confirmação|beto@predio.exemplo|EXPIRADO|04/03/2026 10:00:00||"_s}));
        QCOMPARE(m_answerer->texts(), QStringList());
    }

    // Without the e-mail steps (or with only some of them) the tab is as it
    // was: no e-mail columns, no list of e-mails, the hosts' list at its
    // full height, and no error.
    void aDatabaseWithoutEmailShowsTheTabAsBefore_data()
    {
        // Each row names the upgrade step before which the database stops, so the three rows are
        // three stages of a half-upgraded database.
        QTest::addColumn<QString>("beforeStep");
        QTest::newRow("no e-mail steps") << u"0048"_s;
        QTest::newRow("addresses but no outbox") << u"0051"_s;
        QTest::newRow("outbox but no arrival notice") << u"0055"_s;
    }

    void aDatabaseWithoutEmailShowsTheTabAsBefore()
    {
        QFETCH(QString, beforeStep);
        // The first argument asks for the places to be filled in; the host inserted below refers
        // to place 4.
        start(true, beforeStep);
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('ANA', 4)"_s});
        TFrameAnfitrioes *tab = hostsTab();
        QCOMPARE(titles(tab->gridAnfitrioes), (QStringList{u"Nome"_s, u"Local"_s, u"Situação"_s}));
        QCOMPARE(shownHosts(tab), QStringList{u"ANA|MANUTENÇÃO|ATIVO"_s});
        QVERIFY(!tab->lblAvisosAnfitriao->isVisible());
        QVERIFY(!tab->gridAvisosAnfitriao->isVisible());
        // The exact rectangle shows that the hidden lists leave no gap under the grid.
        QCOMPARE(tab->gridAnfitrioes->geometry(), QRect(8, 108, 733, 316));
        // Accounts do not depend on the e-mail steps, so their button stays.
        QVERIFY(tab->btnNovaSenha->isVisible());
        // Picking a host normally reads its e-mails. Here that has to be passed over, or the
        // missing outbox would raise an error box.
        clickHost(tab, 0);
        QCOMPARE(tab->btnAtivarAnfitriao->text(), u"Desativar"_s);
        QCOMPARE(tab->gridAvisosAnfitriao->model()->rowCount(), 0);
        QCOMPARE(m_answerer->texts(), QStringList());
    }

    void aDatabaseWithoutAccountsHidesThem()
    {
        // At this stage the hosts are there but not their accounts, so the user name and the
        // password button are hidden and the rest works.
        start(true, u"0032"_s);
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(!tab->lblSemAnfitrioes->isVisible());
        QVERIFY(!tab->txtUsuarioAnfitriao->isVisible());
        QVERIFY(!tab->btnNovaSenha->isVisible());
        // The inclusion still has to succeed, so it must not depend on the account columns this
        // database lacks.
        type(tab->txtNomeAnfitriao, u"ANA"_s);
        tab->cboLocalAnfitriao->setKeyValue(4);
        QTest::mouseClick(tab->btnIncluirAnfitriao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Anfitrião incluído."_s});
    }

    void aDatabaseWithoutHostsSaysSo()
    {
        // This database stops before the hosts' own step, yet the window still has the tab.
        start(true, u"0020"_s);
        TFrameAnfitrioes *tab = hostsTab();
        QVERIFY(tab->lblSemAnfitrioes->isVisible());
        QCOMPARE(tab->lblSemAnfitrioes->text(),
                 u"Banco de dados sem os anfitriões e convites: execute db/upgrade-database."_s);
        // The list's type is written out because the controls are of different classes and would
        // not give a common type by themselves. The message names the control that was left
        // enabled.
        for (QWidget *w : std::initializer_list<QWidget *>{tab->txtNomeAnfitriao, tab->cboLocalAnfitriao,
                                                           tab->btnIncluirAnfitriao, tab->btnAtivarAnfitriao})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // The label alone tells of the missing hosts; opening the tab raises no box.
        QCOMPARE(m_answerer->texts(), QStringList());
    }
};

QTEST_MAIN(TestUtilAnfitrioes)
#include "tst_util_anfitrioes.moc"
