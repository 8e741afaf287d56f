#include "desk/uFormPrincipal.h"

#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/StationFile.h"
#include "data/U_DM.h"
#include "ui/EnterKeyRule.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>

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
    }
    lblPortaria->setText(NomePortaria);
    if (ImprimeEtiqueta == u"SIM"_s)
        btnEtiqueta->setVisible(true);
}

void TFormPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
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
