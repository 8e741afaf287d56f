#pragma once

#include "ui_uFormConvite.h"

#include <QDate>
#include <QDialog>
#include <QString>

// A new invitation taken by the receptionist when a host phones the
// gatehouse: the host, the guest, the days and hours, the entries. Salvar
// stores it and shows its code once, for the receptionist to read to the host.
class TFormConvite : public QDialog, public Ui::TFormConvite
{
    Q_OBJECT
public:
    // The gatehouse names who created it; today is the server's date.
    TFormConvite(const QString &portaria, const QDate &hoje, QWidget *parent = nullptr);

    // The invitation stored; 0 until Salvar stored one.
    int conviteGravado() const { return m_gravado; }

private:
    void btnSalvarConviteClick();

    QString m_portaria;
    QDate m_hoje;
    int m_gravado = 0;
};
