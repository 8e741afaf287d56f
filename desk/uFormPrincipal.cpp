#include "desk/uFormPrincipal.h"

#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/StationFile.h"
#include "data/U_DM.h"
#include "data/WaitCursor.h"
#include "desk/devices/PictureBox.h"
#include "desk/devices/TVideoImage.h"
#include "ui/Messages.h"
#include "ui/EnterKeyRule.h"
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
    // Matching ignores case, as the file systems of the original stations do.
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

    EnterKeyRule::install(this);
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
    Img->setPicture(Picture::fromJpeg(bytes));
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
