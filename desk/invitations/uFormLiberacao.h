#pragma once

#include "data/ReleaseRequests.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class FDConnection;
class QSqlDriver;
class Picture;

namespace Ui {
class TFormLiberacao;
}

// A visitor nobody announced: the receptionist asks one of the place's hosts
// (those who use the hosts' page) to release them. The host sees the
// visitor's name, company and photo as this window shows them, and answers
// from the page; the answer comes back as the database's event (a poll every
// 2 s as the safety net). The window is modal but never blocks the desk:
// it waits in the event loop. A request still waiting when the window
// closes is withdrawn.
class TFormLiberacao : public QDialog
{
    Q_OBJECT
public:
    // The request as far as the form knows it (visitor, place, gatehouse,
    // photo), the hosts to choose from, and how long a host may take.
    TFormLiberacao(FDConnection &conexao, const ReleaseRequests::Request &pedido,
                   const QList<ReleaseRequests::Host> &anfitrioes, const Picture &foto, int segundos,
                   QWidget *parent = nullptr);
    ~TFormLiberacao() override;

    // The request being waited for; 0 when none is.
    int pedidoAguardando() const { return m_aguardando; }

signals:
    // The host released the visitor: the request, to be named by the visit.
    void liberado(int pedido, const QString &anfitriao);

public slots:
    void done(int result) override;

private:
    void btnEnviarPedidoClick();
    void btnCancelarPedidoClick();
    // Reads where the request stands and acts on an answer.
    void VerificaResposta();
    void MostraTempo();
    // Withdraws the request still waiting and stops listening.
    void RetiraPedido();
    void ParaDeEscutar();

    std::unique_ptr<Ui::TFormLiberacao> m_ui;
    FDConnection &m_conexao;
    ReleaseRequests::Request m_pedido;
    int m_segundos;
    int m_aguardando = 0;
    QString m_anfitriao;
    QElapsedTimer m_desde;
    QTimer m_relogio;     // the seconds shown, every second
    QTimer m_consulta;    // the safety net when an event is lost
    QPointer<QSqlDriver> m_driver;
    bool m_verificando = false;
};
