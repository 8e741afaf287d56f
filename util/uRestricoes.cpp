/*
 * Fills and edits a grid of restricted documents through three queries shared on DM: one feeds the
 * grid, one looks up a single document and one carries the writes. Showing the tab first finds out
 * whether the database has the list, and the answer, kept in m_lista, decides which controls work.
 * Adding and deleting both write first, then clear the boxes and reopen the grid's query. The
 * delete button also follows the grid's own signals.
 */
#include "util/uRestricoes.h"

#include "data/AccessRestriction.h"
#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/StationFile.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"
#include "ui/TypicalText.h"
#include "util/uDM.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;
using Util::DM;

TFrameRestricoes::TFrameRestricoes(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    // The document as the desk's document box takes it.
    TextFieldValidator::apply(txtDoctoRestricao, TextFieldValidator::Case::Upper, 20);
    TextFieldValidator::apply(txtMotivo, TextFieldValidator::Case::AsTyped, 200);
    DBGrid::configure(gridRestricoes, DM->qryRestricoes,
                      {{u"CPF"_s, u"Documento"_s, 110, TypicalText::document},
                       {u"NOME"_s, u"Nome"_s, 180, TypicalText::name},
                       {u"MOTIVO"_s, u"Motivo"_s, 220},
                       {u"DATA_HORA"_s, u"Data e Hora"_s, 125},
                       {u"INCLUIDO_POR"_s, u"Incluído por"_s}});
    QWidget::setTabOrder(txtDoctoRestricao, txtMotivo);
    QWidget::setTabOrder(txtMotivo, btnIncluirRestricao);
    QWidget::setTabOrder(btnIncluirRestricao, btnExcluirRestricao);
    QWidget::setTabOrder(btnExcluirRestricao, gridRestricoes);

    connect(gridRestricoes, &QTableView::clicked, this, &TFrameRestricoes::gridRestricoesClick);
    connect(gridRestricoes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameRestricoes::atualizaBotoes);
    // A model reset drops the selection without emitting selectionChanged, so without this
    // connection the delete button could stay enabled with no row picked.
    connect(DM->qryRestricoes, &QAbstractItemModel::modelReset, this, &TFrameRestricoes::atualizaBotoes);
    connect(btnIncluirRestricao, &QPushButton::clicked, this, &TFrameRestricoes::btnIncluirRestricaoClick);
    connect(btnExcluirRestricao, &QPushButton::clicked, this, &TFrameRestricoes::btnExcluirRestricaoClick);
    atualizaBotoes();
}

QString TFrameRestricoes::caption()
{
    return u"Restrições de Acesso"_s;
}

QString TFrameRestricoes::semRestricoesMessage()
{
    return u"Banco de dados sem a lista de restrições: execute db/upgrade-database."_s;
}

void TFrameRestricoes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; rereading then would lose the picked row.
    if (event->spontaneous())
        return;
    // Reset before the check, so that a check that fails does not leave the answer of an earlier
    // showing in place.
    m_lista = false;
    StandardErrorBox::run([this] {
        m_lista = DM->FDConn->features().restrictions();
        lblSemRestricoes->setText(semRestricoesMessage());
        lblSemRestricoes->setVisible(!m_lista);
        gridRestricoes->setVisible(m_lista);
        if (m_lista)
            LeRestricoes();
    });
    atualizaBotoes();
}

// Reopens the query for fresh rows, then looks for documentoAtual by exact comparison, so it must
// be in the form stored in CPF. An empty one skips the search, and one not found leaves no row
// picked. selectRow emits selectionChanged but not clicked, so the text boxes stay as they are.
void TFrameRestricoes::LeRestricoes(const QString &documentoAtual)
{
    FDQuery *q = DM->qryRestricoes;
    q->close();
    q->open();
    for (int row = 0; !documentoAtual.isEmpty() && row < q->recordCount(); ++row) {
        if (q->value(row, u"CPF"_s).toString() == documentoAtual) {
            gridRestricoes->selectRow(row);
            break;
        }
    }
}

QString TFrameRestricoes::documentoEscolhido() const
{
    const QModelIndexList rows = gridRestricoes->selectionModel()->selectedRows();
    FDQuery *q = DM->qryRestricoes;
    // Callers test isNull(), so having no picked row is reported as a null string.
    if (rows.isEmpty() || !q->isActive())
        return QString();
    return q->value(rows.first().row(), u"CPF"_s).toString();
}

void TFrameRestricoes::atualizaBotoes()
{
    for (QWidget *w : std::initializer_list<QWidget *>{txtDoctoRestricao, txtMotivo, btnIncluirRestricao})
        w->setEnabled(m_lista);
    btnExcluirRestricao->setEnabled(m_lista && !documentoEscolhido().isNull());
}

// Runs on a click alone: moving through the rows with the keyboard enables deletion but leaves the
// boxes unchanged.
void TFrameRestricoes::gridRestricoesClick(const QModelIndex &index)
{
    // The picked restriction fills the boxes, ready for a new reason.
    FDQuery *q = DM->qryRestricoes;
    if (!index.isValid() || !q->isActive())
        return;
    txtDoctoRestricao->setText(q->value(index.row(), u"CPF"_s).toString());
    txtMotivo->setText(q->value(index.row(), u"MOTIVO"_s).toString());
}

void TFrameRestricoes::btnIncluirRestricaoClick()
{
    // One normalised value serves the lookup, both writes and the reselection, so they address the
    // same row.
    const QString documento = DocumentNumber::normalised(txtDoctoRestricao->text());
    if (documento.trimmed().isEmpty()) {
        Messages::error(u"O número do CPF/RG não pode ser nulo !!!"_s, this);
        txtDoctoRestricao->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString motivo = txtMotivo->text().trimmed();
    if (motivo.isEmpty()) {
        Messages::error(u"Informe o motivo da restrição !!!"_s, this);
        txtMotivo->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([&] {
        // The question comes up just for a document already listed. Refusing leaves the lambda
        // before anything is written or cleared, so the typed text remains.
        const bool existente = AccessRestriction::reason(*DM->qryRestricao, documento).has_value();
        if (existente && !Messages::confirm(u"Substituir o motivo da restrição existente?"_s, this))
            return;
        QString portaria;
        {
            const IniFile ini(stationFilePath());
            portaria = ini.readString(Station::sectionParametros, Station::keyNomePortaria);
        }
        FDQuery *grava = DM->qryGravaRestricao;
        // A restriction another station removed meanwhile is added again.
        int gravadas = 0;
        if (existente) {
            grava->setSql({u"UPDATE RESTRICOES SET MOTIVO = :MOTIVO, DATA_HORA = CURRENT_TIMESTAMP,"_s,
                           u"INCLUIDO_POR = :INCLUIDO_POR WHERE CPF = :CPF"_s});
            grava->setParam(u"MOTIVO"_s, motivo);
            grava->setParam(u"INCLUIDO_POR"_s, portaria);
            grava->setParam(u"CPF"_s, documento);
            gravadas = grava->execute();
        }
        // Zero covers two cases: no restriction was found, so no UPDATE ran, or the UPDATE matched
        // no row because it was gone by then. An UPDATE that changed one row gives 1 and skips the
        // INSERT.
        if (gravadas == 0) {
            grava->setSql({u"INSERT INTO RESTRICOES (CPF, MOTIVO, DATA_HORA, INCLUIDO_POR)"_s,
                           u"VALUES (:CPF, :MOTIVO, CURRENT_TIMESTAMP, :INCLUIDO_POR)"_s});
            grava->setParam(u"CPF"_s, documento);
            grava->setParam(u"MOTIVO"_s, motivo);
            grava->setParam(u"INCLUIDO_POR"_s, portaria);
            grava->execute();
        }
        // Cleared after the write, so an exception from it keeps the text for another try.
        txtDoctoRestricao->clear();
        txtMotivo->clear();
        LeRestricoes(documento);
        Messages::information(u"Restrição incluída."_s, this);
        txtDoctoRestricao->setFocus(Qt::OtherFocusReason);
    });
}

void TFrameRestricoes::btnExcluirRestricaoClick()
{
    // Taken from the picked row, not from the text box, which may hold another document.
    const QString documento = documentoEscolhido();
    if (documento.isNull())
        return;
    if (!Messages::confirm(u"Deseja realmente excluir a restrição ?"_s, this))
        return;
    StandardErrorBox::run([&] {
        FDQuery *grava = DM->qryGravaRestricao;
        grava->setSql({u"DELETE FROM RESTRICOES WHERE CPF = :CPF"_s});
        grava->setParam(u"CPF"_s, documento);
        grava->execute();
        txtDoctoRestricao->clear();
        txtMotivo->clear();
        LeRestricoes();
    });
}
