/*
 * Sends a visitor's release request to a chosen host and waits for the answer. m_aguardando holds
 * the id of the request waited for, or 0: btnEnviarPedidoClick sets it, VerificaResposta clears it
 * on an answer and RetiraPedido on a withdrawal. VerificaResposta is reached by the database's
 * event, by a poll, and by the clock once the time is up. accept() and reject() pass through
 * done(), which withdraws a request still open.
 */
#include "desk/invitations/uFormLiberacao.h"

#include "ui_uFormLiberacao.h"

#include "data/FDConnection.h"
#include "ui/EnterKeyRule.h"
#include "ui/Messages.h"
#include "ui/Picture.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"

#include <QSqlDriver>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString answeredEvent = QString::fromLatin1(ReleaseRequests::answeredEvent);

} // namespace

TFormLiberacao::TFormLiberacao(FDConnection &conexao, const ReleaseRequests::Request &pedido,
                               const QList<ReleaseRequests::Host> &anfitrioes, const Picture &foto, int segundos,
                               QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormLiberacao>())
    , m_conexao(conexao)
    , m_pedido(pedido)
    , m_segundos(segundos > 0 ? segundos : ReleaseRequests::defaultSeconds)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // What the host will see on the page.
    m_ui->lblNomeVisitante->setText(pedido.name);
    m_ui->lblEmpresaVisitante->setText(pedido.company);
    if (!foto.isEmpty())
        m_ui->imgFotoVisitante->setPicture(foto);
    for (const ReleaseRequests::Host &h : anfitrioes)
        m_ui->cboAnfitriao->addItem(h.name, h.id);
    TabOrder::set({m_ui->cboAnfitriao, m_ui->btnEnviarPedido});
    EnterKeyRule::install(this);
    connect(m_ui->btnEnviarPedido, &QPushButton::clicked, this, &TFormLiberacao::btnEnviarPedidoClick);
    connect(m_ui->btnCancelarPedido, &QPushButton::clicked, this, &TFormLiberacao::btnCancelarPedidoClick);
    m_relogio.setInterval(1000);
    connect(&m_relogio, &QTimer::timeout, this, &TFormLiberacao::MostraTempo);
    // The poll finds the answer where the driver gives no event; with events it is a second way to
    // the same reading.
    m_consulta.setInterval(2000);
    connect(&m_consulta, &QTimer::timeout, this, &TFormLiberacao::VerificaResposta);
    m_ui->cboAnfitriao->setFocus();
}

TFormLiberacao::~TFormLiberacao()
{
    // The desk closed while waiting: nothing is left for the host to answer.
    try {
        // An exception leaving a destructor would end the program, so the catch below drops it.
        RetiraPedido();
    } catch (const std::exception &) {
    }
}

void TFormLiberacao::btnEnviarPedidoClick()
{
    if (m_aguardando > 0)
        return;
    if (m_ui->cboAnfitriao->currentIndex() < 0) {
        Messages::error(u"Escolha o anfitrião !!!"_s, this);
        return;
    }
    StandardErrorBox::run([this] {
        ReleaseRequests::Request pedido = m_pedido;
        pedido.hostId = m_ui->cboAnfitriao->currentData().toInt();
        // Listening before the request exists: an answer can come at once.
        QSqlDriver *driver = m_conexao.database().driver();
        // m_driver is set only if this window made the subscription, so ParaDeEscutar does not end
        // one made elsewhere. After a failed ask(), a second attempt finds the event subscribed
        // and does not connect twice.
        if (driver && !driver->subscribedToNotifications().contains(answeredEvent)
            && driver->subscribeToNotification(answeredEvent)) {
            m_driver = driver;
            // Queued: the driver queues its next wait for the event after
            // the signal returns, with the buffer that unsubscribing frees.
            connect(
                driver, &QSqlDriver::notification, this,
                [this](const QString &name) {
                    if (name == answeredEvent)
                        VerificaResposta();
                },
                Qt::QueuedConnection);
        }
        // If ask() throws, m_aguardando is still 0 and the controls are unchanged, so the button
        // can be pressed again.
        m_aguardando = ReleaseRequests::ask(m_conexao, pedido, m_segundos);
        m_anfitriao = m_ui->cboAnfitriao->currentText();
        m_desde.start();
        m_ui->cboAnfitriao->setEnabled(false);
        m_ui->btnEnviarPedido->setVisible(false);
        m_ui->btnCancelarPedido->setVisible(true);
        m_ui->lblAguardando->setText(u"Aguardando resposta de %1…"_s.arg(m_anfitriao));
        m_ui->lblAguardando->setVisible(true);
        m_ui->lblTempo->setVisible(true);
        MostraTempo();
        m_relogio.start();
        m_consulta.start();
    });
}

// A tick at 2996 ms shows (2996 + 500) / 1000 = 3, where plain division would show 2. From
// m_segundos on, each tick reads the request again until it is no longer Pending.
void TFormLiberacao::MostraTempo()
{
    if (m_aguardando == 0)
        return;
    // Rounded: the clock's tick may come a moment before the full second.
    const qint64 passados = (m_desde.elapsed() + 500) / 1000;
    m_ui->lblTempo->setText(u"%1 s"_s.arg(passados));
    // The database marks the request expired when it is read after its time.
    if (passados >= m_segundos)
        VerificaResposta();
}

void TFormLiberacao::VerificaResposta()
{
    // A box shown below keeps the event loop running: one reading at a time.
    if (m_aguardando == 0 || m_verificando)
        return;
    m_verificando = true;
    ReleaseRequests::Request pedido;
    const bool lido = StandardErrorBox::run([&] { pedido = ReleaseRequests::byId(m_conexao, m_aguardando); });
    // A failed reading counts as no answer yet: the timers go on and a later tick tries again.
    if (!lido || pedido.state == ReleaseRequests::State::Pending) {
        m_verificando = false;
        return;
    }
    const int id = m_aguardando;
    // Cleared before a box or accept(): done() calls RetiraPedido, which would otherwise cancel a
    // request already answered.
    m_aguardando = 0;
    m_relogio.stop();
    m_consulta.stop();
    ParaDeEscutar();
    switch (pedido.state) {
    case ReleaseRequests::State::Released:
        emit liberado(id, pedido.host);
        accept();
        break;
    case ReleaseRequests::State::Refused:
        Messages::warning(u"Entrada recusada por %1."_s.arg(pedido.host), this);
        reject();
        break;
    case ReleaseRequests::State::Expired:
        Messages::warning(u"Sem resposta de %1: use o interfone."_s.arg(pedido.host), this);
        reject();
        break;
    // Cancelled closes without a message. Pending has already returned above and is listed to
    // complete the switch.
    case ReleaseRequests::State::Cancelled:
    case ReleaseRequests::State::Pending:
        reject();
        break;
    }
    m_verificando = false;
}

void TFormLiberacao::btnCancelarPedidoClick()
{
    // reject() reaches RetiraPedido again through done(); by then m_aguardando is 0 and nothing is
    // cancelled twice.
    if (StandardErrorBox::run([this] { RetiraPedido(); }))
        reject();
}

// The window closes even if the withdrawal fails, since the result of run() is not looked at.
void TFormLiberacao::done(int result)
{
    // Closed while waiting (the close button, Esc): the request goes too.
    StandardErrorBox::run([this] { RetiraPedido(); });
    QDialog::done(result);
}

void TFormLiberacao::RetiraPedido()
{
    m_relogio.stop();
    m_consulta.stop();
    ParaDeEscutar();
    if (m_aguardando == 0)
        return;
    const int id = m_aguardando;
    // Cleared before the call, so if cancel() throws, done() and the destructor do not try it
    // again.
    m_aguardando = 0;
    ReleaseRequests::cancel(m_conexao, id);
}

void TFormLiberacao::ParaDeEscutar()
{
    if (!m_driver)
        return;
    // Only this window's connection is cut; other listeners of the driver keep theirs. The null
    // set below makes a repeated call return at the top.
    disconnect(m_driver, &QSqlDriver::notification, this, nullptr);
    m_driver->unsubscribeFromNotification(answeredEvent);
    m_driver = nullptr;
}
