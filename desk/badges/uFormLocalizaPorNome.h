#pragma once

#include "ui_uFormLocalizaPorNome.h"

#include <QDialog>
#include <QSet>
#include <QString>

// Visitors found by part of their name.
class TForm_LocalizaPorNome : public QDialog, public Ui::TForm_LocalizaPorNome
{
    Q_OBJECT
public:
    explicit TForm_LocalizaPorNome(QWidget *parent = nullptr);

    // The visitor picked by the last click.
    const QString &wcpf() const { return m_wcpf; }

signals:
    // A double click hands the visitor's document over to be looked up.
    void visitanteEscolhido(const QString &documento);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btProcurarClick();
    void DBGrid1CellClick(const QModelIndex &index);
    void DBGrid1DblClick(const QModelIndex &index);
    void btFichaVisitanteClick();
    // Reads which of the rows not yet checked are restricted visitors.
    void LeRestritos();

    QSet<QString> m_restritos;   // their documents, painted in red
    int m_verificados = 0;       // rows of the list checked so far
    QString m_wcpf;
};

// The open window, while it is open.
extern TForm_LocalizaPorNome *Form_LocalizaPorNome;
