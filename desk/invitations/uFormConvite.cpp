/*
 * Collects an invitation from the receptionist, has it judged and stores it. The constructor fills
 * the host list and the starting values; btnSalvarConviteClick builds the Invitation from the
 * fields, stops at a refusal with the focus on the field concerned, and otherwise creates it. The
 * caller reads conviteGravado() once exec() returns Accepted.
 */
#include "desk/invitations/uFormConvite.h"

#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/U_DM.h"
#include "ui/EnterKeyRule.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"
#include "ui/TextFieldValidator.h"

using namespace Qt::StringLiterals;

TFormConvite::TFormConvite(const QString &portaria, const QDate &hoje, QWidget *parent)
    : QDialog(parent)
    , m_portaria(portaria)
    , m_hoje(hoje)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // As the visitor's name and document are typed at the desk.
    TextFieldValidator::apply(txtNomeConvidado, TextFieldValidator::Case::Upper, 60);
    TextFieldValidator::apply(txtDoctoConvidado, TextFieldValidator::Case::Upper, 20);
    TextFieldValidator::apply(txtObsConvite, TextFieldValidator::Case::AsTyped, 200);
    dtInicio->setDate(hoje);
    dtFim->setDate(hoje);
    tmInicio->setTime(QTime(8, 0));
    tmFim->setTime(QTime(18, 0));
    // The times are disabled but not cleared, so unticking the box brings back what was set.
    connect(chkDiaTodo, &QCheckBox::toggled, this, [this](bool diaTodo) {
        tmInicio->setEnabled(!diaTodo);
        tmFim->setEnabled(!diaTodo);
    });
    StandardErrorBox::run([this] {
        // The host's id travels as item data, since the visible text joins name and place and is
        // not read back.
        for (const Invitations::Host &h : Invitations::activeHosts(*DM->FDConn))
            cboAnfitriao->addItem(h.name + u" - "_s + h.place, h.id);
    });
    TabOrder::set({cboAnfitriao, txtNomeConvidado, txtDoctoConvidado, dtInicio, dtFim, chkDiaTodo, tmInicio, tmFim,
                   spnEntradas, txtObsConvite, btnSalvarConvite});
    EnterKeyRule::install(this);
    connect(btnSalvarConvite, &QPushButton::clicked, this, &TFormConvite::btnSalvarConviteClick);
    txtNomeConvidado->setFocus();
}

void TFormConvite::btnSalvarConviteClick()
{
    // The index is -1 while the list is empty, for instance when reading the hosts failed; there
    // is then no id to take.
    if (cboAnfitriao->currentIndex() < 0) {
        Messages::error(u"Escolha o anfitrião !!!"_s, this);
        return;
    }
    Invitations::Invitation convite;
    convite.hostId = cboAnfitriao->currentData().toInt();
    convite.guest = txtNomeConvidado->text().trimmed();
    convite.document = DocumentNumber::normalised(txtDoctoConvidado->text());
    convite.first = dtInicio->date();
    convite.last = dtFim->date();
    // For a whole day, from and to stay as a new Invitation has them; the time fields are not
    // read.
    if (!chkDiaTodo->isChecked()) {
        convite.from = tmInicio->time();
        convite.to = tmFim->time();
    }
    convite.entries = spnEntradas->value();
    convite.obs = txtObsConvite->text().trimmed();
    // The same rules as the hosts' web page, with its texts.
    const Invitations::Refusal recusa =
        Invitations::refusal(convite, m_hoje, DM->FDConn->features().nightInvitations());
    if (recusa) {
        Messages::warning(recusa.text, this);
        using Field = Invitations::Refusal::Field;
        // A Field value not named here falls to the notes box, so a new one needs its own branch.
        // The casts give the branches one common type.
        QWidget *const campo = recusa.field == Field::Guest      ? static_cast<QWidget *>(txtNomeConvidado)
                               : recusa.field == Field::Document ? static_cast<QWidget *>(txtDoctoConvidado)
                               : recusa.field == Field::Period   ? static_cast<QWidget *>(dtInicio)
                               : recusa.field == Field::Hours    ? static_cast<QWidget *>(tmInicio)
                               : recusa.field == Field::Entries  ? static_cast<QWidget *>(spnEntradas)
                                                                 : static_cast<QWidget *>(txtObsConvite);
        campo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The order matters: create() returns the code, byCode() finds the id that conviteGravado()
    // reports, and accept() comes last. An exception on the way skips accept(), so the window does
    // not close as if saved.
    StandardErrorBox::run([&] {
        const QString codigo = Invitations::create(*DM->FDConn, convite, m_portaria);
        m_gravado = Invitations::byCode(*DM->FDConn, codigo).id;
        Messages::information(u"Convite registrado.\nCódigo: "_s + Invitations::grouped(codigo), this);
        accept();
    });
}
