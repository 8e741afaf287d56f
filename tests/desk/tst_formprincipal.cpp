// The desk's main window as a receptionist meets it, on a real station file
// and a real embedded database.
#include "../support/DeskFixture.h"
#include "../support/Typing.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Starts the desk for a test and checks the main window's initial state, captions, entry rules,
// settings, list of places, Enter-key order and ways of closing. start leaves the window hidden,
// so a test can look at its state before the first activation; showWindow then makes it active,
// which the focus and visibility checks need. Messages are answered and recorded through
// m_answerer, and cleanup ends the desk after a test. The tables in the _data functions feed the
// test of the same name, one start per row.
class TestFormPrincipal : public QObject
{
    Q_OBJECT

    // These tests write no rows: one database serves them all.
    DeskFixture m_desk{DeskFixture::Database::Shared};
    // Belongs to m_desk and is fetched again with a start; the previous pointer must not be used
    // after that.
    ModalAnswerer *m_answerer = nullptr;

    // The start sequence of the program: data module, then main window.
    void start(const QByteArray &parametros = QByteArray())
    {
        // The settings text is handed over before the window exists, because the label button and
        // the gatehouse name depend on it.
        QVERIFY(m_desk.start({.parametros = parametros, .show = false}));
        m_answerer = m_desk.answerer.get();
    }

    // Waits for activation, not just for the window to appear: QApplication::focusWidget returns
    // null while no window of the program is active.
    void showWindow()
    {
        QVERIFY(DeskFixture::show());
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        m_desk.finish();
    }

    void startsWithTheDesignedState()
    {
        start();
        QCOMPARE(FormPrincipal->windowTitle(), u"..::   Quelmora 6.5"_s);
        // Before the first activation the box still has its design text and no items; the camera
        // devices are listed later, when the window becomes active.
        QCOMPARE(FormPrincipal->ComboBox1->currentText(), u"ComboBox1"_s);
        QCOMPARE(FormPrincipal->ComboBox1->count(), 0);
        showWindow();
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->ComboBox1);
        QVERIFY(FormPrincipal->txtDocto->text().isEmpty());
        QVERIFY(FormPrincipal->txtCracha->text().isEmpty());
        QCOMPARE(FormPrincipal->rgTipo->itemIndex(), 0);
        QCOMPARE(FormPrincipal->rgTipo->items(),
                 (QStringList{u"Visitante"_s, u"Prestador(a)"_s, u"Morador(a)"_s}));
        QCOMPARE(FormPrincipal->mskVectoIntegracao->text(), u"31/12/2020"_s);
        QVERIFY(FormPrincipal->mskVectoIntegracao->isVisible());
        QVERIFY(!FormPrincipal->Label15->isVisible());
        QVERIFY(FormPrincipal->txtCracha->isVisible());
        QVERIFY(FormPrincipal->Label11->isVisible());
        QVERIFY(FormPrincipal->btnBaixa->isVisible());
        QVERIFY(!FormPrincipal->btnStop->isEnabled());
        QVERIFY(!FormPrincipal->btnPropriedades->isEnabled());
        QVERIFY(!FormPrincipal->cboSize->isVisible());
        QVERIFY(FormPrincipal->btnCaptura->isEnabled());
        QVERIFY(FormPrincipal->DBLookupComboBox_Localidades->keyValue().isNull());
        QVERIFY(FormPrincipal->DBLookupComboBox_Localidades->currentText().isEmpty());   // no choice at start
        // The five places are loaded although none is chosen: an empty selection does not mean an
        // empty list.
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->count(), 5);
        QCOMPARE(m_answerer->seen().size(), 0);
    }

    void formUsesTheFontsOfTheDesign()
    {
        start();
        // QFontInfo reports the font really in use, while font() gives just the one requested. A
        // missing Tahoma would therefore show up here as a substitute family.
        QCOMPARE(QFontInfo(FormPrincipal->font()).family(), u"Tahoma"_s);
        QCOMPARE(QFontInfo(FormPrincipal->txtNome->font()).family(), u"Tahoma"_s);
        QCOMPARE(FormPrincipal->txtNome->font().pointSize(), 12);
        QCOMPARE(FormPrincipal->Label3->font().pointSize(), 10);
        QCOMPARE(QFontInfo(FormPrincipal->lblPortaria->font()).family(), u"Liberation Sans"_s);
    }

    void controlsCarryTheirCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The names are the widgets' object names, by which the test finds them, so renaming a
        // control means changing its row too.
        const QList<std::pair<const char16_t *, const char16_t *>> rows{
            {u"Label1", u"WebCams Encontradas"}, {u"btnStart", u"Iniciar Camera"},
            {u"btnStop", u"Parar Camera"}, {u"lblSize", u"Video size "},
            {u"btnPropriedades", u"Propriedades da Camera"}, {u"btnRelatorios", u"Relatórios"},
            {u"btnCaptura", u"Captura Foto"}, {u"Label8", u"Foto Capturada"},
            {u"Label2", u"Documento:"}, {u"btnLocalizar", u"Localiza Visitante"},
            {u"Label3", u"Nome do Visitante:"}, {u"Label4", u"Empresa do Visitante:"},
            {u"Label5", u"Telefone:"}, {u"Label6", u"Docto Complementar:"},
            {u"Label7", u"Local Visitado ou a Visitar:"}, {u"Label9", u"Pessoa a visitar:"},
            {u"Label10", u"Liberador por:"}, {u"Label11", u"Nro do Crachá para Liberação:"},
            {u"Label12", u"Observações gerais do Visitante:"},
            {u"Label15", u"Data Limite de Integração:"}, {u"btnGravar", u"Gravar Visita"},
            {u"btnLocalizaNome", u"Localiza por Nome"}, {u"btnFichaVisitas", u"Ficha de Visitas"},
            {u"btnBaixa", u"Baixa de Crachás"}, {u"btnFechar", u"Fechar"},
            {u"btnEtiqueta", u"Etiqueta Zebra"}};
        // The temporary UTF-8 bytes live until the end of the whole statement, and newRow makes
        // its own copy of the tag.
        for (const auto &[name, caption] : rows)
            QTest::newRow(QString::fromUtf16(name).toUtf8().constData())
                << QString::fromUtf16(name) << QString::fromUtf16(caption);
    }

    void controlsCarryTheirCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        start();
        QWidget *w = FormPrincipal->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // QLabel and QAbstractButton share no base class with a text, so the widget is tried as
        // one and then as the other. A null result from qobject_cast leads on to the next branch.
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), caption);
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);   // speed buttons never take the focus
        } else
            QFAIL("neither a label nor a button");
    }

    void entryFieldsLimitAndUpperCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Digits and punctuation must pass unchanged while letters are raised. The accented rows
        // further down check that this also works beyond ASCII, as from ã to Ã.
        QTest::newRow("document") << u"txtDocto"_s << 20 << u"ab.12-3"_s << u"AB.12-3"_s;
        QTest::newRow("name") << u"txtNome"_s << 60 << u"joão"_s << u"JOÃO"_s;
        QTest::newRow("company") << u"txtEmpresa"_s << 60 << u"acme"_s << u"ACME"_s;
        QTest::newRow("telephone keeps case") << u"txtTelefone"_s << 30 << u"ramal 2b"_s << u"ramal 2b"_s;
        QTest::newRow("complementary document") << u"txtDoctoComplementar"_s << 20 << u"rg x"_s << u"RG X"_s;
        QTest::newRow("person to visit") << u"txtPessoaVisitar"_s << 30 << u"ana"_s << u"ANA"_s;
        // The older plate with its dash, ABC-1234, has exactly 8 characters, so a limit of 7 would
        // cut off the last digit.
        QTest::newRow("plate, with the older plate's dash") << u"txtPlaca"_s << 8 << u"abc-1234"_s << u"ABC-1234"_s;
        QTest::newRow("released by") << u"txtLiberadorPor"_s << 50 << u"zé"_s << u"ZÉ"_s;
        QTest::newRow("badge") << u"txtCracha"_s << 13 << u"a1"_s << u"A1"_s;
        // Nothing is typed in this row: it checks the length limit of 10 and that the preset date
        // is left as it is.
        QTest::newRow("deadline mask") << u"mskVectoIntegracao"_s << 10 << QString() << u"31/12/2020"_s;
    }

    void entryFieldsLimitAndUpperCase()
    {
        QFETCH(QString, name);
        QFETCH(int, maxLength);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        start();
        auto *edit = FormPrincipal->findChild<QLineEdit *>(name);
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), maxLength);
        // Puts the cursor at the end and drops any selection, so the typed text is added and does
        // not replace what is there.
        edit->end(false);
        typeText(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    void labelSwitchAndGatehouse_data()
    {
        QTest::addColumn<QByteArray>("parametros");
        QTest::addColumn<bool>("labelButton");
        QTest::addColumn<QString>("gatehouse");
        // The comparison is exact: SIM in capitals turns the button on, and the next two rows show
        // that sim and Sim do not.
        QTest::newRow("SIM shows the label button")
            << QByteArray("NomePortaria=Portaria Norte\r\nImprimeEtiqueta=SIM\r\n") << true << u"Portaria Norte"_s;
        QTest::newRow("sim in lower case hides it") << QByteArray("ImprimeEtiqueta=sim\r\n") << false << QString();
        QTest::newRow("Sim mixed case hides it") << QByteArray("ImprimeEtiqueta=Sim\r\n") << false << QString();
        // Blanks around the equals sign and the value, and the quotes, must be removed before the
        // value is compared.
        QTest::newRow("quoted SIM with blanks shows it")
            << QByteArray("ImprimeEtiqueta = \"SIM\" \r\n") << true << QString();
        QTest::newRow("empty value hides it") << QByteArray("ImprimeEtiqueta=\r\n") << false << QString();
        // The bytes E3 and E9 are ã and é in Windows-1252. A hex escape runs on over following hex
        // digits, so the letter after it matters: the o after E3 is none and ends it.
        QTest::newRow("accented gatehouse name from Windows-1252")
            << QByteArray("NomePortaria=Portaria S\xE3o Jos\xE9\r\n") << false << u"Portaria São José"_s;
        QTest::newRow("Parametros without the keys") << QByteArray("Outra=1\r\n") << false << QString();
    }

    void labelSwitchAndGatehouse()
    {
        QFETCH(QByteArray, parametros);
        QFETCH(bool, labelButton);
        QFETCH(QString, gatehouse);
        start(parametros);
        // isVisible is false for a child of a hidden window, so without this the rows that expect
        // the button would fail and the others would prove nothing.
        showWindow();
        QCOMPARE(FormPrincipal->btnEtiqueta->isVisible(), labelButton);
        QCOMPARE(FormPrincipal->lblPortaria->text(), gatehouse);
        // The global name and the label must agree, since both come from the same setting.
        QCOMPARE(NomePortaria, gatehouse);
    }

    void placesAreListedByNameWithTheirCodes()
    {
        start();
        showWindow();
        auto *box = FormPrincipal->DBLookupComboBox_Localidades;
        QVERIFY(DM->qryLocalidades->isActive());
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names.append(box->itemText(i));
        QCOMPARE(names, (QStringList{u"ADMINISTRAÇÃO"_s, u"BLOCO A - APARTAMENTOS"_s,
                                     u"BLOCO B - APARTAMENTOS"_s, u"MANUTENÇÃO"_s,
                                     u"SALÃO DE FESTAS"_s}));
        QVERIFY(box->keyValue().isNull());
        // The value is a place's code, not its position: taken as a zero-based index, 4 would
        // select SALÃO DE FESTAS.
        box->setKeyValue(4);
        QCOMPARE(box->currentText(), u"MANUTENÇÃO"_s);
    }

    void windowOpensWhenThePlacesCannotBeRead()
    {
        QVERIFY(m_desk.start({.missingDatabase = true, .show = false}));
        m_answerer = m_desk.answerer.get();
        // The first message comes during the start, while the window is still hidden. The second
        // follows once it is shown.
        QCOMPARE(m_answerer->texts(),
                 QStringList{u"Ocorreu uma Falha na Configuração no Banco Firebird e arquivo INI!"_s});
        FormPrincipal->show();
        // Waits for exposure rather than activation, because a message box may take the activation
        // as the window opens.
        QVERIFY(QTest::qWaitForWindowExposed(FormPrincipal));
        QTRY_COMPARE(m_answerer->seen().size(), 2);
        const ModalAnswerer::Seen &error = m_answerer->seen().at(1);
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.caption, u"Quelmora"_s);
        // The wording of this error is not fixed by the test, which checks just that it ends as a
        // sentence.
        QVERIFY(error.text.endsWith(u'.'));
        QVERIFY(FormPrincipal->isVisible());
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->count(), 0);
    }

    void enterWalksTheFormThroughTheBadgeToTheMemo()
    {
        start();
        showWindow();
        // Forgets earlier messages so that the count after the walk covers the walk alone.
        m_answerer->clear();   // leaving the document box looks the visitor up
        FormPrincipal->txtDocto->setFocus();
        const QList<QWidget *> expected{FormPrincipal->txtNome, FormPrincipal->txtEmpresa,
                                        FormPrincipal->txtTelefone, FormPrincipal->txtDoctoComplementar,
                                        FormPrincipal->DBLookupComboBox_Localidades,
                                        FormPrincipal->txtPessoaVisitar, FormPrincipal->txtPlaca,
                                        FormPrincipal->txtLiberadorPor,
                                        FormPrincipal->txtCracha, FormPrincipal->txtObs};
        for (QWidget *next : expected) {
            // The key goes to whatever has the focus, not to a fixed field. A wrong step is thus
            // caught by the comparison with next in the same round.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The offscreen platform has no window manager to give the window
            // back its activation after a message box.
            FormPrincipal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Leaving the empty document box looked it up once: not on file.
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(m_answerer->seen().first().text.startsWith(u"Visitante não encontrado"_s));
        // In the memo Enter starts a new line; Tab moves on.
        typeText(FormPrincipal->txtObs, u"um"_s);
        QTest::keyClick(FormPrincipal->txtObs, Qt::Key_Return);
        typeText(FormPrincipal->txtObs, u"dois"_s);
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtObs);
        QCOMPARE(FormPrincipal->txtObs->toPlainText(), u"um\ndois"_s);
        // Tab leaves the memo without adding a character and leads to the first button of the
        // visitor type.
        QTest::keyClick(FormPrincipal->txtObs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->rgTipo->buttons().first());
    }

    void fecharEndsTheProgram()
    {
        start();
        showWindow();
        // The click waits for the event loop, since quitting before exec has begun would be lost
        // and the loop would then run on.
        QTimer::singleShot(0, FormPrincipal->btnFechar, &QAbstractButton::click);
        // As a local object the timer is destroyed with the test, so it cannot fire later and
        // write to timedOut when that variable is gone.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timedOut = false;
        connect(&watchdog, &QTimer::timeout, qApp, [&] { timedOut = true; QCoreApplication::exit(7); });
        watchdog.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
    }

    void closingTheWindowEndsTheProgram()
    {
        start();
        showWindow();
        // Closing by the window itself must end the loop with 0 just as the button does; the limit
        // of 5 seconds would give 7.
        QTimer::singleShot(0, FormPrincipal, &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

// This macro supplies a main function, so this test is built as a program of its own.
QTEST_MAIN(TestFormPrincipal)
#include "tst_formprincipal.moc"
