#pragma once

#include "ui_uAnfitrioes.h"

#include <QRect>
#include <QStandardItemModel>
#include <QWidget>

// The utility's tab of hosts: the residents and employees who announce
// visitors, each tied to a place. A host is never deleted (invitations
// refer to it): one who may no longer announce visitors is made inactive.
// Every change is written at once; the list is read again each time the
// tab is shown. Where the database keeps e-mail, the list shows each host's
// address and whether it is confirmed, and the picked host's last e-mails
// are listed below it (kind, address, state, times, the server's last
// answer): why a host was told nothing.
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
    // The picked host's last e-mails in their grid; none when no host is
    // picked.
    void MostraAvisos();
    // The list alone, as on a database without e-mail, or above the e-mails.
    void arrumaAvisos();

    bool m_existem = false;   // whether the database has hosts at all
    bool m_contas = false;    // the database keeps the hosts' accounts
    bool m_emails = false;   // and their e-mail
    QRect m_gradeInteira;   // the list's place when it is alone
    QStandardItemModel *m_avisos;
};
