#pragma once

#include "ui_uAnfitrioes.h"

#include <QWidget>

// The utility's tab of hosts: the residents and employees who announce
// visitors, each tied to a place. A host is never deleted (invitations
// refer to it): one who may no longer announce visitors is made inactive.
// Every change is written at once; the list is read again each time the
// tab is shown.
class TFrameAnfitrioes : public QWidget, public Ui::TFrameAnfitrioes
{
    Q_OBJECT
public:
    explicit TFrameAnfitrioes(QWidget *parent = nullptr);

    static QString caption();
    // Shown in place of the list on a database not upgraded yet.
    static QString semAnfitrioesMessage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LeAnfitrioes(int idAtual = 0);
    void btnIncluirAnfitriaoClick();
    void btnAtivarAnfitriaoClick();
    // The chosen host's user name in its box.
    void MostraUsuario();
    // A new temporary password for the chosen host, shown once.
    void btnNovaSenhaClick();
    // The id of the picked host; 0 when none is picked.
    int anfitriaoEscolhido() const;
    void atualizaBotoes();

    bool m_existem = false;   // whether the database has hosts at all
    bool m_contas = false;    // the database keeps the hosts' accounts
};
