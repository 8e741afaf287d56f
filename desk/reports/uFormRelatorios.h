#pragma once

#include "ui/BandedReport.h"
#include "ui_uFormRelatorios.h"

#include <QDialog>
#include <QList>
#include <QVariant>

#include <utility>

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
    // The query's parameters by name: the period's first and last day,
    // given from the date boxes, then any other with its value.
    struct Parametros
    {
        QString primeiroDia, ultimoDia;
        QList<std::pair<QString, QVariant>> outros;
    };
    void imprime(FDQuery *query, const Report::Layout &layout, const Parametros &parametros, const QString &titulo,
                 const QString &folha, const QStringList &filtros);
};

extern TForm_Relatorios *Form_Relatorios;
