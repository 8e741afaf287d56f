// Looking a visitor up and registering the visit, on a real embedded
// database, driving the main window as the receptionist does.
#include "../support/DeskFixture.h"
#include "../support/Typing.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "ui/PictureBox.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Encoding the same plain colour at the same size and quality has to give the same bytes each
// time: a test later compares the stored photo with a fresh photo(Qt::blue) byte for byte.
QByteArray photo(QColor colour)
{
    QImage img(64, 48, QImage::Format_RGB888);
    img.fill(colour);
    return Jpeg::encode(img, 80);
}

// A visitor as the database holds one, so cpf is bare digits: looking up "123.456.789-00" finds it
// because the signs are dropped first. tipo is the index in rgTipo, where the data rows below use
// 0 for a visitor, 1 for a provider and 2 for a resident. A test changes just the fields it is
// about.
struct Visitor
{
    QString cpf = u"12345678900"_s;
    QString nome = u"MARIA JOSÉ"_s;
    int place = 2;
    int tipo = 0;
    // A QVariant and not a QDate, so that a test can store a visitor without a deadline by leaving
    // it null.
    QVariant deadline = QDate(2030, 1, 1);
    QVariant foto = photo(Qt::red);
};

} // namespace

// Each test that needs a desk starts it itself, and cleanup() ends it, so FormPrincipal, DM and
// m_answerer are to be used only after start(). The usual path is start(), store() or
// fillNewVisitor(), then lookUp() or save(); the outcome is read from the messages m_answerer has
// seen, from the form, and from the tables through rows().
class TestRegistration : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    // Not owned: it points at the object m_desk.answerer holds and has to be set again whenever a
    // desk is started.
    ModalAnswerer *m_answerer = nullptr;

    // The gatehouse name goes into the station's parameters as a "NomePortaria=" line. The wait
    // for the active window matters because the tests check keyboard focus, and focusWidget()
    // means nothing while the application has no active window.
    void start(const QByteArray &gatehouse = "PORTARIA NORTE")
    {
        QVERIFY(m_desk.start("NomePortaria=" + gatehouse + "\r\n"));
        m_answerer = m_desk.answerer.get();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
    }

    // Puts a visitor on file straight through the stored procedure, past the form and its checks.
    // That is how a test can store place 99, which the form's list does not offer.
    void store(const Visitor &v)
    {
        StoredProc *sp = DM->SP_INS_UDP_VISITANTES;
        sp->clearParams();
        sp->setParam(u"CPF"_s, v.cpf);
        sp->setParam(u"NOME"_s, v.nome);
        sp->setParam(u"EMPRESA"_s, u"ACME"_s);
        sp->setParam(u"TELEFONE"_s, u"(11) 5555-1234"_s);
        sp->setParam(u"RG"_s, u"RG-77"_s);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, v.place);
        sp->setParam(u"VISITADO"_s, u"SR. SOUZA"_s);
        sp->setParam(u"FOTO"_s, v.foto);
        sp->setParam(u"OBS"_s, u"cliente antigo"_s);
        sp->setParam(u"TIPO"_s, v.tipo);
        sp->setParam(u"VECTO_INTEGRACAO"_s, v.deadline);
        sp->execProc();
    }

    // Rows as another station reads them.
    QList<QVariantList> rows(const QString &sql)
    {
        // Declared before the query, so that the query is destroyed first and never outlives its
        // connection.
        FDConnection other;
        m_desk.data->database().configure(&other);
        FDQuery q(&other, {sql});
        q.open();
        QList<QVariantList> out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QVariantList row;
            // The values follow the order of the SELECT list, which is why the tests can pick
            // columns by position, as in p.at(3).
            for (const QString &f : q.fieldNames())
                row.append(q.value(r, f));
            out.append(row);
        }
        return out;
    }

    // COUNT(*) gives one row even for an empty table, so taking the first value of the first row
    // holds there too.
    int count(const QString &table) { return rows(u"SELECT COUNT(*) FROM "_s + table).first().first().toInt(); }

    // Looks a document up the way the receptionist does, by typing it and leaving the box with
    // Tab. Messages the lookup raises are answered on the way and can be read from m_answerer
    // afterwards.
    void lookUp(const QString &typed)
    {
        // The lookup hangs on the box losing focus, so the box must have the focus before Tab is
        // pressed.
        FormPrincipal->txtDocto->setFocus();
        FormPrincipal->txtDocto->clear();
        typeText(FormPrincipal->txtDocto, typed);
        QTest::keyClick(FormPrincipal->txtDocto, Qt::Key_Tab);   // leaving the box looks it up
        // A message box may have taken the activation from the main window; without getting it
        // back, the focus checks that follow a lookup would fail.
        FormPrincipal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
    }

    // A form ready to be saved for a new visitor.
    void fillNewVisitor(const QString &document)
    {
        // The lookup comes first because it empties or fills the form itself; anything typed
        // before it would be lost.
        lookUp(document);
        // Throws away what the lookup said, "not found" or a restriction warning, so that a test
        // sees only the messages of the save that follows.
        m_answerer->clear();
        // Typed in lower case, while the tests expect "JOÃO DA SILVA" in the form and in the
        // table: the upper-casing belongs to the form.
        typeText(FormPrincipal->txtNome, u"joão da silva"_s);
        typeText(FormPrincipal->txtEmpresa, u"construtora ação"_s);
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(3);
        typeText(FormPrincipal->txtPessoaVisitar, u"sra. lúcia"_s);
        typeText(FormPrincipal->txtLiberadorPor, u"síndico"_s);
        FormPrincipal->BuscaFoto(photo(Qt::blue), FormPrincipal->imgFotoCapturada);
    }

    // The message box that a save raises is answered before the click returns, so the callers read
    // m_answerer directly after this.
    void save()
    {
        QTest::mouseClick(FormPrincipal->btnGravar, Qt::LeftButton);
    }

    void restrict(const QString &cpf, const QString &motivo)
    {
        m_desk.storeRestriction(cpf, motivo);
    }

    // The one wording expected for a refused restricted document, whether the desk's own check or
    // the database refuses it.
    static QString restrictedRefusal(const QString &motivo)
    {
        return u"ACESSO RESTRITO - "_s + motivo + u"\nVisita não registrada."_s;
    }

private slots:
    // Runs once, before the first desk is started; what it sets up serves all the tests.
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // the next start() does not meet a desk left running.
    void cleanup()
    {
        m_desk.finish();
    }

    void removeDropsOnlyTheFourSigns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("punctuated") << u"A.B-C/D,E"_s << u"ABCDE"_s;
        QTest::newRow("CPF") << u"123.456.789-00"_s << u"12345678900"_s;
        QTest::newRow("blanks and other signs kept") << u" 12 3#º "_s << u" 12 3#º "_s;
        // QString() and an empty string compare as equal, so this row asks for an empty result and
        // not for a null one.
        QTest::newRow("only the four signs") << u"-.,/"_s << QString();
    }

    // Remove() is static and works on the text alone, so no desk is started here.
    void removeDropsOnlyTheFourSigns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(TFormPrincipal::Remove(typed), stored);
    }

    void lookupFillsTheFormFromTheStoredVisitor()
    {
        start();
        Visitor v;
        // Type 2 and not the default 0, because the deadline and its label are hidden for type 0
        // and are expected to be visible below.
        v.tipo = 2;
        store(v);
        typeText(FormPrincipal->txtLiberadorPor, u"PORTEIRO"_s);
        lookUp(u"123.456.789-00"_s);
        QCOMPARE(m_answerer->seen().size(), 0);
        // For a visitor on file the box is rewritten with the stored form of the document, without
        // dots and dash.
        QCOMPARE(FormPrincipal->txtDocto->text(), u"12345678900"_s);
        QCOMPARE(FormPrincipal->txtNome->text(), u"MARIA JOSÉ"_s);
        QCOMPARE(FormPrincipal->txtEmpresa->text(), u"ACME"_s);
        QCOMPARE(FormPrincipal->txtTelefone->text(), u"(11) 5555-1234"_s);
        QCOMPARE(FormPrincipal->txtDoctoComplementar->text(), u"RG-77"_s);
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->currentText(), u"BLOCO A - APARTAMENTOS"_s);
        QCOMPARE(FormPrincipal->txtPessoaVisitar->text(), u"SR. SOUZA"_s);
        QCOMPARE(FormPrincipal->txtObs->toPlainText(), u"cliente antigo"_s);
        QCOMPARE(FormPrincipal->rgTipo->itemIndex(), 2);
        QCOMPARE(FormPrincipal->mskVectoIntegracao->text(), u"01/01/2030"_s);
        QVERIFY(FormPrincipal->mskVectoIntegracao->isVisible());
        QVERIFY(FormPrincipal->Label15->isVisible());
        // The bytes must be those that were stored: showing the photo may not encode it anew.
        QCOMPARE(FormPrincipal->imgFotoCapturada->picture().toJpeg(), v.foto.toByteArray());
        QCOMPARE(FormPrincipal->txtLiberadorPor->text(), u"PORTEIRO"_s);   // untouched
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtPessoaVisitar);
    }

    // The rows are built around the current date to pin the boundary: a deadline of today already
    // counts as passed, tomorrow's does not, and a missing one counts as passed. Only providers
    // are warned; the deadline is shown for providers and residents but not for visitors.
    void providerWithAPassedDeadlineIsWarned_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QVariant>("deadline");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("deadlineShown");
        const QDate today = QDate::currentDate();
        QTest::newRow("provider, yesterday") << 1 << QVariant(today.addDays(-1)) << true << true;
        QTest::newRow("provider, today") << 1 << QVariant(today) << true << true;
        QTest::newRow("provider, tomorrow") << 1 << QVariant(today.addDays(1)) << false << true;
        QTest::newRow("provider, no deadline") << 1 << QVariant() << true << true;
        QTest::newRow("resident, yesterday") << 2 << QVariant(today.addDays(-1)) << false << true;
        QTest::newRow("visitor, yesterday") << 0 << QVariant(today.addDays(-1)) << false << false;
    }

    void providerWithAPassedDeadlineIsWarned()
    {
        QFETCH(int, tipo);
        QFETCH(QVariant, deadline);
        QFETCH(bool, warned);
        QFETCH(bool, deadlineShown);
        start();
        Visitor v;
        v.tipo = tipo;
        v.deadline = deadline;
        store(v);
        // The group starts on another index than the stored one: at 1 for type 0, at 0 for types 1
        // and 2. The visibility checked below therefore has to follow from the lookup and not from
        // where the group already stood.
        FormPrincipal->rgTipo->setItemIndex(tipo == 0 ? 1 : 0);   // the lookup changes it
        lookUp(v.cpf);
        // The size is checked before the first message is read; on a mismatch QCOMPARE leaves the
        // test, so first() is not reached on an empty list.
        QCOMPARE(m_answerer->seen().size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(m_answerer->seen().first().caption, u"Warning"_s);
            QCOMPARE(m_answerer->seen().first().text,
                     u"Prestador de Serviço com Data de Integração vencida.\n"
                     u"Compareça ao Cadastramento para regularização do seu Cadastro !!!"_s);
        }
        QCOMPARE(FormPrincipal->mskVectoIntegracao->isVisible(), deadlineShown);
        QCOMPARE(FormPrincipal->Label15->isVisible(), deadlineShown);
        // A missing deadline does not leave the mask empty; it appears as this date.
        if (deadline.isNull())
            QCOMPARE(FormPrincipal->mskVectoIntegracao->text(), u"30/12/1899"_s);
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtPessoaVisitar);
    }

    void documentNotOnFileKeepsPlaceTypeDeadlineAndPhoto()
    {
        start();
        Visitor v;
        v.tipo = 2;
        store(v);
        // Fills the form from a visitor on file first, so that the second lookup has something to
        // clear and something to keep.
        lookUp(v.cpf);
        typeText(FormPrincipal->txtCracha, u"12"_s);
        typeText(FormPrincipal->txtPlaca, u"abc1d23"_s);
        lookUp(u"999.999"_s);
        QCOMPARE(m_answerer->texts(),
                 QStringList{u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        // What belongs to the previous visitor has to go, including the badge and the plate, which
        // were typed by hand and did not come from the database.
        for (QLineEdit *f : {FormPrincipal->txtNome, FormPrincipal->txtEmpresa, FormPrincipal->txtTelefone,
                             FormPrincipal->txtDoctoComplementar, FormPrincipal->txtPessoaVisitar,
                             FormPrincipal->txtPlaca, FormPrincipal->txtLiberadorPor, FormPrincipal->txtCracha})
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
        QVERIFY(FormPrincipal->txtObs->toPlainText().isEmpty());
        QCOMPARE(FormPrincipal->txtDocto->text(), u"999.999"_s);   // as typed
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->keyValue().toInt(), 2);
        QCOMPARE(FormPrincipal->rgTipo->itemIndex(), 2);
        QCOMPARE(FormPrincipal->mskVectoIntegracao->text(), u"01/01/2030"_s);
        QCOMPARE(FormPrincipal->imgFotoCapturada->picture().toJpeg(), v.foto.toByteArray());
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtNome);
    }

    // The visitor points at place 99, which the list does not have. The lookup must leave the
    // place unchosen, so that a save is refused until the receptionist chooses one. The stored
    // photo is in the form by then, so the photo check is not what refuses.
    void visitorWhosePlaceWasDeletedShowsNoPlace()
    {
        start();
        Visitor v;
        v.place = 99;
        store(v);
        lookUp(v.cpf);
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->currentText(), QString());
        save();
        QCOMPARE(m_answerer->texts(), QStringList{u"Escolha alguma Localidade para ser Visitada !!!"_s});
        QCOMPARE(count(u"VISITAS"_s), 0);
    }

    // Clicking the button also takes the focus out of the document box, which is a lookup of its
    // own. The two together must give one lookup, and so one "not found" message.
    void theButtonLooksUpOnce()
    {
        start();
        FormPrincipal->txtDocto->setFocus();
        typeText(FormPrincipal->txtDocto, u"555"_s);
        QTest::mouseClick(FormPrincipal->btnLocalizar, Qt::LeftButton);
        FormPrincipal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
        // Gives a second lookup that was merely postponed the time to show up before the messages
        // are counted.
        QTest::qWait(50);
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtNome);
    }

    // The problem is a keyword, or a keyword with a value after a colon: "badge:A1" and
    // "plate:ABC-1D23" both have six characters before the value, which is what mid(6) cuts off.
    // An empty focus means that the focus is not checked for that row.
    void registrationChecksRefuseAndWriteNothing_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no photo") << u"photo"_s << u"A Foto não foi capturada !!!"_s << QString();
        QTest::newRow("blank document") << u"document"_s << u"O número do CPF/RG não pode ser nulo !!!"_s
                                        << u"txtDocto"_s;
        QTest::newRow("no place") << u"place"_s << u"Escolha alguma Localidade para ser Visitada !!!"_s
                                  << QString();
        QTest::newRow("badge with letters") << u"badge:A1"_s << u"Número de crachá inválido"_s << u"txtCracha"_s;
        QTest::newRow("negative badge") << u"badge:-3"_s << u"Número de crachá inválido"_s << u"txtCracha"_s;
        // All digits, but above 2147483647, the largest 32-bit int, so it must be refused as a
        // number and not wrap round to some other badge.
        QTest::newRow("badge too large") << u"badge:99999999999"_s << u"Número de crachá inválido"_s
                                         << u"txtCracha"_s;
        QTest::newRow("badge still out") << u"badge:7"_s << u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s
                                         << QString();
        // Mixes the two accepted forms: the dash of AAA-1234 with the letter among the digits of
        // AAA1A23.
        QTest::newRow("plate of neither form") << u"plate:ABC-1D23"_s
                                               << u"Placa inválida: use AAA1A23 ou AAA-1234."_s << u"txtPlaca"_s;
    }

    // Every row starts from a form that could be saved and spoils one thing in it, so the single
    // message expected can only come from that.
    void registrationChecksRefuseAndWriteNothing()
    {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        start();
        // Badge 7 is out with another visitor.
        DM->SP_GravaVisita->clearParams();
        // The visit is written directly, for a document that has no visitor record. That is why
        // the counts at the end are no visitors but one visit.
        for (auto [name, value] : {std::pair{u"CPF"_s, QVariant(u"111"_s)}, {u"ID_LOCAL_VISITADO"_s, QVariant(1)},
                                   {u"DATA_VISITA"_s, QVariant(QDate::currentDate())}, {u"CRACHA"_s, QVariant(7)},
                                   {u"SITUACAO_CRACHA"_s, QVariant(u"ABERTO"_s)}})
            DM->SP_GravaVisita->setParam(name, value);
        DM->SP_GravaVisita->execProc();

        fillNewVisitor(u"321"_s);
        if (problem == u"photo"_s)
            FormPrincipal->imgFotoCapturada->clear();
        else if (problem == u"document"_s)
            FormPrincipal->txtDocto->setText(u"   "_s);
        else if (problem == u"place"_s)
            FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(QVariant());
        else if (problem.startsWith(u"plate:"_s))
            typeText(FormPrincipal->txtPlaca, problem.mid(6));
        else
            FormPrincipal->txtCracha->setText(problem.mid(6));
        save();
        QCOMPARE(m_answerer->seen().size(), 1);
        // Only the beginning is compared, so a message may go on after the expected text; the
        // whole text is printed on failure.
        QVERIFY2(m_answerer->seen().first().text.startsWith(message), qPrintable(m_answerer->seen().first().text));
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        if (!focus.isEmpty()) {
            FormPrincipal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
            // Makes sure there is a focus widget before its name is read through the pointer.
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
        QCOMPARE(count(u"VISITANTES"_s), 0);
        QCOMPARE(count(u"VISITAS"_s), 1);
        QCOMPARE(FormPrincipal->txtNome->text(), u"JOÃO DA SILVA"_s);   // the form is kept
    }

    // Follows one complete registration from the keys typed, through both tables, to the form left
    // for the next visitor. The values are typed in another shape than they are stored in: the
    // document with signs, names in lower case, the plate with a dash.
    void registrationStoresTheVisitAndClearsTheForm()
    {
        start();
        fillNewVisitor(u"987.654.321-00"_s);
        typeText(FormPrincipal->txtCracha, u"15"_s);
        FormPrincipal->rgTipo->setItemIndex(1);
        FormPrincipal->mskVectoIntegracao->setText(u"15/08/2027"_s);
        typeText(FormPrincipal->txtObs, u"chegou às 9h"_s);
        QTest::keyClick(FormPrincipal->txtObs, Qt::Key_Return);
        typeText(FormPrincipal->txtObs, u"sem veículo"_s);
        typeText(FormPrincipal->txtPlaca, u"abc-1234"_s);
        // Two seconds of margin on either side, so that a time stored without its fraction of a
        // second still falls between before and after.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        save();
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(m_answerer->texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Salvar"_s);
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Information);

        const auto visitors = rows(u"SELECT CPF, NOME, EMPRESA, ID_LOCAL_VISITADO, VISITADO, FOTO, OBS, TIPO, "
                                   u"VECTO_INTEGRACAO FROM VISITANTES"_s);
        QCOMPARE(visitors.size(), 1);
        const QVariantList &p = visitors.first();
        QCOMPARE(p.at(0).toString(), u"98765432100"_s);
        QCOMPARE(p.at(1).toString(), u"JOÃO DA SILVA"_s);
        QCOMPARE(p.at(2).toString(), u"CONSTRUTORA AÇÃO"_s);
        QCOMPARE(p.at(3).toInt(), 3);
        QCOMPARE(p.at(4).toString(), u"SRA. LÚCIA"_s);
        QCOMPARE(p.at(5).toByteArray(), photo(Qt::blue));   // the JPEG bytes as shown
        QCOMPARE(p.at(6).toString(), u"chegou às 9h\nsem veículo"_s);
        QCOMPARE(p.at(7).toInt(), 1);
        QCOMPARE(p.at(8).toDate(), QDate(2027, 8, 15));

        const auto visits = rows(u"SELECT CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "
                                 u"SITUACAO_CRACHA, PORTARIA, LIBERADO_POR, HORA_SAIDA, PLACA FROM VISITAS"_s);
        QCOMPARE(visits.size(), 1);
        const QVariantList &v = visits.first();
        QCOMPARE(v.at(0).toString(), u"98765432100"_s);
        QCOMPARE(v.at(1).toInt(), 3);
        // Date and time are separate columns; joined, they can be compared with the interval even
        // when the test runs across midnight.
        const QDateTime stamped(v.at(2).toDate(), v.at(3).toTime());
        QVERIFY(stamped >= before && stamped <= after);
        QCOMPARE(v.at(4).toInt(), 15);
        QCOMPARE(v.at(5).toString(), u"ABERTO"_s);
        QCOMPARE(v.at(6).toString(), FormPrincipal->lblPortaria->text());
        QCOMPARE(v.at(7).toString(), u"SÍNDICO"_s);
        // The visitor is still inside, so there is no leaving time yet.
        QVERIFY(v.at(8).isNull());
        QCOMPARE(v.at(9).toString(), u"ABC1234"_s);   // upper-case, without the dash

        // Cleared, apart from place, type and deadline.
        for (QLineEdit *f : {FormPrincipal->txtDocto, FormPrincipal->txtNome, FormPrincipal->txtEmpresa,
                             FormPrincipal->txtPessoaVisitar, FormPrincipal->txtPlaca,
                             FormPrincipal->txtLiberadorPor, FormPrincipal->txtCracha})
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
        QVERIFY(FormPrincipal->imgFotoCapturada->picture().isEmpty());
        // Place, type and deadline stay as they were for the next visitor, the same three that a
        // lookup without a result keeps.
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->keyValue().toInt(), 3);
        QCOMPARE(FormPrincipal->rgTipo->itemIndex(), 1);
        QCOMPARE(FormPrincipal->mskVectoIntegracao->text(), u"15/08/2027"_s);
        FormPrincipal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtDocto);
    }

    // A station file without a gatehouse name: the visit's gatehouse is
    // stored as empty text, like every other empty field, never as NULL.
    void stationWithoutAGatehouseStoresItEmpty()
    {
        // This is the fixture's start() without parameters; the class's own start() always writes
        // a gatehouse line, so its other two steps are repeated here.
        QVERIFY(m_desk.start());
        m_answerer = m_desk.answerer.get();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
        fillNewVisitor(u"55566677788"_s);
        save();
        QCOMPARE(m_answerer->texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        const auto visits = rows(u"SELECT PORTARIA FROM VISITAS"_s);
        QCOMPARE(visits.size(), 1);
        // Null is checked on its own because toString() turns a NULL into empty text as well, and
        // the comparison below would not tell them apart.
        QVERIFY(!visits.first().first().isNull());
        QCOMPARE(visits.first().first().toString(), u""_s);
    }

    void badgeCycleAcrossRegistrations()
    {
        start();
        // No badge: stored as 0, and again and again.
        for (const QString &doc : {u"1"_s, u"1"_s, u"2"_s}) {
            // Document "1" comes twice: its second registration uses the same visitor record again
            // but adds a visit, hence two visitors and three visits. Badge 0 stands for no badge
            // and is never taken to be still out.
            fillNewVisitor(doc);
            save();
            QCOMPARE(m_answerer->texts().last(), u"Visita Registrado com sucesso !!!"_s);
        }
        QCOMPARE(count(u"VISITANTES"_s), 2);
        QCOMPARE(rows(u"SELECT CRACHA FROM VISITAS"_s),
                 (QList<QVariantList>{{0}, {0}, {0}}));

        // Badge 4 out, refused for the next visitor until it comes back.
        fillNewVisitor(u"3"_s);
        typeText(FormPrincipal->txtCracha, u"4"_s);
        save();
        fillNewVisitor(u"4"_s);
        typeText(FormPrincipal->txtCracha, u"4"_s);
        save();
        QCOMPARE(m_answerer->texts().last(), u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s);
        // Visitor 3 hands badge 4 back. It was the visit's open state that blocked the badge, so
        // closing it frees the number.
        DM->SP_BaixaCracha->setParam(u"CPF"_s, u"3"_s);
        DM->SP_BaixaCracha->setParam(u"CRACHA"_s, 4);
        DM->SP_BaixaCracha->setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
        DM->SP_BaixaCracha->setParam(u"HORA_SAIDA"_s, u"10:00:00"_s);
        DM->SP_BaixaCracha->execProc();
        // The refusal kept the form as it was, so pressing the button again is enough to register
        // visitor 4.
        save();
        QCOMPARE(m_answerer->texts().last(), u"Visita Registrado com sucesso !!!"_s);
        QCOMPARE(rows(u"SELECT CPF FROM VISITAS WHERE CRACHA = 4 AND SITUACAO_CRACHA = 'ABERTO'"_s),
                 QList<QVariantList>{QVariantList{u"4"_s}});
    }

    // The last column tells how far a save gets. A bad deadline or overlong remarks belong to the
    // visitor's record, which is written first, so nothing is stored. An overlong gatehouse
    // belongs to the visit, so the visitor is already in when the visit is refused.
    void unusableInputIsRefusedWithoutHalfWrites_data()
    {
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<QString>("obs");
        QTest::addColumn<QByteArray>("gatehouse");
        QTest::addColumn<int>("visitorsWritten");
        QTest::newRow("empty deadline") << u""_s << QString() << QByteArray("NORTE") << 0;
        // Well-formed but not a date: February 2024 has 29 days.
        QTest::newRow("31 February") << u"31/02/2024"_s << QString() << QByteArray("NORTE") << 0;
        QTest::newRow("99/99/9999") << u"99/99/9999"_s << QString() << QByteArray("NORTE") << 0;
        QTest::newRow("remarks longer than the column") << u"01/01/2030"_s << QString(255, u'x')
                                                        << QByteArray("NORTE") << 0;
        QTest::newRow("gatehouse longer than the column")
            << u"01/01/2030"_s << QString() << QByteArray(31, 'P') << 1;
    }

    void unusableInputIsRefusedWithoutHalfWrites()
    {
        QFETCH(QString, deadline);
        QFETCH(QString, obs);
        QFETCH(QByteArray, gatehouse);
        QFETCH(int, visitorsWritten);
        start(gatehouse);
        fillNewVisitor(u"77"_s);
        FormPrincipal->mskVectoIntegracao->setText(deadline);
        FormPrincipal->txtObs->setPlainText(obs);
        save();
        QCOMPARE(m_answerer->seen().size(), 1);
        // These errors come up in another box than the form's own refusals, which carry the
        // caption "Error".
        QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);   // the standard error box
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
        QCOMPARE(count(u"VISITANTES"_s), visitorsWritten);
        QCOMPARE(count(u"VISITAS"_s), 0);
        QCOMPARE(FormPrincipal->txtNome->text(), u"JOÃO DA SILVA"_s);   // not cleared
        QVERIFY(!FormPrincipal->imgFotoCapturada->picture().isEmpty());
    }

    void lookupWarnsOfARestrictedDocument_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<QString>("typed");
        QTest::newRow("visitor on file") << true << u"123.456.789-00"_s;
        QTest::newRow("document not on file") << false << u"123.456.789-00"_s;
    }

    void lookupWarnsOfARestrictedDocument()
    {
        QFETCH(bool, onFile);
        QFETCH(QString, typed);
        start();
        if (onFile)
            store(Visitor());
        // The semicolon, the accents and the º have to reach the message unchanged.
        const QString motivo = u"Ex-funcionário; ordem judicial nº 7"_s;
        // The restriction is stored on the bare digits while the document is typed with its signs,
        // so the match has to be made on the stripped document.
        restrict(u"12345678900"_s, motivo);
        lookUp(typed);

        const QString warning = u"ATENÇÃO - Visitante com restrição de acesso:\n"_s + motivo;
        // For a document not on file the "not found" message comes first and the restriction after
        // it, so the warning is the last message in both cases.
        const QStringList expected =
            onFile ? QStringList{warning}
                   : QStringList{u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s,
                                 warning};
        QCOMPARE(m_answerer->texts(), expected);
        QCOMPARE(m_answerer->seen().last().caption, u"Warning"_s);
        QCOMPARE(m_answerer->seen().last().icon, QMessageBox::Warning);
        // The form as the lookup left it.
        QCOMPARE(FormPrincipal->txtNome->text(), onFile ? u"MARIA JOSÉ"_s : QString());
        QCOMPARE(FormPrincipal->txtDocto->text(), onFile ? u"12345678900"_s : typed);
        QCOMPARE(QApplication::focusWidget(), onFile ? FormPrincipal->txtPessoaVisitar : FormPrincipal->txtNome);

        // Another document: no warning.
        m_answerer->clear();
        // These are the first nine digits of the restricted document, so a match on the beginning
        // alone would be noticed here.
        lookUp(u"123456789"_s);
        QCOMPARE(m_answerer->texts(),
                 QStringList{u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s});
    }

    void registrationOfARestrictedDocumentWritesNothing_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<bool>("badgeOut");
        QTest::newRow("visitor on file") << true << false;
        QTest::newRow("new visitor") << false << false;
        QTest::newRow("badge out too: the badge check comes first") << false << true;
    }

    void registrationOfARestrictedDocumentWritesNothing()
    {
        QFETCH(bool, onFile);
        QFETCH(bool, badgeOut);
        start();
        if (onFile)
            store(Visitor());
        // Puts badge 8 out with someone else, so that two reasons for refusal meet and the order
        // of the checks shows in the message.
        if (badgeOut)
            DeskFixture::storeVisit(u"999"_s, 8);
        const QString motivo = u"Causou tumulto na portaria"_s;
        restrict(u"12345678900"_s, motivo);
        // Whole rows are kept and not just a count, since a visitor already on file could be
        // overwritten without the number of rows changing.
        const auto visitorsBefore = rows(u"SELECT * FROM VISITANTES"_s);
        const int visitsBefore = count(u"VISITAS"_s);

        fillNewVisitor(u"123.456.789-00"_s);
        if (badgeOut)
            typeText(FormPrincipal->txtCracha, u"8"_s);
        save();
        QCOMPARE(m_answerer->texts(),
                 QStringList{badgeOut ? u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s : restrictedRefusal(motivo)});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
        QCOMPARE(rows(u"SELECT * FROM VISITANTES"_s), visitorsBefore);
        QCOMPARE(count(u"VISITAS"_s), visitsBefore);
        QVERIFY(!FormPrincipal->txtNome->text().isEmpty());   // the form is kept
        QVERIFY(!FormPrincipal->imgFotoCapturada->picture().isEmpty());
    }

    // Covers the gap between the desk's check and its write. A hook on the check's query stores
    // the restriction just after the desk has read that there is none, so the refusal has to come
    // from the database when the visit is written.
    void restrictionAddedAfterTheDesksCheckIsRefusedByTheDatabase()
    {
        start();
        fillNewVisitor(u"777"_s);
        const QString motivo = u"Incluído agora pela portaria sul"_s;
        // Another station commits the restriction the moment the desk's own
        // check has read that there is none, before the desk writes.
        bool armed = true;
        // The connection lives as long as this object. Being declared after armed and motivo, it
        // is destroyed before them, so the lambda cannot run on variables that are gone.
        QObject watching;
        connect(DM->qryRestricao, &FDQuery::currentChanged, &watching, [&] {
            // Acts once, and only while the query is open. The flag is cleared before restrict(),
            // so a further signal cannot store the restriction a second time.
            if (armed && DM->qryRestricao->isActive()) {
                armed = false;
                restrict(u"777"_s, motivo);
            }
        });
        save();
        // Shows that the hook really ran; otherwise the steps below would not be about the gap at
        // all.
        QVERIFY(!armed);
        QCOMPARE(m_answerer->texts(), QStringList{restrictedRefusal(motivo)});
        QCOMPARE(m_answerer->seen().first().caption, u"Error"_s);
        QCOMPARE(count(u"VISITAS"_s), 0);
        // The visitor's data went in by the call before the visit's, which
        // the database refused; the form is not cleared.
        QCOMPARE(rows(u"SELECT CPF, NOME FROM VISITANTES"_s),
                 (QList<QVariantList>{{u"777"_s, u"JOÃO DA SILVA"_s}}));
        QCOMPARE(FormPrincipal->txtNome->text(), u"JOÃO DA SILVA"_s);

        // Pressed again, the desk's own check refuses it before any write.
        m_answerer->clear();
        // The flag is down, so the hook does nothing this time; the restriction is already stored
        // and the desk finds it.
        save();
        QCOMPARE(m_answerer->texts(), QStringList{restrictedRefusal(motivo)});
        QCOMPARE(count(u"VISITAS"_s), 0);
    }
};

// Supplies main() with the application object that the widgets need and runs the private slots.
// The include after it is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
