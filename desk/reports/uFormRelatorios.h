#pragma once

#include "ui/BandedReport.h"
#include "ui_uFormRelatorios.h"

#include <QDialog>
#include <QVariantList>

class FDQuery;

// The visits of a period, all or at one place, printed through a preview.
class TForm_Relatorios : public QDialog, public Ui::TForm_Relatorios
{
    Q_OBJECT
public:
    explicit TForm_Relatorios(QWidget *parent = nullptr);

    void ImprimeVisitantePorData();
    void ImprimeVisitantePorDataELocalidade();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void RadioGroup1Click();
    void btImprimirClick();
    // The period from the date boxes, then the other parameters, in order.
    void imprime(FDQuery *query, const Report::Layout &layout, const QVariantList &moreParams, const QString &titulo,
                 const QString &folha, const QStringList &filtros);
};

extern TForm_Relatorios *Form_Relatorios;
