#pragma once

#include "ui_uFormEsperados.h"

#include "data/Invitations.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QImage>
#include <QString>
#include <QTime>

#include <functional>

class QStandardItemModel;
class QrWatcher;

// The visitors expected today: every invitation that holds today at some
// time. A code typed, scanned or read by the webcam picks its row; the
// receptionist receives the visitor into the main form, takes a new
// invitation from a host on the phone, or cancels one.
class TFormEsperados : public QDialog, public Ui::TFormEsperados
{
    Q_OBJECT
public:
    explicit TFormEsperados(const QString &portaria, QWidget *parent = nullptr);

    // Picks the row of a code, as Enter in the code box does: the reason
    // Warning for an invitation that does not hold, or "Convite não
    // encontrado.".
    void LocalizaCodigo(const QString &digitado);
    // While the window is open, the webcam's frames are searched for an
    // invitation's QR code; one found acts as if typed, with a beep.
    void setFrameSource(std::function<QImage()> source);

    // The invitations listed, in the grid's order.
    const QList<Invitations::Invitation> &esperados() const { return m_esperados; }

signals:
    // Receber: the chosen invitation goes into the main form.
    void conviteRecebido(const Invitations::Invitation &convite);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LeEsperados(int idAtual = 0);
    int linhaEscolhida() const;
    void btnReceberClick();
    void btnNovoConviteClick();
    void btnCancelarConviteClick();

    QString m_portaria;
    QDate m_hoje;
    QTime m_agora;
    QList<Invitations::Invitation> m_esperados;
    QStandardItemModel *m_modelo;
    QrWatcher *m_leitor = nullptr;
};

// The open window, while it is open.
extern TFormEsperados *FormEsperados;
