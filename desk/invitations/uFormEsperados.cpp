/*
 * Lists the invitations expected on the server's day and acts on the row picked. LeEsperados reads
 * them into m_esperados and rebuilds the model from it, so a grid row is also an index into
 * m_esperados; the buttons and LocalizaCodigo depend on that. Showing the window sets m_hoje and
 * m_agora before the first read. Codes from the keyboard, a scanner or the webcam end in
 * LocalizaCodigo.
 */
#include "desk/invitations/uFormEsperados.h"

#include "data/FDConnection.h"
#include "data/U_DM.h"
#include "desk/devices/QrReader.h"
#include "desk/invitations/uFormConvite.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"
#include "ui/TypicalText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

TFormEsperados *FormEsperados = nullptr;

namespace {

// Entries used against entries allowed: "2/5", or "2/-" when entries is 0.
QString entradas(const Invitations::Invitation &c)
{
    return QString::number(c.used) + u'/' + (c.entries > 0 ? QString::number(c.entries) : u"-"_s);
}

} // namespace

TFormEsperados::TFormEsperados(const QString &portaria, QWidget *parent)
    : QDialog(parent)
    , m_portaria(portaria)
    , m_modelo(new QStandardItemModel(0, 7, this))
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // The same seven names head the DBGrid columns below, and LeEsperados appends its texts in
    // this order; change all three together.
    m_modelo->setHorizontalHeaderLabels(
        {u"HORARIO"_s, u"CONVIDADO"_s, u"DOCUMENTO"_s, u"LOCAL"_s, u"ANFITRIAO"_s, u"ENTRADAS"_s, u"PLACA"_s});
    DBGrid::configure(gridEsperados, m_modelo,
                      {{u"HORARIO"_s, u"Horário"_s, 100},
                       {u"CONVIDADO"_s, u"Convidado"_s, 220, TypicalText::name},
                       {u"DOCUMENTO"_s, u"Documento"_s, 110, TypicalText::document},
                       {u"LOCAL"_s, u"Local"_s, 170, TypicalText::place},
                       {u"ANFITRIAO"_s, u"Anfitrião"_s, 150, TypicalText::visited},
                       {u"ENTRADAS"_s, u"Entradas"_s, 60},
                       // The car the host expects, where the database keeps it.
                       {u"PLACA"_s, u"Placa"_s, 80}});
    TabOrder::set({txtCodigoConvite, gridEsperados, btnReceber, btnNovoConvite, btnCancelarConvite,
                   btnFecharEsperados});
    // Enter in the code box picks the code's row; scanners end with Enter.
    txtCodigoConvite->installEventFilter(this);
    connect(btnReceber, &QPushButton::clicked, this, &TFormEsperados::btnReceberClick);
    connect(btnNovoConvite, &QPushButton::clicked, this, &TFormEsperados::btnNovoConviteClick);
    connect(btnCancelarConvite, &QPushButton::clicked, this, &TFormEsperados::btnCancelarConviteClick);
    connect(btnFecharEsperados, &QPushButton::clicked, this, &QDialog::reject);
    txtCodigoConvite->setFocus();
}

void TFormEsperados::setFrameSource(std::function<QImage()> source)
{
    // A second call replaces the earlier watcher, so a code is not reported by two of them.
    delete m_leitor;
    m_leitor = new QrWatcher(std::move(source), this);
    connect(m_leitor, &QrWatcher::codeRead, this, [this](const QString &text) {
        QApplication::beep();
        // The text is set before the search: LocalizaCodigo clears the box when it finds a row,
        // and otherwise the code stays there to be read.
        txtCodigoConvite->setText(text);
        LocalizaCodigo(text);
    });
}

void TFormEsperados::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; the
    // list and the chosen row are kept then.
    if (event->spontaneous())
        return;
    StandardErrorBox::run([this] {
        // Today is the server's.
        const QDateTime agora = DM->FDConn->serverNow();
        m_hoje = agora.date();
        m_agora = agora.time();
        LeEsperados();
    });
    txtCodigoConvite->setFocus(Qt::OtherFocusReason);
}

bool TFormEsperados::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtCodigoConvite && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LocalizaCodigo(txtCodigoConvite->text());
            // Enter ends here; passed on, it could press the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormEsperados::LeEsperados(int idAtual)
{
    m_esperados = Invitations::expectedOn(*DM->FDConn, m_hoje, m_agora);
    // removeRows keeps the column headings, which clear() would drop.
    m_modelo->removeRows(0, m_modelo->rowCount());
    for (const Invitations::Invitation &c : std::as_const(m_esperados)) {
        QList<QStandardItem *> linha;
        for (const QString &texto :
             {Invitations::hoursText(c), c.guest, c.document, c.place, c.host, entradas(c), c.plate})
            linha.append(new QStandardItem(texto));
        m_modelo->appendRow(linha);
    }
    // Rebuilding the model loses the selection, so the row is found again by id. The default
    // idAtual, 0, is the id of an invitation not found and selects nothing.
    for (int row = 0; row < m_esperados.size(); ++row)
        if (m_esperados.at(row).id == idAtual)
            gridEsperados->selectRow(row);
}

int TFormEsperados::linhaEscolhida() const
{
    const QModelIndexList rows = gridEsperados->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormEsperados::LocalizaCodigo(const QString &digitado)
{
    const QString codigo = Invitations::codeIn(digitado);
    // Without a code in the text the hash stays empty and the loop is skipped, so a listed
    // invitation with an empty codeHash cannot match.
    const QString hash = codigo.isEmpty() ? QString() : Invitations::codeHash(codigo);
    for (int row = 0; !hash.isEmpty() && row < m_esperados.size(); ++row) {
        if (m_esperados.at(row).codeHash == hash) {
            gridEsperados->selectRow(row);
            txtCodigoConvite->clear();
            return;
        }
    }
    StandardErrorBox::run([&] {
        const Invitations::Invitation convite =
            codigo.isEmpty() ? Invitations::Invitation() : Invitations::byCode(*DM->FDConn, codigo);
        if (convite.id == 0) {
            Messages::error(u"Convite não encontrado."_s, this);
            return;
        }
        // The time is read afresh because the window may have been open for hours, even past
        // midnight, while m_hoje and m_agora date from an earlier read.
        const QDateTime servidor = DM->FDConn->serverNow();
        const QDate hoje = servidor.date();
        const QTime agora = servidor.time();
        Invitations::State estado = Invitations::stateAt(convite, hoje, agora);
        // Listed or not, an invitation that holds now is shown.
        if (estado == Invitations::State::Holds) {
            // Both must be set before LeEsperados, which queries with them; with the old values
            // the invitation that holds now could be absent from the list.
            m_hoje = hoje;
            m_agora = agora;
            LeEsperados(convite.id);
            txtCodigoConvite->clear();
            return;
        }
        Messages::warning(Invitations::reason(estado, convite, hoje), this);
    });
}

void TFormEsperados::btnReceberClick()
{
    const int row = linhaEscolhida();
    if (row < 0) {
        Messages::error(u"Escolha um convite da lista !!!"_s, this);
        return;
    }
    // A copy, so what the receiver gets no longer depends on m_esperados. The window is closed
    // before the signal goes out.
    const Invitations::Invitation convite = m_esperados.at(row);
    accept();
    emit conviteRecebido(convite);
}

void TFormEsperados::btnNovoConviteClick()
{
    TFormConvite janela(m_portaria, m_hoje, this);
    // An invitation for another day is stored but not among today's rows, and then none is
    // selected.
    if (janela.exec() == QDialog::Accepted)
        StandardErrorBox::run([&] { LeEsperados(janela.conviteGravado()); });
}

void TFormEsperados::btnCancelarConviteClick()
{
    const int row = linhaEscolhida();
    if (row < 0) {
        Messages::error(u"Escolha um convite da lista !!!"_s, this);
        return;
    }
    // Copied, so the id cancelled is the one named in the question even if LeEsperados replaces
    // m_esperados while it is open.
    const Invitations::Invitation convite = m_esperados.at(row);
    if (!Messages::confirm(u"Cancelar o convite de %1?"_s.arg(convite.guest), this))
        return;
    StandardErrorBox::run([&] {
        Invitations::cancel(*DM->FDConn, convite.id);
        LeEsperados();
    });
}
