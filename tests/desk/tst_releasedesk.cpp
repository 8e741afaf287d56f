// A visitor nobody announced, released from the desk: the receptionist asks
// one of the place's hosts, the host answers from the page (here the same
// call, on a connection of its own), and the answer reaches the desk's
// window through the database's event, while the desk goes on running.
#include "../support/DeskFixture.h"

#include "data/FDConnection.h"
#include "data/ReleaseRequests.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/TVideoImage.h"
#include "desk/invitations/uFormLiberacao.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "ui/PictureBox.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString semAnfitriao = u"Nenhum anfitrião deste local usa o portal: use o interfone."_s;
const QString gravada = u"Visita Registrado com sucesso !!!"_s;

} // namespace

class TestReleaseDesk : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;

    ModalAnswerer &answerer() { return *m_desk.answerer; }
    QList<QStringList> rows(const QString &sql) { return m_desk.data->rows(sql); }

    // A desk on the server (the answer comes as an event between two
    // attachments, as between the page's service and a desk), with a host
    // of place 2 who uses the page and one of place 3 who does not.
    void start(int tempoLiberacao = 0)
    {
        m_desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Server);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        QByteArray parametros = "NomePortaria=PORTARIA NORTE\r\n";
        if (tempoLiberacao > 0)
            parametros += "TempoLiberacao=" + QByteArray::number(tempoLiberacao) + "\r\n";
        QVERIFY(m_desk.start(parametros));
        m_desk.data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO, SENHA) "_s
                             u"VALUES ('SRA. CLARA', 2, 'clara', 'argon2id-hash')"_s);
        m_desk.data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SR. SEM CONTA', 3)"_s);
    }

    // A visitor typed at the desk, photographed, going to the place.
    static void fillForm(int place)
    {
        FormPrincipal->txtDocto->setText(u"12345678909"_s);
        FormPrincipal->txtNome->setText(u"JOÃO ENTREGADOR"_s);
        FormPrincipal->txtEmpresa->setText(u"MÓVEIS LTDA"_s);
        FormPrincipal->imgFotoCapturada->showStoredPhoto(Jpeg::encode(QImage(64, 48, QImage::Format_RGB888), 90));
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(place);
    }

    static TFormLiberacao *window() { return FormPrincipal->findChild<TFormLiberacao *>(); }
    template <typename T>
    static T *control(const char *name)
    {
        return window() ? window()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // Clicks "Pedir Liberação" and runs the steps inside the window it
    // opens; closes it if the steps did not. True when it opened and every
    // step passed.
    static bool inWindow(const std::function<void(TFormLiberacao *)> &steps)
    {
        bool ran = false;
        QTimer::singleShot(0, qApp, [&] {
            TFormLiberacao *w = window();
            if (w && QTest::qWaitForWindowExposed(w)) {
                steps(w);
                ran = !QTest::currentTestFailed();
            }
            if (window() && window()->isVisible())
                window()->close();
        });
        FormPrincipal->btnPedirLiberacao->click();
        return ran;
    }

    // The request sent to the host: its id.
    static int send(TFormLiberacao *w)
    {
        auto *enviar = control<QPushButton>("btnEnviarPedido");
        if (!enviar)
            return 0;
        enviar->click();
        return w->pedidoAguardando();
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

    // The button asks for a name and a place; the window shows the host to
    // choose and the visitor as the host will see them.
    void theButtonAndTheWindow()
    {
        start();
        QVERIFY(!FormPrincipal->btnPedirLiberacao->isHidden());
        QVERIFY(!FormPrincipal->btnPedirLiberacao->isEnabled());
        FormPrincipal->txtNome->setText(u"JOÃO ENTREGADOR"_s);
        QVERIFY(!FormPrincipal->btnPedirLiberacao->isEnabled());
        fillForm(2);
        QVERIFY(FormPrincipal->btnPedirLiberacao->isEnabled());
        FormPrincipal->txtNome->clear();
        QVERIFY(!FormPrincipal->btnPedirLiberacao->isEnabled());
        fillForm(2);

        QVERIFY(inWindow([](TFormLiberacao *w) {
            QCOMPARE(w->windowTitle(), u"Pedir Liberação"_s);
            QVERIFY(QApplication::activeModalWidget() == w);
            auto *anfitriao = control<QComboBox>("cboAnfitriao");
            QVERIFY(anfitriao);
            QCOMPARE(anfitriao->count(), 1);
            QCOMPARE(anfitriao->currentText(), u"SRA. CLARA"_s);
            QCOMPARE(control<QLabel>("lblNomeVisitante")->text(), u"JOÃO ENTREGADOR"_s);
            QCOMPARE(control<QLabel>("lblEmpresaVisitante")->text(), u"MÓVEIS LTDA"_s);
            QCOMPARE(control<PictureBox>("imgFotoVisitante")->picture().size(), QSize(64, 48));
            QVERIFY(control<QPushButton>("btnCancelarPedido")->isHidden());
        }));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM LIBERACOES"_s), QList<QStringList>{{u"0"_s}});
    }

    // Every way a request ends: the host releases or refuses, nobody answers
    // in time, the receptionist withdraws it with the button or by closing
    // the window. Nothing is left waiting.
    void theRequestEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("tempo");      // TempoLiberacao; 0: the default
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("liberadorPor");
        QTest::newRow("released") << u"release"_s << 0 << u"LIBERADO"_s << QStringList() << u"SRA. CLARA (portal)"_s;
        QTest::newRow("refused") << u"refuse"_s << 0 << u"RECUSADO"_s
                                 << QStringList{u"Entrada recusada por SRA. CLARA."_s} << u"ZELADOR"_s;
        QTest::newRow("no answer in time") << u"wait"_s << 2 << u"EXPIRADO"_s
                                           << QStringList{u"Sem resposta de SRA. CLARA: use o interfone."_s}
                                           << u"ZELADOR"_s;
        QTest::newRow("Cancelar Pedido") << u"cancel"_s << 0 << u"CANCELADO"_s << QStringList() << u"ZELADOR"_s;
        QTest::newRow("window closed while waiting") << u"close"_s << 0 << u"CANCELADO"_s << QStringList()
                                                     << u"ZELADOR"_s;
    }

    void theRequestEnds()
    {
        QFETCH(QString, ending);
        QFETCH(int, tempo);
        QFETCH(QString, state);
        QFETCH(QStringList, boxes);
        QFETCH(QString, liberadorPor);
        start(tempo);
        fillForm(2);
        FormPrincipal->txtLiberadorPor->setText(u"ZELADOR"_s);
        int id = 0;
        qint64 answerToClose = -1;
        qint64 sentToClose = -1;
        const bool ran = inWindow([&](TFormLiberacao *w) {
            QElapsedTimer sent;
            sent.start();
            id = send(w);
            QVERIFY(id > 0);
            QCOMPARE(rows(u"SELECT NOME, EMPRESA, PORTARIA, SITUACAO, IIF(FOTO IS NULL, 0, 1) FROM LIBERACOES"_s),
                     (QList<QStringList>{
                         {u"JOÃO ENTREGADOR"_s, u"MÓVEIS LTDA"_s, u"PORTARIA NORTE"_s, u"PENDENTE"_s, u"1"_s}}));
            QCOMPARE(control<QLabel>("lblAguardando")->text(), u"Aguardando resposta de SRA. CLARA…"_s);
            QVERIFY(!control<QPushButton>("btnCancelarPedido")->isHidden());
            // The seconds go on while the desk waits, its window painted.
            const QString shown = control<QLabel>("lblTempo")->text();
            if (ending == u"wait"_s) {
                QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>("lblTempo")->text() != shown, 1500);
                QTRY_COMPARE_WITH_TIMEOUT(answerer().texts(), boxes, 5000);
                QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), 1000);
                return;
            }
            if (ending == u"cancel"_s) {
                control<QPushButton>("btnCancelarPedido")->click();
                QVERIFY(!w->isVisible());
                return;
            }
            if (ending == u"close"_s) {
                w->close();
                QVERIFY(!w->isVisible());
                return;
            }
            QElapsedTimer answered;
            QVERIFY(ReleaseRequests::answer(m_desk.data->connection(), id, 1, ending == u"release"_s));
            answered.start();
            if (ending == u"release"_s) {
                QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 1000);
                answerToClose = answered.elapsed();
                sentToClose = sent.elapsed();
            } else {
                // The box comes with the event, before the first poll.
                QTRY_VERIFY_WITH_TIMEOUT(!answerer().texts().isEmpty(), 1000);
                QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), 1000);
            }
        });
        QVERIFY(ran);
        QVERIFY(!window() || !window()->isVisible());
        if (answerToClose >= 0) {
            qInfo("answer to window closed: %lld ms (sent to closed: %lld ms)", answerToClose, sentToClose);
            // The event brought it: the first poll comes 2 s after sending.
            QVERIFY(answerToClose < 1000);
            QVERIFY(sentToClose < 2000);
        }
        QCOMPARE(answerer().texts(), boxes);
        if (!boxes.isEmpty())
            QCOMPARE(answerer().seen().constFirst().icon, QMessageBox::Warning);
        QCOMPARE(rows(u"SELECT SITUACAO FROM LIBERACOES"_s), QList<QStringList>{{state}});
        QCOMPARE(FormPrincipal->txtLiberadorPor->text(), liberadorPor);
    }

    // While the window waits for the host, the desk goes on: the camera's
    // frames keep coming and being painted in the main window, the seconds
    // in the window move on, and no tick of the event loop waits anywhere
    // near the 2 s between two readings of the request.
    void theDeskRunsWhileWaiting()
    {
        start();
        fillForm(2);
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
        QVERIFY(inWindow([&](TFormLiberacao *w) {
            QVERIFY(send(w) > 0);
            // Paints of the live picture and of the seconds, counted as the
            // windows get them.
            struct PaintCounter : QObject
            {
                int paints = 0;
                bool eventFilter(QObject *, QEvent *e) override
                {
                    paints += e->type() == QEvent::Paint;
                    return false;
                }
            } video, seconds;
            FormPrincipal->imgWebCam->installEventFilter(&video);
            control<QLabel>("lblTempo")->installEventFilter(&seconds);
            const int drawn = FormPrincipal->VideoImage->framesDrawn();
            const QString shown = control<QLabel>("lblTempo")->text();
            QElapsedTimer waiting;
            waiting.start();
            qint64 last = 0;
            qint64 longestTick = 0;
            QTimer ticks;
            ticks.setInterval(10);
            connect(&ticks, &QTimer::timeout, [&] {
                longestTick = std::max(longestTick, waiting.elapsed() - last);
                last = waiting.elapsed();
            });
            ticks.start();
            // Through at least one poll of the request (every 2 s).
            QTest::qWait(3000);
            ticks.stop();
            QVERIFY(w->isVisible());
            QCOMPARE(w->pedidoAguardando() > 0, true);
            QVERIFY2(FormPrincipal->VideoImage->framesDrawn() >= drawn + 30,
                     qPrintable(u"%1 frames in 3 s"_s.arg(FormPrincipal->VideoImage->framesDrawn() - drawn)));
            QVERIFY2(video.paints >= 30, qPrintable(u"the live picture painted %1 times in 3 s"_s.arg(video.paints)));
            QVERIFY(control<QLabel>("lblTempo")->text() != shown);
            QVERIFY(seconds.paints >= 2);
            QVERIFY2(longestTick < 500, qPrintable(u"the event loop stood still %1 ms"_s.arg(longestTick)));
        }));
        QCOMPARE(rows(u"SELECT SITUACAO FROM LIBERACOES"_s), QList<QStringList>{{u"CANCELADO"_s}});
    }

    // A release lets the visit stored next in, tied to the request; a
    // lookup of another visitor in between takes the release away (the
    // lookup leaves "Liberador por" as it was, as it always has).
    void theReleasedVisit_data()
    {
        QTest::addColumn<bool>("anotherLookup");
        QTest::newRow("Gravar right after") << false;
        QTest::newRow("another visitor looked up first") << true;
    }

    void theReleasedVisit()
    {
        QFETCH(bool, anotherLookup);
        start();
        fillForm(2);
        int id = 0;
        QVERIFY(inWindow([&](TFormLiberacao *w) {
            id = send(w);
            QVERIFY(id > 0);
            QVERIFY(ReleaseRequests::answer(m_desk.data->connection(), id, 1, true));
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 3000);
        }));
        if (anotherLookup) {
            DeskFixture::storeVisitor(u"98765432100"_s, u"MARIA CADASTRADA"_s,
                                      Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
            DeskFixture::lookUp(u"98765432100"_s);
            FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(2);
        }
        answerer().clear();
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{gravada});
        const QString visitor = anotherLookup ? u"98765432100"_s : u"12345678909"_s;
        QCOMPARE(rows(u"SELECT V.CPF, V.LIBERADO_POR, IIF(L.ID_VISITA = V.ID, 1, 0) FROM VISITAS V "_s
                      u"LEFT JOIN LIBERACOES L ON L.ID = %1"_s.arg(id)),
                 (QList<QStringList>{{visitor, u"SRA. CLARA (portal)"_s, anotherLookup ? u"0"_s : u"1"_s}}));

        // One visit per release: the form is cleared, the next visit of the
        // same person names no request.
        answerer().clear();
        fillForm(2);
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{gravada});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS V JOIN LIBERACOES L ON L.ID_VISITA = V.ID"_s),
                 QList<QStringList>{{anotherLookup ? u"0"_s : u"1"_s}});
    }

    // A place whose hosts do not use the page: the intercom, and no window.
    void noHostUsesThePage()
    {
        start();
        fillForm(3);
        QVERIFY(FormPrincipal->btnPedirLiberacao->isEnabled());
        bool opened = false;
        QTimer::singleShot(0, qApp, [&] {
            if (window()) {
                opened = true;
                window()->close();
            }
        });
        FormPrincipal->btnPedirLiberacao->click();
        QVERIFY(!opened);
        QVERIFY(!window());
        QCOMPARE(answerer().texts(), QStringList{semAnfitriao});
        QCOMPARE(answerer().seen().constFirst().icon, QMessageBox::Warning);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM LIBERACOES"_s), QList<QStringList>{{u"0"_s}});
    }

    // A database without the release requests: no button.
    void anOlderDatabaseHasNoButton()
    {
        m_desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, u"0056"_s);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        QVERIFY(m_desk.start("NomePortaria=PORTARIA NORTE\r\n"));
        QVERIFY(FormPrincipal->btnPedirLiberacao->isHidden());
        QVERIFY(answerer().texts().isEmpty());
    }
};

QTEST_MAIN(TestReleaseDesk)
#include "tst_releasedesk.moc"
