/*
 * Declares the main window, which joins the designed form with handlers for the places, the
 * settings and the showing, resizing and closing of the window.
 */
#pragma once

#include "ui_uPrincipal.h"

#include <QWidget>

class QToolButton;

// The utility's window: the places, the station's network settings and the
// tabs of the other tasks.
class TForm_Principal : public QWidget, public Ui::TForm_Principal
{
    Q_OBJECT
public:
    explicit TForm_Principal(QWidget *parent = nullptr);
    ~TForm_Principal() override;

    // The constructor creates these four as children of Navegador, which deletes them with itself.
    QToolButton *btnPrimeiro;
    QToolButton *btnAnterior;
    QToolButton *btnProximo;
    QToolButton *btnUltimo;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void TabLocalidadesShow();
    void BtnIncluirClick();
    void BtnAlterarClick();
    void BtnCancelarClick();
    void BitBtn2Click();
    void btnExcluirLocalidadeClick();
    void btnGravarClick();
    void mostraLinhaAtual();
    void campoEditado(const QString &field, const QString &text);
};

// Null whenever the window it pointed to has been destroyed.
extern TForm_Principal *Form_Principal;
