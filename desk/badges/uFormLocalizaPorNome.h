#pragma once

#include "ui_uFormLocalizaPorNome.h"

#include <QDialog>
#include <QHash>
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
    // Checks again which of the rows read are restricted visitors.
    void LeRestritos();

    // Documents of rows checked again, and whether each is restricted now.
    QHash<QString, bool> m_restritosAgora;
    QString m_wcpf;
};

// The open window, while it is open.
extern TForm_LocalizaPorNome *Form_LocalizaPorNome;
