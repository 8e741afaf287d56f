/*
 * Counts the visits of a chosen period, shows them as figures and charts, and exports them as a
 * PDF or a spreadsheet. The filter boxes are read into a Filter, a background task does the
 * counting, and its completion callback shows the result and keeps it with the filter and place
 * name it belongs to. Both exports start from that kept set and not from the boxes, which may have
 * been changed since. Counting and spreadsheet writing share one task, so the handlers return
 * early and the buttons are disabled while it runs. The first count waits until the tab is first
 * shown.
 */
#include "util/uEstatisticas.h"

#include "data/FDConnection.h"
#include "data/WaitCursor.h"
#include "ui/Messages.h"
#include "ui/SaveFileDialog.h"
#include "ui/Spreadsheet.h"
#include "ui/StandardErrorBox.h"
#include "ui/TabOrder.h"
#include "ui/TypicalText.h"
#include "util/RelatorioEstatisticas.h"
#include "util/uDM.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QEvent>
#include <QScrollBar>
#include <QShowEvent>

#include <memory>

using namespace Qt::StringLiterals;
using GraficosEstatisticas::Grafico;
using Util::DM;

namespace {
// Below these a chart's labels and titles no longer fit.
constexpr int larguraMinimaGrafico = 340;
constexpr int alturaMinimaGrafico = 250;
} // namespace

TFrameEstatisticas::TFrameEstatisticas(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    for (Grafico g : GraficosEstatisticas::todos) {
        auto *view = new QChartView(painelGraficos);
        view->setObjectName(GraficosEstatisticas::nomeObjeto(g));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(larguraMinimaGrafico, alturaMinimaGrafico);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_graficos.append(view);
    }
    // Room for a full-length place and gatehouse, and for the longest
    // word of what is under way.
    const QFontMetrics fm(font());
    cboEstatLocal->setMinimumWidth(fm.horizontalAdvance(TypicalText::place) + 40);
    cboEstatPortaria->setMinimumWidth(fm.horizontalAdvance(TypicalText::gatehouse) + 40);
    lblEstatSituacao->setMinimumWidth(fm.horizontalAdvance(u"Gravando a planilha..."_s) + 8);
    lblEstatSituacao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Until the first count, every chart stands with its bars at 0.
    mostra(VisitStatistics::Result{});
    // The viewport is watched rather than the frame because its width is what remains for the
    // charts once a vertical scroll bar has taken its share.
    scrollGraficos->viewport()->installEventFilter(this);
    dispoeGraficos();

    TabOrder::set({dtEstatInicio, dtEstatFim, cboEstatLocal, cboEstatPortaria, btnAtualizar, btnExportarPdf,
                   btnExportarPlanilha});
    connect(btnAtualizar, &QPushButton::clicked, this, &TFrameEstatisticas::btnAtualizarClick);
    connect(btnExportarPdf, &QPushButton::clicked, this, &TFrameEstatisticas::btnExportarPdfClick);
    connect(btnExportarPlanilha, &QPushButton::clicked, this, &TFrameEstatisticas::btnExportarPlanilhaClick);
    atualizaBotoes();
}

TFrameEstatisticas::~TFrameEstatisticas() = default;

QString TFrameEstatisticas::caption()
{
    return u"Estatísticas"_s;
}

// An index outside the list gives a null pointer, as QList::value() falls back to a default value.
QChartView *TFrameEstatisticas::grafico(Grafico grafico) const
{
    return m_graficos.value(int(grafico));
}

// Spontaneous events come from the window system, such as a restored window, and do not count as
// opening the tab. The flag is set only after the filters were read, so a failed attempt is
// repeated the next time the tab shows.
void TFrameEstatisticas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_preparado || emAndamento())
        return;
    // The first time the tab shows: the last 30 days by the server's clock.
    if (StandardErrorBox::run([this] { PreparaFiltros(); })) {
        m_preparado = true;
        btnAtualizarClick();
    }
}

QDateTime TFrameEstatisticas::agoraNoServidor()
{
    return DM->FDConn->serverNow();
}

void TFrameEstatisticas::PreparaFiltros()
{
    WaitCursor wait;
    const QDate hoje = agoraNoServidor().date();
    dtEstatFim->setDate(hoje);
    // Going back 29 days makes 30 with today included: on 30 June the period starts on 1 June.
    dtEstatInicio->setDate(hoje.addDays(-29));
    cboEstatLocal->clear();
    // This entry carries no data, so currentData() gives an invalid QVariant for it, and that is
    // what filtro() passes on for "all places".
    cboEstatLocal->addItem(u"Todos"_s);
    for (const auto &[id, nome] : VisitStatistics::placesList(*DM->FDConn))
        cboEstatLocal->addItem(nome, id);
    // Only the "all" entry is put in here; the gatehouses themselves arrive with each count, in
    // mostra().
    cboEstatPortaria->clear();
    cboEstatPortaria->addItem(u"Todas"_s);
}

VisitStatistics::Filter TFrameEstatisticas::filtro() const
{
    VisitStatistics::Filter f;
    f.first = dtEstatInicio->date();
    f.last = dtEstatFim->date();
    f.place = cboEstatLocal->currentData();
    // Index 0 is "Todas" and -1 an empty box; both leave the gatehouse at its default.
    if (cboEstatPortaria->currentIndex() > 0)
        f.gatehouse = cboEstatPortaria->currentText();
    return f;
}

QString TFrameEstatisticas::nomeLocal() const
{
    return cboEstatLocal->currentIndex() > 0 ? cboEstatLocal->currentText() : QString();
}

void TFrameEstatisticas::atualizaBotoes()
{
    const bool livre = !emAndamento();
    btnAtualizar->setEnabled(livre);
    // The zeros drawn by the constructor are not a result, so the exports stay disabled until one
    // count has succeeded.
    btnExportarPdf->setEnabled(livre && m_resultado.has_value());
    btnExportarPlanilha->setEnabled(livre && m_resultado.has_value());
}

void TFrameEstatisticas::btnAtualizarClick()
{
    if (emAndamento())
        return;
    const VisitStatistics::Filter f = filtro();
    if (f.first > f.last) {
        Messages::warning(u"A data inicial é posterior à data final."_s, this);
        dtEstatInicio->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Taken now together with the filter, because the boxes stay editable during the count and may
    // name another place by the time it ends.
    const QString local = nomeLocal();
    // Shared by the two callbacks: the work fills it and the completion reads it, whichever of
    // them is destroyed last.
    auto resultado = std::make_shared<VisitStatistics::Result>();
    lblEstatSituacao->setText(u"Contando as visitas..."_s);
    m_tarefa.start(
        *DM->FDConn, [f, resultado](FDConnection &connection) { *resultado = VisitStatistics::read(connection, f); },
        [this, f, local, resultado](const QString &falha) {
            unsetCursor();
            lblEstatSituacao->clear();
            // After a failure the previous figures, filter and place name all stay, so an export
            // still describes what is on screen.
            if (falha.isEmpty()) {
                m_filtroMostrado = f;
                m_localMostrado = local;
                mostra(*resultado);
                m_resultado = *resultado;
            }
            atualizaBotoes();
            // Sent for success and failure alike, and ahead of the error box.
            emit atualizado();
            if (!falha.isEmpty())
                StandardErrorBox::show(falha);
        });
    setCursor(Qt::BusyCursor);
    atualizaBotoes();
}

void TFrameEstatisticas::mostra(const VisitStatistics::Result &r)
{
    lblEstatVisitas->setText(u"Visitas: %1"_s.arg(r.visits));
    lblEstatVisitantes->setText(u"Visitantes distintos: %1"_s.arg(r.visitors));
    lblEstatPrimeiraVisita->setText(u"Primeira visita no período: %1"_s.arg(r.firstVisits));
    lblEstatPermanencia->setText(u"Permanência média: %1"_s.arg(VisitStatistics::stayText(r.averageStayMinutes())));
    for (Grafico g : GraficosEstatisticas::todos) {
        QChartView *view = grafico(g);
        // QChartView::setChart() hands the ownership of the previous chart back to the caller, so
        // it is deleted here, after the view has let go of it.
        QChart *antigo = view->chart();
        view->setChart(GraficosEstatisticas::cria(g, r));
        delete antigo;
    }
    // The gatehouses of the period; the one chosen stays chosen.
    if (cboEstatPortaria->count() > 0 || !r.gatehouses.isEmpty()) {
        const QString escolhida = cboEstatPortaria->currentIndex() > 0 ? cboEstatPortaria->currentText() : QString();
        QStringList lista = r.gatehouses;
        // A gatehouse without visits in the new period is missing from the result. It is added
        // back so that findText() below finds it; otherwise the filter would lose the user's
        // choice.
        if (!escolhida.isEmpty() && !lista.contains(escolhida))
            lista.append(escolhida);
        // Emptying and refilling the box would emit index changes although the choice ends where
        // it began.
        const QSignalBlocker quieto(cboEstatPortaria);
        cboEstatPortaria->clear();
        cboEstatPortaria->addItem(u"Todas"_s);
        cboEstatPortaria->addItems(lista);
        cboEstatPortaria->setCurrentIndex(escolhida.isEmpty() ? 0 : cboEstatPortaria->findText(escolhida));
    }
}

// The resize is only observed; the event goes on to its usual handling.
bool TFrameEstatisticas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollGraficos->viewport() && event->type() == QEvent::Resize)
        dispoeGraficos();
    return QWidget::eventFilter(watched, event);
}

void TFrameEstatisticas::dispoeGraficos()
{
    // As many columns as the width holds; the chart by period spans them all.
    const int largura = scrollGraficos->viewport()->width();
    // With a spacing of 10 each column needs 350 pixels: a width of 800 gives 2 columns, 200 gives
    // 0 and is raised to 1, and 1400 gives 4 and is cut to 3.
    const int colunas = qBound(1, largura / (larguraMinimaGrafico + gradeGraficos->horizontalSpacing()), 3);
    // Most resize steps do not change the number of columns and end here. The count starts at 0,
    // which qBound() can never give, so the first call does lay the charts out.
    if (colunas == m_colunas)
        return;
    m_colunas = colunas;
    for (QChartView *view : m_graficos)
        gradeGraficos->removeWidget(view);
    gradeGraficos->addWidget(m_graficos.first(), 0, 0, 1, m_colunas);
    for (qsizetype i = 1; i < m_graficos.size(); ++i) {
        // The charts after the first fill the rows from 1 on: with 2 columns, charts 1 to 4 go to
        // row 1 columns 0 and 1, then row 2 columns 0 and 1.
        const int n = int(i) - 1;
        gradeGraficos->addWidget(m_graficos.at(i), 1 + n / m_colunas, n % m_colunas);
    }
    // All three columns are set each time, so that one used by a wider layout gives its stretch
    // back when the window narrows.
    for (int c = 0; c < 3; ++c)
        gradeGraficos->setColumnStretch(c, c < m_colunas ? 1 : 0);
}

void TFrameEstatisticas::btnExportarPdfClick()
{
    if (!m_resultado || emAndamento())
        return;
    const QString path = SaveFileDialog::ask(this, u"Exportar PDF"_s, u"PDF"_s, u"pdf"_s);
    if (path.isEmpty())
        return;
    StandardErrorBox::run([&] {
        WaitCursor wait;
        // Built on the kept filter and place name; only the time of issue is asked anew, from the
        // server.
        const RelatorioEstatisticas::Cabecalho cabecalho{m_filtroMostrado, m_localMostrado, agoraNoServidor()};
        RelatorioEstatisticas::gravaPdf(path, cabecalho, *m_resultado);
        Messages::information(u"Estatísticas exportadas para %1."_s.arg(QDir::toNativeSeparators(path)), this);
    });
}

void TFrameEstatisticas::btnExportarPlanilhaClick()
{
    if (!m_resultado || emAndamento())
        return;
    const QString path = SaveFileDialog::ask(this, u"Exportar Planilha"_s, u"Planilha"_s, u"xlsx"_s);
    if (path.isEmpty())
        return;
    RelatorioEstatisticas::Cabecalho cabecalho{m_filtroMostrado, m_localMostrado, {}};
    // The worker gets its own copy, so it never reads the member from another thread.
    const VisitStatistics::Result resultado = *m_resultado;
    // Every visit of the period may be very many: written on the worker.
    lblEstatSituacao->setText(u"Gravando a planilha..."_s);
    m_tarefa.start(
        *DM->FDConn,
        [path, cabecalho, resultado](FDConnection &connection) {
            Spreadsheet planilha(path);
            RelatorioEstatisticas::gravaPlanilhaGraficos(planilha, cabecalho, resultado);
            // The charts come from the kept result, while this step is given the task's connection
            // for the visits themselves.
            RelatorioEstatisticas::gravaPlanilhaVisitas(planilha, cabecalho, connection);
            planilha.close();
        },
        [this, path](const QString &falha) {
            unsetCursor();
            lblEstatSituacao->clear();
            atualizaBotoes();
            if (!falha.isEmpty()) {
                StandardErrorBox::show(falha);
                return;
            }
            Messages::information(u"Planilha gravada em %1."_s.arg(QDir::toNativeSeparators(path)), this);
        });
    setCursor(Qt::BusyCursor);
    atualizaBotoes();
}
