#pragma once

#include "ui_uRestricoes.h"

#include <QWidget>

// The utility's tab of restricted documents. Every change is written to the
// database at once, in its own transaction, and the list is read again each
// time the tab is shown, so it also shows what other stations changed.
class TFrameRestricoes : public QWidget, public Ui::TFrameRestricoes
{
    Q_OBJECT
public:
    explicit TFrameRestricoes(QWidget *parent = nullptr);

    // The tab's caption.
    static QString caption();
    // Shown in place of the list on a database not upgraded yet.
    static QString semRestricoesMessage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LeRestricoes(const QString &documentoAtual = QString());
    void gridRestricoesClick(const QModelIndex &index);
    void btnIncluirRestricaoClick();
    void btnExcluirRestricaoClick();
    // The document of the picked row; empty when none is picked.
    QString documentoEscolhido() const;
    void atualizaBotoes();

    // Whether the database keeps the list (known once the tab is shown).
    bool m_lista = false;
};
