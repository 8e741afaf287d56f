/*
 * Finds visitors by part of their name or by car plate, and shows the photo and details of the row
 * clicked. The search fills DM's query, which the grid displays; a click stores the document in
 * m_wcpf, and the visit button uses that document with the two dates to open the visitor's visits.
 * A double click instead emits the document for a listener to look up. Because the query outlives
 * the window, each opening checks again which of its rows are restricted and keeps the answers in
 * m_restritosAgora, which the grid's row colour consults first.
 */
#include "desk/badges/uFormLocalizaPorNome.h"

#include "data/AccessRestriction.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/LicensePlate.h"
#include "data/NameSearch.h"
#include "data/U_DM.h"
#include "ui/PictureBox.h"
#include "ui/DBGrid.h"
#include "data/DateText.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TypicalText.h"
#include "ui/TextFieldValidator.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QShowEvent>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

TForm_LocalizaPorNome *Form_LocalizaPorNome = nullptr;

TForm_LocalizaPorNome::TForm_LocalizaPorNome(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    TextFieldValidator::apply(Localiza, TextFieldValidator::Case::Upper, 30);
    // In this Qt mask each 9 demands a digit, and the part after the semicolon makes an underscore
    // mark the places still blank.
    for (QLineEdit *date : {mskDataInicial, mskDataFinal})
        date->setInputMask(u"99/99/9999;_"_s);
    DBGrid::configure(DBGrid1, DM->DS_LocalizaPorNome,
                      {{u"CPF"_s, u"CPF"_s, 100, TypicalText::document},
                       {u"NOME"_s, u"NOME"_s, 240, TypicalText::name},
                       {u"EMPRESA"_s, u"EMPRESA"_s, 240, TypicalText::company},
                       {u"VISITADO"_s, u"VISITADO"_s, -1, TypicalText::visited},
                       {u"TELEFONE"_s, u"TELEFONE"_s, -1, TypicalText::phone},
                       {u"URL_FOTO"_s, u"URL_FOTO"_s}});
    // Restricted visitors stand out in red: as each row was read, or as
    // checked again when the window opened on the rows of the last search.
    DBGrid::setRowTextColour(DBGrid1, [this](int row) {
        FDQuery *q = DM->qryLocalizaPorNome;
        if (!q->isActive())
            return QColor();
        // An answer from the later check wins over the RESTRITO column read with the row. Without
        // one, any non-null RESTRITO means restricted, and a result lacking that column counts as
        // not restricted.
        const auto checked = m_restritosAgora.constFind(q->value(row, u"CPF"_s).toString());
        const bool restrito = checked != m_restritosAgora.constEnd()
                                  ? *checked
                                  : q->fieldIndex(u"RESTRITO"_s) >= 0 && !q->value(row, u"RESTRITO"_s).isNull();
        return restrito ? QColor(Qt::red) : QColor();
    });
    // A new result brings its own RESTRITO values. Answers kept from the earlier check would
    // override them for the same document, so they are dropped when the model resets.
    connect(DM->qryLocalizaPorNome, &QAbstractItemModel::modelReset, this, [this] { m_restritosAgora.clear(); });
    for (QPushButton *b : {btProcurar, btFichaVisitante, btFechar})
        b->setAutoDefault(false);
    btProcurar->setDefault(true);   // Enter in the name box searches
    // The visitors of a car: by its plate, where the database keeps plates.
    const bool plates = DM->FDConn->features().plates();
    rbNome->setVisible(plates);
    rbPlaca->setVisible(plates);
    // One connection serves both choices, since toggled reports true when the plate is selected
    // and false when it is deselected.
    connect(rbPlaca, &QRadioButton::toggled, this, [this](bool placa) {
        Label1->setText(placa ? u"Digite a Placa a procurar:"_s : u"Digite o Nome a procurar:"_s);
        Localiza->setFocus();
    });
    QWidget::setTabOrder(Localiza, btProcurar);
    QWidget::setTabOrder(btProcurar, DBGrid1);
    QWidget::setTabOrder(DBGrid1, btFechar);
    QWidget::setTabOrder(btFechar, btFichaVisitante);
    QWidget::setTabOrder(btFichaVisitante, mskDataInicial);
    QWidget::setTabOrder(mskDataInicial, mskDataFinal);
    connect(btProcurar, &QPushButton::clicked, this, &TForm_LocalizaPorNome::btProcurarClick);
    connect(DBGrid1, &QTableView::clicked, this, &TForm_LocalizaPorNome::DBGrid1CellClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TForm_LocalizaPorNome::DBGrid1DblClick);
    connect(btFichaVisitante, &QPushButton::clicked, this, &TForm_LocalizaPorNome::btFichaVisitanteClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    Localiza->setFocus();
}

void TForm_LocalizaPorNome::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program resets the form; restoring a minimised window keeps the
    // dates and photo in place.
    if (!event->spontaneous())
        FormShow();
}

void TForm_LocalizaPorNome::FormShow()
{
    // The period starts as the whole current month: on 10 February 2024 it runs from the 1st to
    // the 29th.
    const QDate today = QDate::currentDate();
    mskDataInicial->setText(DateText::format(QDate(today.year(), today.month(), 1)));
    mskDataFinal->setText(DateText::format(QDate(today.year(), today.month(), today.daysInMonth())));
    lblNome->setText(u"."_s);
    Foto->clear();
    // The rows of the last search are shown again: their restrictions now.
    StandardErrorBox::run([this] { LeRestritos(); });
}

void TForm_LocalizaPorNome::LeRestritos()
{
    FDQuery *q = DM->qryLocalizaPorNome;
    if (!q->isActive())
        return;
    // All documents are checked in one call. Each then gets an entry, true or false, so that a
    // restriction lifted since the search also overrides the value in its row.
    QStringList documents;
    for (int row = 0; row < q->recordCount(); ++row)
        documents.append(q->value(row, u"CPF"_s).toString());
    const QSet<QString> restritos = AccessRestriction::restrictedAmong(*DM->qryRestritos, documents);
    m_restritosAgora.clear();
    for (const QString &document : documents)
        m_restritosAgora.insert(document, restritos.contains(document));
    // The model's data has not changed, so the view has to be told to repaint for the new colours
    // to appear.
    DBGrid1->viewport()->update();
}

void TForm_LocalizaPorNome::btProcurarClick()
{
    StandardErrorBox::run([this] {
        FDQuery *q = DM->qryLocalizaPorNome;
        // The name is searched with wildcards on both sides: ANA becomes %ANA%, which matches it
        // anywhere in the name. A plate that openByPlate refuses brings a message and puts the
        // focus back in the box; the return leaves only the lambda, skipping first().
        if (!rbPlaca->isChecked()) {
            NameSearch::open(*q, *DM->qryIndiceNomes, u"%"_s + Localiza->text() + u"%"_s);
        } else if (!NameSearch::openByPlate(*q, Localiza->text())) {
            Messages::error(LicensePlate::invalidMessage(), this);
            Localiza->setFocus();
            return;
        }
        q->first();
    });
}

void TForm_LocalizaPorNome::DBGrid1CellClick(const QModelIndex &index)
{
    FDQuery *q = DM->qryLocalizaPorNome;
    if (!index.isValid() || q->isEmpty())
        return;
    q->setRecNo(index.row());
    // Kept for btFichaVisitanteClick, which looks up the visits of the visitor clicked last.
    m_wcpf = q->fieldByName(u"CPF"_s).toString();
    // Another visitor's face beside this one's name would be a wrong
    // identification: a visitor without a readable photo shows none, and
    // the visit action then has no photo to write.
    Foto->clear();
    if (!StandardErrorBox::run([this, q] { Foto->showStoredPhoto(q->fieldByName(u"FOTO"_s)); }))
        return;
    lblNome->setText(u"Nome: "_s + q->fieldByName(u"NOME"_s).toString()
                     + u"  Empresa: "_s + q->fieldByName(u"EMPRESA"_s).toString()
                     + u"  Visitado: "_s + q->fieldByName(u"VISITADO"_s).toString()
                     + u"  Telefone: "_s + q->fieldByName(u"TELEFONE"_s).toString());
}

void TForm_LocalizaPorNome::DBGrid1DblClick(const QModelIndex &index)
{
    FDQuery *q = DM->qryLocalizaPorNome;
    if (!index.isValid() || q->isEmpty())
        return;
    // The row is selected here again, so the document sent does not depend on what the
    // single-click handler did before.
    q->setRecNo(index.row());
    emit visitanteEscolhido(q->fieldByName(u"CPF"_s).toString());
}

void TForm_LocalizaPorNome::btFichaVisitanteClick()
{
    StandardErrorBox::run([this] {
        // The photo shown, as its stored JPEG bytes, beside the program.
        if (Foto->picture().isEmpty())
            throw std::runtime_error("Não há foto exibida para gravar em Temp.jpg");
        // Taken from the photo on display, so a row must have been clicked and its photo shown
        // before this action gets any further.
        const QByteArray jpeg = Foto->picture().toJpeg();
        // QSaveFile writes to a temporary file and replaces Temp.jpg only on commit, so a failed
        // write leaves an earlier Temp.jpg whole. A short write counts as a failure as well.
        QSaveFile file(QCoreApplication::applicationDirPath() + u"/Temp.jpg"_s);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());

        // Reached only once the photo is on disk; a failure above leaves the visits query as it
        // was.
        FDQuery *q = DM->qryVisitasDoVisitante;
        q->close();
        q->setParam(u"WCPF"_s, m_wcpf);
        q->setParam(u"D1"_s, DateText::parse(mskDataInicial->text()));
        q->setParam(u"D2"_s, DateText::parse(mskDataFinal->text()));
        q->open();
        q->first();
        // Having no visits in the period is not an error: the photo stays written and the user is
        // told.
        if (q->isEmpty())
            Messages::information(u"Não foi encontra registro de Visita com este CPF/RG !!!"_s, this);
    });
}
