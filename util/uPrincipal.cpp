/*
 * Runs the utility's main window: it edits the list of places, shows and saves connection
 * settings, and hosts the other tasks as tabs. Navigator buttons and grid clicks only move the
 * current record of DM->qryLocalidades; its currentChanged signal then refreshes the fields and
 * the selected row, and typing in a field goes back into the query. Deletions are executed at once
 * through DM->qryCRUD, while pending changes are applied when the window closes. The data module
 * must exist before this window is built, since the constructor already uses it.
 */
#include "util/uPrincipal.h"

#include "data/IniFile.h"
#include "data/StationFile.h"
#include "data/FDQuery.h"
#include "data/WaitCursor.h"
#include "ui/DBGrid.h"
#include "ui/EnterKeyRule.h"
#include "ui/HelpManual.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"
#include "ui/TypicalText.h"
#include "ui/TabOrder.h"
#include "data/CachedQuery.h"
#include "util/uDM.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"
#include "util/uAnfitrioes.h"
#include "util/uEstatisticas.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>

#include <stdexcept>

using namespace Qt::StringLiterals;
using Util::DM;

// Reset to null by the window's destructor.
TForm_Principal *Form_Principal = nullptr;

namespace {
// The tabs stand this far from every edge of the window.
constexpr int margemAbas = 16;
} // namespace

TForm_Principal::TForm_Principal(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    // CustomizeWindowHint turns the default decorations off, so only the ones listed here appear:
    // title, system menu and close button, without minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // No web address is made up: the product's own help is its README.
    Label6->setText(u"Em caso de dúvidas assita as vídeo aulas em nosso site "_s
                    + u"(ajuda: README do Quelmora)"_s);

    DBEdit_ID->setMaxLength(4);
    // The sign counts towards the four characters, so "-123" fits and "-1234" does not. A lone
    // sign or an empty box also passes, and campoEditado() deals with those.
    DBEdit_ID->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[+-]?[0-9]*"_s), DBEdit_ID));
    TextFieldValidator::apply(DBEdit_LOCALIDADE, TextFieldValidator::Case::Upper, 30);

    auto *bar = new QHBoxLayout(Navegador);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // Each entry holds the address of a member, so that the loop can store the new button in it.
    const QList<std::pair<QToolButton **, Qt::ArrowType>> arrows{
        {&btnPrimeiro, Qt::UpArrow}, {&btnAnterior, Qt::LeftArrow}, {&btnProximo, Qt::RightArrow},
        {&btnUltimo, Qt::DownArrow}};
    const QStringList hints{u"Primeiro"_s, u"Anterior"_s, u"Próximo"_s, u"Último"_s};
    for (int i = 0; i < arrows.size(); ++i) {
        auto *b = new QToolButton(Navegador);
        b->setArrowType(arrows.at(i).second);
        b->setToolTip(hints.at(i));
        // The object names take the accents of the hints, as in "btnPróximo" and "btnÚltimo"; a
        // lookup by name has to spell them the same way.
        b->setObjectName(u"btn"_s + hints.at(i));
        bar->addWidget(b);
        *arrows.at(i).first = b;
    }
    Panel1->setCursor(Qt::PointingHandCursor);

    DBGrid::configure(DBGrid1, DM->DS_Localidades,
                      {{u"ID"_s, u"Código:"_s, 50}, {u"LOCALIDADE"_s, u"Localidade:"_s, 220, TypicalText::place}});

    // Tab order: fields, grid, then the bar: Gravar, Incluir, Excluir, Alterar, Cancelar, navigator.
    const QList<QWidget *> order{DBEdit_ID, DBEdit_LOCALIDADE, DBGrid1, BitBtn2, BtnIncluir,
                                 btnExcluirLocalidade, BtnAlterar, BtnCancelar, btnPrimeiro,
                                 btnAnterior, btnProximo, btnUltimo};
    TabOrder::set(order);

    CachedQuery *q = DM->qryLocalidades;
    // Every move of the current record is shown through this one signal, whichever control caused
    // it.
    connect(q, &CachedQuery::currentChanged, this, &TForm_Principal::mostraLinhaAtual);
    connect(DBGrid1, &QTableView::clicked, this, [q](const QModelIndex &index) { q->setRecNo(index.row()); });
    connect(btnPrimeiro, &QToolButton::clicked, this, [q] { q->setRecNo(0); });
    connect(btnAnterior, &QToolButton::clicked, this, [q] { q->setRecNo(q->recNo() - 1); });
    connect(btnProximo, &QToolButton::clicked, this, [q] { q->setRecNo(q->recNo() + 1); });
    connect(btnUltimo, &QToolButton::clicked, this, [q] { q->setRecNo(q->rowCount() - 1); });
    // textEdited fires for typing only and not for setText(), so showing a record does not write
    // it back into the query.
    connect(DBEdit_ID, &QLineEdit::textEdited, this, [this](const QString &t) { campoEditado(u"ID"_s, t); });
    connect(DBEdit_LOCALIDADE, &QLineEdit::textEdited, this,
            [this](const QString &t) { campoEditado(u"LOCALIDADE"_s, t); });
    connect(BtnIncluir, &QPushButton::clicked, this, &TForm_Principal::BtnIncluirClick);
    connect(BtnAlterar, &QPushButton::clicked, this, &TForm_Principal::BtnAlterarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TForm_Principal::BtnCancelarClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_Principal::BitBtn2Click);
    connect(btnExcluirLocalidade, &QPushButton::clicked, this, &TForm_Principal::btnExcluirLocalidadeClick);
    connect(btnGravar, &QPushButton::clicked, this, &TForm_Principal::btnGravarClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (PageControl1->widget(page) == TabLocalidades)
            TabLocalidadesShow();
    });
    // SpeedButton1 ("Gravar" beside the gatehouse name) has nothing to save.

    PageControl1->addTab(new TFrameRestricoes(PageControl1), TFrameRestricoes::caption());
    PageControl1->addTab(new TFrameAnfitrioes(PageControl1), TFrameAnfitrioes::caption());
    // Index 2 makes this the third tab and shifts those already standing there to the right.
    PageControl1->insertTab(2, new TFramePrivacidade(PageControl1), TFramePrivacidade::caption());
    PageControl1->addTab(new TFrameEstatisticas(PageControl1), TFrameEstatisticas::caption());

    // The window may grow (the charts of the statistics want room); the
    // size it was drawn at is the smallest, and the tabs follow its size.
    setMinimumSize(size());

    EnterKeyRule::install(this);
    HelpManual::install(this, HelpManual::administratorManual());
    // Selecting a tab that is already current emits no currentChanged; showEvent() therefore opens
    // the places itself.
    PageControl1->setCurrentWidget(TabLocalidades);
}

// Another window may have taken the global pointer meanwhile, so it is cleared only when it still
// points here.
TForm_Principal::~TForm_Principal()
{
    if (Form_Principal == this)
        Form_Principal = nullptr;
}

void TForm_Principal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tabs are placed by hand, with the margin taken off on both sides: a window 800 wide
    // gives them 768, starting at 16.
    PageControl1->setGeometry(margemAbas, margemAbas, width() - 2 * margemAbas, height() - 2 * margemAbas);
}

void TForm_Principal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window also arrives here as a spontaneous event, and must not
    // overwrite the settings being typed.
    if (event->spontaneous())
        return;
    FormShow();
    if (PageControl1->currentWidget() == TabLocalidades)
        TabLocalidadesShow();
}

void TForm_Principal::FormShow()
{
    const IniFile ini(stationFilePath());
    txtCaminho->setText(ini.readString(Station::sectionQuelmora, Station::keyDatabase));
    txtPortaria->setText(ini.readString(Station::sectionParametros, Station::keyNomePortaria));
}

// An open query is left alone, so coming back to the tab does not read the list again over pending
// changes. After a failed opening the navigator is disabled, and the next visit to the tab tries
// again.
void TForm_Principal::TabLocalidadesShow()
{
    CachedQuery *q = DM->qryLocalidades;
    if (q->isActive())
        return;
    const bool opened = StandardErrorBox::run([q] { q->open(); });
    for (QToolButton *b : {btnPrimeiro, btnAnterior, btnProximo, btnUltimo})
        b->setEnabled(opened);
}

void TForm_Principal::mostraLinhaAtual()
{
    CachedQuery *q = DM->qryLocalidades;
    // setText() emits textChanged; with the fields blocked, filling them cannot set off further
    // handling.
    const QSignalBlocker a(DBEdit_ID), b(DBEdit_LOCALIDADE);
    const QVariant id = q->fieldValue(u"ID"_s);
    DBEdit_ID->setText(id.isNull() ? QString() : id.toString());
    DBEdit_LOCALIDADE->setText(q->fieldValue(u"LOCALIDADE"_s).toString());
    // A negative record number means there is no current row to select.
    if (q->recNo() >= 0)
        DBGrid1->selectRow(q->recNo());
    else
        DBGrid1->clearSelection();
}

void TForm_Principal::campoEditado(const QString &field, const QString &text)
{
    CachedQuery *q = DM->qryLocalidades;
    if (!q->isActive())
        return;
    StandardErrorBox::run([&] {
        if (field == u"ID"_s) {
            bool ok = false;
            const int id = text.toInt(&ok);
            // Text that is no whole number, such as an empty box or a lone "-", is stored as null;
            // "12" is stored as the number 12.
            q->setFieldValue(field, ok ? QVariant(id) : QVariant());
        } else {
            q->setFieldValue(field, text);
        }
    });
}

void TForm_Principal::BtnIncluirClick()
{
    // A failure shows a fixed message without its cause, unlike the handlers that go through
    // StandardErrorBox.
    try {
        DM->qryLocalidades->insert();
        DBEdit_ID->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception &) {
        Messages::information(u"Erro na inclusão !!!"_s, this);
    }
}

void TForm_Principal::BtnAlterarClick()
{
    StandardErrorBox::run([] {
        CachedQuery *q = DM->qryLocalidades;
        if (!q->isActive())
            q->open();   // no connection at start: try again, or show why not
        q->edit();
    });
}

void TForm_Principal::BtnCancelarClick()
{
    DM->qryLocalidades->cancel();
}

void TForm_Principal::BitBtn2Click()
{
    bool kept = false;
    {
        // The inner block ends the wait cursor before either message box opens.
        WaitCursor wait;
        kept = DM->qryLocalidades->post();
    }
    if (kept)
        Messages::information(u"Registro gravado com sucesso !!!"_s, this);
    else
        Messages::error(u"Erro na Gravação do Registro !!!"_s, this);
}

void TForm_Principal::btnExcluirLocalidadeClick()
{
    if (!Messages::confirm(u"Deseja realmente excluir o Registro  ? "_s, this))
        return;
    StandardErrorBox::run([this] {
        bool ok = false;
        // The row to delete is named by the ID shown in the field. An empty or partial number
        // becomes an exception, and the surrounding run() reports it.
        const int id = DBEdit_ID->text().toInt(&ok);
        if (!ok)
            throw std::runtime_error(
                u"'%1' não é um número inteiro válido"_s.arg(DBEdit_ID->text()).toStdString());
        FDQuery *crud = DM->qryCRUD;
        crud->setSql({u"DELETE FROM LOCALIDADES WHERE ID=:ID"_s});
        crud->setParam(u"ID"_s, id);
        // Runs against the database at once, apart from the cached changes. If it throws, the
        // lines below are skipped and the place stays in the list.
        crud->execute();
        Messages::information(u"Registro Excluído com sucesso."_s, this);
        // Takes the row out of the local list as well, to match the deletion just made.
        DM->qryLocalidades->removeCurrent();
    });
}

void TForm_Principal::btnGravarClick()
{
    // This file stands beside the program and is not the station file that FormShow() reads.
    const QString path = QCoreApplication::applicationDirPath() + u"/dbxconnections.ini"_s;
    StandardErrorBox::run([&] {
        IniFile ini(path);
        // The value joins both boxes with a colon: "servidor" and "/dados/base.fdb" give
        // "servidor:/dados/base.fdb". writeString() reports failure by its return value, which is
        // turned into an exception here so that the success message is skipped.
        if (!ini.writeString(u"Quelmora"_s, u"Database"_s, txtIP->text() + u':' + txtCaminho->text()))
            throw std::runtime_error(u"Unable to write to %1"_s.arg(path).toStdString());
        Messages::information(u"Dados gravado com sucesso !!!"_s, this);
    });
}

void TForm_Principal::closeEvent(QCloseEvent *event)
{
    CachedQuery *q = DM->qryLocalidades;
    if (q->isActive()) {
        try {
            // Being inside the try block, the wait cursor is gone before the question below is
            // asked.
            WaitCursor wait;
            q->applyPending();
        } catch (const std::exception &e) {
            // Nothing refused is dropped in silence.
            const bool discard = Messages::confirm(
                u"Não foi possível gravar todas as alterações das localidades:\n%1\n\n"
                u"Fechar assim mesmo, descartando o que não foi gravado?"_s.arg(QString::fromUtf8(e.what())),
                this);
            if (!discard) {
                // Ignoring the event keeps the window open, so the user can correct what was
                // refused and close again.
                event->ignore();
                return;
            }
        }
    }
    QWidget::closeEvent(event);
}
