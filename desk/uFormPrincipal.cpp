/*
 * Runs the gatehouse desk's main window, where a visitor is photographed, looked up by document
 * and registered for a visit. Control enters through the signals that FormCreate connects:
 * btnLocalizarClick fills the form from the database or an invitation, and btnGravarClick checks
 * it and hands it to GravaVisitante, which clears it once the visit is recorded. m_convite and
 * m_liberacao carry the ids of an invitation and of a release from the lookup or a child window to
 * the visit record, with 0 for none. Station settings are read at creation, while the database is
 * first queried when the window is shown.
 */
#include "desk/uFormPrincipal.h"

#include "data/VisitRegistration.h"

#include "data/AccessRestriction.h"
#include "data/DatabaseError.h"
#include "data/DocumentNumber.h"
#include "data/LicensePlate.h"
#include "data/FDQuery.h"
#include "data/FDConnection.h"
#include "data/StoredProc.h"
#include "data/IniFile.h"
#include "data/StationFile.h"
#include "data/U_DM.h"
#include "data/WaitCursor.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/invitations/uFormEsperados.h"
#include "desk/invitations/uFormLiberacao.h"
#include "desk/parcels/uFormEncomendas.h"
#include "data/ReleaseRequests.h"
#include "desk/devices/LabelOutput.h"
#include "desk/devices/LabelZebra.h"
#include "desk/reports/FichaDeVisitas.h"
#include "desk/reports/uFormRelatorios.h"
#include "ui/PictureBox.h"
#include "desk/devices/TVideoImage.h"
#include "ui/Messages.h"
#include "data/DateText.h"
#include "ui/EnterKeyRule.h"
#include "ui/FieldExit.h"
#include "ui/HelpManual.h"
#include "ui/ModalWindow.h"
#include "ui/ScrollingForm.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"
#include "ui/TabOrder.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QValidator>

using namespace Qt::StringLiterals;

TFormPrincipal *FormPrincipal = nullptr;
QString NomePortaria;

TFormPrincipal::TFormPrincipal(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    ScrollingForm::install(this);   // gatehouse screens may be smaller than the form
    FormCreate();
}

TFormPrincipal::~TFormPrincipal()
{
    // The global pointer is cleared only when it points to this window, so destroying another
    // instance leaves it alone.
    if (FormPrincipal == this)
        FormPrincipal = nullptr;
}

void TFormPrincipal::FormCreate()
{
    setWindowTitle(u"..::   Quelmora "_s + QStringLiteral(QUELMORA_VERSION));

    // Camera set-up: the webcam box's own bitmap is the display surface.
    Activated = false;
    // Webcams deliver 640 x 480 and more: both boxes show the whole picture
    // scaled into their 320 x 240, so the receptionist sees the whole face.
    imgWebCam->setFit(true);
    imgFotoCapturada->setFit(true);
    VideoImage = new TVideoImage(this);
    VideoImage->SetDisplayCanvas(imgWebCam);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(u"OpenDialog1"_s);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setWindowTitle(QString());
    // Matching ignores letter case: photos come as .jpg, .JPG or .Jpg.
    OpenDialog1->setNameFilters({u"*.jpg (*.JPG *.jpg *.Jpg)"_s, u"*.jpeg (*.JPEG *.jpeg *.Jpeg)"_s});

    using Case = TextFieldValidator::Case;
    // The upper-casing works through the field's validator; RecebeLiberacao relies on this when it
    // takes the validator of txtLiberadorPor off for one text.
    TextFieldValidator::apply(txtDocto, Case::Upper, 20);
    TextFieldValidator::apply(txtNome, Case::Upper, 60);
    TextFieldValidator::apply(txtEmpresa, Case::Upper, 60);
    TextFieldValidator::apply(txtTelefone, Case::AsTyped, 30);
    TextFieldValidator::apply(txtDoctoComplementar, Case::Upper, 20);
    TextFieldValidator::apply(txtPessoaVisitar, Case::Upper, 30);
    TextFieldValidator::apply(txtLiberadorPor, Case::Upper, 50);
    // The older plate's dash may be typed: 8 characters.
    TextFieldValidator::apply(txtPlaca, Case::Upper, 8);
    TextFieldValidator::apply(txtCracha, Case::Upper, 13);

    // The device box shows its design text until the webcams are listed.
    ComboBox1->setEditText(u"ComboBox1"_s);

    mskVectoIntegracao->setInputMask(u"00/00/9999;_"_s);
    mskVectoIntegracao->setText(u"31/12/2020"_s);

    // The position in this list is the visit type itself: it is saved as visit.type and read back
    // from TIPO, so 0, 1 and 2 must keep their meaning. Reordering the texts would relabel the
    // visits already stored.
    rgTipo->setItems({u"Visitante"_s, u"Prestador(a)"_s, u"Morador(a)"_s});
    rgTipo->setItemIndex(0);

    QFont portariaFont = lblPortaria->font();
    portariaFont.setFamilies({u"Arial Rounded MT Bold"_s, u"Liberation Sans"_s, u"Arial"_s});
    portariaFont.setBold(true);
    lblPortaria->setFont(portariaFont);

    // Tab order: the top panel first, then the visitor form, then the type
    // group and the integration deadline.
    QList<QWidget *> order = {ComboBox1, cboSize, txtDocto, txtNome, txtEmpresa, txtTelefone,
                              txtDoctoComplementar, DBLookupComboBox_Localidades,
                              txtPessoaVisitar, txtPlaca, txtLiberadorPor, txtCracha, txtObs};
    // The group's buttons come from the setItems call above, so they can join the tab order only
    // after it.
    for (QAbstractButton *b : rgTipo->buttons())
        order.append(b);
    order.append(mskVectoIntegracao);
    TabOrder::set(order);

    // The window can be built without a data module; the place list then stays without a source,
    // and the lookup does nothing.
    if (DM)
        DBLookupComboBox_Localidades->setListSource(DM->DS_Localidades, u"LOCALIDADE"_s, u"ID"_s);

    connect(btnFechar, &QPushButton::clicked, this, &TFormPrincipal::btnFecharClick);
    connect(btnStart, &QPushButton::clicked, this, &TFormPrincipal::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TFormPrincipal::btnStopClick);
    connect(btnPropriedades, &QPushButton::clicked, this, &TFormPrincipal::btnPropriedadesClick);
    connect(btnCaptura, &QPushButton::clicked, this, &TFormPrincipal::btnCapturaClick);
    connect(cboSize, &QComboBox::currentIndexChanged, this, &TFormPrincipal::cboSizeChange);
    connect(imgWebCam, &PictureBox::doubleClicked, this, &TFormPrincipal::imgWebCamDblClick);
    connect(btnLocalizar, &QPushButton::clicked, this, &TFormPrincipal::btnLocalizarClick);
    connect(btnGravar, &QPushButton::clicked, this, &TFormPrincipal::btnGravarClick);
    connect(btnEtiqueta, &QPushButton::clicked, this, &TFormPrincipal::btnEtiquetaClick);
    // NomePortaria is read when the window is built, not here. It is still unset at this point,
    // because LeParametrosDaEstacao runs at the end of FormCreate.
    connect(btnBaixa, &QPushButton::clicked, this, [this] {
        openModalWindow(FormCrachasAbertos, u"Erro ao tentar exibir o Formulário de Baixa de Crachas !!"_s,
                        [this] { return new TFormCrachasAbertos(NomePortaria, this); });
    });
    connect(btnFichaVisitas, &QPushButton::clicked, this, &TFormPrincipal::btnFichaVisitasClick);
    connect(btnEsperados, &QPushButton::clicked, this, [this] {
        openModalWindow(FormEsperados, u"Erro ao tentar exibir o Formulário de Visitantes Esperados !!"_s, [this] {
            auto *window = new TFormEsperados(NomePortaria, this);
            // The window asks for a frame when it needs one and gets the current webcam picture,
            // or a null image while the camera is not streaming.
            window->setFrameSource([this] {
                QImage frame;
                if (VideoImage->isStreaming())
                    VideoImage->GetBitmap(frame);
                return frame;
            });
            // An invitation chosen in that window comes back to this form through
            // RecebeConviteDaLista.
            connect(window, &TFormEsperados::conviteRecebido, this, &TFormPrincipal::RecebeConviteDaLista);
            return window;
        });
    });
    connect(btnEncomendas, &QPushButton::clicked, this, [this] {
        openModalWindow(FormEncomendas, u"Erro ao tentar exibir o Formulário de Encomendas !!"_s, [this] {
            return new TFormEncomendas(NomePortaria, PortaEtiqueta, [this] {
                QImage frame;
                if (VideoImage->isStreaming())
                    VideoImage->GetBitmap(frame);
                return frame;
            }, this);
        });
    });
    connect(btnRelatorios, &QPushButton::clicked, this, [this] {
        openModalWindow(Form_Relatorios, this, u"Erro ao tentar exibir o Formulário de Relatórios !!"_s);
    });
    connect(btnLocalizaNome, &QPushButton::clicked, this, [this] {
        openModalWindow(Form_LocalizaPorNome, u"Erro ao tentar exibir o Formulário de Localização por Nomes !!"_s,
                        [this] {
                            auto *window = new TForm_LocalizaPorNome(this);
                            // The name search returns only a document; LocalizaDocumento then runs
                            // the ordinary lookup with it, so both ways of finding a visitor fill
                            // the form alike.
                            connect(window, &TForm_LocalizaPorNome::visitanteEscolhido, this,
                                    &TFormPrincipal::LocalizaDocumento);
                            return window;
                        });
    });
    connect(rgTipo, &RadioGroup::itemClicked, this, &TFormPrincipal::rgTipoClick);
    connect(btnPedirLiberacao, &QPushButton::clicked, this, &TFormPrincipal::btnPedirLiberacaoClick);
    connect(txtNome, &QLineEdit::textChanged, this, &TFormPrincipal::AtivaPedirLiberacao);
    connect(DBLookupComboBox_Localidades, &QComboBox::currentIndexChanged, this, &TFormPrincipal::AtivaPedirLiberacao);
    // Called once by hand to set the button's first state, since the two connections above act
    // only on later changes.
    AtivaPedirLiberacao();
    FieldExit::install(txtDocto, [this] { txtDoctoExit(); });

    EnterKeyRule::install(this);
    HelpManual::install(this, HelpManual::operatorManual());
    // Gives the camera object its backends, so it has to run before FormActivate asks for the list
    // of devices.
    LeParametrosDaEstacao();
    ComboBox1->setFocus();
}

void TFormPrincipal::LeParametrosDaEstacao()
{
    {
        const IniFile ini(stationFilePath());
        NomePortaria = ini.readString(Station::sectionParametros, Station::keyNomePortaria);
        PortaEtiqueta = ini.readString(Station::sectionParametros, Station::keyPortaEtiqueta);
        ImprimeEtiqueta = ini.readString(Station::sectionParametros, Station::keyImprimeEtiqueta);
        CameraDemonstracao = ini.readString(Station::sectionParametros, Station::keyCameraDemonstracao);
        bool numero = false;
        TempoLiberacao = ini.readString(Station::sectionParametros, Station::keyTempoLiberacao).toInt(&numero);
        // Text that is no number, zero and negative values all fall back to the default: "abc"
        // fails the conversion, "-5" converts but is refused, "90" is kept.
        if (!numero || TempoLiberacao <= 0)
            TempoLiberacao = ReleaseRequests::defaultSeconds;
    }
    lblPortaria->setText(NomePortaria);
    // Only the exact text SIM, in capitals, shows the label button; with another value its
    // visibility stays as the form's design set it.
    if (ImprimeEtiqueta == u"SIM"_s)
        btnEtiqueta->setVisible(true);
    // CameraDemonstracao may name a PNG or JPEG file for the demonstration
    // camera to show in place of its test picture.
    QImage figura;
    // The setting has three readings: empty, SIM for the test picture, or a file name. A relative
    // name is resolved against the program's folder, not the working directory, and a file that
    // fails to load leaves figura null.
    if (!CameraDemonstracao.isEmpty() && CameraDemonstracao != u"SIM"_s)
        figura.load(QDir(QCoreApplication::applicationDirPath()).filePath(CameraDemonstracao));
    VideoImage->setBackends(TVideoImage::systemBackends(CameraDemonstracao == u"SIM"_s, figura));
}

void TFormPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A restore by the window system is skipped. FormActivate is queued rather than called, so it
    // runs after this event has been handled.
    if (!event->spontaneous()) {
        FormShow();
        // Without a window manager a window may never be activated; the
        // first showing then counts as the first activation.
        QTimer::singleShot(0, this, &TFormPrincipal::FormActivate);
    }
}

bool TFormPrincipal::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

// Lists the webcams once, on whichever comes first: the activation event or the timer started in
// showEvent. With at least one device the user may start the camera; with none the program reports
// it and quits.
void TFormPrincipal::FormActivate()
{
    if (Activated)
        return;
    // Set before anything else, because closing the message box below can activate this window
    // again and would otherwise repeat the whole step.
    Activated = true;
    QStringList devices;
    VideoImage->GetListOfDevices(devices);
    if (!devices.isEmpty()) {
        ComboBox1->clear();
        ComboBox1->addItems(devices);
        ComboBox1->setCurrentIndex(0);
        btnStart->setEnabled(true);
        return;
    }
    setWindowTitle(u"Quelmora  [Não foi encontrado WebCam]"_s);
    Messages::error(u"Não há serviço de webcam ativo.\nFechando aplicação."_s, this);
    FechaAplicacao();
}

void TFormPrincipal::btnStartClick()
{
    QString name;
    {
        WaitCursor wait;
        btnStart->setEnabled(false);
        // Lets the disabled button repaint before the camera starts. User input is held back, so a
        // second click cannot be handled in the middle of the start.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const int selected = ComboBox1->currentIndex();
        // The box is editable, so its text may differ from the selected device. Only a text that
        // matches the selected entry is passed on; otherwise the name stays empty, and the error
        // message falls back to the text shown.
        if (selected >= 0 && ComboBox1->currentText() == ComboBox1->itemText(selected))
            name = ComboBox1->itemText(selected);
        const int result = VideoImage->VideoStart(name);
        btnStop->setEnabled(true);
        // Any result other than 0 is a failure. Start stays disabled and Stop is already enabled,
        // so pressing Stop is what makes a new attempt possible.
        if (result != 0) {
            btnPropriedades->setEnabled(false);
            name = name.isEmpty() ? ComboBox1->currentText() : name;
            Messages::error(u"Não foi possível iniciar a câmera \"%1\". Verifique se ela está "
                            u"conectada e se nenhum outro programa a está usando."_s.arg(name),
                            this);
            return;
        }
    }
    VideoImage->SetResolutionByIndex(8);
    // Read after the resolution has been set, so the label shows the size now in force.
    lblSize->setText(u"Tamanho do Vídeo %1 x %2"_s.arg(VideoImage->fWidth()).arg(VideoImage->fHeight()));
    QStringList sizes;
    VideoImage->GetListOfSupportedVideoSizes(sizes);
    {
        // Filling an empty combo box selects its first entry. Without the blocker that would reach
        // cboSizeChange and switch the camera to that size; index -1 afterwards leaves no size
        // selected until the user picks one.
        const QSignalBlocker quiet(cboSize);
        cboSize->clear();
        cboSize->addItems(sizes);
        cboSize->setCurrentIndex(-1);
    }
    btnStop->setEnabled(true);
    btnPropriedades->setEnabled(true);
}

void TFormPrincipal::btnStopClick()
{
    VideoImage->VideoStop();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    btnPropriedades->setEnabled(false);
}

void TFormPrincipal::cboSizeChange(int index)
{
    // The index is a position in the list from GetListOfSupportedVideoSizes, so the box must show
    // the sizes in that order, unsorted.
    VideoImage->SetResolutionByIndex(index);
    lblSize->setText(u"Video size %1 x %2"_s.arg(VideoImage->fWidth()).arg(VideoImage->fHeight()));
}

void TFormPrincipal::btnPropriedadesClick()
{
    VideoImage->ShowProperty_Stream(this);
}

void TFormPrincipal::btnCapturaClick()
{
    CapturaFoto();
}

// Puts the current webcam frame into the photo box; without a frame an earlier photo stays there.
// The check before saving, the visit record and the release request all take the photo from that
// box.
void TFormPrincipal::CapturaFoto()
{
    QImage frame;
    VideoImage->GetBitmap(frame);
    // No frame ever arrived: nothing to keep as a photo.
    if (frame.isNull() || frame.width() == 0 || frame.height() == 0)
        return;
    imgFotoCapturada->setPicture(Picture::fromBitmap(frame));
}

// A double click on the webcam picture loads the photo from a file instead. It lands in the same
// box as a captured one, so saving treats both alike.
void TFormPrincipal::imgWebCamDblClick()
{
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    const QString path = OpenDialog1->selectedFiles().constFirst();

    StandardErrorBox::run([&] { imgFotoCapturada->setPicture(Picture::fromFile(path)); });
}

void TFormPrincipal::BuscaFoto(const QVariant &Field, PictureBox *Img)
{
    Img->showStoredPhoto(Field);
}

// Opens the list of places and then shows or hides what depends on the database's features. An
// active query means this has been done, so later showings return at once; if opening failed, the
// next showing tries again.
void TFormPrincipal::FormShow()
{
    if (!DM || DM->qryLocalidades->isActive())
        return;
    // The expected visitors where the database keeps invitations (asked once
    // the database has answered: a failure is shown once).
    if (StandardErrorBox::run([] { DM->qryLocalidades->open(); }))
        StandardErrorBox::run([this] {
            btnEsperados->setVisible(DM->FDConn->features().invitations());
            btnPedirLiberacao->setVisible(DM->FDConn->features().releaseRequests());
            btnEncomendas->setVisible(DM->FDConn->features().parcels());
            lblPlaca->setVisible(DM->FDConn->features().plates());
            // This visibility is also used as data: btnGravarClick and GravaVisitante pass a plate
            // on only when the box is not hidden.
            txtPlaca->setVisible(DM->FDConn->features().plates());
        });
}

// Closing this window stops the camera and ends the program, even if another window is still open.
void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    VideoImage->VideoStop();
    FechaAplicacao();
}

void TFormPrincipal::FechaAplicacao()
{
    QCoreApplication::quit();
}

void TFormPrincipal::btnFecharClick()
{
    FechaAplicacao();
}

// Leaving the document box acts as a press of the search button, so tabbing out of it is enough to
// start the lookup.
void TFormPrincipal::txtDoctoExit()
{
    // The lookup moves the focus itself: that move starts no second lookup.
    if (!m_lookupRunning)
        btnLocalizar->click();
}

// The lookup and the release request use this normalised form; the visit record is given the text
// as it stands in the field.
QString TFormPrincipal::Remove(const QString &text)
{
    return DocumentNumber::normalised(text);
}

// Looks up the typed document. An unknown document leads to the invitation received from the list,
// a restriction notice, an invitation found for the document, or a blank form for a new visitor,
// tried in that order. A known one fills the form first; then a restriction outranks an invitation
// received from the list, which outranks one found by document.
void TFormPrincipal::btnLocalizarClick()
{
    if (m_lookupRunning || !DM)
        return;
    m_lookupRunning = true;
    StandardErrorBox::run([this] {
        FDQuery *q = DM->qryLocaliza;
        const QString documento = Remove(txtDocto->text());
        // An invitation received without a document waits for the guest's.
        const bool recebido = m_convite > 0 && m_conviteRecebido.id == m_convite;
        // A release was for the visitor of the form, not for the one looked up.
        m_liberacao = 0;
        // The two ids decide it. After the list has handed over invitation 42, m_convite and
        // m_conviteRecebido.id are both 42 and the invitation is kept; one that an earlier lookup
        // found by document set m_convite alone, so it is dropped here.
        if (!recebido)
            m_convite = 0;
        // Leaves its result in DM->qryLocaliza, which q points to; no row means that the document
        // is unknown.
        DM->LocalizaVisitante(documento);
        if (q->isEmpty() && recebido) {
            LimpaVisitante();
            PreencheConvite(m_conviteRecebido, true);
            txtNome->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (q->isEmpty()) {
            // A person without a visitor record can still be restricted, so the restrictions are
            // asked by document here. For a known visitor the reason comes with the row itself.
            if (const auto motivo = AccessRestriction::reason(*DM->qryRestricao, documento)) {
                NaoEncontrouVisitante();
                AvisaRestricao(*motivo);
                return;
            }
            const Invitations::AtTheDesk convite = ConvitesDoDocumento(documento);
            // An id above 0 means that an invitation holds now. Otherwise convite.reason may say
            // why the existing ones do not, and it is shown after the not-found message.
            if (convite.holding.id > 0) {
                LimpaVisitante();
                RecebeConvite(convite.holding, true);
                txtNome->setFocus(Qt::OtherFocusReason);
                return;
            }
            NaoEncontrouVisitante();
            if (!convite.reason.isEmpty())
                Messages::warning(convite.reason, this);
            return;
        }
        // The result may lack this column. The null value used then reads as no restriction, just
        // like a null in the column.
        const QVariant motivo =
            q->fieldIndex(u"MOTIVO_RESTRICAO"_s) >= 0 ? q->fieldByName(u"MOTIVO_RESTRICAO"_s) : QVariant();
        // The photo first: a photo that cannot be shown leaves the form as it was.
        BuscaFoto(q->fieldByName(u"FOTO"_s), imgFotoCapturada);
        txtNome->setText(q->fieldByName(u"NOME"_s).toString());
        txtDocto->setText(q->fieldByName(u"CPF"_s).toString());
        txtEmpresa->setText(q->fieldByName(u"EMPRESA"_s).toString());
        txtTelefone->setText(q->fieldByName(u"TELEFONE"_s).toString());
        txtDoctoComplementar->setText(q->fieldByName(u"RG"_s).toString());
        DBLookupComboBox_Localidades->setKeyValue(q->fieldByName(u"ID_LOCAL_VISITADO"_s));
        txtPessoaVisitar->setText(q->fieldByName(u"VISITADO"_s).toString());
        txtObs->setPlainText(q->fieldByName(u"OBS"_s).toString());
        const int tipo = q->fieldByName(u"TIPO"_s).toInt();
        if (rgTipo->itemIndex() != tipo) {
            rgTipo->setItemIndex(tipo);
            rgTipoClick();
        }
        // An empty deadline is day zero of the date scale.
        QDate deadline = q->fieldByName(u"VECTO_INTEGRACAO"_s).toDate();
        if (!deadline.isValid())
            deadline = QDate(1899, 12, 30);
        mskVectoIntegracao->setText(DateText::format(deadline));
        AtivaDesativaVectoIntegracao();

        // A deadline counts from the first moment of its day.
        if (tipo == 1 && deadline.startOfDay() <= QDateTime::currentDateTime())
            Messages::warning(u"Prestador de Serviço com Data de Integração vencida.\n"
                              u"Compareça ao Cadastramento para regularização do seu Cadastro !!!"_s,
                              this);
        txtPessoaVisitar->setFocus(Qt::OtherFocusReason);
        // A restricted visitor is refused whatever invitation there is.
        if (!motivo.isNull()) {
            m_convite = 0;
            AvisaRestricao(motivo.toString());
            return;
        }
        // The registered name is kept, but the invitation's place and host replace those just read
        // from the visitor's record.
        if (recebido) {
            PreencheConvite(m_conviteRecebido, false);
            return;
        }
        // The flag saves a second query: the invitations are read only when CONVIDADO is present
        // and equals 1.
        if (q->fieldIndex(u"CONVIDADO"_s) < 0 || q->fieldByName(u"CONVIDADO"_s).toInt() != 1)
            return;   // no invitation names the visitor
        const Invitations::AtTheDesk convite = ConvitesDoDocumento(documento);
        if (convite.holding.id > 0)
            RecebeConvite(convite.holding, false);
        else if (!convite.reason.isEmpty())
            Messages::warning(convite.reason, this);
    });
    // The returns above leave only the lambda, so each of them still arrives here. A flag left set
    // would block every later lookup.
    m_lookupRunning = false;
}

void TFormPrincipal::LocalizaDocumento(const QString &documento)
{
    txtDocto->setText(documento);
    btnLocalizar->click();
}

void TFormPrincipal::NaoEncontrouVisitante()
{
    Messages::error(u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s, this);
    LimpaVisitante();
    txtNome->setFocus(Qt::OtherFocusReason);
}

// Clears what was entered about the visitor but keeps the document and the photo, so a new visitor
// can be registered under the document just typed. m_convite is left alone too; the callers set
// it.
void TFormPrincipal::LimpaVisitante()
{
    for (QLineEdit *field : {txtNome, txtEmpresa, txtTelefone, txtDoctoComplementar, txtPessoaVisitar,
                             txtPlaca, txtLiberadorPor, txtCracha})
        field->clear();
    txtObs->clear();
}

Invitations::AtTheDesk TFormPrincipal::ConvitesDoDocumento(const QString &documento)
{
    // Without the invitations feature nothing is asked, and the empty result reads as no
    // invitation and no reason.
    if (!DM->FDConn->features().invitations())
        return {};
    const QList<Invitations::Invitation> convites = Invitations::ofDocument(*DM->FDConn, documento);
    if (convites.isEmpty())
        return {};
    // Now is the server's, as for the visit itself.
    const QDateTime agora = DM->FDConn->serverNow();
    return Invitations::atTheDesk(convites, agora.date(), agora.time());
}

// Fills the form and announces the invitation. It serves invitations the lookup found by itself;
// one picked from the list goes straight to PreencheConvite, as the user already knows of it.
void TFormPrincipal::RecebeConvite(const Invitations::Invitation &convite, bool nome)
{
    PreencheConvite(convite, nome);
    Messages::information(u"Visitante esperado: convite de %1 - %2."_s.arg(convite.host, convite.place), this);
}

// Ties the invitation to the visit being entered through m_convite, and copies its place and host.
// The flag nome is true only for a guest without a record, so a registered name is never
// overwritten; with a field limit of 60, a guest name of 75 characters keeps its first 60.
void TFormPrincipal::PreencheConvite(const Invitations::Invitation &convite, bool nome)
{
    m_convite = convite.id;
    if (nome)
        txtNome->setText(convite.guest.left(txtNome->maxLength()));
    DBLookupComboBox_Localidades->setKeyValue(convite.placeId);
    txtPessoaVisitar->setText(convite.host);
    // The car the host said the guest comes in, unless another was typed.
    if (!convite.plate.isEmpty() && txtPlaca->text().isEmpty())
        txtPlaca->setText(convite.plate);
}

void TFormPrincipal::RecebeConviteDaLista(const Invitations::Invitation &convite)
{
    // Forgets an earlier invitation from the list, so that the lookup started below does not
    // mistake it for the current one.
    m_conviteRecebido = Invitations::Invitation();
    if (!convite.document.isEmpty()) {
        txtDocto->setText(convite.document);
        // With a document the ordinary lookup does the rest: it finds the visitor, the restriction
        // and the invitation again from the database.
        btnLocalizar->click();
        return;
    }
    // Without a document: the guest's is typed next, and the lookup keeps it.
    LimpaVisitante();
    // PreencheConvite puts the same id into m_convite. That match is how btnLocalizarClick
    // recognises the invitation once the document has been typed.
    m_conviteRecebido = convite;
    PreencheConvite(convite, true);
    txtDocto->setFocus(Qt::OtherFocusReason);
}

void TFormPrincipal::rgTipoClick()
{
    AtivaDesativaVectoIntegracao();
}

// The deadline is hidden for type 0 and shown for types 1 and 2, while the expiry warning in the
// lookup concerns type 1 alone.
void TFormPrincipal::AtivaDesativaVectoIntegracao()
{
    const bool shown = rgTipo->itemIndex() != 0;
    Label15->setVisible(shown);
    mskVectoIntegracao->setVisible(shown);
}

int TFormPrincipal::numeroDoCracha() const
{
    return VisitRegistration::badgeNumber(txtCracha->text());
}

// Collects what the check needs, then either records the visit or reports the single reason for
// refusal, in most cases moving the focus to the field to correct. A refused form keeps its
// contents.
void TFormPrincipal::btnGravarClick()
{
    using VisitRegistration::Refusal;
    StandardErrorBox::run([this] {
        VisitRegistration::FormState form;
        form.hasPhoto = !imgFotoCapturada->picture().isEmpty();
        form.document = txtDocto->text();
        form.placeShown = DBLookupComboBox_Localidades->currentText();
        form.badgeText = txtCracha->text();
        // isHidden tells whether the box itself was hidden, whatever the state of its parents. A
        // hidden box counts as an empty plate, so leftover text in it is not checked.
        form.plateText = txtPlaca->isHidden() ? QString() : txtPlaca->text();
        const VisitRegistration::Verdict verdict = VisitRegistration::check(*DM, form);
        switch (verdict.refusal) {
        case Refusal::None:
            GravaVisitante();
            break;
        case Refusal::NoPhoto:
            Messages::error(u"A Foto não foi capturada !!!"_s, this);
            break;
        case Refusal::NoDocument:
            Messages::error(u"O número do CPF/RG não pode ser nulo !!!"_s, this);
            txtDocto->setFocus(Qt::OtherFocusReason);
            break;
        case Refusal::NoPlace:
            Messages::error(u"Escolha alguma Localidade para ser Visitada !!!"_s, this);
            DBLookupComboBox_Localidades->showPopup();
            break;
        case Refusal::InvalidBadge:
            Messages::error(u"Número de crachá inválido: informe um número inteiro maior que zero, "
                            u"ou deixe o campo vazio quando nenhum crachá for entregue."_s,
                            this);
            txtCracha->setFocus(Qt::OtherFocusReason);
            break;
        case Refusal::InvalidPlate:
            Messages::error(LicensePlate::invalidMessage(), this);
            txtPlaca->setFocus(Qt::OtherFocusReason);
            break;
        case Refusal::BadgeInUse:
            Messages::error(u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s, this);
            break;
        case Refusal::Restricted:
            RecusaRestricao(verdict.restriction);
            break;
        }
    });
}

bool TFormPrincipal::VerificaCrachaAberto(int cracha)
{
    return VisitRegistration::badgeOpen(*DM, cracha);
}

// Builds the record from the form and stores it. It expects the check in btnGravarClick to have
// passed and runs inside that method's error box, which receives the exceptions it lets through.
void TFormPrincipal::GravaVisitante()
{
    VisitRecord visit;
    visit.photo = imgFotoCapturada->picture().toJpeg();
    visit.deadline = DateText::parse(mskVectoIntegracao->text());
    visit.badge = numeroDoCracha();
    visit.document = txtDocto->text();
    visit.name = txtNome->text();
    visit.company = txtEmpresa->text();
    visit.phone = txtTelefone->text();
    visit.otherDocument = txtDoctoComplementar->text();
    // The place is stored by its key, whereas the check looked at the text shown in the box.
    visit.placeId = DBLookupComboBox_Localidades->keyValue();
    visit.visited = txtPessoaVisitar->text();
    visit.obs = txtObs->toPlainText();
    visit.type = rgTipo->itemIndex();
    visit.gatehouse = lblPortaria->text();
    visit.releasedBy = txtLiberadorPor->text();
    // Both ids are 0 when the visit has no invitation or no release.
    visit.invitation = m_convite;
    visit.releaseRequest = m_liberacao;
    if (!txtPlaca->isHidden())
        visit.plate = txtPlaca->text();

    VisitRegistration::Outcome outcome;
    QDateTime gravadaEm;
    try {
        // Another station may have given out the same badge since the check, so the badge can
        // still be refused here. gravadaEm receives the moment of the visit, which is needed
        // below.
        outcome = VisitRegistration::record(*DM, visit, &gravadaEm);
    } catch (const DatabaseError &e) {
        // Restricted by another station after this desk's own check.
        const auto motivo = AccessRestriction::refusalReason(e);
        // No reason means that the failure was not a restriction; it is passed on to the error box
        // around the caller.
        if (!motivo)
            throw;
        RecusaRestricao(*motivo);
        return;
    }
    if (outcome == VisitRegistration::Outcome::BadgeInUse) {
        Messages::error(u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s, this);
        return;
    }
    Messages::show(MessageKind::Information, u"Visita Registrado com sucesso !!!"_s, QMessageBox::Ok, this,
                   u"Salvar"_s);
    // The visit is stored in this case too, only without its invitation, so the success message
    // comes first and the explanation follows.
    if (outcome == VisitRegistration::Outcome::RegisteredWithoutInvitation) {
        // Why, at the visit's own date and time.
        const Invitations::Invitation convite = Invitations::byId(*DM->FDConn, m_convite);
        const QDate dia = gravadaEm.date();
        const Invitations::State estado = Invitations::stateAt(convite, dia, gravadaEm.time());
        // Holding again now, it was used up by a desk that was a moment ahead.
        const QString motivo = estado == Invitations::State::Holds
                                   ? Invitations::reason(Invitations::State::UsedUp, convite, dia)
                                   : Invitations::reason(estado, convite, dia);
        Messages::warning(u"Visita registrada sem convite: "_s + motivo, this);
    }
    // Comes last because the code above still reads m_convite, which this resets to 0. The early
    // returns skip it and leave the form filled for another try.
    LimpaDados();
}

void TFormPrincipal::AvisaRestricao(const QString &motivo)
{
    Messages::warning(u"ATENÇÃO - Visitante com restrição de acesso:\n"_s + motivo, this);
}

void TFormPrincipal::RecusaRestricao(const QString &motivo)
{
    Messages::error(u"ACESSO RESTRITO - "_s + motivo + u"\nVisita não registrada."_s, this);
}

// Prepares the form for the next visitor. Beyond LimpaVisitante it drops the document, the photo,
// the invitation and the release, so that none of them passes to someone else's visit.
void TFormPrincipal::LimpaDados()
{
    for (QLineEdit *field : {txtDocto, txtNome, txtEmpresa, txtTelefone, txtDoctoComplementar,
                             txtPessoaVisitar, txtPlaca, txtLiberadorPor, txtCracha})
        field->clear();
    txtObs->clear();
    imgFotoCapturada->clear();
    m_convite = 0;
    m_conviteRecebido = Invitations::Invitation();
    m_liberacao = 0;
    txtDocto->setFocus(Qt::OtherFocusReason);
}

void TFormPrincipal::btnEtiquetaClick()
{
    if (txtDocto->text().isEmpty()) {
        Messages::information(u"Coloque algum Nro de Docto que já esteja cadastrado. !!!"_s, this);
        txtDocto->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([this] { Etiqueta_Zebra(); });
}

void TFormPrincipal::Etiqueta_Zebra()
{
    // The label is made from what the form shows, without a database query, and carries this
    // computer's date rather than the server's.
    LabelZebra::Values values;
    values.document = txtDocto->text();
    values.name = txtNome->text();
    values.place = DBLookupComboBox_Localidades->currentText();
    values.date = QDate::currentDate();
    // Stays in force until the method ends, so the wait cursor covers both building the label and
    // sending it.
    WaitCursor wait;
    LabelOutput::send(PortaEtiqueta, LabelZebra::build(values));
}

void TFormPrincipal::btnFichaVisitasClick()
{
    if (txtDocto->text().isEmpty()) {
        Messages::information(u"Coloque algum Nro de Docto que já esteja cadastrado. !!!"_s, this);
        txtDocto->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([this] {
        FichaDeVisitas::imprime(txtDocto->text(), this);
        // Reached only when the visit sheet ran without an exception; after a failure the form
        // keeps its contents.
        LimpaDados();
    });
}

// A release request needs a name and a place. A name made only of spaces does not count, because
// the text is trimmed first.
void TFormPrincipal::AtivaPedirLiberacao()
{
    btnPedirLiberacao->setEnabled(!txtNome->text().trimmed().isEmpty()
                                  && !DBLookupComboBox_Localidades->currentText().isEmpty());
}

void TFormPrincipal::btnPedirLiberacaoClick()
{
    if (!DM)
        return;
    const int local = DBLookupComboBox_Localidades->keyValue().toInt();
    QList<ReleaseRequests::Host> anfitrioes;
    // A failed query has been reported by the error box, so the method stops here. An empty list
    // after this point therefore means that the place has no hosts on the portal.
    if (!StandardErrorBox::run([&] { anfitrioes = ReleaseRequests::hostsOf(*DM->FDConn, local); }))
        return;
    if (anfitrioes.isEmpty()) {
        Messages::warning(u"Nenhum anfitrião deste local usa o portal: use o interfone."_s, this);
        return;
    }
    ReleaseRequests::Request pedido;
    pedido.placeId = local;
    pedido.gatehouse = lblPortaria->text();
    pedido.name = txtNome->text();
    pedido.document = Remove(txtDocto->text());
    pedido.company = txtEmpresa->text();
    const Picture foto = imgFotoCapturada->picture();
    // The function captures this method's local variables by reference, so it has to be called
    // before the method returns. The photo is encoded only when there is one; otherwise
    // pedido.photo keeps its initial value.
    openModalWindow(FormLiberacao, u"Erro ao tentar exibir o Formulário de Pedido de Liberação !!"_s, [&] {
        if (!foto.isEmpty())
            pedido.photo = foto.toJpeg();
        auto *window = new TFormLiberacao(*DM->FDConn, pedido, anfitrioes, foto, TempoLiberacao, this);
        // When a host agrees, the window reports the request's id and the host's name to
        // RecebeLiberacao.
        connect(window, &TFormLiberacao::liberado, this, &TFormPrincipal::RecebeLiberacao);
        return window;
    });
}

void TFormPrincipal::RecebeLiberacao(int pedido, const QString &anfitriao)
{
    // Kept for the visit record until the form is cleared or another lookup resets it to 0.
    m_liberacao = pedido;
    // "(portal)" as written, past the field's upper-casing: it tells at a
    // glance that nobody typed the name.
    const QString portal = u" (portal)"_s;
    const QValidator *const maiusculas = txtLiberadorPor->validator();
    txtLiberadorPor->setValidator(nullptr);
    // The host's name is shortened, never the mark: with a limit of 50 and the 9 characters of "
    // (portal)", the first 41 characters of the name remain.
    txtLiberadorPor->setText(anfitriao.left(txtLiberadorPor->maxLength() - portal.size()) + portal);
    // Taking the validator off did not delete it, so the same object goes back and typed names are
    // upper-cased again.
    txtLiberadorPor->setValidator(maiusculas);
}
