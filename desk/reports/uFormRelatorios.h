#pragma once

#include "ui_uFormRelatorios.h"

#include <QDialog>

// The visits of a period, all or at one place, printed through a preview.
class TForm_Relatorios : public QDialog, public Ui::TForm_Relatorios
{
    Q_OBJECT
public:
    explicit TForm_Relatorios(QWidget *parent = nullptr);
    ~TForm_Relatorios() override;

    void done(int result) override;

    void ImprimeVisitantePorData();
    void ImprimeVisitantePorDataELocalidade();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void RadioGroup1Click();
    void btImprimirClick();
};

extern TForm_Relatorios *Form_Relatorios;
