// Parcels at the desk, through the real windows: received with the
// tracking code read by the demonstration camera from a label's Code 128,
// its shelf label printed and its pickup code given; handed over with the
// right code, with a wrong one answered No and then Yes; given back with a
// reason; a parcel another desk handed over first; a database without
// parcels has no button.
#include "../support/DeskFixture.h"
#include "../support/QrPicture.h"

#include "data/FDConnection.h"
#include "data/Parcels.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/LabelZebra.h"
#include "desk/devices/TVideoImage.h"
#include "desk/parcels/uFormEncomendas.h"
#include "desk/uFormPrincipal.h"
#include "ui/PictureBox.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A valid Correios code: 1,2,...,8 weighted 8,6,4,2,3,5,9,7 give 204;
// 204 % 11 = 6, so the check digit is 5.
const QString correios = u"AA123456785BR"_s;
const QString naoAguarda =
    u"Esta encomenda não está mais aguardando: já foi entregue ou devolvida (talvez por outra portaria)."_s;

// Runs the steps in the dialog a click opens (modal, inside another
// window's event loop), then closes it if the steps did not.
template <typename Dialog>
bool inDialog(QAbstractButton *button, const std::function<void(Dialog *)> &steps)
{
    // Stays false when no dialog of this type opened or when a step failed, so callers wrap the
    // call in QVERIFY.
    bool ran = false;
    // The timer is set before the click because click() does not return while the modal dialog is
    // open; the steps run inside the dialog's own event loop.
    QTimer::singleShot(0, qApp, [&] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (d && QTest::qWaitForWindowExposed(d)) {
            steps(d);
            // A failed check inside the steps only leaves the lambda. Asking Qt Test here carries
            // the failure out to the caller's QVERIFY.
            ran = !QTest::currentTestFailed();
        }
        // The dialog is looked up again, since the steps may have closed it and d may no longer be
        // valid. One left open would keep click() from ever returning.
        if (auto *open = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            open->reject();
    });
    button->click();
    return ran;
}

} // namespace

// Each test starts a desk on a database of its own, opens the parcels window through inParcels()
// and, from inside those steps, the dialogs through inDialog(). Message boxes are answered and
// recorded by the fixture's answerer, which the tests clear between checks so that each list of
// texts belongs to one action. The outcome is then read twice, from the window's grid and from the
// ENCOMENDAS table.
class TestParcelsDesk : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    // Holds the picture shown to the camera and the file that stands for the label printer.
    QTemporaryDir m_files;

    ModalAnswerer &answerer() { return *m_desk.answerer; }
    QList<QStringList> rows(const QString &sql) { return m_desk.data->rows(sql); }
    QString labelPath() const { return m_files.filePath(u"etiqueta.zpl"_s); }

    // A desk whose camera holds a parcel's label before it, and whose
    // labels go to a file; a host at place 2.
    void start()
    {
        QImage label(640, 480, QImage::Format_RGB32);
        label.fill(Qt::white);
        QPainter painter(&label);
        painter.drawText(40, 60, u"DESTINATÁRIO: CLARA MOURA - BLOCO A"_s);
        // 560 wide, starting at 40, leaves 40 white pixels on either side of the 640; a Code 128
        // needs blank margins to be read.
        painter.drawImage(40, 120, code128Picture(correios, 560, 200));
        // Painting must be finished before the image is saved.
        painter.end();
        const QString picture = m_files.filePath(u"etiqueta.png"_s);
        QVERIFY(label.save(picture));
        m_desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        // Inserted before the desk starts. It is the host the reception test picks, and the one
        // whose id it expects to find stored as 1.
        m_desk.data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
        DeskFixture::Options options;
        // The settings below name the label's picture as the camera, so the fixture is not asked
        // for its own.
        options.demonstrationCamera = false;
        options.parametros = "NomePortaria=PORTARIA NORTE\r\nCameraDemonstracao=" + picture.toUtf8()
                             + "\r\nImprimeEtiqueta=SIM\r\nPortaEtiqueta=" + labelPath().toUtf8() + "\r\n";
        QVERIFY(m_desk.start(options));
    }

    // A parcel received through the data layer, as another desk would.
    int receive(const QString &recipient, int daysAgo = 0)
    {
        Parcels::Parcel p;
        p.placeId = 1;
        p.recipient = recipient;
        p.carrier = u"Jadlog"_s;
        p.gatehouse = u"PORTARIA SUL"_s;
        // The parcel comes from PORTARIA SUL while the desk under test is PORTARIA NORTE, so the
        // rows show which of the two acted.
        const Parcels::Received r = Parcels::receive(m_desk.data->connection(), p);
        // The parcel has just been received, so an earlier date has to be written afterwards: with
        // daysAgo 8, RECEBIDA_EM becomes the current time less 8 days.
        if (daysAgo > 0)
            m_desk.data->execute(u"UPDATE ENCOMENDAS SET RECEBIDA_EM = DATEADD(-%1 DAY TO CURRENT_TIMESTAMP) "_s
                                 u"WHERE ID = %2"_s.arg(daysAgo).arg(r.id));
        // The code is kept from the result of the reception, so that a test can later type it as
        // the recipient would.
        m_codes.insert(r.id, r.pickupCode);
        return r.id;
    }
    // Pickup codes by parcel id. Ids belong to one test's database, so cleanup() empties the map.
    QHash<int, QString> m_codes;

    // The cells as displayed, from top to bottom; comparing the list checks the order and the
    // number of rows as well as the texts.
    static QStringList column(QTableView *grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out.append(grid->model()->index(r, c).data().toString());
        return out;
    }

    // Goes through the main window's button, as an operator does, so a hidden or unconnected
    // button fails the test too.
    bool inParcels(const std::function<void(TFormEncomendas *)> &steps)
    {
        return DeskFixture::inWindow<TFormEncomendas>(FormPrincipal->btnEncomendas, FormEncomendas, steps);
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        m_desk.finish();
        m_codes.clear();
    }

    void receivedWithItsLabelReadByTheCamera()
    {
        start();
        QVERIFY(!FormPrincipal->btnEncomendas->isHidden());
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        // The tracking code and the photo both come from the running camera, so frames must be
        // arriving before the dialog opens.
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
        QVERIFY(inParcels([&](TFormEncomendas *w) {
            QCOMPARE(w->windowTitle(), u"Encomendas"_s);
            QCOMPARE(w->gridEncomendas->model()->rowCount(), 0);
            QVERIFY(inDialog<TFormEncomenda>(w->btnReceberEncomenda, [&](TFormEncomenda *r) {
                // Nothing chosen: the place, then the recipient, are asked for.
                r->btnGravarEncomenda->click();
                QCOMPARE(answerer().texts(), QStringList{u"Escolha o local da encomenda !!!"_s});
                // Chosen by the place's key and not by its position in the list; 2 is the place of
                // the host added in start().
                r->cboLocalEncomenda->setCurrentIndex(r->cboLocalEncomenda->findData(2));
                r->btnGravarEncomenda->click();
                QCOMPARE(answerer().texts().last(), u"Informe o destinatário ou escolha o anfitrião !!!"_s);
                answerer().clear();
                // The label before the camera fills the tracking code.
                QTRY_COMPARE_WITH_TIMEOUT(r->txtRastreio->text(), correios, 5000);
                // One entry more than the single host of the place, so the list also has an entry
                // that names no host.
                QCOMPARE(r->cboAnfitriaoEncomenda->count(), 2);
                r->cboAnfitriaoEncomenda->setCurrentIndex(r->cboAnfitriaoEncomenda->findText(u"SRA. CLARA"_s));
                r->cboTransportadora->setCurrentText(u"Correios"_s);
                r->spnVolumes->setValue(2);
                r->txtLocalGuarda->setText(u"P3"_s);
                r->btnFotoEncomenda->click();
                QCOMPARE(r->imgFotoEncomenda->picture().size(), QSize(640, 480));
                // A Correios code with a wrong check digit is refused.
                r->txtRastreio->setText(u"AA123456784BR"_s);
                r->btnGravarEncomenda->click();
                QCOMPARE(answerer().texts(), QStringList{u"Código de rastreio dos Correios inválido: confira o código."_s});
                answerer().clear();
                r->txtRastreio->setText(correios);
                r->btnGravarEncomenda->click();
                QVERIFY(!r->isVisible());
            }));
            // The pickup code, said once.
            QCOMPARE(answerer().texts().size(), 1);
            // The number and the code are taken from the message itself, so what is checked below
            // is what the operator reads out to the recipient.
            const QRegularExpressionMatch said =
                QRegularExpression(u"^Encomenda (\\d+) recebida para SRA. CLARA. Código de retirada: (\\d{6})$"_s)
                    .match(answerer().texts().first());
            QVERIFY2(said.hasMatch(), qPrintable(answerer().texts().first()));
            const int id = said.captured(1).toInt();
            // The code is tested through the same check that a handover relies on, not by reading
            // a column.
            QVERIFY(Parcels::codeMatches(m_desk.data->connection(), id, said.captured(2)));
            // Column 2 is the recipient, 4 the tracking code and 5 the shelf.
            QCOMPARE(column(w->gridEncomendas, 2), QStringList{u"SRA. CLARA"_s});
            QCOMPARE(column(w->gridEncomendas, 4), QStringList{correios});
            QCOMPARE(column(w->gridEncomendas, 5), QStringList{u"P3"_s});
            // The shelf label, as the printer got it.
            const Parcels::Parcel stored = Parcels::byId(m_desk.data->connection(), id, true);
            QCOMPARE(stored.volumes, 2);
            QVERIFY(stored.hasPhoto);
            // The expected label is built from the stored row, so the time printed must be the
            // stored time of reception and not the moment of printing.
            LabelZebra::ShelfValues v{id, stored.place, stored.recipient, stored.receivedAt, stored.shelf, 2};
            QFile printed(labelPath());
            QVERIFY(printed.open(QIODevice::ReadOnly));
            QCOMPARE(printed.readAll(), LabelZebra::buildShelf(v));
        }));
        // Choosing a host fills two columns: its id in ID_ANFITRIAO and its name in DESTINATARIO.
        QCOMPARE(rows(u"SELECT ID_LOCALIDADE, ID_ANFITRIAO, DESTINATARIO, TRANSPORTADORA, RASTREIO, PORTARIA, "_s
                      u"SITUACAO FROM ENCOMENDAS"_s),
                 (QList<QStringList>{{u"2"_s, u"1"_s, u"SRA. CLARA"_s, u"Correios"_s, correios, u"PORTARIA NORTE"_s,
                                      u"AGUARDANDO"_s}}));
    }

    // The list, the oldest first, a week's wait in red, narrowed as typed.
    void theListNarrowsAsTyped()
    {
        start();
        // Eight days is past the week and must be red; the second parcel, received today, must not
        // be.
        const int old = receive(u"ANTIGO MORADOR"_s, 8);
        receive(u"NOVA MORADORA"_s);
        QVERIFY(inParcels([&](TFormEncomendas *w) {
            QCOMPARE(column(w->gridEncomendas, 2), (QStringList{u"ANTIGO MORADOR"_s, u"NOVA MORADORA"_s}));
            QCOMPARE(column(w->gridEncomendas, 6), (QStringList{u"8"_s, u"0"_s}));
            QCOMPARE(w->gridEncomendas->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(),
                     QColor(Qt::red));
            // A cell without a colour of its own gives an invalid QColor, which also differs from
            // red, so either way of showing normal text passes.
            QVERIFY(w->gridEncomendas->model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
            // Typed in small letters against a name in capitals: the search ignores case.
            QTest::keyClicks(w->txtBuscaEncomenda, u"nova"_s);
            QCOMPARE(column(w->gridEncomendas, 2), QStringList{u"NOVA MORADORA"_s});
            // The same box also finds a parcel by its pickup code; setText() first replaces the
            // name typed above.
            w->txtBuscaEncomenda->setText(m_codes.value(old));
            QCOMPARE(column(w->gridEncomendas, 2), QStringList{u"ANTIGO MORADOR"_s});
        }));
    }

    // Who picks it up names themself; the code is checked, a wrong one asked
    // about (No unless Yes is chosen); a parcel hands over once.
    void handedOverOnce_data()
    {
        QTest::addColumn<QString>("code");     // "right", or what is typed
        QTest::addColumn<int>("answer");       // to "O código não confere..."; NoButton: the default
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("boxes");
        const QString asked = u"O código não confere. Entregar mesmo assim?"_s;
        QTest::newRow("the right code") << u"right"_s << int(QMessageBox::NoButton) << u"ENTREGUE"_s << QStringList();
        QTest::newRow("a wrong code, Enter") << u"000000"_s << int(QMessageBox::NoButton) << u"AGUARDANDO"_s
                                             << QStringList{asked};
        QTest::newRow("a wrong code, Yes") << u"000000"_s << int(QMessageBox::Yes) << u"ENTREGUE"_s
                                           << QStringList{asked};
        // An empty code counts as a wrong one: it is asked about and can be overridden in the same
        // way.
        QTest::newRow("no code, Yes") << QString() << int(QMessageBox::Yes) << u"ENTREGUE"_s << QStringList{asked};
    }

    void handedOverOnce()
    {
        QFETCH(QString, code);
        QFETCH(int, answer);
        QFETCH(QString, state);
        QFETCH(QStringList, boxes);
        start();
        const int id = receive(u"JOANA PRADO"_s);
        QVERIFY(inParcels([&](TFormEncomendas *w) {
            // With no row selected only a message appears and no dialog opens, so this click needs
            // no inDialog().
            w->btnEntregarEncomenda->click();
            QCOMPARE(answerer().texts(), QStringList{u"Escolha a encomenda a entregar !!!"_s});
            answerer().clear();
            w->gridEncomendas->selectRow(0);
            QVERIFY(inDialog<TFormEntregaEncomenda>(w->btnEntregarEncomenda, [&](TFormEntregaEncomenda *d) {
                d->txtCodigoRetirada->setText(code == u"right"_s ? m_codes.value(id) : code);
                // The code is already filled in, right or wrong, yet only the name and document
                // are asked for: they are checked before the code.
                d->btnConfirmarEntrega->click();
                QCOMPARE(answerer().texts(), QStringList{u"Informe o nome e o documento de quem retira !!!"_s});
                answerer().clear();
                d->txtRetiradaNome->setText(u"JOANA PRADO"_s);
                d->txtRetiradaDoc->setText(u"12.345.678-9"_s);
                // The answer is set before the click because the question box is modal. NoButton
                // leaves the box to its default, so the row for Enter ends with the parcel still
                // waiting.
                answerer().answerWith(QMessageBox::StandardButton(answer));
                d->btnConfirmarEntrega->click();
                QCOMPARE(answerer().texts(), boxes);
                // After a No the dialog stays open, so the code can be typed again; inDialog()
                // then closes it.
                QCOMPARE(d->isVisible(), state == u"AGUARDANDO"_s);
            }));
            QCOMPARE(w->gridEncomendas->model()->rowCount(), state == u"AGUARDANDO"_s ? 1 : 0);
        }));
        if (!boxes.isEmpty())
            QCOMPARE(answerer().seen().first().icon, QMessageBox::Question);
        // COALESCE turns nulls into "-", which shows that a refused handover left both the name
        // and the gatehouse unset.
        QCOMPARE(rows(u"SELECT SITUACAO, COALESCE(RETIRADA_POR_NOME, '-') AS NOME, COALESCE(ENTREGUE_POR, '-') AS POR "_s
                      u"FROM ENCOMENDAS"_s),
                 (QList<QStringList>{state == u"ENTREGUE"_s
                                         ? QStringList{state, u"JOANA PRADO"_s, u"PORTARIA NORTE"_s}
                                         : QStringList{state, u"-"_s, u"-"_s}}));
    }

    // Another desk handed the parcel over while this one was filling in who
    // picks it up: this one is told, and changes nothing.
    void anotherDeskWasFirst()
    {
        start();
        const int id = receive(u"JOANA PRADO"_s);
        QVERIFY(inParcels([&](TFormEncomendas *w) {
            w->gridEncomendas->selectRow(0);
            QVERIFY(inDialog<TFormEntregaEncomenda>(w->btnEntregarEncomenda, [&](TFormEntregaEncomenda *d) {
                d->txtRetiradaNome->setText(u"OUTRA PESSOA"_s);
                d->txtRetiradaDoc->setText(u"999"_s);
                // The right code is typed on purpose, so the refusal can only come from the
                // parcel's state.
                d->txtCodigoRetirada->setText(m_codes.value(id));
                // Called straight on the data layer between filling in the form and confirming it,
                // the moment at which another desk could step in.
                QVERIFY(Parcels::handOver(m_desk.data->connection(), id, u"JOANA PRADO"_s, u"123"_s,
                                          u"PORTARIA SUL"_s));
                d->btnConfirmarEntrega->click();
                QCOMPARE(answerer().texts(), QStringList{naoAguarda});
            }));
            // The refusal also refreshes the list, so the parcel no longer waiting disappears from
            // it.
            QCOMPARE(w->gridEncomendas->model()->rowCount(), 0);
        }));
        // The first handover stands: neither OUTRA PESSOA nor PORTARIA NORTE has replaced its
        // values.
        QCOMPARE(rows(u"SELECT RETIRADA_POR_NOME, ENTREGUE_POR FROM ENCOMENDAS"_s),
                 (QList<QStringList>{{u"JOANA PRADO"_s, u"PORTARIA SUL"_s}}));
    }

    void givenBackWithAReason()
    {
        start();
        receive(u"JOANA PRADO"_s);
        QVERIFY(inParcels([&](TFormEncomendas *w) {
            w->gridEncomendas->selectRow(0);
            QVERIFY(inDialog<TFormDevolucaoEncomenda>(w->btnDevolverEncomenda, [&](TFormDevolucaoEncomenda *d) {
                // Without a reason the dialog stays open and the parcel is unchanged; the next
                // click uses the same dialog.
                d->btnConfirmarDevolucao->click();
                QCOMPARE(answerer().texts(), QStringList{u"Informe o motivo da devolução !!!"_s});
                d->txtMotivoDevolucao->setText(u"Destinatário desconhecido"_s);
                d->btnConfirmarDevolucao->click();
                QVERIFY(!d->isVisible());
            }));
            QCOMPARE(w->gridEncomendas->model()->rowCount(), 0);
        }));
        // The reason is kept in OBS behind the word "Devolvida: ", while SITUACAO holds only the
        // state.
        QCOMPARE(rows(u"SELECT SITUACAO, OBS FROM ENCOMENDAS"_s),
                 (QList<QStringList>{{u"DEVOLVIDA"_s, u"Devolvida: Destinatário desconhecido"_s}}));
    }

    void anOlderDatabaseHasNoButton()
    {
        // Set before m_desk.start(), so the desk opens on this older database and not on a current
        // one.
        m_desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, u"0073"_s);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        QVERIFY(m_desk.start("NomePortaria=PORTARIA NORTE\r\n"));
        QVERIFY(FormPrincipal->btnEncomendas->isHidden());
        // The missing parcels are not treated as an error: the desk starts without a message box.
        QVERIFY(answerer().texts().isEmpty());
    }
};

QTEST_MAIN(TestParcelsDesk)
#include "tst_parcelsdesk.moc"
