#pragma once

#include "ui_uFormPrincipal.h"

#include <QMainWindow>
#include <QString>

// The desk's main window: the webcam column, the visitor form and the
// buttons of the day's work.
class TFormPrincipal : public QMainWindow, public Ui::TFormPrincipal
{
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    // Station parameters read when the window is created.
    QString PortaEtiqueta;
    QString ImprimeEtiqueta;

    void FechaAplicacao();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void LeParametrosDaEstacao();
    void FormShow();
    void btnFecharClick();
};

// The one main window of the desk, and the gatehouse name of this station.
extern TFormPrincipal *FormPrincipal;
extern QString NomePortaria;
