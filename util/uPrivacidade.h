#pragma once

#include "ui_uPrivacidade.h"

#include "data/BackgroundTask.h"
#include "data/RetentionRun.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

// The utility's privacy tab: one person's data (lookup, export as PDF,
// anonymisation), the retention run over visitors not seen for some months,
// and the audit of all of it. A database without the privacy objects is
// said so in the tab, whose buttons then stay disabled.
class TFramePrivacidade : public QWidget, public Ui::TFramePrivacidade
{
    Q_OBJECT
public:
    explicit TFramePrivacidade(QWidget *parent = nullptr);
    // Waits for a retention run to stop after its current batch.
    ~TFramePrivacidade() override;

    static QString caption();
    static QString semRecursosMessage();
    static QString vestigiosMessage();

    // Whether a count or a retention run is under way on its own thread.
    bool retencaoEmAndamento() const { return m_tarefa.isRunning() || m_retencao.isRunning(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void VerificaRecursos();
    void btnLocalizarTitularClick();
    void btnExportarTitularClick();
    void btnAnonimizarTitularClick();
    void btnSimularClick();
    void btnRetencaoClick();
    void btnCancelarRetencaoClick();
    void LeAuditoria();
    void LimpaTitular();
    void MostraTitular();
    // Reads the visitor row, the visits, the invitations and their e-mails
    // and the release requests of a document.
    void LeTitular(const QString &documento);
    void atualizaBotoes();
    void retencaoAvancou(int feitos);
    void retencaoTerminou(int feitos, const QString &falha);
    // A count in the background, under the busy pointer of the tab.
    void emSegundoPlano(BackgroundTask::Work trabalho, BackgroundTask::Done depois);
    // What a retention run would do now, counted in the background: the
    // visitors it would anonymise, the invitations, the e-mails and the
    // release requests it would delete.
    struct Contagem
    {
        int antigos = 0;
        int convites = 0;
        int avisos = 0;
        int liberacoes = 0;
        QDate limite;
    };
    void contaAntigos(std::function<void(const Contagem &contagem)> depois);
    QString estacao() const;

    bool m_recursos = false;
    bool m_convites = false;   // the database keeps invitations
    bool m_emails = false;   // and e-mail
    bool m_liberacoes = false;   // the database keeps release requests
    QString m_documento;   // of the person shown; empty when none
    QString m_nome;
    // Last: their ends wait for the work under way before the rest goes.
    BackgroundTask m_tarefa;
    RetentionRun m_retencao;
};
