#pragma once

#include "ui_uPrivacidade.h"

#include <QString>
#include <QWidget>

#include <atomic>

class QThread;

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

    bool retencaoEmAndamento() const { return m_retencao != nullptr; }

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
    void atualizaBotoes();
    void retencaoAvancou(int feitos);
    void retencaoTerminou(int feitos, const QString &falha);
    QString estacao() const;

    bool m_recursos = false;
    QString m_documento;   // of the person shown; empty when none
    QString m_nome;
    QThread *m_retencao = nullptr;
    int m_retencaoTotal = 0;
    std::atomic<bool> m_cancelar{false};
};
