#pragma once

#include "ui_uFormPrincipal.h"

#include "data/Invitations.h"

#include <QMainWindow>
#include <QString>
#include <QVariant>

class QFileDialog;
class PictureBox;
class TFormLiberacao;
class TVideoImage;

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
    QString CameraDemonstracao;
    // Seconds a host has to answer a release request.
    int TempoLiberacao = 0;

    // The webcam: listed once, at the first activation.
    bool Activated = false;
    TVideoImage *VideoImage = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

    void FechaAplicacao();

    // Shows a stored photo (the FOTO field of a record) in a picture box:
    // PictureBox::showStoredPhoto under the desk's own name.
    void BuscaFoto(const QVariant &Field, PictureBox *Img);
    void CapturaFoto();

    // The document as stored: DocumentNumber::normalised under the desk's
    // own name.
    static QString Remove(const QString &text);

    void btnLocalizarClick();
    // The lookup of a document handed over by another window, as if typed.
    void LocalizaDocumento(const QString &documento);
    // An invitation received from the expected visitors' list.
    void RecebeConviteDaLista(const Invitations::Invitation &convite);
    void NaoEncontrouVisitante();
    void AtivaDesativaVectoIntegracao();
    void btnGravarClick();
    bool VerificaCrachaAberto(int cracha);
    void GravaVisitante();
    void LimpaDados();
    void Etiqueta_Zebra();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void LeParametrosDaEstacao();
    void FormShow();
    void FormActivate();
    void btnFecharClick();
    void btnStartClick();
    void btnStopClick();
    void cboSizeChange(int index);
    void btnPropriedadesClick();
    void btnCapturaClick();
    void imgWebCamDblClick();
    void txtDoctoExit();
    void rgTipoClick();
    void btnEtiquetaClick();
    void btnFichaVisitasClick();
    // Release requests: asking the place's host from the window, and the
    // host's release taken into the form.
    void btnPedirLiberacaoClick();
    void AtivaPedirLiberacao();
    void RecebeLiberacao(int pedido, const QString &anfitriao);

    // The badge number of the form: 0 when none was handed out; -1 when
    // the text is not a usable number.
    int numeroDoCracha() const;

    // Restricted documents: the lookup's warning and the registration's
    // refusal, with the restriction's reason.
    void AvisaRestricao(const QString &motivo);
    void RecusaRestricao(const QString &motivo);

    // Invitations: those of a looked-up document as the desk sees them now,
    // and taking one that holds into the form.
    Invitations::AtTheDesk ConvitesDoDocumento(const QString &documento);
    void RecebeConvite(const Invitations::Invitation &convite, bool nome);
    // The place, the person visited and (for a new visitor) the name.
    void PreencheConvite(const Invitations::Invitation &convite, bool nome);
    // Empties the visitor's fields the way a document not on file does.
    void LimpaVisitante();

    bool m_lookupRunning = false;
    // The invitation the form's visitor came with, until the visit is
    // stored, the form is cleared or another document is looked up.
    int m_convite = 0;
    // One received from the list without a document, kept for the lookup
    // of the document typed next.
    Invitations::Invitation m_conviteRecebido;
    // The request a host released for the form's visitor, named by the
    // next visit stored; cleared with the form or by another lookup.
    int m_liberacao = 0;
    TFormLiberacao *FormLiberacao = nullptr;
};

// The one main window of the desk, and the gatehouse name of this station.
extern TFormPrincipal *FormPrincipal;
extern QString NomePortaria;
