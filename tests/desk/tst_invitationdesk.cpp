// Visitors announced in advance, at the desk: what the lookup by document
// says of the invitations it finds, and the registration that uses one.
#include "../support/DeskFixture.h"
#include "../support/QrPicture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/QrReader.h"
#include "desk/devices/TVideoImage.h"
#include "desk/invitations/uFormConvite.h"
#include "desk/invitations/uFormEsperados.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "ui/PictureBox.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>


#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The box shown when an invitation holds. Its text joins the host that start() inserts with the
// label of locality 2, so changing either one changes this string. The lookup test also uses its
// presence in a row to tell that the form must be filled.
const QString expected = u"Visitante esperado: convite de SRA. CLARA - BLOCO A - APARTAMENTOS."_s;
// Comes first when the document is not on file and no invitation holds; the reason the invitation
// was refused follows in a second box.
const QString notFound = u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s;

} // namespace

// Drives the real desk form against a test database and judges it by three things: the message
// boxes the answerer collected, the fields of the form, and the rows left in the tables. Tests
// bring up their own desk, mostly through start(), and cleanup() takes it down, so no test relies
// on the rows of another.
class TestInvitationDesk : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;

    // Collects the texts and captions of the boxes in the order they appeared. They pile up until
    // clear(), so a test clears them before a step whose boxes it compares as a whole list.
    ModalAnswerer &answerer() { return *m_desk.answerer; }

    // Database first, then the desk on top of it, then the host. The host is the first row of
    // ANFITRIOES and gets ID 1, which the tests write as ID_ANFITRIAO or hostId.
    void start()
    {
        m_desk.data = std::make_unique<DataFixture>(DataFixture::accessOfRow());
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        // The gate name given here comes back in the tables, as PORTARIA of a used invitation and
        // as CRIADO_POR of one made at the desk.
        QVERIFY(m_desk.start("NomePortaria=PORTARIA NORTE\r\n"));
        sql(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
    }

    // Rows written and read by another station than the desk.
    void sql(const QString &statement) { m_desk.data->execute(statement); }
    // Values come back as text, which is why counts are compared with strings such as "1".
    QList<QStringList> rows(const QString &statement) { return m_desk.data->rows(statement); }

    // The time by the database's clock, so that a window of hours can be placed relative to it and
    // not to the clock of the test machine. Needs the desk started, since it goes through DM.
    static QTime serverNow()
    {
        DM->SP_DataHora_Server->execProc();
        return DM->SP_DataHora_Server->param(u"HORA"_s).toTime();
    }

private slots:
    // Rows added here are global in Qt Test: the test functions run once for each of them,
    // combined with their own data rows.
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    // Qt Test calls this after each test function and data row, also when one failed or was
    // skipped, so the next one starts without a desk left open.
    void cleanup()
    {
        m_desk.finish();
    }

    // The invitation column is a keyword that the test turns into SQL columns; empty means the
    // plain good invitation. Texts in angle brackets are placeholders: they depend on the day or
    // the hour, so the test replaces the last box with the real text once it knows them.
    void lookupSaysWhatTheInvitationsAllow_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<QString>("invitation");   // what differs from one good for today, all day
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("on file, holds") << true << u""_s << QStringList{expected};
        QTest::newRow("not on file, holds") << false << u""_s << QStringList{expected};
        // Two boxes: the placeholder is the last one, so replacing it leaves the "not found" text
        // in front untouched.
        QTest::newRow("not on file, out of its hours") << false << u"hours"_s
                                                       << QStringList{notFound, u"<hours>"_s};
        QTest::newRow("on file, out of its period") << true << u"period"_s << QStringList{u"<period>"_s};
        QTest::newRow("on file, not on this weekday") << true << u"weekday"_s << QStringList{u"<weekday>"_s};
        QTest::newRow("on file, cancelled") << true << u"cancelled"_s
                                            << QStringList{u"Convite cancelado pelo anfitrião."_s};
        QTest::newRow("on file, used up") << true << u"used"_s << QStringList{u"Convite já utilizado."_s};
        // The invitation itself is good here; only the restriction stored for the same document
        // keeps it from being announced.
        QTest::newRow("a restriction wins") << true << u"restricted"_s
                                            << QStringList{u"ATENÇÃO - Visitante com restrição de acesso:\nbriga"_s};
        // Two invitations for one document: the newer is used up, and the lookup must still get to
        // the older one.
        QTest::newRow("an older one that holds wins") << true << u"older holds"_s << QStringList{expected};
    }

    void lookupSaysWhatTheInvitationsAllow()
    {
        QFETCH(bool, onFile);
        QFETCH(QString, invitation);
        QFETCH(QStringList, boxes);
        start();
        // The name on file differs from the guest name in the invitation, so the two sources
        // cannot be mistaken for each other.
        if (onFile)
            DeskFixture::storeVisitor(u"12345678909"_s, u"JOÃO DE CADASTRO"_s, Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        const QDate today = QDate::currentDate();
        const QTime now = serverNow();
        QString columns = u"ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS"_s;
        // Good from yesterday to tomorrow, for one entry, with host 1 and locality 2. The "period"
        // case replaces the two dates by matching this exact text, so a change of spacing here
        // would leave that case with a valid invitation.
        QString values = u"1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE - 1, CURRENT_DATE + 1, 1"_s;
        if (invitation == u"hours"_s) {
            // Starts an hour ahead, so now is outside. QTime wraps at midnight: at 23:30 the
            // window becomes 00:30 to 01:30, which still leaves 23:30 out. Seconds are dropped in
            // the row and in the expected text alike: 10:00:40 gives 11:00 to 12:00.
            const QTime from = now.addSecs(3600), to = now.addSecs(7200);
            columns += u", HORA_INICIO, HORA_FIM"_s;
            values += u", '%1', '%2'"_s.arg(from.toString(u"HH:mm:00"_s), to.toString(u"HH:mm:00"_s));
            boxes.last() = u"Convite fora do horário: válido das %1 às %2."_s.arg(from.toString(u"HH:mm"_s),
                                                                                   to.toString(u"HH:mm"_s));
        } else if (invitation == u"period"_s) {
            values.replace(u"CURRENT_DATE - 1, CURRENT_DATE + 1"_s, u"CURRENT_DATE + 2, CURRENT_DATE + 5"_s);
            boxes.last() = u"Convite fora do período: válido de %1 a %2."_s.arg(
                today.addDays(2).toString(u"dd/MM/yyyy"_s), today.addDays(5).toString(u"dd/MM/yyyy"_s));
        } else if (invitation == u"weekday"_s) {
            QString days = u"SSSSSSS"_s;
            // DIAS_SEMANA has one letter a day, starting with Sunday. Qt counts Monday as 1 and
            // Sunday as 7, so the remainder by 7 moves Sunday to index 0. On a Wednesday, 3, the
            // string becomes SSSNSSS: valid on all days but today.
            days[today.dayOfWeek() % 7] = u'N';
            columns += u", DIAS_SEMANA"_s;
            values += u", '%1'"_s.arg(days);
            boxes.last() = u"Convite não vale hoje (%1)."_s.arg(Invitations::weekdayName(today));
        } else if (invitation == u"cancelled"_s) {
            columns += u", SITUACAO"_s;
            values += u", 'CANCELADO'"_s;
        } else if (invitation == u"used"_s) {
            // One entry used of the one allowed by the base values.
            columns += u", ENTRADAS_USADAS"_s;
            values += u", 1"_s;
        } else if (invitation == u"restricted"_s) {
            m_desk.storeRestriction(u"12345678909"_s, u"briga"_s);
        }
        // Only after the branches above, which may still have added columns and values.
        sql(u"INSERT INTO CONVITES (%1) VALUES (%2)"_s.arg(columns, values));
        // The same invitation again, but used up and with a later creation time, so it is the
        // newer of the two.
        if (invitation == u"older holds"_s)
            sql(u"INSERT INTO CONVITES (%1, ENTRADAS_USADAS, CRIADO_EM) VALUES (%2, 1, CURRENT_TIMESTAMP + 1)"_s
                    .arg(columns, values));

        // Typed with dots and dash, while the rows hold bare digits: the lookup has to match them
        // regardless.
        DeskFixture::lookUp(u"123.456.789-09"_s);
        QCOMPARE(answerer().texts(), boxes);
        // Derived from the boxes, so the restricted case counts as not holding although its
        // invitation is valid. The form must then stay without host and locality; both comparisons
        // below check presence and absence at once.
        const bool holds = boxes.contains(expected);
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->keyValue().toInt() == 2, holds);
        QCOMPARE(FormPrincipal->txtPessoaVisitar->text() == u"SRA. CLARA"_s, holds);
        // For an unknown visitor the name can only come from the invitation, and it must stay
        // empty when that one is refused.
        if (!onFile)
            QCOMPARE(FormPrincipal->txtNome->text(), holds ? u"JOÃO CONVIDADO"_s : QString());
        if (holds) {
            // The last box is the one about the invitation; a "not found" box may stand before it.
            // The caption of a restriction is not checked here.
            QCOMPARE(answerer().seen().last().caption, u"Information"_s);
        } else if (invitation != u"restricted"_s) {
            QCOMPARE(answerer().seen().last().caption, u"Warning"_s);
        }
    }

    // The invitation goes with the visit it let in: counted once; and a
    // visit whose invitation another desk used up meanwhile is stored
    // without it, and said so after the success box.
    void gravarUsesTheInvitation()
    {
        start();
        DeskFixture::storeVisitor(u"12345678909"_s, u"JOÃO DE CADASTRO"_s,
                                  Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        // The host expects the guest's car.
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, PLACA) "_s
            u"VALUES (1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE, CURRENT_DATE, 1, 'ABC1D23')"_s);
        // The lookup is what ties the invitation to the form; Gravar later counts that one. It
        // also brings the plate the host announced.
        DeskFixture::lookUp(u"12345678909"_s);
        QCOMPARE(answerer().texts(), QStringList{expected});
        QCOMPARE(FormPrincipal->txtPlaca->text(), u"ABC1D23"_s);
        answerer().clear();
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(rows(u"SELECT PLACA FROM VISITAS"_s), QList<QStringList>{{u"ABC1D23"_s}});
        // The use is joined to its visit by document, date and hour. The row appears only if both
        // tables got exactly the same values, so a visit and a use stamped at different moments
        // would give an empty result.
        QCOMPARE(rows(u"SELECT V.VISITADO, V.ID_LOCAL_VISITADO, U.PORTARIA FROM VISITAS V JOIN CONVITES_USOS U "_s
                      u"ON U.CPF = V.CPF AND U.DATA_VISITA = V.DATA_VISITA AND U.HORA_VISITA = V.HORA_VISITA"_s),
                 (QList<QStringList>{{u"SRA. CLARA"_s, u"2"_s, u"PORTARIA NORTE"_s}}));

        // Another invitation, used up by another desk between lookup and Gravar.
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
            u"VALUES (1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE, CURRENT_DATE, 1)"_s);
        answerer().clear();
        DeskFixture::lookUp(u"12345678909"_s);
        QCOMPARE(answerer().texts(), QStringList{expected});
        // Hits only the second invitation: the first already stands at 1 after the visit above.
        // The form still holds what it found before this change.
        sql(u"UPDATE CONVITES SET ENTRADAS_USADAS = 1 WHERE ENTRADAS_USADAS = 0"_s);
        answerer().clear();
        FormPrincipal->txtCracha->clear();
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), (QStringList{u"Visita Registrado com sucesso !!!"_s,
                                                  u"Visita registrada sem convite: Convite já utilizado."_s}));
        // The second visit is stored all the same, but adds no row of use.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{u"2"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});

        // Cleared: the next visit of the same person carries no invitation.
        answerer().clear();
        // The document is set without a lookup, so no invitation is picked anew. A use counted
        // here could only come from one that the previous Gravar left behind in the form. Photo
        // and locality are therefore given by hand.
        FormPrincipal->txtDocto->setText(u"12345678909"_s);
        FormPrincipal->txtCracha->clear();
        FormPrincipal->imgFotoCapturada->showStoredPhoto(Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(2);
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});
    }

    // Runs the steps inside the expected visitors' window, opened by its
    // button, which a database with invitations shows.
    void inExpected(const std::function<void(TFormEsperados *)> &steps)
    {
        QVERIFY(FormPrincipal->btnEsperados->isVisible());
        // The steps run while the window is open; what a test needs after it has closed must be
        // copied out by them.
        QVERIFY(DeskFixture::inWindow<TFormEsperados>(FormPrincipal->btnEsperados, FormEsperados, steps));
    }

    // Texts of a column by its position on screen, not its number in the model, so the checks
    // follow what the user sees even if the header orders the columns differently.
    static QStringList column(QTableView *grid, int visual)
    {
        QStringList out;
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out.append(grid->model()->index(r, logical).data().toString());
        return out;
    }

    // Row of the selection in the list, or -1 when nothing is selected.
    static int selectedRow(TFormEsperados *w)
    {
        const QModelIndexList rows = w->gridEsperados->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // Guests are created out of order on purpose of the check: the list must put all-day
    // invitations first, by name, then the others by starting hour, and leave out the cancelled
    // one and tomorrow's.
    void expectedVisitorsOfToday()
    {
        start();
        sql(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SR. PAULO', 4)"_s);
        Invitations::Invitation i;
        i.hostId = 1;
        i.first = QDate::currentDate();
        i.last = QDate::currentDate();
        // Null times mean all day, and 0 entries means no limit. Returns the plain code of the new
        // invitation, which the steps below type in.
        const auto create = [&](const QString &guest, QTime from, QTime to, int entries, int host = 1) {
            Invitations::Invitation c = i;
            c.guest = guest;
            c.from = from;
            c.to = to;
            c.entries = entries;
            c.hostId = host;
            return Invitations::create(*DM->FDConn, c, u"PORTARIA NORTE"_s);
        };
        create(u"ZECA"_s, QTime(), QTime(), 1);
        // Belongs to the second host, whose locality is 4. Only the host is given, so the locality
        // shown in the list must follow from it.
        const QString bete = create(u"BETE"_s, QTime(23, 0), QTime(23, 59), 0, 2);
        create(u"ANA"_s, QTime(0, 0), QTime(23, 59), 2);
        create(u"CARLOS"_s, QTime(), QTime(), 1);
        const QString cancelled = create(u"CANCELADO"_s, QTime(), QTime(), 1);
        sql(u"UPDATE CONVITES SET SITUACAO = 'CANCELADO' WHERE NOME = 'CANCELADO'"_s);
        Invitations::Invitation tomorrow = i;
        tomorrow.guest = u"AMANHÃ"_s;
        tomorrow.first = tomorrow.last = QDate::currentDate().addDays(1);
        Invitations::create(*DM->FDConn, tomorrow, u"PORTARIA NORTE"_s);
        sql(u"UPDATE CONVITES SET PLACA = 'ABC1234' WHERE NOME = 'ZECA'"_s);

        inExpected([&](TFormEsperados *w) {
            QCOMPARE(w->windowTitle(), u"Visitantes Esperados"_s);
            QCOMPARE(QApplication::focusWidget(), w->txtCodigoConvite);
            QCOMPARE(column(w->gridEsperados, 0),
                     (QStringList{u"Dia todo"_s, u"Dia todo"_s, u"00:00 - 23:59"_s, u"23:00 - 23:59"_s}));
            QCOMPARE(column(w->gridEsperados, 1), (QStringList{u"CARLOS"_s, u"ZECA"_s, u"ANA"_s, u"BETE"_s}));
            QCOMPARE(column(w->gridEsperados, 3).last(), u"MANUTENÇÃO"_s);
            QCOMPARE(column(w->gridEsperados, 4).last(), u"SR. PAULO"_s);
            // Entries used over entries allowed; an invitation without limit shows a dash, as
            // BETE's 0/-.
            QCOMPARE(column(w->gridEsperados, 5), (QStringList{u"0/1"_s, u"0/1"_s, u"0/2"_s, u"0/-"_s}));
            QCOMPARE(column(w->gridEsperados, 6), (QStringList{QString(), u"ABC1234"_s, QString(), QString()}));

            // A code typed with its blanks, then Enter, picks its row.
            w->txtCodigoConvite->setText(Invitations::grouped(bete));
            QTest::keyClick(w->txtCodigoConvite, Qt::Key_Return);
            // BETE starts at 23:00 and so is the fourth row, index 3. A code that matches gives no
            // box.
            QCOMPARE(selectedRow(w), 3);
            QCOMPARE(answerer().texts(), QStringList());
            // This invitation is not in the list, yet its code must be answered with the reason,
            // as a warning. A code that belongs to none is an error instead.
            w->txtCodigoConvite->setText(cancelled);
            QTest::keyClick(w->txtCodigoConvite, Qt::Key_Return);
            w->txtCodigoConvite->setText(u"1111 2222 3333 4444 5555"_s);
            QTest::keyClick(w->txtCodigoConvite, Qt::Key_Return);
            QCOMPARE(answerer().texts(),
                     (QStringList{u"Convite cancelado pelo anfitrião."_s, u"Convite não encontrado."_s}));
            QCOMPARE(answerer().seen().first().caption, u"Warning"_s);
            QCOMPARE(answerer().seen().last().caption, u"Error"_s);

            // Cancelar Convite, after its question.
            answerer().clear();
            // Set before the click, because the question opens and is answered within it.
            answerer().answerWith(QMessageBox::Yes);
            w->gridEsperados->selectRow(0);
            w->btnCancelarConvite->click();
            QCOMPARE(answerer().texts(), QStringList{u"Cancelar o convite de CARLOS?"_s});
            QCOMPARE(column(w->gridEsperados, 1), (QStringList{u"ZECA"_s, u"ANA"_s, u"BETE"_s}));
        });
        // Cancelling keeps the row and changes its SITUACAO; it only leaves the list.
        QCOMPARE(rows(u"SELECT SITUACAO FROM CONVITES WHERE NOME = 'CARLOS'"_s), QList<QStringList>{{u"CANCELADO"_s}});
    }

    void newInvitationByPhone()
    {
        start();
        QString information;
        inExpected([&](TFormEsperados *w) {
            // Queued before the button is clicked: the dialog is modal and holds click() until it
            // closes, so these steps can run only from its own event loop. For the same reason the
            // captures by reference are still alive when they run.
            QTimer::singleShot(0, this, [&] {
                auto *dialog = qobject_cast<TFormConvite *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), u"Novo Convite"_s);
                QCOMPARE(dialog->cboAnfitriao->currentText(), u"SRA. CLARA - BLOCO A - APARTAMENTOS"_s);
                QCOMPARE(dialog->dtInicio->date(), QDate::currentDate());
                QCOMPARE(dialog->dtFim->date(), QDate::currentDate());
                QVERIFY(dialog->chkDiaTodo->isChecked());
                QCOMPARE(dialog->spnEntradas->value(), 1);
                // Saved with no name, then with an end before the start: both are refused with a
                // box and the dialog stays open, so the steps go on in it.
                dialog->btnSalvarConvite->click();
                dialog->txtNomeConvidado->setText(u"PEDRO"_s);
                dialog->dtFim->setDate(QDate::currentDate().addDays(-1));
                dialog->btnSalvarConvite->click();
                dialog->dtFim->setDate(QDate::currentDate().addDays(2));
                // Stored and listed as 987654, without its punctuation.
                dialog->txtDoctoConvidado->setText(u"98.765-4"_s);
                dialog->chkDiaTodo->setChecked(false);
                dialog->tmInicio->setTime(QTime(0, 0));
                dialog->tmFim->setTime(QTime(23, 59));
                // Zero is the value for no limit: the box shows words for it, and the database
                // stores 0.
                dialog->spnEntradas->setValue(0);
                QCOMPARE(dialog->spnEntradas->text(), u"sem limite"_s);
                dialog->btnSalvarConvite->click();
            });
            w->btnNovoConvite->click();
            QCOMPARE(answerer().texts().mid(0, 2),
                     (QStringList{u"Informe o nome do convidado !!!"_s,
                                  u"A data final não pode ser anterior à inicial !!!"_s}));
            // The third box, after the two refusals, carries the code. It is kept for the checks
            // after the window closes; were it missing, the empty text would fail the pattern
            // below.
            information = answerer().texts().value(2);
            QCOMPARE(column(w->gridEsperados, 1), QStringList{u"PEDRO"_s});
            QCOMPARE(column(w->gridEsperados, 2), QStringList{u"987654"_s});
            QCOMPARE(column(w->gridEsperados, 0), QStringList{u"00:00 - 23:59"_s});
            QCOMPARE(selectedRow(w), 0);
        });
        // The code is shown once, grouped in fours; the database keeps its hash.
        const QRegularExpression shown(u"^Convite registrado.\\nCódigo: (\\d{4} \\d{4} \\d{4} \\d{4} \\d{4})$"_s);
        const QRegularExpressionMatch match = shown.match(information);
        QVERIFY2(match.hasMatch(), qPrintable(information));
        // Back from the five groups of four to the bare 20 digits, the form in which the code is
        // hashed.
        const QString code = Invitations::codeIn(match.captured(1));
        QCOMPARE(rows(u"SELECT TRIM(CODIGO_HASH), ENTRADAS, CRIADO_POR, ID_LOCALIDADE FROM CONVITES"_s),
                 (QList<QStringList>{{Invitations::codeHash(code), u"0"_s, u"PORTARIA NORTE"_s, u"2"_s}}));
    }

    // "Novo Convite" asks what the hosts' web page asks, with its texts; a
    // night is stored and listed with its hours as they were typed.
    void newInvitationChecksWhatTheWebPageChecks()
    {
        start();
        const QDate today = QDate::currentDate();
        inExpected([&](TFormEsperados *w) {
            // Steps correct one field and then break the next, so a refused save has a single
            // cause and the boxes come in a known order. The timer must be set before the click
            // that opens the modal dialog.
            QTimer::singleShot(0, this, [&] {
                auto *dialog = qobject_cast<TFormConvite *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->txtNomeConvidado->setText(u"VIGIA NOTURNO"_s);
                dialog->dtInicio->setDate(today.addDays(-1));
                dialog->btnSalvarConvite->click();
                QCOMPARE(dialog->focusWidget(), dialog->dtInicio);
                dialog->dtInicio->setDate(today);
                // Both ends count: today plus 90 makes 91 days and is refused, today plus 89 makes
                // exactly 90 and passes. The difference read from the database at the end is
                // therefore 89.
                dialog->dtFim->setDate(today.addDays(90));
                dialog->btnSalvarConvite->click();
                dialog->dtFim->setDate(today.addDays(89));
                // Eleven digits are checked as a CPF: the last check digit has to be 5, so 26
                // fails and 25 passes.
                dialog->txtDoctoConvidado->setText(u"529.982.247-26"_s);
                dialog->btnSalvarConvite->click();
                dialog->txtDoctoConvidado->setText(u"529.982.247-25"_s);
                dialog->chkDiaTodo->setChecked(false);
                dialog->tmInicio->setTime(QTime(8, 0));
                // Equal hours are refused, but an end earlier than the start is not: 22:00 to
                // 06:00 runs over midnight.
                dialog->tmFim->setTime(QTime(8, 0));
                dialog->btnSalvarConvite->click();
                QCOMPARE(dialog->focusWidget(), dialog->tmInicio);
                dialog->tmInicio->setTime(QTime(22, 0));
                dialog->tmFim->setTime(QTime(6, 0));
                dialog->spnEntradas->setValue(0);
                dialog->btnSalvarConvite->click();
            });
            w->btnNovoConvite->click();
            QCOMPARE(answerer().texts().mid(0, 4),
                     (QStringList{u"A data não pode estar no passado."_s, u"O período não pode passar de 90 dias."_s,
                                  u"CPF inválido."_s, u"A hora final deve ser diferente da inicial."_s}));
            for (qsizetype m = 0; m < 4; ++m)
                QCOMPARE(answerer().seen().at(m).caption, u"Warning"_s);
            // Only the beginning is compared, as the code that follows differs at each run.
            QVERIFY(answerer().texts().value(4).startsWith(u"Convite registrado."_s));
            QCOMPARE(column(w->gridEsperados, 1), QStringList{u"VIGIA NOTURNO"_s});
            QCOMPARE(column(w->gridEsperados, 0), QStringList{u"22:00 - 06:00"_s});
        });
        QCOMPARE(rows(u"SELECT HORA_INICIO, HORA_FIM, DATA_FIM - DATA_INICIO FROM CONVITES"_s),
                 (QList<QStringList>{{u"22:00:00.000"_s, u"06:00:00.000"_s, u"89"_s}}));
    }

    // Covers both ways of receiving a guest from the list: with a document the form looks it up at
    // once, without one it waits for it to be typed.
    void receivingAnInvitationFillsTheForm()
    {
        start();
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
            u"VALUES (1, 2, 'SEM DOCUMENTO', CURRENT_DATE, CURRENT_DATE, 1)"_s);
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
            u"VALUES (1, 2, 'COM DOCUMENTO', '777', CURRENT_DATE, CURRENT_DATE, 1)"_s);
        // With a document: the lookup runs, and finds the invitation.
        inExpected([&](TFormEsperados *w) {
            w->gridEsperados->selectRow(int(column(w->gridEsperados, 1).indexOf(u"COM DOCUMENTO"_s)));
            w->btnReceber->click();
        });
        QCOMPARE(FormPrincipal->txtDocto->text(), u"777"_s);
        QCOMPARE(answerer().texts(), (QStringList{expected}));
        // 777 is not on file, so the name comes from the invitation, and no "not found" box
        // appears.
        QCOMPARE(FormPrincipal->txtNome->text(), u"COM DOCUMENTO"_s);

        // Without one: the form waits for the guest's document, and keeps the
        // invitation through its lookup, up to the visit.
        answerer().clear();
        inExpected([&](TFormEsperados *w) {
            w->gridEsperados->selectRow(int(column(w->gridEsperados, 1).indexOf(u"SEM DOCUMENTO"_s)));
            w->btnReceber->click();
        });
        QCOMPARE(FormPrincipal->txtNome->text(), u"SEM DOCUMENTO"_s);
        QCOMPARE(FormPrincipal->txtPessoaVisitar->text(), u"SRA. CLARA"_s);
        QCOMPARE(FormPrincipal->focusWidget(), FormPrincipal->txtDocto);
        // 555 is unknown too, but the form already holds an invitation: no box may appear, and the
        // guest's name must survive the lookup.
        DeskFixture::lookUp(u"555"_s);
        QCOMPARE(answerer().texts(), QStringList());
        QCOMPARE(FormPrincipal->txtNome->text(), u"SEM DOCUMENTO"_s);
        FormPrincipal->imgFotoCapturada->showStoredPhoto(Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        // The use carries the document typed at the desk, since the invitation had none.
        QCOMPARE(rows(u"SELECT C.NOME, U.CPF FROM CONVITES_USOS U JOIN CONVITES C ON C.ID = U.ID_CONVITE"_s),
                 (QList<QStringList>{{u"SEM DOCUMENTO"_s, u"555"_s}}));
    }

    // The webcam reads the code: a code made by a real QR encoder, on the
    // picture the demonstration camera holds before it, is found in its
    // frames and picks its row, as if typed.
    void theWebcamReadsTheCode()
    {
        QFETCH_GLOBAL(int, access);
        // One run is enough, so the rows for the other accesses are skipped before any database is
        // made.
        if (access != int(TestDatabase::Access::Embedded))
            QSKIP("the camera does not depend on the access");
        m_desk.data = std::make_unique<DataFixture>();
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        // The code before the station starts: the picture is read at start.
        QVERIFY(m_desk.data->isValid());
        // The desk and its data module are not started yet, so the host and the invitation are
        // written through the fixture's own connection.
        FDConnection &setup = m_desk.data->connection();
        FDQuery host(&setup, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        host.execute();
        Invitations::Invitation i;
        i.hostId = 1;
        i.guest = u"LEITURA"_s;
        i.first = i.last = QDate::currentDate();
        // The plain code is to be had only from this call, as the table keeps a hash; it goes into
        // the picture and is compared again later.
        const QString code = Invitations::create(setup, i, u"PORTARIA NORTE"_s);
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"convite.png"_s);
        QVERIFY(qrPicture(code, 300).save(picture));

        DeskFixture::Options options;
        // The option is off because the parameters below name the picture for the demonstration
        // camera themselves.
        options.demonstrationCamera = false;
        options.parametros = "NomePortaria=PORTARIA NORTE\r\nCameraDemonstracao=" + picture.toUtf8() + "\r\n";
        QVERIFY(m_desk.start(options));
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        // Waits for frames really drawn; a bitmap taken right after the click could come before
        // the first one.
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
        QImage frame;
        FormPrincipal->VideoImage->GetBitmap(frame);
        QCOMPARE(frame.size(), QSize(640, 480));
        // Reads the frame directly before the window is involved, so a failure here points to the
        // picture or the decoder, and a later one to the window.
        QCOMPARE(QrCode::read(frame), code);

        inExpected([&](TFormEsperados *w) {
            // Nothing is typed or clicked: the selection comes by itself once a frame is read, so
            // it is polled for up to five seconds.
            QTRY_COMPARE_WITH_TIMEOUT(selectedRow(w), 0, 5000);
            QCOMPARE(column(w->gridEsperados, 1), QStringList{u"LEITURA"_s});
            QCOMPARE(answerer().texts(), QStringList());
        });
    }
};

// Supplies main() with the application object that initTestCase() hands on. The moc include after
// it is needed because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestInvitationDesk)
#include "tst_invitationdesk.moc"
