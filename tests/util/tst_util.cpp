// The utility's window on a real database: places kept locally and written
// when the window closes, immediate deletion, the network settings, the
// restricted documents and the privacy tab.
#include "../support/ModalAnswerer.h"
#include "../support/StationFixture.h"
#include "../support/TextRoom.h"
#include "../support/TestDatabase.h"
#include "../support/Typing.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/TypicalText.h"
#include "data/CachedQuery.h"
#include "util/uDM.h"
#include "ui/Jpeg.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestUtil : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ModalAnswerer> m_answerer;

    void start(bool places = true, const QString &beforeStep = QString())
    {
        m_db = std::make_unique<TestDatabase>(TestDatabase::Access::Embedded, places, beforeStep);
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        m_station->write(StationFixture::connection(QString(), m_db->path(),
                                                    "[Parametros]\r\nNomePortaria=PORTARIA LESTE\r\n"));
        Util::DM = new Util::TDM;
        Form_Principal = new TForm_Principal;
        Form_Principal->show();
        QVERIFY(QTest::qWaitForWindowActive(Form_Principal));
    }

    // The places as the table holds them now, "ID NAME", by code.
    QStringList stored()
    {
        FDConnection other;
        m_db->configure(&other);
        FDQuery q(&other, {u"SELECT ID, LOCALIDADE FROM LOCALIDADES ORDER BY ID"_s});
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.value(r, u"ID"_s).toString() + u' ' + q.value(r, u"LOCALIDADE"_s).toString());
        return out;
    }

    QStringList shown()
    {
        QStringList out;
        QAbstractItemModel *m = Form_Principal->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, 0).data().toString() + u' ' + m->index(r, 1).data().toString());
        return out;
    }

    void clickRow(int row)
    {
        QTableView *grid = Form_Principal->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, text);
    }

    bool closeWindow()
    {
        return Form_Principal->close();
    }

    // The restrictions as the table holds them now, "CPF|MOTIVO|INCLUIDO_POR".
    QStringList restrictions(QList<QDateTime> *when = nullptr)
    {
        FDConnection other;
        m_db->configure(&other);
        FDQuery q(&other, {u"SELECT CPF, MOTIVO, INCLUIDO_POR, DATA_HORA FROM RESTRICOES ORDER BY CPF"_s});
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            out.append(q.value(r, u"CPF"_s).toString() + u'|' + q.value(r, u"MOTIVO"_s).toString() + u'|'
                       + q.value(r, u"INCLUIDO_POR"_s).toString());
            if (when)
                when->append(q.value(r, u"DATA_HORA"_s).toDateTime());
        }
        return out;
    }

    TFrameRestricoes *restrictionsTab()
    {
        auto *tab = Form_Principal->findChild<TFrameRestricoes *>(u"tabRestricoes"_s);
        if (tab)
            Form_Principal->PageControl1->setCurrentWidget(tab);
        return tab;
    }

    void clickRestriction(TFrameRestricoes *tab, int row)
    {
        QTableView *grid = tab->gridRestricoes;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0))).center());
    }

    QStringList shownRestrictions(TFrameRestricoes *tab)
    {
        QStringList out;
        QTableView *grid = tab->gridRestricoes;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int v = 0; v < 5; ++v)
                cells.append(grid->model()->index(r, grid->horizontalHeader()->logicalIndex(v)).data().toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }

    TFramePrivacidade *privacyTab()
    {
        auto *tab = Form_Principal->findChild<TFramePrivacidade *>(u"tabPrivacidade"_s);
        if (tab)
            Form_Principal->PageControl1->setCurrentWidget(tab);
        return tab;
    }

    // Runs statements on a connection of the test's own.
    void sql(const QStringList &statements)
    {
        FDConnection other;
        m_db->configure(&other);
        for (const QString &s : statements) {
            FDQuery q(&other, {s});
            q.execute();
        }
    }

    QList<QStringList> rows(const QString &select)
    {
        FDConnection other;
        m_db->configure(&other);
        return TestDatabase::rows(&other, {select});
    }

    static QStringList gridTexts(QTableView *grid, int row)
    {
        QStringList cells;
        for (int v = 0; v < grid->model()->columnCount(); ++v) {
            const int column = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(column))
                cells.append(grid->model()->index(row, column).data().toString());
        }
        return cells;
    }

    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The pictures the PDF draws (pdfimages lists one per line after two
    // lines of headings).
    static int pdfImages(const QString &pdf)
    {
        QProcess p;
        p.start(u"pdfimages"_s, {u"-list"_s, pdf});
        p.waitForFinished(30000);
        return int(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').size()) - 2;
    }

private slots:
    void init()
    {
        QCoreApplication::setApplicationName(u"Util"_s);
        TDataModuleBase::setFailureReporter(&Messages::plain);
        m_station = std::make_unique<StationFixture>();
        m_answerer = std::make_unique<ModalAnswerer>();
    }

    void cleanup()
    {
        delete Form_Principal;
        delete Util::DM;
        m_answerer.reset();
        m_station.reset();
        m_db.reset();
    }

    void windowAndListAtStart()
    {
        start();
        QCOMPARE(Form_Principal->windowTitle(), u"Utilitário do Quelmora"_s);
        QCOMPARE(Form_Principal->PageControl1->tabText(0), u"Cadastro de Localidades"_s);
        QCOMPARE(Form_Principal->PageControl1->tabText(1), u"Configuração de Rede"_s);
        QVERIFY(!(Form_Principal->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(Form_Principal->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);   // by code
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"1"_s);
        QCOMPARE(Form_Principal->DBEdit_LOCALIDADE->text(), u"ADMINISTRAÇÃO"_s);
        QVERIFY(Form_Principal->Label6->text().startsWith(u"Em caso de dúvidas assita as vídeo aulas em nosso site "_s));
        QCOMPARE(Form_Principal->BtnIncluir->text(), u"&Incluir"_s);
        QCOMPARE(Form_Principal->BtnIncluir->toolTip(), u"Incluir "_s);
        // Code: digits and a sign, four at most; name: capitals, thirty at most.
        type(Form_Principal->DBEdit_ID, u"-1a234"_s);
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"-123"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"sala de reuniões"_s);
        QCOMPARE(Form_Principal->DBEdit_LOCALIDADE->text(), u"SALA DE REUNIÕES"_s);
        Form_Principal->BtnCancelar->click();
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"1"_s);
    }

    void addedPlaceReachesTheTableWhenTheWindowCloses()
    {
        start();
        const QStringList before = stored();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Form_Principal->DBEdit_ID);
        typeText(Form_Principal->DBEdit_ID, u"12"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"portaria sul"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Registro gravado com sucesso !!!"_s});
        QVERIFY(shown().contains(u"12 PORTARIA SUL"_s));
        QCOMPARE(stored(), before);   // not yet written

        // Gravar while browsing has nothing to keep.
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Erro na Gravação do Registro !!!"_s);

        QVERIFY(closeWindow());
        QVERIFY(stored().contains(u"12 PORTARIA SUL"_s));
        // A desk started afterwards lists it by name.
        TDM desk;
        desk.qryLocalidades->open();
        QStringList names;
        for (int r = 0; r < desk.qryLocalidades->recordCount(); ++r)
            names.append(desk.qryLocalidades->value(r, u"LOCALIDADE"_s).toString());
        QCOMPARE(names.indexOf(u"PORTARIA SUL"_s), names.indexOf(u"MANUTENÇÃO"_s) + 1);
    }

    void changesAreWrittenInTheOrderMadeAndMovingSettlesTheRow()
    {
        start();
        // Code 1 becomes 9, then a new place takes code 1: only the order
        // in which they were made lets both in.
        clickRow(0);
        type(Form_Principal->DBEdit_ID, u"9"_s);
        QTest::mouseClick(Form_Principal->btnProximo, Qt::LeftButton);   // settles the edit
        QCOMPARE(Util::DM->qryLocalidades->state(), CachedQuery::State::Browse);
        type(Form_Principal->DBEdit_LOCALIDADE, u"bloco a - salas"_s);   // code 2's name
        clickRow(4);                                                      // settles it too
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"1"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"recepção"_s);
        // Closing keeps the row being typed, without Gravar.
        QVERIFY(closeWindow());
        const QStringList rows = stored();
        QVERIFY(rows.contains(u"1 RECEPÇÃO"_s));
        QVERIFY(rows.contains(u"9 ADMINISTRAÇÃO"_s));
        QVERIFY(rows.contains(u"2 BLOCO A - SALAS"_s));
        QCOMPARE(rows.size(), 6);
        QCOMPARE(m_answerer->seen().size(), 0);
    }

    void deletionIsImmediateAndAnsweringNoKeepsEverything()
    {
        start();
        clickRow(1);   // code 2
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Deseja realmente excluir o Registro  ? "_s});
        QCOMPARE(stored().size(), 5);
        QCOMPARE(shown().size(), 5);

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Registro Excluído com sucesso."_s);
        QVERIFY(!stored().join(u'|').contains(u"2 BLOCO A"_s));   // at once
        QCOMPARE(shown().size(), 4);
        QVERIFY(closeWindow());                                  // its pending deletion finds no row
        QCOMPARE(stored().size(), 4);
        QCOMPARE(m_answerer->seen().size(), 2);
    }

    void deletingANonNumericCodeShowsTheConversionError()
    {
        start();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(m_answerer->seen().at(1).caption, u"Util"_s);   // the standard error box
        QCOMPARE(stored().size(), 5);
    }

    void refusedChangeAtCloseIsReported()
    {
        start();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"3"_s);   // code 3 exists
        type(Form_Principal->DBEdit_LOCALIDADE, u"duplicada"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QVERIFY(!closeWindow());   // stays open to correct it
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(m_answerer->seen().first().text.startsWith(u"Não foi possível gravar"_s));
        QVERIFY(Form_Principal->isVisible());

        m_answerer->answerWith(QMessageBox::Yes);
        QVERIFY(closeWindow());   // closes, discarding it
        QCOMPARE(stored().size(), 5);
    }

    // Choosing to stay after a refusal is for correcting the row: the
    // correction replaces the refused change, and the next close writes the
    // row as it was left, asking nothing.
    void refusedPlaceCorrectedAfterStayingIsWrittenAtClose()
    {
        start();
        {
            FDConnection admin;
            m_db->configure(&admin);
            FDQuery(&admin, {u"CREATE EXCEPTION E_LOCAL_RECUSADO 'Nome de localidade recusado'"_s}).execute();
            FDQuery(&admin, {u"CREATE TRIGGER LOCALIDADES_RECUSA FOR LOCALIDADES BEFORE INSERT OR UPDATE AS"_s,
                             u"BEGIN IF (NEW.LOCALIDADE = 'RECUSADA') THEN EXCEPTION E_LOCAL_RECUSADO; END"_s})
                .execute();
        }
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"30"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"recusada"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QVERIFY(!closeWindow());
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(m_answerer->seen().first().text.contains(u"Nome de localidade recusado"_s));

        m_answerer->clear();
        type(Form_Principal->DBEdit_LOCALIDADE, u"aceita"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Registro gravado com sucesso !!!"_s});
        m_answerer->clear();
        QVERIFY(closeWindow());
        QCOMPARE(m_answerer->seen().size(), 0);
        const QStringList rows = stored();
        QVERIFY(rows.contains(u"30 ACEITA"_s));
        QCOMPARE(rows.size(), 6);
    }

    void alterarOnAnEmptyListStartsANewRow()
    {
        start(false);
        QCOMPARE(shown().size(), 0);
        QTest::mouseClick(Form_Principal->BtnAlterar, Qt::LeftButton);
        QCOMPARE(Util::DM->qryLocalidades->state(), CachedQuery::State::Insert);
        QCOMPARE(shown().size(), 1);
    }

    void stripedRows()
    {
        start();
        clickRow(4);
        const QImage shot = Form_Principal->DBGrid1->viewport()->grab().toImage();
        const auto background = [&](int row) {
            const QRect cell = Form_Principal->DBGrid1->visualRect(Form_Principal->DBGrid1->model()->index(row, 0));
            return shot.pixelColor(cell.left() + 2, cell.center().y()).rgb() & 0xFFFFFF;
        };
        QCOMPARE(background(1), DBGrid::stripeRgb);
        QCOMPARE(background(3), DBGrid::stripeRgb);
        QVERIFY(background(0) != DBGrid::stripeRgb);
        QVERIFY(background(2) != DBGrid::stripeRgb);
    }

    void networkTabReadsTheStationAndSavesItsOwnFile()
    {
        const QString dbx = QCoreApplication::applicationDirPath() + u"/dbxconnections.ini"_s;
        QFile::remove(dbx);
        QFile seed(dbx);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write("; conex\xF5" "es\r\n[Outra]\r\nDatabase=fica\r\n[Quelmora]\r\nDriver=Firebird\r\n");
        seed.close();
        start();
        QCOMPARE(Form_Principal->txtCaminho->text(), m_db->path());
        QCOMPARE(Form_Principal->txtPortaria->text(), u"PORTARIA LESTE"_s);
        QCOMPARE(Form_Principal->txtIP->text(), u"localhost"_s);
        Form_Principal->PageControl1->setCurrentIndex(1);
        Form_Principal->txtIP->setText(u"10.0.0.5"_s);
        Form_Principal->txtCaminho->setText(u"/srv/a.fdb"_s);
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        Form_Principal->txtCaminho->setText(u"/srv/b.fdb"_s);
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), (QStringList{u"Dados gravado com sucesso !!!"_s, u"Dados gravado com sucesso !!!"_s}));
        QFile f(dbx);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("; conex\xF5" "es\r\n[Outra]\r\nDatabase=fica\r\n[Quelmora]\r\n"
                                         "Driver=Firebird\r\nDatabase=10.0.0.5:/srv/b.fdb\r\n"));
        f.close();
        QFile::remove(dbx);

        // A file that cannot be written: the standard error box names it.
        QVERIFY(QDir().mkdir(dbx));
        m_answerer->clear();
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Unable to write to "_s + dbx + u'.'});
        QDir().rmdir(dbx);
    }

    // Both tabs show their captions, column titles and full-length typical
    // values whole at the installed fonts.
    void everyTextIsReadable()
    {
        start();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"9999"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, TypicalText::place);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        for (int page = 0; page < Form_Principal->PageControl1->count(); ++page) {
            Form_Principal->PageControl1->setCurrentIndex(page);
            Form_Principal->txtIP->setText(u"192.168.100.200"_s);
            Form_Principal->txtCaminho->setText(u"/srv/quelmora/QUELMORAS.FDB"_s);
            Form_Principal->txtPortaria->setText(TypicalText::gatehouse);
            TextRoom::saveScreenshot(Form_Principal, u"TForm_Principal-%1"_s.arg(page));
            const QStringList cut = TextRoom::cutTexts(Form_Principal);
            QVERIFY2(cut.isEmpty(), qPrintable(u"\n"_s + cut.join(u'\n')));
        }
    }

    void withoutAConnectionTheWindowStillWorks()
    {
        m_db = std::make_unique<TestDatabase>(TestDatabase::Access::Embedded, true);
        m_station->write(StationFixture::connection(QString(), m_db->folder() + u"/nada.fdb"_s));
        Util::DM = new Util::TDM;
        Form_Principal = new TForm_Principal;
        Form_Principal->show();
        QTRY_COMPARE(m_answerer->seen().size(), 2);   // the start-up message, then the list's error
        QVERIFY(!Form_Principal->btnProximo->isEnabled());
        m_answerer->clear();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), (QStringList{u"Erro na inclusão !!!"_s, u"Erro na Gravação do Registro !!!"_s}));
        QVERIFY(closeWindow());
    }

    void restrictionsAreAddedReplacedAndDeletedAtOnce()
    {
        start();
        FDConnection other;
        m_db->configure(&other);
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
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(m_answerer->texts(), QStringList{u"Restrição incluída."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QList<QDateTime> when;
        QCOMPARE(restrictions(&when), QStringList{u"1234567|Ordem judicial nº 5|PORTARIA LESTE"_s});
        QVERIFY(when.first() >= before && when.first() <= after);
        type(tab->txtDoctoRestricao, u"0099"_s);
        type(tab->txtMotivo, u"Briga"_s);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        // By document, with the name of a visitor on file and the server's date and time.
        const QStringList shown = shownRestrictions(tab);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).startsWith(u"0099||Briga|"_s), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), u"1234567|MARIA JOSÉ|Ordem judicial nº 5|"_s
                                  + when.first().toString(u"dd/MM/yyyy HH:mm:ss"_s) + u"|PORTARIA LESTE"_s);

        // An existing restriction: its reason is replaced only when confirmed.
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        type(tab->txtDoctoRestricao, u"1234567"_s);
        type(tab->txtMotivo, u"Novo motivo"_s);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Substituir o motivo da restrição existente?"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QCOMPARE(restrictions().last(), u"1234567|Ordem judicial nº 5|PORTARIA LESTE"_s);
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(),
                 (QStringList{u"Substituir o motivo da restrição existente?"_s, u"Restrição incluída."_s}));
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
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnExcluirRestricao, Qt::LeftButton);
        QCOMPARE(restrictions(), QStringList{u"1234567|Novo motivo|PORTARIA LESTE"_s});
        QCOMPARE(shownRestrictions(tab).size(), 1);
        QVERIFY(!tab->btnExcluirRestricao->isEnabled());
    }

    void restrictionNeedsAReason_data()
    {
        QTest::addColumn<QString>("motivo");
        QTest::newRow("empty") << QString();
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
        Form_Principal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form_Principal));
        QCOMPARE(QApplication::focusWidget(), tab->txtMotivo);
    }

    void privacyTabFindsExportsAndAnonymisesAPerson()
    {
        start();
        QImage picture(120, 160, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 200));
        FDConnection other;
        m_db->configure(&other);
        FDQuery visitor(&other, {u"INSERT INTO VISITANTES (CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, "_s
                                 u"VISITADO, FOTO, OBS, TIPO, VECTO_INTEGRACAO) VALUES ('12345678900', "_s
                                 u"'JURANDIR QUITÉRIO', 'VIDRAÇARIA ÔMEGA', '(11) 4002-8922', 'MG1234567', 2, "_s
                                 u"'SRA. LIMA', :FOTO, 'ENTREGA DE VIDROS', 1, '2027-03-31')"_s});
        visitor.setParam(u"FOTO"_s, Jpeg::encode(picture));
        visitor.execute();
        sql({u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
             u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES ('12345678900', 2, 'SRA. LIMA', "_s
             u"'2026-05-04', '09:15:00', 31, 'FECHADO', '10:02:44', 'PORTARIA NORTE', 'ZELADOR')"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
             u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES ('12345678900', 1, 'SR. DIAS', "_s
             u"'2026-08-21', '14:40:00', 7, 'FECHADO', '15:30:01', 'PORTARIA SUL', 'SÍNDICO')"_s});

        TFramePrivacidade *tab = privacyTab();
        QVERIFY(tab);
        QCOMPARE(Form_Principal->PageControl1->indexOf(tab), 2);
        QCOMPARE(Form_Principal->PageControl1->tabText(2), u"Privacidade (LGPD)"_s);
        QVERIFY(!tab->lblSemRecursos->isVisible());
        QVERIFY(tab->btnLocalizarTitular->isEnabled());
        QVERIFY(!tab->btnExportarTitular->isEnabled());   // nobody found yet
        QVERIFY(!tab->btnAnonimizarTitular->isEnabled());
        QCOMPARE(tab->spnMeses->minimum(), 1);
        QCOMPARE(tab->spnMeses->maximum(), 120);
        QCOMPARE(tab->spnMeses->value(), 24);

        type(tab->txtTitular, u"999.999"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Nenhum dado encontrado para este documento."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QVERIFY(!tab->btnExportarTitular->isEnabled());

        // Typed with punctuation, found as the desk stores it; visits newest first.
        m_answerer->clear();
        type(tab->txtTitular, u"123.456.789-00"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList());
        QCOMPARE(tab->lblNomeTitular->text(), u"Nome: JURANDIR QUITÉRIO"_s);
        QCOMPARE(tab->lblEmpresaTitular->text(), u"Empresa: VIDRAÇARIA ÔMEGA"_s);
        QCOMPARE(tab->lblTipoTitular->text(), u"Tipo: 1 - Prestador(a)"_s);
        QCOMPARE(tab->lblVectoTitular->text(), u"Data Limite de Integração: 31/03/2027"_s);
        QVERIFY(!tab->imgFotoTitular->pixmap().isNull());
        QCOMPARE(tab->gridVisitasTitular->model()->rowCount(), 2);
        QCOMPARE(gridTexts(tab->gridVisitasTitular, 0),
                 (QStringList{u"21/08/2026"_s, u"14:40:00"_s, u"ADMINISTRAÇÃO"_s, u"SR. DIAS"_s, u"PORTARIA SUL"_s,
                              u"7"_s, u"FECHADO"_s, u"15:30:01"_s}));
        QCOMPARE(gridTexts(tab->gridVisitasTitular, 1).first(), u"04/05/2026"_s);

        // Export: everything stored, the photo, the server's time of issue.
        const QString pdf = m_db->folder() + u"/titular.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados exportados para %1."_s.arg(pdf));
        const QString text = pdfText(pdf);
        for (const QString &expected :
             {u"Dados Pessoais do Titular"_s, u"12345678900"_s, u"JURANDIR QUITÉRIO"_s, u"VIDRAÇARIA ÔMEGA"_s,
              u"(11) 4002-8922"_s, u"MG1234567"_s, u"SRA. LIMA"_s, u"ENTREGA DE VIDROS"_s, u"1 - Prestador(a)"_s,
              u"31/03/2027"_s, u"21/08/2026"_s, u"14:40:00"_s, u"15:30:01"_s, u"PORTARIA SUL"_s, u"SÍNDICO"_s,
              u"04/05/2026"_s, u"10:02:44"_s, u"PORTARIA NORTE"_s, u"ZELADOR"_s, u"31"_s, u"ADMINISTRAÇÃO"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        QVERIFY2(text.indexOf(u"21/08/2026"_s) < text.indexOf(u"04/05/2026"_s), qPrintable(text));
        const QRegularExpression issued(u"Emitido em (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"_s);
        const QRegularExpressionMatch when = issued.match(text);
        QVERIFY2(when.hasMatch(), qPrintable(text));
        const QDateTime emitted = QDateTime::fromString(when.captured(1), u"dd/MM/yyyy HH:mm:ss"_s);
        QVERIFY(qAbs(emitted.secsTo(QDateTime::currentDateTime())) < 120);
        QCOMPARE(pdfImages(pdf), 1);
        QCOMPARE(rows(u"SELECT OPERACAO, ESTACAO, PSEUDONIMO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"EXPORTACAO"_s, u"PORTARIA LESTE"_s, u"<null>"_s, u"2"_s}}));

        // Anonimizar: asked first; No changes nothing.
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(),
                 QStringList{u"Anonimizar definitivamente os dados de JURANDIR QUITÉRIO?\n"_s
                             u"Esta operação não pode ser desfeita."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITANTES WHERE CPF = '12345678900'"_s),
                 QList<QStringList>{{u"1"_s}});
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage());
        QCOMPARE(m_answerer->seen().last().caption, u"Information"_s);
        QCOMPARE(rows(u"SELECT CPF, NOME, EMPRESA, FOTO FROM VISITANTES WHERE ID_LOCAL_VISITADO = 2"_s),
                 (QList<QStringList>{{u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s}}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = 'ANON-1'"_s), QList<QStringList>{{u"2"_s}});
        QVERIFY(!tab->btnAnonimizarTitular->isEnabled());
        QCOMPARE(tab->gridAuditoria->model()->rowCount(), 2);
        QCOMPARE(gridTexts(tab->gridAuditoria, 0).mid(1),
                 (QStringList{u"PORTARIA LESTE"_s, u"ANONIMIZACAO"_s, u"ANON-1"_s, u"2"_s}));
        QCOMPARE(gridTexts(tab->gridAuditoria, 1).mid(1),
                 (QStringList{u"PORTARIA LESTE"_s, u"EXPORTACAO"_s, QString(), u"2"_s}));

        // The old document is found no more.
        m_answerer->clear();
        type(tab->txtTitular, u"12345678900"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Nenhum dado encontrado para este documento."_s});
    }

    void aPersonInsideIsNotAnonymised()
    {
        start();
        sql({u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('4455', 'ROSA AMARAL', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('4455', 1, CURRENT_DATE, 17, 'ABERTO')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"4455"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"O visitante está no local (crachá 17 em aberto).\n"_s
                                             u"Dê baixa no crachá antes de anonimizar."_s);
        QCOMPARE(m_answerer->seen().last().caption, u"Warning"_s);
        QCOMPARE(rows(u"SELECT CPF, NOME FROM VISITANTES"_s), (QList<QStringList>{{u"4455"_s, u"ROSA AMARAL"_s}}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AUDITORIA_PRIVACIDADE"_s), QList<QStringList>{{u"0"_s}});
    }

    // 2,500 visitors older than the period, one seen lately, one old with a
    // badge out; the run goes in batches of 1,000 on a thread of its own.
    void retentionIsSimulatedRunCancelledAndFinished()
    {
        start();
        sql({u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) "_s
             u"WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 49) "_s
             u"SELECT 'V' || (A.I * 50 + B.I), 'VISITANTE ' || (A.I * 50 + B.I), 1 FROM N A CROSS JOIN N B"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"SELECT CPF, 1, DATEADD(-30 MONTH TO CURRENT_DATE), 0, 'FECHADO' FROM VISITANTES"_s,
             u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('RECENTE', 'RECENTE', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('RECENTE', 1, DATEADD(-2 MONTH TO CURRENT_DATE), 0, 'FECHADO')"_s,
             u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('DENTRO', 'DENTRO', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('DENTRO', 1, DATEADD(-40 MONTH TO CURRENT_DATE), 9, 'ABERTO')"_s});
        TFramePrivacidade *tab = privacyTab();
        // Counted on a thread of its own: the answer comes when it is done.
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"2500 visitante(s) sem visitas há mais de 24 meses."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QVERIFY(!tab->retencaoEmAndamento());
        m_answerer->clear();
        tab->spnMeses->setValue(50);
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"0 visitante(s) sem visitas há mais de 50 meses."_s});
        tab->spnMeses->setValue(24);

        // Refused at the question: nothing happens.
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        const QString question = u"2500 visitante(s) sem visitas há mais de 24 meses.\n"_s
                                 u"Anonimizar definitivamente os dados deles?\nEsta operação não pode ser desfeita."_s;
        QTRY_COMPARE(m_answerer->texts(), QStringList{question});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QTRY_VERIFY(!tab->retencaoEmAndamento());
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AUDITORIA_PRIVACIDADE"_s), QList<QStringList>{{u"0"_s}});

        // Cancelled as soon as it starts: the batch under way is finished
        // and kept. The question is answered inside the event loop, and the
        // run starts as it returns.
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        QVERIFY(tab->retencaoEmAndamento());
        QVERIFY(!tab->btnRetencao->isEnabled());
        QVERIFY(!tab->btnLocalizarTitular->isEnabled());
        QDeadlineTimer deadline(60000);
        while (!tab->btnCancelarRetencao->isEnabled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QVERIFY(tab->btnCancelarRetencao->isEnabled());
        QCOMPARE(tab->pbRetencao->maximum(), 2500);
        QTest::mouseClick(tab->btnCancelarRetencao, Qt::LeftButton);
        QVERIFY(!tab->btnCancelarRetencao->isEnabled());
        // The other tabs answer while it runs.
        Form_Principal->PageControl1->setCurrentIndex(0);
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        Form_Principal->PageControl1->setCurrentWidget(tab);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->retencaoEmAndamento(), 60000);
        QCOMPARE(m_answerer->texts().last(), u"Retenção interrompida: 1000 visitante(s) anonimizado(s).\n"_s
                                                 + TFramePrivacidade::vestigiosMessage());
        QCOMPARE(tab->pbRetencao->value(), 1000);
        QVERIFY(tab->btnRetencao->isEnabled());
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITANTES WHERE NOME = 'ANONIMIZADO'"_s),
                 QList<QStringList>{{u"1000"_s}});

        // The next run does the rest; one audit row per run.
        m_answerer->clear();
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().size() == 2, 60000);
        QCOMPARE(m_answerer->texts().last(),
                 u"1500 visitante(s) anonimizado(s).\n"_s + TFramePrivacidade::vestigiosMessage());
        QCOMPARE(tab->pbRetencao->value(), 1500);
        QCOMPARE(rows(u"SELECT CPF FROM VISITANTES WHERE NOME <> 'ANONIMIZADO' ORDER BY CPF"_s),
                 (QList<QStringList>{{u"DENTRO"_s}, {u"RECENTE"_s}}));
        QCOMPARE(rows(u"SELECT OPERACAO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE ORDER BY ID"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"1000"_s}, {u"RETENCAO"_s, u"1500"_s}}));
        QCOMPARE(tab->gridAuditoria->model()->rowCount(), 2);
        QCOMPARE(gridTexts(tab->gridAuditoria, 0).mid(2), (QStringList{u"RETENCAO"_s, QString(), u"1500"_s}));
    }

    void aDatabaseBeforeEveryStepSaysSoInTheTabsThatNeedThem()
    {
        start(true, u"0001"_s);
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
        QCOMPARE(m_answerer->texts(), QStringList());
    }

    void aDatabaseWithoutThePrivacyObjectsSaysSoAndTheOtherTabsWork()
    {
        start(true, u"0004"_s);
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        TFramePrivacidade *tab = privacyTab();
        QVERIFY(tab->lblSemRecursos->isVisible());
        QCOMPARE(tab->lblSemRecursos->text(),
                 u"Banco de dados sem os recursos de privacidade: execute db/upgrade-database."_s);
        for (QWidget *w : std::initializer_list<QWidget *>{tab->btnLocalizarTitular, tab->btnExportarTitular,
                                                           tab->btnAnonimizarTitular, tab->btnSimular,
                                                           tab->btnRetencao, tab->btnCancelarRetencao})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(m_answerer->texts(), QStringList());
        TFrameRestricoes *restrictions = restrictionsTab();
        type(restrictions->txtDoctoRestricao, u"555"_s);
        type(restrictions->txtMotivo, u"Briga"_s);
        QTest::mouseClick(restrictions->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Restrição incluída."_s});
    }
};

QTEST_MAIN(TestUtil)
#include "tst_util.moc"
