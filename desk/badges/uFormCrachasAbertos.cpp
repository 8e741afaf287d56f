/*
 * Lists the badges still out and checks one back in. A click on the grid or leaving the Localiza
 * field picks a row of DM's open-badge query, and both paths copy its badge and document into
 * m_wcracha and m_wcpf. The check-out button acts on those two members, not on the text in the
 * box, then reads the list again. The query is shared through DM, so its current row is what ties
 * together the name, photo and badge on screen.
 */
#include "desk/badges/uFormCrachasAbertos.h"

#include "data/VisitRegistration.h"

#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "ui/PictureBox.h"
#include "desk/reports/PessoasNoLocal.h"
#include "ui/DBGrid.h"
#include "ui/EnterKeyRule.h"
#include "ui/FieldExit.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TypicalText.h"

#include <QShowEvent>
#include <QTime>

#include <exception>

using namespace Qt::StringLiterals;

TFormCrachasAbertos *FormCrachasAbertos = nullptr;

TFormCrachasAbertos::TFormCrachasAbertos(const QString &portaria, QWidget *parent)
    : QDialog(parent)
    , m_portaria(portaria)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    DBGrid::configure(DBGrid1, DM->DS_CrachasAbertos,
                      {{u"CRACHA"_s, u"CRACHA"_s, 50},
                       {u"CPF"_s, u"CPF"_s, 90, TypicalText::document},
                       {u"NOME"_s, u"NOME"_s, 220, TypicalText::name},
                       {u"LOCALIDADE"_s, u"LOCALIDADE"_s, 160, TypicalText::place},
                       {u"VISITADO"_s, u"VISITADO"_s, 90, TypicalText::visited},
                       {u"DATA_VISITA"_s, u"DATA VISITA"_s},
                       {u"HORA_VISITA"_s, u"HORA VISITA"_s},
                       {u"PORTARIA"_s, u"PORTARIA"_s, 200, TypicalText::gatehouse}});
    // An auto-default button in a QDialog is pressed by Enter, which could start a check-out while
    // a number is being typed.
    for (QPushButton *b : {BitBtn1, btnImpressao})
        b->setAutoDefault(false);
    QWidget::setTabOrder(Localiza, BitBtn1);
    QWidget::setTabOrder(BitBtn1, DBGrid1);
    QWidget::setTabOrder(DBGrid1, btnImpressao);
    EnterKeyRule::install(this);
    FieldExit::install(Localiza, [this] { LocalizaExit(); });
    connect(DBGrid1, &QTableView::clicked, this, &TFormCrachasAbertos::DBGrid1CellClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormCrachasAbertos::BitBtn1Click);
    connect(btnImpressao, &QPushButton::clicked, this, &TFormCrachasAbertos::btnImpressaoClick);
    Localiza->setFocus();
}

void TFormCrachasAbertos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would discard the badge already chosen.
    if (!event->spontaneous())
        FormShow();
}

void TFormCrachasAbertos::FormShow()
{
    StandardErrorBox::run([this] {
        DM->qryCrachasEmAberto->close();
        DM->qryCrachasEmAberto->open();
        Localiza->setText(u"0"_s);
        if (DM->qryCrachasEmAberto->isEmpty())
            DBGrid1->setEnabled(false);
    });
}

void TFormCrachasAbertos::mostraFoto()
{
    // Another visitor's face beside this one's name would be a wrong
    // identification: a visitor without a readable photo shows none.
    Foto->clear();
    Foto->showStoredPhoto(DM->qryCrachasEmAberto->fieldByName(u"FOTO"_s));
}

void TFormCrachasAbertos::DBGrid1CellClick(const QModelIndex &index)
{
    FDQuery *q = DM->qryCrachasEmAberto;
    if (!index.isValid() || q->isEmpty())
        return;
    // The grid's row number is used directly as the query's record number, so the grid must show
    // the rows in query order.
    q->setRecNo(index.row());
    m_wcracha = q->fieldByName(u"CRACHA"_s).toInt();
    m_wcpf = q->fieldByName(u"CPF"_s).toString();
    if (!StandardErrorBox::run([this] { mostraFoto(); }))
        return;
    lblNome->setText(q->fieldByName(u"NOME"_s).toString());
    Localiza->setText(QString::number(m_wcracha));
}

void TFormCrachasAbertos::LocalizaExit()
{
    FDQuery *q = DM->qryCrachasEmAberto;
    // With no badge out there is nothing to act on, so the document and badge of an earlier choice
    // are dropped too.
    if (q->isEmpty()) {
        Localiza->clear();
        lblNome->clear();
        m_wcpf.clear();
        m_wcracha = 0;
        return;
    }
    // A number some listed badge has becomes the current row; any other
    // text leaves the current row as it was.
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " finds badge 12. Text that is not a whole number
    // leaves ok false and skips the search.
    const int typed = Localiza->text().trimmed().toInt(&ok);
    if (ok) {
        for (int row = 0; row < q->recordCount(); ++row) {
            if (q->value(row, u"CRACHA"_s).toInt() == typed) {
                q->setRecNo(row);
                break;
            }
        }
    }
    // The box is rewritten from the current row whether or not a match was found. With badge 7
    // current and 99 typed but not listed, it goes back to 7, so number, name, photo and the
    // stored document belong to one visitor.
    Localiza->setText(q->fieldByName(u"CRACHA"_s).toString());
    lblNome->setText(q->fieldByName(u"NOME"_s).toString());
    m_wcpf = q->fieldByName(u"CPF"_s).toString();
    m_wcracha = q->fieldByName(u"CRACHA"_s).toInt();
    DBGrid1->selectRow(q->recNo());
    StandardErrorBox::run([this] { mostraFoto(); });
}

void TFormCrachasAbertos::BitBtn1Click()
{
    // LocalizaExit empties the box when the list has no rows, so this also stops a check-out with
    // nothing to check in.
    if (Localiza->text().isEmpty()) {
        Messages::error(u"Escolha ou digite o Número do Crachá para Baixa !!!"_s, this);
        return;
    }
    if (!Messages::confirm(u"Confirma o Retorno do Cracha ?"_s, this))
        return;
    // The check-out and the reload share one handler: if either throws, the same message appears
    // and the box, name and photo stay as they were.
    try {
        VisitRegistration::checkOut(*DM, m_wcpf, m_wcracha);
        DM->qryCrachasEmAberto->close();
        DM->qryCrachasEmAberto->open();
    } catch (const std::exception &) {
        Messages::error(u"Erro na Gravação e Baixa do Crachás."_s, this);
        return;
    }
    // Same starting value as in FormShow, ready for the next badge.
    Localiza->setText(u"0"_s);
    Localiza->setFocus(Qt::OtherFocusReason);
    lblNome->clear();
    Foto->clear();
}

void TFormCrachasAbertos::btnImpressaoClick()
{
    // Read apart from the list: the window stays as it was.
    StandardErrorBox::run([this] { PessoasNoLocal::imprime(m_portaria, this); });
}
