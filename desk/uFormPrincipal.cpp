#include "desk/uFormPrincipal.h"

#include "desk/VisitRegistration.h"

#include "data/AccessRestriction.h"
#include "data/DatabaseError.h"
#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/StationFile.h"
#include "data/U_DM.h"
#include "data/WaitCursor.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/devices/LabelQueue.h"
#include "desk/devices/LabelZebra.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/devices/PictureBox.h"
#include "desk/devices/TVideoImage.h"
#include "ui/Messages.h"
#include "ui/DateText.h"
#include "ui/EnterKeyRule.h"
#include "ui/FieldExit.h"
#include "ui/HelpManual.h"
#include "ui/ModalWindow.h"
#include "ui/ScrollingForm.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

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
    if (FormPrincipal == this)
        FormPrincipal = nullptr;
}

void TFormPrincipal::FormCreate()
{
    // Camera set-up: the webcam box's own bitmap is the display surface.
    Activated = false;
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
    TextFieldValidator::apply(txtDocto, Case::Upper, 20);
    TextFieldValidator::apply(txtNome, Case::Upper, 60);
    TextFieldValidator::apply(txtEmpresa, Case::Upper, 60);
    TextFieldValidator::apply(txtTelefone, Case::AsTyped, 30);
    TextFieldValidator::apply(txtDoctoComplementar, Case::Upper, 20);
    TextFieldValidator::apply(txtPessoaVisitar, Case::Upper, 30);
    TextFieldValidator::apply(txtLiberadorPor, Case::Upper, 50);
    TextFieldValidator::apply(txtCracha, Case::Upper, 13);

    // The device box shows its design text until the webcams are listed.
    ComboBox1->setEditText(u"ComboBox1"_s);

    mskVectoIntegracao->setInputMask(u"00/00/9999;_"_s);
    mskVectoIntegracao->setText(u"31/12/2020"_s);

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
                              txtPessoaVisitar, txtLiberadorPor, txtCracha, txtObs};
    for (QAbstractButton *b : rgTipo->buttons())
        order.append(b);
    order.append(mskVectoIntegracao);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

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
    connect(btnBaixa, &QPushButton::clicked, this, [this] {
        openModalWindow(FormCrachasAbertos, this, u"Erro ao tentar exibir o Formulário de Baixa de Crachas !!"_s);
    });
    connect(btnFichaVisitas, &QPushButton::clicked, this, &TFormPrincipal::btnFichaVisitasClick);
    connect(btnRelatorios, &QPushButton::clicked, this, [this] {
        openModalWindow(Form_Relatorios, this, u"Erro ao tentar exibir o Formulário de Relatórios !!"_s);
    });
    connect(btnLocalizaNome, &QPushButton::clicked, this, [this] {
        openModalWindow(Form_LocalizaPorNome, this,
                        u"Erro ao tentar exibir o Formulário de Localização por Nomes !!"_s);
    });
    connect(rgTipo, &RadioGroup::itemClicked, this, &TFormPrincipal::rgTipoClick);
    FieldExit::install(txtDocto, [this] { txtDoctoExit(); });

    EnterKeyRule::install(this);
    HelpManual::install(this, HelpManual::operatorManual());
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
    }
    lblPortaria->setText(NomePortaria);
    if (ImprimeEtiqueta == u"SIM"_s)
        btnEtiqueta->setVisible(true);
    VideoImage->setBackends(TVideoImage::systemBackends(CameraDemonstracao == u"SIM"_s));
}

void TFormPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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

void TFormPrincipal::FormActivate()
{
    if (Activated)
        return;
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
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const int selected = ComboBox1->currentIndex();
        if (selected >= 0 && ComboBox1->currentText() == ComboBox1->itemText(selected))
            name = ComboBox1->itemText(selected);
        const int result = VideoImage->VideoStart(name);
        btnStop->setEnabled(true);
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
    lblSize->setText(u"Tamanho do Vídeo %1 x %2"_s.arg(VideoImage->fWidth()).arg(VideoImage->fHeight()));
    QStringList sizes;
    VideoImage->GetListOfSupportedVideoSizes(sizes);
    {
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

void TFormPrincipal::CapturaFoto()
{
    QImage frame;
    VideoImage->GetBitmap(frame);
    // No frame ever arrived: nothing to keep as a photo.
    if (frame.isNull() || frame.width() == 0 || frame.height() == 0)
        return;
    imgFotoCapturada->resize(frame.width(), frame.height());
    imgFotoCapturada->setPicture(Picture::fromBitmap(frame));
}

void TFormPrincipal::imgWebCamDblClick()
{
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    const QString path = OpenDialog1->selectedFiles().constFirst();

    StandardErrorBox::run([&] { imgFotoCapturada->setPicture(Picture::fromFile(path)); });
}

void TFormPrincipal::BuscaFoto(const QVariant &Field, PictureBox *Img)
{
    if (Field.isNull())
        return;
    const QByteArray bytes = Field.toByteArray();
    if (bytes.isEmpty())
        return;
    // A box that shows the picture unscaled needs only its own area decoded.
    Img->setPicture(Picture::fromJpeg(bytes, Img->stretch() ? QSize() : Img->size()));
}

void TFormPrincipal::FormShow()
{
    if (!DM || DM->qryLocalidades->isActive())
        return;
    StandardErrorBox::run([] { DM->qryLocalidades->open(); });
}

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

void TFormPrincipal::txtDoctoExit()
{
    // The lookup moves the focus itself: that move starts no second lookup.
    if (!m_lookupRunning)
        btnLocalizar->click();
}

QString TFormPrincipal::Remove(const QString &text)
{
    return VisitRegistration::normalisedDocument(text);
}

void TFormPrincipal::btnLocalizarClick()
{
    if (m_lookupRunning || !DM)
        return;
    m_lookupRunning = true;
    StandardErrorBox::run([this] {
        FDQuery *q = DM->qryLocaliza;
        const QString documento = Remove(txtDocto->text());
        q->close();
        q->setParam(0, documento);
        q->open();
        q->first();
        if (q->isEmpty()) {
            NaoEncontrouVisitante();
            if (const auto motivo = AccessRestriction::reason(*DM->qryRestricao, documento))
                AvisaRestricao(*motivo);
            return;
        }
        const QVariant motivo = q->fieldByName(u"MOTIVO_RESTRICAO"_s);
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
        if (!motivo.isNull())
            AvisaRestricao(motivo.toString());
    });
    m_lookupRunning = false;
}

void TFormPrincipal::NaoEncontrouVisitante()
{
    Messages::error(u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s, this);
    for (QLineEdit *field : {txtNome, txtEmpresa, txtTelefone, txtDoctoComplementar, txtPessoaVisitar,
                             txtLiberadorPor, txtCracha})
        field->clear();
    txtObs->clear();
    txtNome->setFocus(Qt::OtherFocusReason);
}

void TFormPrincipal::rgTipoClick()
{
    AtivaDesativaVectoIntegracao();
}

void TFormPrincipal::AtivaDesativaVectoIntegracao()
{
    const bool shown = rgTipo->itemIndex() != 0;
    Label15->setVisible(shown);
    mskVectoIntegracao->setVisible(shown);
}

int TFormPrincipal::numeroDoCracha() const
{
    const QString text = txtCracha->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

void TFormPrincipal::btnGravarClick()
{
    if (imgFotoCapturada->picture().isEmpty()) {
        Messages::error(u"A Foto não foi capturada !!!"_s, this);
        return;
    }
    QString document = txtDocto->text();
    while (!document.isEmpty() && document.front() <= u' ')
        document.remove(0, 1);
    while (!document.isEmpty() && document.back() <= u' ')
        document.chop(1);
    if (document.isEmpty()) {
        Messages::error(u"O número do CPF/RG não pode ser nulo !!!"_s, this);
        txtDocto->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (DBLookupComboBox_Localidades->currentText().isEmpty()) {
        Messages::error(u"Escolha alguma Localidade para ser Visitada !!!"_s, this);
        DBLookupComboBox_Localidades->showPopup();
        return;
    }
    const int cracha = numeroDoCracha();
    if (cracha < 0) {
        Messages::error(u"Número de crachá inválido: informe um número inteiro maior que zero, "
                        u"ou deixe o campo vazio quando nenhum crachá for entregue."_s,
                        this);
        txtCracha->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([&] {
        if (cracha > 0 && VerificaCrachaAberto(cracha)) {
            Messages::error(u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s, this);
            return;
        }
        if (const auto motivo = AccessRestriction::reason(*DM->qryRestricao, Remove(txtDocto->text()))) {
            RecusaRestricao(*motivo);
            return;
        }
        GravaVisitante();
    });
}

bool TFormPrincipal::VerificaCrachaAberto(int cracha)
{
    return VisitRegistration::badgeOpen(*DM, cracha);
}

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
    visit.placeId = DBLookupComboBox_Localidades->keyValue();
    visit.visited = txtPessoaVisitar->text();
    visit.obs = txtObs->toPlainText();
    visit.type = rgTipo->itemIndex();
    visit.gatehouse = lblPortaria->text();
    visit.releasedBy = txtLiberadorPor->text();

    VisitRegistration::Outcome outcome;
    try {
        outcome = VisitRegistration::record(*DM, visit);
    } catch (const DatabaseError &e) {
        // Restricted by another station after this desk's own check.
        const auto motivo = AccessRestriction::refusalReason(e);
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

void TFormPrincipal::LimpaDados()
{
    for (QLineEdit *field : {txtDocto, txtNome, txtEmpresa, txtTelefone, txtDoctoComplementar,
                             txtPessoaVisitar, txtLiberadorPor, txtCracha})
        field->clear();
    txtObs->clear();
    imgFotoCapturada->clear();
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
    LabelZebra::Values values;
    values.document = txtDocto->text();
    values.name = txtNome->text();
    values.place = DBLookupComboBox_Localidades->currentText();
    values.date = QDate::currentDate();
    WaitCursor wait;
    const QByteArray label = LabelZebra::build(values);
    QString queue;
    if (LabelQueue::isQueue(PortaEtiqueta, &queue))
        LabelQueue::send(queue, label);
    else
        LabelZebra::write(PortaEtiqueta, label);
}

void TFormPrincipal::btnFichaVisitasClick()
{
    if (txtDocto->text().isEmpty()) {
        Messages::information(u"Coloque algum Nro de Docto que já esteja cadastrado. !!!"_s, this);
        txtDocto->setFocus(Qt::OtherFocusReason);
        return;
    }
    StandardErrorBox::run([this] {
        FDQuery *q = DM->qryVisitasDoVisitante;
        q->close();
        // Searched as the lookup stores documents, punctuation removed.
        q->setParam(0, Remove(txtDocto->text()));
        q->setParam(1, DateText::parse(u"01/01/2000"_s));
        q->setParam(2, QDate::currentDate());
        q->open();
        q->first();
        if (!q->isEmpty()) {
            const Report::Renderer report(ReportLayouts::fichaDoVisitante(), DM->DS_VisitasDoVisitante);
            ReportPreview(report, this).exec();
        } else {
            Messages::information(u"Não foi encontra registro de Visita com este CPF/RG !!!"_s, this);
        }
        LimpaDados();
    });
}
