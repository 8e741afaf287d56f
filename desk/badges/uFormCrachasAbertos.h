#pragma once

#include "ui_uFormCrachasAbertos.h"

#include <QDialog>
#include <QString>

// The badges still out, and their check-in.
class TFormCrachasAbertos : public QDialog, public Ui::TFormCrachasAbertos
{
    Q_OBJECT
public:
    // The gatehouse names the list of who is inside that the window prints.
    explicit TFormCrachasAbertos(const QString &portaria, QWidget *parent = nullptr);

    // The badge a check-out acts on, and its visitor's document.
    int wcracha() const { return m_wcracha; }
    const QString &wcpf() const { return m_wcpf; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void DBGrid1CellClick(const QModelIndex &index);
    void LocalizaExit();
    void BitBtn1Click();
    void btnImpressaoClick();
    void mostraFoto();

    QString m_portaria;
    int m_wcracha = 0;
    QString m_wcpf;
};

// The open window, while it is open.
extern TFormCrachasAbertos *FormCrachasAbertos;
