/*
 * Lists the parcels waiting at a gatehouse and opens a small dialog for each thing that can happen
 * to one: received, handed over or given back. The list window keeps the parcels in m_encomendas
 * and their texts in m_modelo, row for row, and LeEncomendas refills both from the data layer.
 * Each action works on the row chosen, runs its dialog to the end and then reads the list again,
 * so the grid shows what the database says and not what the dialog assumed. Work on the database
 * runs inside StandardErrorBox::run, so that a failure is handled there and does not travel
 * through Qt's event loop.
 */
#include "desk/parcels/uFormEncomendas.h"

#include "data/DateText.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/U_DM.h"
#include "desk/devices/LabelOutput.h"
#include "desk/devices/LabelZebra.h"
#include "desk/devices/QrReader.h"
#include "ui/DBGrid.h"
#include "ui/Messages.h"
#include "ui/Picture.h"
#include "ui/PictureBox.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"
#include "ui/TextFieldValidator.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

TFormEncomendas *FormEncomendas = nullptr;

namespace {

// A parcel waiting longer than this many days is shown in red.
constexpr int diasEmVermelho = 7;

// Auto-default is turned off because a QDialog otherwise lets Enter in a text field press one of
// its buttons, which here could store or hand over a parcel halfway through the typing.
QPushButton *botao(const QString &nome, const QString &texto, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}

// Gives back the same pointer in its own type, so a widget can be created, named and assigned to
// its member in one expression.
template <typename W>
W *nomeado(W *widget, const QString &nome)
{
    widget->setObjectName(nome);
    return widget;
}

// The date comes in the desk's usual format, the time in 24 hours without seconds: five past two
// in the afternoon ends in 14:05.
QString recebidaEm(const QDateTime &quando)
{
    return DateText::format(quando.date()) + u' ' + quando.time().toString(u"HH:mm"_s);
}

// The sentence for the operator a rule of the data layer gives.
bool recusado(const std::invalid_argument &e, QWidget *parent)
{
    Messages::error(QString::fromStdString(e.what()), parent);
    return false;
}

// Shown when handOver or giveBack answers false: no error happened, but the parcel had left the
// waiting state before this desk got to it.
const QString jaNaoAguarda =
    u"Esta encomenda não está mais aguardando: já foi entregue ou devolvida (talvez por outra portaria)."_s;

} // namespace

// Builds the list window without reading a parcel: the first reading comes with showEvent. The 7
// columns of the model have to agree with the header labels, the grid's column list and the texts
// LeEncomendas puts in a row.
TFormEncomendas::TFormEncomendas(const QString &portaria, const QString &etiqueta, FrameSource frames,
                                 QWidget *parent)
    : QDialog(parent)
    , m_portaria(portaria)
    , m_etiqueta(etiqueta)
    , m_frames(std::move(frames))
    , m_modelo(new QStandardItemModel(0, 7, this))
{
    setObjectName(u"TFormEncomendas"_s);
    setWindowTitle(u"Encomendas"_s);
    // CustomizeWindowHint drops the default decorations, so the window has just the title and the
    // close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *busca = new QLabel(u"Localizar (rastreio, local, destinatário ou código de retirada):"_s, this);
    txtBuscaEncomenda = nomeado(new QLineEdit(this), u"txtBuscaEncomenda"_s);
    TextFieldValidator::apply(txtBuscaEncomenda, TextFieldValidator::Case::Upper, 40);
    gridEncomendas = nomeado(new QTableView(this), u"gridEncomendas"_s);
    btnReceberEncomenda = botao(u"btnReceberEncomenda"_s, u"Receber Encomenda"_s, this);
    btnEntregarEncomenda = botao(u"btnEntregarEncomenda"_s, u"Entregar"_s, this);
    btnDevolverEncomenda = botao(u"btnDevolverEncomenda"_s, u"Devolver"_s, this);
    btnFecharEncomendas = botao(u"btnFecharEncomendas"_s, u"Fechar"_s, this);

    // These labels are the column names that DBGrid::configure is given below, with the title and
    // width of each; a column added or renamed here must change there as well.
    m_modelo->setHorizontalHeaderLabels(
        {u"RECEBIDA"_s, u"LOCAL"_s, u"DESTINATARIO"_s, u"TRANSPORTADORA"_s, u"RASTREIO"_s, u"GUARDA"_s, u"DIAS"_s});
    DBGrid::configure(gridEncomendas, m_modelo,
                      {{u"RECEBIDA"_s, u"Recebida"_s, 110},
                       {u"LOCAL"_s, u"Local"_s, 170},
                       {u"DESTINATARIO"_s, u"Destinatário"_s, 200},
                       {u"TRANSPORTADORA"_s, u"Transportadora"_s, 120},
                       {u"RASTREIO"_s, u"Rastreio"_s, 140},
                       {u"GUARDA"_s, u"Prateleira"_s, 90},
                       {u"DIAS"_s, u"Dias"_s, 50}});
    // The colour is worked out from the list and not from the text in the DIAS column: 7 days
    // keeps the normal colour, 8 days turns red, and an invalid QColor means no colour of its own.
    // The check on the size matters while LeEncomendas runs, when a shorter list may already be in
    // place and the old rows still in the grid.
    DBGrid::setRowTextColour(gridEncomendas, [this](int row) {
        return row < m_encomendas.size() && m_encomendas.at(row).daysWaiting > diasEmVermelho ? QColor(Qt::red)
                                                                                             : QColor();
    });

    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {btnReceberEncomenda, btnEntregarEncomenda, btnDevolverEncomenda})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btnFecharEncomendas);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(busca);
    layout->addWidget(txtBuscaEncomenda);
    layout->addWidget(gridEncomendas, 1);
    layout->addLayout(botoes);
    resize(920, 520);

    TabOrder::set({txtBuscaEncomenda, gridEncomendas, btnReceberEncomenda, btnEntregarEncomenda,
                   btnDevolverEncomenda, btnFecharEncomendas});
    // Every change of the text queries the database again; there is no delay and no filtering of
    // the rows already read.
    connect(txtBuscaEncomenda, &QLineEdit::textChanged, this, [this] { StandardErrorBox::run([this] { LeEncomendas(); }); });
    connect(btnReceberEncomenda, &QPushButton::clicked, this, &TFormEncomendas::btnReceberEncomendaClick);
    connect(btnEntregarEncomenda, &QPushButton::clicked, this, &TFormEncomendas::btnEntregarEncomendaClick);
    connect(btnDevolverEncomenda, &QPushButton::clicked, this, &TFormEncomendas::btnDevolverEncomendaClick);
    connect(btnFecharEncomendas, &QPushButton::clicked, this, &QDialog::reject);
    txtBuscaEncomenda->setFocus();
}

// A spontaneous show comes from the window system, for instance when the window is restored after
// being minimised. Only a show asked for by the program reads the list; the focus goes back to the
// search box in both cases.
void TFormEncomendas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        StandardErrorBox::run([this] { LeEncomendas(); });
    txtBuscaEncomenda->setFocus(Qt::OtherFocusReason);
}

// Refills the list and the grid from the database for the text now in the search box. The
// selection is carried over by parcel id, because the same parcel may stand in another row
// afterwards.
void TFormEncomendas::LeEncomendas()
{
    // Taken before the list is replaced, since the selected row is an index into the old list. 0
    // stands for nothing selected.
    const int escolhida = encomendaEscolhida() >= 0 ? m_encomendas.at(encomendaEscolhida()).id : 0;
    // If this throws, the assignment does not happen and the grid has not been touched, so the old
    // list and the old rows still match.
    m_encomendas = Parcels::waiting(*DM->FDConn, txtBuscaEncomenda->text());
    // Removes the rows only: clear() would take the header labels and the columns away too.
    m_modelo->removeRows(0, m_modelo->rowCount());
    for (const Parcels::Parcel &e : std::as_const(m_encomendas)) {
        QList<QStandardItem *> linha;
        // The order of these texts is the order of the columns, RECEBIDA to DIAS.
        for (const QString &texto : {recebidaEm(e.receivedAt), e.place, e.recipient, e.carrier, e.tracking, e.shelf,
                                     QString::number(e.daysWaiting)})
            linha.append(new QStandardItem(texto));
        // The model takes ownership of the items, so nothing here deletes them.
        m_modelo->appendRow(linha);
    }
    // Finds the parcel chosen before by its id. When it is gone, handed over or filtered out by
    // the search, no row is selected and Entregar and Devolver ask for a choice again.
    for (int row = 0; row < m_encomendas.size(); ++row)
        if (m_encomendas.at(row).id == escolhida)
            gridEncomendas->selectRow(row);
}

// Gives the row of the chosen parcel, an index into m_encomendas and not an id, or -1 when nothing
// is selected. The row is checked against the list because the selection belongs to the model,
// which is refilled after the list.
int TFormEncomendas::encomendaEscolhida() const
{
    const QModelIndexList rows = gridEncomendas->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_encomendas.size())
        return -1;
    return rows.first().row();
}

// Runs the receiving dialog and, once it has stored a parcel, prints the shelf label, tells the
// pickup code and refreshes the list. Closing the dialog without storing leaves everything as it
// was.
void TFormEncomendas::btnReceberEncomendaClick()
{
    TFormEncomenda janela(m_portaria, m_frames, this);
    if (janela.exec() != QDialog::Accepted)
        return;
    // A reference into the dialog, valid because janela lives until the end of this method.
    const Parcels::Parcel &e = janela.recebida();
    // The parcel is stored: a label that cannot be printed is said, and the
    // parcel stays received.
    StandardErrorBox::run([&] {
        LabelZebra::ShelfValues etiqueta;
        etiqueta.parcel = e.id;
        etiqueta.place = e.place;
        etiqueta.recipient = e.recipient;
        etiqueta.received = e.receivedAt;
        etiqueta.shelf = e.shelf;
        etiqueta.volumes = e.volumes;
        LabelOutput::send(m_etiqueta, LabelZebra::buildShelf(etiqueta));
    });
    // Stands outside the guarded printing above, so the operator still gets the pickup code when
    // the label fails. The grid has no column for that code.
    Messages::information(u"Encomenda %1 recebida para %2. Código de retirada: %3"_s.arg(
                              QString::number(e.id), e.recipient, janela.codigoRetirada()),
                          this);
    // The search text still applies: a new parcel that does not match it is stored but not listed.
    StandardErrorBox::run([this] { LeEncomendas(); });
}

void TFormEncomendas::btnEntregarEncomendaClick()
{
    const int row = encomendaEscolhida();
    if (row < 0) {
        Messages::error(u"Escolha a encomenda a entregar !!!"_s, this);
        return;
    }
    // The dialog is given the gatehouse too, which handOver records with the delivery. It does the
    // whole hand-over by itself, so its result is not looked at here.
    TFormEntregaEncomenda janela(m_encomendas.at(row), m_portaria, this);
    janela.exec();
    // Read again even after a cancel: another gatehouse may have dealt with a parcel while the
    // dialog was open.
    StandardErrorBox::run([this] { LeEncomendas(); });
}

// Unlike the other two dialogs, the one for returns only collects the reason; the check of it and
// the call to the data layer are attached to its button here.
void TFormEncomendas::btnDevolverEncomendaClick()
{
    const int row = encomendaEscolhida();
    if (row < 0) {
        Messages::error(u"Escolha a encomenda a devolver !!!"_s, this);
        return;
    }
    // A copy, so that the parcel does not depend on m_encomendas staying unchanged while the
    // dialog runs its own event loop.
    const Parcels::Parcel encomenda = m_encomendas.at(row);
    TFormDevolucaoEncomenda janela(encomenda, this);
    // The locals are captured by reference, which holds because exec() below returns before they
    // go out of scope. The dialog is the context object, so the connection ends with it.
    connect(janela.btnConfirmarDevolucao, &QPushButton::clicked, &janela, [&] {
        const QString motivo = janela.txtMotivoDevolucao->text().trimmed();
        if (motivo.isEmpty()) {
            Messages::error(u"Informe o motivo da devolução !!!"_s, &janela);
            janela.txtMotivoDevolucao->setFocus();
            return;
        }
        // Two outcomes are kept apart: an exception makes run() answer false and leaves the dialog
        // open with the reason typed, while devolvida staying false means that the parcel was no
        // longer waiting.
        bool devolvida = false;
        if (!StandardErrorBox::run([&] { devolvida = Parcels::giveBack(*DM->FDConn, encomenda.id, motivo, m_portaria); }))
            return;
        if (!devolvida)
            Messages::warning(jaNaoAguarda, &janela);
        // Closes also after the warning, as trying again could not help; the list read next shows
        // where things stand.
        janela.accept();
    });
    janela.exec();
    StandardErrorBox::run([this] { LeEncomendas(); });
}

// Builds the receiving form, fills the places from the query the data module already holds, and
// starts watching the camera when there is a source of frames. Hosts are not loaded until a place
// is chosen.
TFormEncomenda::TFormEncomenda(const QString &portaria, TFormEncomendas::FrameSource frames, QWidget *parent)
    : QDialog(parent)
    , m_portaria(portaria)
    , m_frames(std::move(frames))
{
    setObjectName(u"TFormEncomenda"_s);
    setWindowTitle(u"Receber Encomenda"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    cboLocalEncomenda = nomeado(new QComboBox(this), u"cboLocalEncomenda"_s);
    cboAnfitriaoEncomenda = nomeado(new QComboBox(this), u"cboAnfitriaoEncomenda"_s);
    txtDestinatario = nomeado(new QLineEdit(this), u"txtDestinatario"_s);
    TextFieldValidator::apply(txtDestinatario, TextFieldValidator::Case::Upper, 60);
    cboTransportadora = nomeado(new QComboBox(this), u"cboTransportadora"_s);
    // The usual carriers are suggestions: any other name may be typed. Index -1 leaves the box
    // blank, so the first carrier is not stored by accident.
    cboTransportadora->setEditable(true);
    cboTransportadora->addItems(Parcels::usualCarriers());
    cboTransportadora->setCurrentIndex(-1);
    cboTransportadora->lineEdit()->setMaxLength(40);
    txtRastreio = nomeado(new QLineEdit(this), u"txtRastreio"_s);
    TextFieldValidator::apply(txtRastreio, TextFieldValidator::Case::Upper, 40);
    spnVolumes = nomeado(new QSpinBox(this), u"spnVolumes"_s);
    // At least one volume: raising the minimum to 1 also moves the starting value from 0 to 1.
    spnVolumes->setRange(1, 99);
    txtLocalGuarda = nomeado(new QLineEdit(this), u"txtLocalGuarda"_s);
    TextFieldValidator::apply(txtLocalGuarda, TextFieldValidator::Case::Upper, 30);
    txtObsEncomenda = nomeado(new QPlainTextEdit(this), u"txtObsEncomenda"_s);
    // Tab leaves the remarks for the next field instead of writing a tab character into them.
    txtObsEncomenda->setTabChangesFocus(true);
    txtObsEncomenda->setFixedHeight(54);
    imgFotoEncomenda = nomeado(new PictureBox(this), u"imgFotoEncomenda"_s);
    imgFotoEncomenda->setFixedSize(160, 120);
    imgFotoEncomenda->setStretch(true);
    btnFotoEncomenda = botao(u"btnFotoEncomenda"_s, u"Capturar Foto"_s, this);
    btnGravarEncomenda = botao(u"btnGravarEncomenda"_s, u"Gravar"_s, this);
    btnCancelarEncomenda = botao(u"btnCancelarEncomenda"_s, u"Cancelar"_s, this);

    auto *campos = new QFormLayout;
    campos->addRow(u"Local:"_s, cboLocalEncomenda);
    campos->addRow(u"Anfitrião:"_s, cboAnfitriaoEncomenda);
    campos->addRow(u"Destinatário:"_s, txtDestinatario);
    campos->addRow(u"Transportadora:"_s, cboTransportadora);
    campos->addRow(u"Rastreio (digite ou mostre a etiqueta à câmera):"_s, txtRastreio);
    campos->addRow(u"Volumes:"_s, spnVolumes);
    campos->addRow(u"Prateleira:"_s, txtLocalGuarda);
    campos->addRow(u"Observações:"_s, txtObsEncomenda);
    auto *foto = new QVBoxLayout;
    foto->addWidget(imgFotoEncomenda);
    foto->addWidget(btnFotoEncomenda);
    foto->addStretch();
    auto *corpo = new QHBoxLayout;
    corpo->addLayout(campos, 1);
    corpo->addLayout(foto);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGravarEncomenda);
    botoes->addWidget(btnCancelarEncomenda);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(corpo);
    layout->addLayout(botoes);
    resize(760, 420);

    // The places as the main window lists them.
    FDQuery *locais = DM->qryLocalidades;
    // If the query is not open the loop does not run and the box stays empty; Gravar then refuses,
    // as no place can be chosen. The id travels as the item's data and is read back with
    // currentData().
    for (int row = 0; locais->isActive() && row < locais->recordCount(); ++row)
        cboLocalEncomenda->addItem(locais->value(row, u"LOCALIDADE"_s).toString(), locais->value(row, u"ID"_s));
    // Adding the first item to a combo box selects it, so the selection is undone here and the
    // signal is connected only afterwards. In the opposite order, filling the box would already
    // load the hosts of the first place.
    cboLocalEncomenda->setCurrentIndex(-1);
    connect(cboLocalEncomenda, &QComboBox::currentIndexChanged, this, [this] { LeAnfitrioes(); });

    TabOrder::set({cboLocalEncomenda, cboAnfitriaoEncomenda, txtDestinatario, cboTransportadora, txtRastreio,
                   spnVolumes, txtLocalGuarda, txtObsEncomenda, btnFotoEncomenda, btnGravarEncomenda,
                   btnCancelarEncomenda});
    connect(btnFotoEncomenda, &QPushButton::clicked, this, &TFormEncomenda::btnFotoEncomendaClick);
    connect(btnGravarEncomenda, &QPushButton::clicked, this, &TFormEncomenda::btnGravarEncomendaClick);
    connect(btnCancelarEncomenda, &QPushButton::clicked, this, &QDialog::reject);
    // The label's barcode, read from the webcam's frames while the window
    // is open.
    if (m_frames) {
        // Owned by this dialog, so the watching ends when the dialog is destroyed. Without a frame
        // source there is no watcher and the code is typed.
        m_leitor = new QrWatcher(m_frames, this, true);
        connect(m_leitor, &QrWatcher::codeRead, this, &TFormEncomenda::CodigoLido);
    }
    cboLocalEncomenda->setFocus();
}

// Rebuilds the list of hosts each time the place changes, so a host of the place chosen before
// cannot stay selected.
void TFormEncomenda::LeAnfitrioes()
{
    cboAnfitriaoEncomenda->clear();
    m_anfitrioes.clear();
    // Nobody chosen: the recipient is the name typed.
    cboAnfitriaoEncomenda->addItem(QString(), 0);
    // With no place chosen currentData() is invalid and becomes 0. That case, and a database
    // without host accounts, leaves only the blank entry, and the recipient has to be typed.
    const int local = cboLocalEncomenda->currentData().toInt();
    if (local <= 0 || !DM->FDConn->features().hostAccounts())
        return;
    StandardErrorBox::run([&] {
        // The active hosts of all places are read and those of this place picked out here.
        for (const Invitations::Host &h : Invitations::activeHosts(*DM->FDConn))
            if (h.placeId == local)
                cboAnfitriaoEncomenda->addItem(h.name, h.id);
    });
}

// Replaces whatever stands in the tracking field with the code read, normalised first and then cut
// to the field's length. The beep tells the operator, who may be looking at the parcel and not at
// the screen.
void TFormEncomenda::CodigoLido(const QString &texto)
{
    QApplication::beep();
    txtRastreio->setText(Parcels::normalTracking(texto).left(txtRastreio->maxLength()));
}

void TFormEncomenda::btnFotoEncomendaClick()
{
    // No frame source and a camera that is not running both end as a null image, so one test and
    // one message serve for the two.
    const QImage frame = m_frames ? m_frames() : QImage();
    if (frame.isNull()) {
        Messages::error(u"A câmera não está ligada: clique em Iniciar Camera na tela principal."_s, this);
        return;
    }
    imgFotoEncomenda->setPicture(Picture::fromBitmap(frame));
}

// Checks the form from top to bottom, stopping at the first problem with the focus on its field,
// then stores the parcel. The dialog closes only when everything succeeded; otherwise it stays
// open with the data as typed.
void TFormEncomenda::btnGravarEncomendaClick()
{
    if (cboLocalEncomenda->currentIndex() < 0) {
        Messages::error(u"Escolha o local da encomenda !!!"_s, this);
        cboLocalEncomenda->setFocus();
        return;
    }
    // 0 is the blank entry, or a list not loaded yet. A host alone or a typed name alone is
    // enough; a name of spaces counts as empty.
    const int anfitriao = cboAnfitriaoEncomenda->currentData().toInt();
    if (anfitriao <= 0 && txtDestinatario->text().trimmed().isEmpty()) {
        Messages::error(u"Informe o destinatário ou escolha o anfitrião !!!"_s, this);
        txtDestinatario->setFocus();
        return;
    }
    const QString rastreio = Parcels::normalTracking(txtRastreio->text());
    // Only a code that looks like one of Correios has to pass its check; codes of other carriers
    // have other shapes and go through as they are.
    if (Parcels::looksLikeCorreios(rastreio) && !Parcels::validCorreios(rastreio)) {
        Messages::error(u"Código de rastreio dos Correios inválido: confira o código."_s, this);
        txtRastreio->setFocus();
        return;
    }
    Parcels::Parcel e;
    e.placeId = cboLocalEncomenda->currentData().toInt();
    e.hostId = anfitriao;
    e.recipient = txtDestinatario->text().trimmed();
    e.carrier = cboTransportadora->currentText().trimmed();
    e.tracking = rastreio;
    e.volumes = spnVolumes->value();
    e.shelf = txtLocalGuarda->text().trimmed();
    e.obs = txtObsEncomenda->toPlainText().trimmed();
    // The gatehouse also stands as the receiver: this form does not ask which person took the
    // parcel in.
    e.gatehouse = m_portaria;
    e.receivedBy = m_portaria;
    if (!imgFotoEncomenda->picture().isEmpty())
        e.photo = imgFotoEncomenda->picture().toJpeg();
    StandardErrorBox::run([&] {
        try {
            // Stores the parcel and gives its new id and pickup code. The parcel is then read back
            // by that id, so recebida() holds the row as the database has it, not the fields typed
            // here.
            const Parcels::Received recebida = Parcels::receive(*DM->FDConn, e);
            m_codigo = recebida.pickupCode;
            m_recebida = Parcels::byId(*DM->FDConn, recebida.id);
            accept();
        } catch (const std::invalid_argument &erro) {
            // A rule of the data layer was broken: its sentence is shown and accept() was not
            // reached, so the operator can correct the form. Other exceptions go on to
            // StandardErrorBox.
            recusado(erro, this);
        }
    });
}

// Shows which parcel is leaving and carries out the hand-over from its own button. Only the id and
// the gatehouse are kept after construction.
TFormEntregaEncomenda::TFormEntregaEncomenda(const Parcels::Parcel &encomenda, const QString &portaria,
                                             QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TFormEntregaEncomenda"_s);
    setWindowTitle(u"Entregar Encomenda"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *sobre = new QLabel(u"Encomenda %1 para %2 (%3)"_s.arg(QString::number(encomenda.id), encomenda.recipient,
                                                               encomenda.place),
                             this);
    txtRetiradaNome = nomeado(new QLineEdit(this), u"txtRetiradaNome"_s);
    TextFieldValidator::apply(txtRetiradaNome, TextFieldValidator::Case::Upper, 60);
    txtRetiradaDoc = nomeado(new QLineEdit(this), u"txtRetiradaDoc"_s);
    TextFieldValidator::apply(txtRetiradaDoc, TextFieldValidator::Case::Upper, 20);
    txtCodigoRetirada = nomeado(new QLineEdit(this), u"txtCodigoRetirada"_s);
    txtCodigoRetirada->setMaxLength(9);
    btnConfirmarEntrega = botao(u"btnConfirmarEntrega"_s, u"Entregar"_s, this);
    btnCancelarEntrega = botao(u"btnCancelarEntrega"_s, u"Cancelar"_s, this);
    auto *campos = new QFormLayout;
    campos->addRow(u"Quem retira (nome):"_s, txtRetiradaNome);
    campos->addRow(u"Documento:"_s, txtRetiradaDoc);
    campos->addRow(u"Código de retirada:"_s, txtCodigoRetirada);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmarEntrega);
    botoes->addWidget(btnCancelarEntrega);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sobre);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    TabOrder::set({txtRetiradaNome, txtRetiradaDoc, txtCodigoRetirada, btnConfirmarEntrega, btnCancelarEntrega});
    // The id and the gatehouse are captured by value, because the constructor's parameters no
    // longer exist when the button is clicked.
    connect(btnConfirmarEntrega, &QPushButton::clicked, this, [this, id = encomenda.id, portaria] {
        const QString nome = txtRetiradaNome->text().trimmed();
        const QString documento = txtRetiradaDoc->text().trimmed();
        if (nome.isEmpty() || documento.isEmpty()) {
            Messages::error(u"Informe o nome e o documento de quem retira !!!"_s, this);
            (nome.isEmpty() ? txtRetiradaNome : txtRetiradaDoc)->setFocus();
            return;
        }
        StandardErrorBox::run([&] {
            // A code that does not match (or none, when the person has not
            // got it) is the receptionist's call, No unless decided.
            if (!Parcels::codeMatches(*DM->FDConn, id, txtCodigoRetirada->text())
                && !Messages::confirm(u"O código não confere. Entregar mesmo assim?"_s, this, true)) {
                txtCodigoRetirada->setFocus();
                // Leaves only the inner lambda; the dialog stays open for the code to be typed
                // again.
                return;
            }
            try {
                // False means the parcel was no longer waiting. The dialog closes after that
                // warning as well, and the list behind it is read again.
                if (!Parcels::handOver(*DM->FDConn, id, nome, documento, portaria))
                    Messages::warning(jaNaoAguarda, this);
                accept();
            } catch (const std::invalid_argument &erro) {
                recusado(erro, this);
            }
        });
    });
    connect(btnCancelarEntrega, &QPushButton::clicked, this, &QDialog::reject);
    txtRetiradaNome->setFocus();
}

// Only the cancel button is connected here: whoever opens the dialog connects
// btnConfirmarDevolucao and decides when to accept.
TFormDevolucaoEncomenda::TFormDevolucaoEncomenda(const Parcels::Parcel &encomenda, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TFormDevolucaoEncomenda"_s);
    setWindowTitle(u"Devolver Encomenda"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *sobre = new QLabel(u"Devolver ao remetente a encomenda %1 para %2 (%3)"_s.arg(
                                 QString::number(encomenda.id), encomenda.recipient, encomenda.carrier),
                             this);
    txtMotivoDevolucao = nomeado(new QLineEdit(this), u"txtMotivoDevolucao"_s);
    txtMotivoDevolucao->setMaxLength(150);
    btnConfirmarDevolucao = botao(u"btnConfirmarDevolucao"_s, u"Devolver"_s, this);
    btnCancelarDevolucao = botao(u"btnCancelarDevolucao"_s, u"Cancelar"_s, this);
    auto *campos = new QFormLayout;
    campos->addRow(u"Motivo:"_s, txtMotivoDevolucao);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmarDevolucao);
    botoes->addWidget(btnCancelarDevolucao);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sobre);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    TabOrder::set({txtMotivoDevolucao, btnConfirmarDevolucao, btnCancelarDevolucao});
    connect(btnCancelarDevolucao, &QPushButton::clicked, this, &QDialog::reject);
    txtMotivoDevolucao->setFocus();
}
