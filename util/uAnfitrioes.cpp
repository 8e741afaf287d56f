/*
 * Lets the user add hosts, switch them on and off, give them a temporary password and see their
 * last e-mails. showEvent finds out what the database keeps, fits the columns of the shared query
 * in Util::DM and the layout to it, and has LeAnfitrioes read the list. Each change is written
 * through DM and the list read again, while the selection signals refresh the buttons, the user
 * name and the e-mails. m_existem, m_contas and m_emails carry the database's features from
 * showEvent to the other methods, which test them before they touch columns that may be absent.
 */
#include "util/uAnfitrioes.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/HostAccounts.h"
#include "data/MailOutbox.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"
#include "ui/TextFieldValidator.h"
#include "ui/TypicalText.h"
#include "util/uDM.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;
using Util::DM;

// Util::DM must be set before this runs, as the combo and the grid are bound to its queries. The
// controls stay disabled until showEvent has checked the database.
TFrameAnfitrioes::TFrameAnfitrioes(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    lblSemAnfitrioes->setText(semAnfitrioesMessage());
    // The name goes into the visit's person visited.
    TextFieldValidator::apply(txtNomeAnfitriao, TextFieldValidator::Case::Upper, 30);
    cboLocalAnfitriao->setListSource(DM->qryLocaisAnfitriao, u"LOCALIDADE"_s, u"ID"_s);
    DBGrid::configure(gridAnfitrioes, DM->qryAnfitrioes,
                      {{u"NOME"_s, u"Nome"_s, 240, TypicalText::visited},
                       {u"LOCALIDADE"_s, u"Local"_s, 240, TypicalText::place},
                       {u"SITUACAO"_s, u"Situação"_s, 90},
                       // The short ones first, in sight beside the name.
                       {u"CONFIRMADO"_s, u"Confirmado"_s, 80},
                       {u"AVISAR_CHEGADA"_s, u"Avisar chegada"_s, 100},
                       {u"EMAIL"_s, u"E-mail"_s, 220}});
    // The e-mails as MailOutbox reads them, one column a field.
    m_gradeInteira = gridAnfitrioes->geometry();
    // The columns stand in the order in which MostraAvisos appends its cells; a change here needs
    // the same change there.
    m_avisos = new QStandardItemModel(0, 6, this);
    m_avisos->setHorizontalHeaderLabels(
        {u"TIPO"_s, u"DESTINO"_s, u"SITUACAO"_s, u"CRIADO_EM"_s, u"ENVIADO_EM"_s, u"ULTIMO_ERRO"_s});
    DBGrid::configure(gridAvisosAnfitriao, m_avisos,
                      {{u"TIPO"_s, u"Tipo"_s, 90, Util::UtilDataModule::tipoAvisoTexto(MailOutbox::confirmation)},
                       {u"DESTINO"_s, u"Para"_s, 200},
                       {u"SITUACAO"_s, u"Situação"_s, 75, u"EXPIRADO"_s},
                       {u"CRIADO_EM"_s, u"Criado em"_s, 125, u"31/12/2026 23:59:59"_s},
                       {u"ENVIADO_EM"_s, u"Enviado em"_s, 125, u"31/12/2026 23:59:59"_s},
                       {u"ULTIMO_ERRO"_s, u"Último erro"_s, 400}});
    // User names are stored trimmed and in lower case.
    TextFieldValidator::apply(txtUsuarioAnfitriao, TextFieldValidator::Case::AsTyped, 60);
    TabOrder::set({txtNomeAnfitriao, cboLocalAnfitriao, btnIncluirAnfitriao, btnAtivarAnfitriao, txtUsuarioAnfitriao,
                   btnNovaSenha, gridAnfitrioes, gridAvisosAnfitriao});
    // The selection model comes with the grid's model, so these connections have to follow
    // DBGrid::configure. A model reset clears the selection without a selectionChanged signal,
    // which is why modelReset is connected as well.
    connect(gridAnfitrioes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameAnfitrioes::atualizaBotoes);
    connect(DM->qryAnfitrioes, &QAbstractItemModel::modelReset, this, &TFrameAnfitrioes::atualizaBotoes);
    connect(btnIncluirAnfitriao, &QPushButton::clicked, this, &TFrameAnfitrioes::btnIncluirAnfitriaoClick);
    connect(btnAtivarAnfitriao, &QPushButton::clicked, this, &TFrameAnfitrioes::btnAtivarAnfitriaoClick);
    connect(btnNovaSenha, &QPushButton::clicked, this, &TFrameAnfitrioes::btnNovaSenhaClick);
    connect(gridAnfitrioes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameAnfitrioes::MostraUsuario);
    connect(gridAnfitrioes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameAnfitrioes::MostraAvisos);
    connect(DM->qryAnfitrioes, &QAbstractItemModel::modelReset, this, &TFrameAnfitrioes::MostraAvisos);
    atualizaBotoes();
}

QString TFrameAnfitrioes::caption()
{
    return u"Anfitriões"_s;
}

QString TFrameAnfitrioes::semAnfitrioesMessage()
{
    return u"Banco de dados sem os anfitriões e convites: execute db/upgrade-database."_s;
}

void TFrameAnfitrioes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored,
    // and needs no new reading.
    if (event->spontaneous())
        return;
    // The host picked before, picked again once the list is read (setting
    // the list's columns closes it).
    const int escolhido = anfitriaoEscolhido();
    // Stays false when the check below throws before assigning it, and atualizaBotoes then
    // disables the controls.
    m_existem = false;
    StandardErrorBox::run([this, escolhido] {
        m_existem = DM->FDConn->features().invitations();
        m_contas = DM->FDConn->features().hostAccounts();
        // The e-mail list belongs to a host, so a database without hosts counts as one without
        // e-mail.
        m_emails = m_existem && DM->FDConn->features().mail();
        // Has to come before the list is opened: the SELECT may name only columns that this
        // database has.
        DM->setAnfitrioesColumns(m_contas, m_emails);
        arrumaAvisos();
        lblSemAnfitrioes->setVisible(!m_existem);
        gridAnfitrioes->setVisible(m_existem);
        if (!m_existem)
            return;
        // Places added in the places tab count once they are written.
        DM->qryLocaisAnfitriao->close();
        DM->qryLocaisAnfitriao->open();
        LeAnfitrioes(escolhido);
    });
    atualizaBotoes();
}

// Closing and opening reads the rows afresh and loses the selection. The host is found again by
// ID, since its row may have moved; with 0, or an ID no longer in the list, no row is picked.
void TFrameAnfitrioes::LeAnfitrioes(int idAtual)
{
    FDQuery *q = DM->qryAnfitrioes;
    q->close();
    q->open();
    for (int row = 0; idAtual > 0 && row < q->recordCount(); ++row) {
        if (q->value(row, u"ID"_s).toInt() == idAtual) {
            gridAnfitrioes->selectRow(row);
            break;
        }
    }
}

// The query can be closed while the tab is hidden or being set up, so isActive is tested before a
// value is read.
int TFrameAnfitrioes::anfitriaoEscolhido() const
{
    const QModelIndexList rows = gridAnfitrioes->selectionModel()->selectedRows();
    FDQuery *q = DM->qryAnfitrioes;
    if (rows.isEmpty() || !q->isActive())
        return 0;
    return q->value(rows.first().row(), u"ID"_s).toInt();
}

void TFrameAnfitrioes::atualizaBotoes()
{
    for (QWidget *w : std::initializer_list<QWidget *>{txtNomeAnfitriao, cboLocalAnfitriao, btnIncluirAnfitriao})
        w->setEnabled(m_existem);
    const QModelIndexList rows = gridAnfitrioes->selectionModel()->selectedRows();
    FDQuery *q = DM->qryAnfitrioes;
    const bool escolhido = m_existem && !rows.isEmpty() && q->isActive();
    btnAtivarAnfitriao->setEnabled(escolhido);
    // Without a pick the first test ends the expression, so rows.first() is not reached on an
    // empty list and the caption falls back to Desativar. The comparison relies on the texts that
    // setAnfitrioesColumns puts in SITUACAO.
    const bool ativo = !escolhido || q->value(rows.first().row(), u"SITUACAO"_s).toString() == u"ATIVO"_s;
    btnAtivarAnfitriao->setText(ativo ? u"Desativar"_s : u"Ativar"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{lblUsuarioAnfitriao, txtUsuarioAnfitriao, btnNovaSenha})
        w->setVisible(m_contas);
    txtUsuarioAnfitriao->setEnabled(escolhido && m_contas);
    btnNovaSenha->setEnabled(escolhido && m_contas);
}

void TFrameAnfitrioes::arrumaAvisos()
{
    lblAvisosAnfitriao->setVisible(m_emails);
    gridAvisosAnfitriao->setVisible(m_emails);
    if (!m_emails) {
        m_avisos->setRowCount(0);
        gridAnfitrioes->setGeometry(m_gradeInteira);
        return;
    }
    // Starts from the full size saved in the constructor, not from the present one, so repeated
    // showings do not shrink the list. With the label at y 300 the list's last pixel row is 295.
    QRect acima = m_gradeInteira;
    acima.setBottom(lblAvisosAnfitriao->y() - 5);
    gridAnfitrioes->setGeometry(acima);
}

void TFrameAnfitrioes::MostraAvisos()
{
    // Cleared before anything else, so that the last host's e-mails do not stay in sight when no
    // host is picked or the reading fails.
    m_avisos->setRowCount(0);
    const int id = m_emails ? anfitriaoEscolhido() : 0;
    if (id == 0)
        return;
    StandardErrorBox::run([&] {
        // An invalid value leaves the cell without data, and so blank. The others keep their own
        // type instead of being turned into text.
        auto celula = [](const QVariant &valor) {
            auto *item = new QStandardItem;
            if (valor.isValid())
                item->setData(valor, Qt::DisplayRole);
            return item;
        };
        for (const MailOutbox::Line &l : MailOutbox::lastOfHost(*DM->FDConn, id)) {
            QStandardItem *erro = celula(l.error);
            erro->setToolTip(l.error);   // the server's answer runs long
            // An invalid QDateTime inside a QVariant still makes a valid QVariant, so an e-mail
            // not sent yet is passed as an empty QVariant for celula to leave blank. The model
            // takes ownership of the items.
            m_avisos->appendRow({celula(Util::UtilDataModule::tipoAvisoTexto(l.kind)), celula(l.to), celula(l.state),
                                 celula(l.createdAt), celula(l.sentAt.isValid() ? QVariant(l.sentAt) : QVariant()),
                                 erro});
        }
    });
}

// USUARIO is in the query only when the database keeps accounts, so m_contas is tested before the
// column is read.
void TFrameAnfitrioes::MostraUsuario()
{
    const QModelIndexList rows = gridAnfitrioes->selectionModel()->selectedRows();
    FDQuery *q = DM->qryAnfitrioes;
    txtUsuarioAnfitriao->setText(m_contas && !rows.isEmpty() && q->isActive()
                                     ? q->value(rows.first().row(), u"USUARIO"_s).toString()
                                     : QString());
}

void TFrameAnfitrioes::btnNovaSenhaClick()
{
    const int id = anfitriaoEscolhido();
    if (id == 0)
        return;
    // The normalised name is what gets checked, stored and shown in the message, so blanks alone
    // count as no name.
    const QString usuario = HostAccounts::normalisedUser(txtUsuarioAnfitriao->text());
    if (usuario.isEmpty()) {
        Messages::error(u"Informe o usuário do anfitrião !!!"_s, this);
        txtUsuarioAnfitriao->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([&] {
        QString senha;
        // A taken name is caught here, inside the general error handling, so that the user gets a
        // plain message and the focus back in the box to type another.
        try {
            senha = HostAccounts::newTemporaryPassword(*DM->FDConn, id, usuario);
        } catch (const HostAccounts::UserTaken &) {
            Messages::error(u"Usuário já existe !!!"_s, this);
            txtUsuarioAnfitriao->setFocus(Qt::OtherFocusReason);
            return;
        }
        LeAnfitrioes(id);
        // The two-argument arg fills both places in one pass, so a %2 inside the user name is not
        // replaced by the password.
        Messages::information(u"Senha provisória de %1: %2\nEntregue ao anfitrião; ela será trocada no primeiro "
                              u"acesso."_s.arg(usuario, senha),
                              this);
    });
}

// Both entries are checked before the database is touched. The name box is cleared only after the
// INSERT has succeeded, so a failed one leaves the text for another try; the chosen place stays
// for the next host.
void TFrameAnfitrioes::btnIncluirAnfitriaoClick()
{
    const QString nome = txtNomeAnfitriao->text().trimmed();
    if (nome.isEmpty()) {
        Messages::error(u"Informe o nome do anfitrião !!!"_s, this);
        txtNomeAnfitriao->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (cboLocalAnfitriao->keyValue().isNull()) {
        Messages::error(u"Escolha o local do anfitrião !!!"_s, this);
        cboLocalAnfitriao->showPopup();
        return;
    }
    StandardErrorBox::run([&] {
        FDQuery *grava = DM->qryGravaAnfitriao;
        // qryGravaAnfitriao is shared with btnAtivarAnfitriaoClick, so each use sets its own SQL
        // before the parameters.
        grava->setSql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, ATIVO) VALUES (:NOME, :LOCAL, 'S')"_s});
        grava->setParam(u"NOME"_s, nome);
        grava->setParam(u"LOCAL"_s, cboLocalAnfitriao->keyValue());
        grava->execute();
        txtNomeAnfitriao->clear();
        LeAnfitrioes();
        Messages::information(u"Anfitrião incluído."_s, this);
        txtNomeAnfitriao->setFocus(Qt::OtherFocusReason);
    });
}

void TFrameAnfitrioes::btnAtivarAnfitriaoClick()
{
    const int id = anfitriaoEscolhido();
    if (id == 0)
        return;
    StandardErrorBox::run([&] {
        FDQuery *grava = DM->qryGravaAnfitriao;
        // The new state is worked out from the stored one, not from the button's caption: 'S'
        // becomes 'N', and any other value, null included, becomes 'S'.
        grava->setSql({u"UPDATE ANFITRIOES SET ATIVO = CASE ATIVO WHEN 'S' THEN 'N' ELSE 'S' END WHERE ID = :ID"_s});
        grava->setParam(u"ID"_s, id);
        grava->execute();
        // Reading again with the same ID keeps the host picked, and the button's caption then
        // follows the new state.
        LeAnfitrioes(id);
    });
}
