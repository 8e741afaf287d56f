#pragma once

#include "ui_uFormCrachasAbertos.h"

#include <QDialog>
#include <QString>

// The badges still out, and their check-in.
class TFormCrachasAbertos : public QDialog, public Ui::TFormCrachasAbertos
{
    Q_OBJECT
public:
    explicit TFormCrachasAbertos(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void DBGrid1CellClick(const QModelIndex &index);
    void LocalizaExit();
    void BitBtn1Click();
    void btnImpressaoClick();
    void mostraFoto();
};

// The open window, while it is open.
extern TFormCrachasAbertos *FormCrachasAbertos;

// The badge a check-out acts on, kept for the whole run.
namespace CrachasAbertos {
extern int wcracha;
extern QString wcpf;
} // namespace CrachasAbertos
