#pragma once

#include "data/Parcels.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class PictureBox;
class QrWatcher;

// The parcels waiting at the gatehouse, the oldest first: a parcel
// waiting more than a week stands out in red. What is typed in the search
// box narrows the list as it is typed (tracking code, place, recipient or
// pickup code). From here a parcel is received (with its shelf label
// printed and its pickup code made), handed over to who picks it up, or
// given back to the carrier.
class TFormEncomendas : public QDialog
{
    Q_OBJECT
public:
    using FrameSource = std::function<QImage()>;

    // portaria: the gatehouse receiving; etiqueta: where the shelf label
    // goes (the badge printer's output); frames: the webcam's newest frame
    // (a null picture while it does not run).
    TFormEncomendas(const QString &portaria, const QString &etiqueta, FrameSource frames, QWidget *parent = nullptr);

    QLineEdit *txtBuscaEncomenda;
    QTableView *gridEncomendas;
    QPushButton *btnReceberEncomenda;
    QPushButton *btnEntregarEncomenda;
    QPushButton *btnDevolverEncomenda;
    QPushButton *btnFecharEncomendas;

    // The parcels listed, in the grid's order.
    const QList<Parcels::Parcel> &encomendas() const { return m_encomendas; }
    // Reads the list again, keeping the parcel chosen when it is still there.
    void LeEncomendas();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int encomendaEscolhida() const;
    void btnReceberEncomendaClick();
    void btnEntregarEncomendaClick();
    void btnDevolverEncomendaClick();

    QString m_portaria;
    QString m_etiqueta;
    FrameSource m_frames;
    QList<Parcels::Parcel> m_encomendas;
    QStandardItemModel *m_modelo;
};

// A parcel arriving: the place and its host (or a recipient's name typed),
// the carrier, the tracking code typed or read from the label by the
// webcam, the volumes, the shelf, remarks and a photo of the label or the
// parcel. Gravar stores it and closes; the parcel is then in recebida().
class TFormEncomenda : public QDialog
{
    Q_OBJECT
public:
    TFormEncomenda(const QString &portaria, TFormEncomendas::FrameSource frames, QWidget *parent = nullptr);

    QComboBox *cboLocalEncomenda;
    QComboBox *cboAnfitriaoEncomenda;
    QLineEdit *txtDestinatario;
    QComboBox *cboTransportadora;
    QLineEdit *txtRastreio;
    QSpinBox *spnVolumes;
    QLineEdit *txtLocalGuarda;
    QPlainTextEdit *txtObsEncomenda;
    PictureBox *imgFotoEncomenda;
    QPushButton *btnFotoEncomenda;
    QPushButton *btnGravarEncomenda;
    QPushButton *btnCancelarEncomenda;

    // After Gravar: the parcel as stored, and its pickup code.
    const Parcels::Parcel &recebida() const { return m_recebida; }
    const QString &codigoRetirada() const { return m_codigo; }

private:
    void LeAnfitrioes();
    void btnFotoEncomendaClick();
    void btnGravarEncomendaClick();
    void CodigoLido(const QString &texto);

    QString m_portaria;
    TFormEncomendas::FrameSource m_frames;
    QList<std::pair<int, QString>> m_anfitrioes;   // id, name, of the chosen place
    QrWatcher *m_leitor = nullptr;
    Parcels::Parcel m_recebida;
    QString m_codigo;
};

// Who picks a parcel up: name and document, required, and the pickup code
// the host was given, checked when the parcel is handed over.
class TFormEntregaEncomenda : public QDialog
{
    Q_OBJECT
public:
    // portaria: who hands it over.
    TFormEntregaEncomenda(const Parcels::Parcel &encomenda, const QString &portaria, QWidget *parent = nullptr);

    QLineEdit *txtRetiradaNome;
    QLineEdit *txtRetiradaDoc;
    QLineEdit *txtCodigoRetirada;
    QPushButton *btnConfirmarEntrega;
    QPushButton *btnCancelarEntrega;

private:
    void btnConfirmarEntregaClick();
};

// A parcel given back to its carrier, with the reason.
class TFormDevolucaoEncomenda : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDevolucaoEncomenda(const Parcels::Parcel &encomenda, QWidget *parent = nullptr);

    QLineEdit *txtMotivoDevolucao;
    QPushButton *btnConfirmarDevolucao;
    QPushButton *btnCancelarDevolucao;
};

// The open window, while it is open.
extern TFormEncomendas *FormEncomendas;
