/*
 * Looks up what is stored about one document, exports or anonymises it, and runs the retention
 * that clears old data in bulk. Each showing of the tab first finds out which features the
 * database has, and that decides which queries may be opened and which controls work. A lookup
 * fills the DM queries and sets m_documento, on which export and anonymising depend. Retention
 * takes two steps: a background count fixes the cut-off date, then, after confirmation, m_retencao
 * works up to that same date and reports by signals. The audit list is read again after each
 * operation that may have added to it.
 */
#include "util/uPrivacidade.h"

#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/Privacy.h"
#include "data/RetentionRun.h"
#include "data/StationFile.h"
#include "data/WaitCursor.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/SaveFileDialog.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"
#include "ui/TypicalText.h"
#include "ui/TabOrder.h"
#include "util/RelatorioTitular.h"
#include "util/uDM.h"

#include <QDir>
#include <QShowEvent>

#include <memory>

using namespace Qt::StringLiterals;
using Util::DM;

namespace {

// The line on visitors is always present, even for 0; the others appear only above 0. With 0
// visitors, 24 months and 3 invitations, the text has two lines: "0 visitante(s)..." and "3
// convite(s)...".
QString simulacao(int visitantes, int meses, int convites, int avisos, int liberacoes)
{
    QString texto = u"%1 visitante(s) sem visitas há mais de %2 meses."_s.arg(visitantes).arg(meses);
    if (convites > 0)
        texto += u"\n%1 convite(s) encerrado(s) há mais de %2 dias."_s.arg(convites).arg(Privacy::invitationDays);
    if (avisos > 0)
        texto += u"\n%1 e-mail(s) registrado(s) há mais de %2 dias."_s.arg(avisos).arg(Privacy::noticeDays);
    if (liberacoes > 0)
        texto += u"\n%1 pedido(s) de liberação registrado(s) há mais de %2 dias."_s.arg(liberacoes)
                     .arg(Privacy::releaseRequestDays);
    return texto;
}

QString texto(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TFramePrivacidade::TFramePrivacidade(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    lblSemRecursos->setText(semRecursosMessage());
    // The document as the desk's document box takes it.
    TextFieldValidator::apply(txtTitular, TextFieldValidator::Case::Upper, 20);
    DBGrid::configure(gridVisitasTitular, DM->qryVisitasTitular,
                      {{u"DATA_VISITA"_s, u"Data"_s, 75},
                       {u"HORA_VISITA"_s, u"Hora"_s, 60},
                       {u"LOCALIDADE"_s, u"Local"_s, 130, TypicalText::place},
                       {u"VISITADO"_s, u"Pessoa visitada"_s, 130},
                       {u"PORTARIA"_s, u"Portaria"_s, 120},
                       {u"CRACHA"_s, u"Crachá"_s, 50},
                       {u"SITUACAO_CRACHA"_s, u"Situação"_s, 65},
                       {u"HORA_SAIDA"_s, u"Saída"_s, 60}});
    DBGrid::configure(gridAuditoria, DM->qryAuditoria,
                      {{u"DATA_HORA"_s, u"Data e Hora"_s, 125},
                       {u"ESTACAO"_s, u"Estação"_s, 160},
                       {u"OPERACAO"_s, u"Operação"_s, 110},
                       {u"PSEUDONIMO"_s, u"Pseudônimo"_s, 110},
                       {u"QUANTIDADE"_s, u"Quantidade"_s, 80},
                       {u"CONVITES_APAGADOS"_s, u"Convites apagados"_s, 110}});
    const QList<QWidget *> order{txtTitular,   btnLocalizarTitular, btnExportarTitular,  btnAnonimizarTitular,
                                 gridVisitasTitular, spnMeses,     btnSimular,          btnRetencao,
                                 btnCancelarRetencao, gridAuditoria};
    TabOrder::set(order);

    connect(btnLocalizarTitular, &QPushButton::clicked, this, &TFramePrivacidade::btnLocalizarTitularClick);
    connect(btnExportarTitular, &QPushButton::clicked, this, &TFramePrivacidade::btnExportarTitularClick);
    connect(btnAnonimizarTitular, &QPushButton::clicked, this, &TFramePrivacidade::btnAnonimizarTitularClick);
    connect(btnSimular, &QPushButton::clicked, this, &TFramePrivacidade::btnSimularClick);
    connect(btnRetencao, &QPushButton::clicked, this, &TFramePrivacidade::btnRetencaoClick);
    connect(btnCancelarRetencao, &QPushButton::clicked, this, &TFramePrivacidade::btnCancelarRetencaoClick);
    connect(&m_retencao, &RetentionRun::progress, this, &TFramePrivacidade::retencaoAvancou);
    connect(&m_retencao, &RetentionRun::finished, this, &TFramePrivacidade::retencaoTerminou);
    // Gives the labels and queries their empty state. With m_recursos still unset by any check,
    // the controls stay disabled until the tab is shown.
    LimpaTitular();
    atualizaBotoes();
}

TFramePrivacidade::~TFramePrivacidade() = default;

QString TFramePrivacidade::caption()
{
    return u"Privacidade (LGPD)"_s;
}

QString TFramePrivacidade::semRecursosMessage()
{
    return u"Banco de dados sem os recursos de privacidade: execute db/upgrade-database."_s;
}

QString TFramePrivacidade::vestigiosMessage()
{
    return u"Para eliminar também os vestígios no arquivo do banco, execute db/compact-database com os programas "
           u"fechados."_s;
}

void TFramePrivacidade::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The check is skipped during a retention, because it clears m_recursos and reopens the audit
    // while the run is using the page.
    if (!event->spontaneous() && !retencaoEmAndamento())
        VerificaRecursos();
}

void TFramePrivacidade::VerificaRecursos()
{
    // Cleared first, so that an exception part way through leaves the controls disabled.
    m_recursos = false;
    StandardErrorBox::run([this] {
        m_recursos = Privacy::objectsPresent(*DM->FDConn);
        m_convites = DM->FDConn->features().invitations();
        // The e-mails listed are those of the document's invitations, so without invitations there
        // are none to read.
        m_emails = m_convites && DM->FDConn->features().mail();
        m_liberacoes = DM->FDConn->features().releaseRequests();
        // The column sets follow the features found and must be chosen before the queries open, or
        // a statement could name a column this database lacks. The audit's columns are likewise
        // set ahead of LeAuditoria().
        DM->setConvitesTitularColumns(m_emails);
        DM->setVisitasTitularColumns(DM->FDConn->features().plates());
        lblSemRecursos->setVisible(!m_recursos);
        DM->setAuditoriaColumns(DM->FDConn->features().invitationRetention());
        if (m_recursos)
            LeAuditoria();
    });
    atualizaBotoes();
}

// Read from the station file at each call, so a changed name takes effect without a restart.
QString TFramePrivacidade::estacao() const
{
    const IniFile ini(stationFilePath());
    return ini.readString(Station::sectionParametros, Station::keyNomePortaria);
}

void TFramePrivacidade::atualizaBotoes()
{
    const bool livre = m_recursos && !retencaoEmAndamento();
    for (QWidget *w : std::initializer_list<QWidget *>{txtTitular, btnLocalizarTitular, spnMeses, btnSimular,
                                                       btnRetencao})
        w->setEnabled(livre);
    // These two act on the document last found, not on the text in the box, so they also need a
    // successful lookup.
    btnExportarTitular->setEnabled(livre && !m_documento.isEmpty());
    btnAnonimizarTitular->setEnabled(livre && !m_documento.isEmpty());
    // Asks the retention run itself, since a count in the background has no cancelling here. Once
    // cancelling has been requested the button stays disabled until the next run.
    btnCancelarRetencao->setEnabled(m_retencao.isRunning() && !m_retencao.isCancelled());
}

void TFramePrivacidade::LeAuditoria()
{
    FDQuery *q = DM->qryAuditoria;
    // Closed first so that opening runs the statement again and picks up new entries.
    q->close();
    q->open();
}

// Emptying m_documento is what disables export and anonymising. It runs before each lookup and
// after anonymising, so no earlier person's data stays on screen.
void TFramePrivacidade::LimpaTitular()
{
    m_documento.clear();
    m_nome.clear();
    DM->qryTitular->close();
    DM->qryVisitasTitular->close();
    DM->qryConvitesTitular->close();
    DM->qryAvisosTitular->close();
    DM->qryLiberacoesTitular->close();
    lblConvitesTitular->clear();
    for (QLabel *l : {lblNomeTitular, lblTipoTitular, lblEmpresaTitular, lblTelefoneTitular, lblRgTitular,
                      lblVectoTitular, lblVisitadoTitular, lblObsTitular})
        l->clear();
    imgFotoTitular->clear();
    atualizaBotoes();
}

// Expects LeTitular() to have opened the queries for the current document.
void TFramePrivacidade::MostraTitular()
{
    FDQuery *t = DM->qryTitular;
    // A document can have visits, invitations or requests without a visitor record. The fields are
    // then blank, the name line says so, and m_nome stays empty.
    const bool cadastrado = !t->isEmpty();
    auto campo = [t, cadastrado](const QString &name) {
        return cadastrado ? texto(t->value(0, name)) : QString();
    };
    m_nome = campo(u"NOME"_s);
    lblNomeTitular->setText(u"Nome: "_s + (cadastrado ? m_nome : u"(sem cadastro de visitante)"_s));
    lblTipoTitular->setText(u"Tipo: "_s + campo(u"TIPO_TEXTO"_s));
    lblEmpresaTitular->setText(u"Empresa: "_s + campo(u"EMPRESA"_s));
    lblTelefoneTitular->setText(u"Telefone: "_s + campo(u"TELEFONE"_s));
    lblRgTitular->setText(u"Docto Complementar: "_s + campo(u"RG"_s));
    // A null date converts to an invalid QDate, which is shown as blank.
    const QDate vecto = cadastrado ? t->value(0, u"VECTO_INTEGRACAO"_s).toDate() : QDate();
    lblVectoTitular->setText(u"Data Limite de Integração: "_s
                             + (vecto.isValid() ? vecto.toString(u"dd/MM/yyyy"_s) : QString()));
    lblVisitadoTitular->setText(u"Pessoa visitada: "_s + campo(u"VISITADO"_s));
    lblObsTitular->setText(u"Observações: "_s + campo(u"OBS"_s));
    lblObsTitular->setToolTip(campo(u"OBS"_s));
    imgFotoTitular->clear();
    if (cadastrado)
        imgFotoTitular->showStoredPhoto(t->value(0, u"FOTO"_s));
    if (m_convites)
        lblConvitesTitular->setText(u"Convites: %1"_s.arg(DM->qryConvitesTitular->recordCount()));
}

// Reads all that is stored for one document, replacing the previous reading. An exception from any
// query is left to the caller, which wraps the call in StandardErrorBox::run().
void TFramePrivacidade::LeTitular(const QString &documento)
{
    FDQuery *t = DM->qryTitular;
    FDQuery *v = DM->qryVisitasTitular;
    FDQuery *c = DM->qryConvitesTitular;
    FDQuery *e = DM->qryAvisosTitular;
    FDQuery *l = DM->qryLiberacoesTitular;
    // All five are closed before any is opened, so a failure half way cannot leave one person's
    // rows beside another's. Queries whose feature is missing simply stay closed.
    t->close();
    v->close();
    c->close();
    e->close();
    l->close();
    t->setParam(u"CPF"_s, documento);
    v->setParam(u"CPF"_s, documento);
    t->open();
    v->open();
    if (m_convites) {
        c->setParam(u"CPF"_s, documento);
        c->open();
    }
    if (m_emails) {
        e->setParam(u"CPF"_s, documento);
        e->open();
    }
    if (m_liberacoes) {
        l->setParam(u"CPF"_s, documento);
        l->open();
    }
}

void TFramePrivacidade::btnLocalizarTitularClick()
{
    // The typed text is normalised, and it is this form that the queries and later operations use.
    const QString documento = DocumentNumber::normalised(txtTitular->text());
    // Done before the checks, so that an empty box or a failed lookup also removes the person
    // shown before.
    LimpaTitular();
    if (documento.trimmed().isEmpty()) {
        Messages::error(u"O número do CPF/RG não pode ser nulo !!!"_s, this);
        txtTitular->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([&] {
        LeTitular(documento);
        // The e-mails are not asked about, because they belong to invitations, which are.
        if (DM->qryTitular->isEmpty() && DM->qryVisitasTitular->isEmpty() && DM->qryConvitesTitular->isEmpty()
            && DM->qryLiberacoesTitular->isEmpty()) {
            LimpaTitular();
            Messages::information(u"Nenhum dado encontrado para este documento."_s, this);
            return;
        }
        // Set only once something was found; if reading throws, it stays empty and the two buttons
        // remain disabled.
        m_documento = documento;
        MostraTitular();
    });
    atualizaBotoes();
}

void TFramePrivacidade::btnExportarTitularClick()
{
    if (m_documento.isEmpty())
        return;
    const QString path = SaveFileDialog::ask(this, u"Exportar dados (PDF)"_s, u"PDF"_s, u"pdf"_s);
    if (path.isEmpty())
        return;
    StandardErrorBox::run([&] {
        WaitCursor wait;
        // What is stored now, not what the lookup read.
        LeTitular(m_documento);
        FDQuery *v = DM->qryVisitasTitular;
        const QDateTime emitidoEm = DM->FDConn->serverNow();
        // A null query tells the report that this database does not keep that kind of data.
        RelatorioTitular::gravaPdf(path, DM->qryTitular, v, m_convites ? DM->qryConvitesTitular : nullptr,
                                   m_emails ? DM->qryAvisosTitular : nullptr,
                                   m_liberacoes ? DM->qryLiberacoesTitular : nullptr, emitidoEm);
        // Recorded after the PDF is written, so a failed export leaves no entry in the audit.
        Privacy::recordExport(*DM->FDConn, estacao(), v->recordCount());
        // LeTitular() has just read the data again, so the labels are refreshed to agree with the
        // exported document.
        MostraTitular();
        LeAuditoria();
        Messages::information(u"Dados exportados para %1."_s.arg(QDir::toNativeSeparators(path)), this);
    });
}

void TFramePrivacidade::btnAnonimizarTitularClick()
{
    if (m_documento.isEmpty())
        return;
    // Someone without a visitor record has no name, and the question then shows the document
    // instead.
    const QString nome = m_nome.isEmpty() ? m_documento : m_nome;
    if (!Messages::confirm(
            u"Anonimizar definitivamente os dados de %1?\nEsta operação não pode ser desfeita."_s.arg(nome), this))
        return;
    StandardErrorBox::run([&] {
        Privacy::Anonymised feito;
        // An open badge is an expected refusal with its own advice. Nothing is cleared, so the
        // user can try again once the badge is returned; other exceptions go on to the outer
        // run().
        try {
            WaitCursor wait;
            feito = Privacy::anonymise(*DM->FDConn, m_documento, estacao());
        } catch (const Privacy::BadgeOut &e) {
            Messages::warning(u"O visitante está no local (crachá %1 em aberto).\n"
                              u"Dê baixa no crachá antes de anonimizar."_s.arg(e.badge()),
                              this);
            return;
        }
        LimpaTitular();
        txtTitular->clear();
        LeAuditoria();
        // An empty pseudonym means there was nothing to anonymise, for instance when the data went
        // away after the lookup.
        if (feito.pseudonym.isEmpty())
            Messages::information(u"Nenhum dado encontrado para este documento."_s, this);
        else
            Messages::information(u"Dados anonimizados.\n"_s + vestigiosMessage(), this);
    });
}

// Common frame for background work: busy cursor and disabled buttons while it runs, then the
// caller's completion with the error text, empty on success.
void TFramePrivacidade::emSegundoPlano(BackgroundTask::Work trabalho, BackgroundTask::Done depois)
{
    m_tarefa.start(*DM->FDConn, std::move(trabalho), [this, depois = std::move(depois)](const QString &falha) {
        // The page is restored before the completion is called, because that may open a dialog or
        // start the retention, which sets the cursor and buttons for itself.
        unsetCursor();
        atualizaBotoes();
        depois(falha);
    });
    setCursor(Qt::BusyCursor);
    atualizaBotoes();
}

// Counts what a retention would touch, without changing anything, and passes the figures on only
// if every count succeeded.
void TFramePrivacidade::contaAntigos(std::function<void(const Contagem &contagem)> depois)
{
    const int meses = spnMeses->value();
    // Shared between the work that fills it and the completion that reads it.
    auto contagem = std::make_shared<Contagem>();
    pbRetencao->setRange(0, 0);   // busy, with no end known yet
    emSegundoPlano(
        [meses, contagem](FDConnection &connection) {
            // The limit is worked out once and kept with the counts, so a retention started from
            // them uses the same date even if the question stays open for long.
            contagem->limite = Privacy::retentionLimit(connection, meses);
            contagem->antigos = Privacy::countOlderThan(connection, contagem->limite);
            contagem->convites = Privacy::countExpiredInvitations(connection);
            contagem->avisos = Privacy::countOldNotices(connection);
            contagem->liberacoes = Privacy::countOldReleaseRequests(connection);
        },
        [this, contagem, depois = std::move(depois)](const QString &falha) {
            // A range of 0 to 1 at value 0 ends the busy movement and leaves the bar empty.
            pbRetencao->setRange(0, 1);
            pbRetencao->setValue(0);
            if (!falha.isEmpty()) {
                StandardErrorBox::show(falha);
                return;
            }
            depois(*contagem);
        });
}

void TFramePrivacidade::btnSimularClick()
{
    if (retencaoEmAndamento())
        return;
    // Read in the same event as the value contaAntigos() takes, so the message names the months
    // actually counted.
    const int meses = spnMeses->value();
    contaAntigos([this, meses](const Contagem &c) {
        Messages::information(simulacao(c.antigos, meses, c.convites, c.avisos, c.liberacoes), this);
    });
}

void TFramePrivacidade::btnRetencaoClick()
{
    if (retencaoEmAndamento())
        return;
    const int meses = spnMeses->value();
    contaAntigos([this, meses](const Contagem &c) {
        const QString contado = simulacao(c.antigos, meses, c.convites, c.avisos, c.liberacoes);
        if (c.antigos == 0 && c.convites == 0 && c.avisos == 0 && c.liberacoes == 0) {
            Messages::information(contado, this);
            return;
        }
        // With no visitor to anonymise, what goes, named as a list: "esses
        // convites, e-mails e pedidos de liberação".
        QStringList nomes;
        if (c.convites > 0)
            nomes += u"convites"_s;
        if (c.avisos > 0)
            nomes += u"e-mails"_s;
        if (c.liberacoes > 0)
            nomes += u"pedidos de liberação"_s;
        // The last name is split off to be joined with "e". With only e-mails the list is empty
        // after that and the text is "esses e-mails"; with invitations and e-mails it is "esses
        // convites e e-mails".
        const QString ultimo = nomes.isEmpty() ? QString() : nomes.takeLast();
        const QString apagados = u"esses "_s + (nomes.isEmpty() ? ultimo : nomes.join(u", "_s) + u" e "_s + ultimo);
        // With visitors to anonymise the question speaks of them alone; the other kinds are still
        // listed in the counted text above it.
        const QString pergunta = c.antigos > 0 ? u"\nAnonimizar definitivamente os dados deles?\n"_s
                                               : u"\nApagar definitivamente %1?\n"_s.arg(apagados);
        if (!Messages::confirm(contado + pergunta + u"Esta operação não pode ser desfeita."_s, this))
            return;
        // At least 1, because a range of 0 to 0 would show the bar as busy: 0 visitors and 5
        // invitations give a range of 0 to 1.
        pbRetencao->setRange(0, qMax(c.antigos, 1));
        pbRetencao->setValue(0);
        m_retencao.start(*DM->FDConn, c.limite, estacao());
        setCursor(Qt::BusyCursor);
        atualizaBotoes();
    });
}

// Only asks the run to stop. The page returns to normal when the finished signal reaches
// retencaoTerminou().
void TFramePrivacidade::btnCancelarRetencaoClick()
{
    m_retencao.cancel();
    atualizaBotoes();
}

void TFramePrivacidade::retencaoAvancou(int feitos)
{
    // The run may handle more visitors than were counted, and QProgressBar ignores a value above
    // its maximum. With a maximum of 10, an 11th visitor raises it to 11.
    if (feitos > pbRetencao->maximum())
        pbRetencao->setMaximum(feitos);
    pbRetencao->setValue(feitos);
}

// Reached for a completed, a cancelled and a failed run alike.
void TFramePrivacidade::retencaoTerminou(int feitos, const QString &falha)
{
    unsetCursor();
    retencaoAvancou(feitos);
    atualizaBotoes();
    // Read even after a failure, since part of the work may already be recorded. It has its own
    // run() so that an error here does not hide the outcome of the retention.
    StandardErrorBox::run([this] { LeAuditoria(); });
    if (!falha.isEmpty()) {
        StandardErrorBox::show(falha);
        return;
    }
    // A cancelled run still reports how many visitors were done, because those stay anonymised.
    QString feito = m_retencao.isCancelled() ? u"Retenção interrompida: %1 visitante(s) anonimizado(s).\n"_s.arg(feitos)
                                             : u"%1 visitante(s) anonimizado(s).\n"_s.arg(feitos);
    if (m_retencao.invitationsDeleted() > 0)
        feito += u"%1 convite(s) apagado(s).\n"_s.arg(m_retencao.invitationsDeleted());
    if (m_retencao.noticesDeleted() > 0)
        feito += u"%1 e-mail(s) apagado(s).\n"_s.arg(m_retencao.noticesDeleted());
    if (m_retencao.releaseRequestsDeleted() > 0)
        feito += u"%1 pedido(s) de liberação apagado(s).\n"_s.arg(m_retencao.releaseRequestsDeleted());
    Messages::information(feito + vestigiosMessage(), this);
}
