#pragma once

#include "ui_uEstatisticas.h"

#include "data/BackgroundTask.h"
#include "data/VisitStatistics.h"
#include "util/GraficosEstatisticas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QChartView;

// The utility's statistics tab: the figures and five charts of the visits
// of a period, at one place or all, through one gatehouse or all, counted
// by the database on a thread of their own; and the same as a PDF or a
// spreadsheet with every visit.
class TFrameEstatisticas : public QWidget, public Ui::TFrameEstatisticas
{
    Q_OBJECT
public:
    explicit TFrameEstatisticas(QWidget *parent = nullptr);
    // Waits for the counting or export under way.
    ~TFrameEstatisticas() override;

    static QString caption();

    // Whether counting or an export is under way on its own thread.
    bool emAndamento() const { return m_tarefa.isRunning(); }
    // The chart's widget, by the chart it shows.
    QChartView *grafico(GraficosEstatisticas::Grafico grafico) const;
    // The figures and charts shown, and for which period and filters.
    const std::optional<VisitStatistics::Result> &resultado() const { return m_resultado; }

signals:
    // The figures and charts were shown (or the counting failed).
    void atualizado();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PreparaFiltros();
    void btnAtualizarClick();
    void btnExportarPdfClick();
    void btnExportarPlanilhaClick();
    void mostra(const VisitStatistics::Result &resultado);
    void dispoeGraficos();
    void atualizaBotoes();
    VisitStatistics::Filter filtro() const;
    QString nomeLocal() const;
    QDateTime agoraNoServidor();

    bool m_preparado = false;
    int m_colunas = 0;
    QList<QChartView *> m_graficos;
    std::optional<VisitStatistics::Result> m_resultado;
    VisitStatistics::Filter m_filtroMostrado;
    QString m_localMostrado;
    BackgroundTask m_tarefa;   // last: its end waits for the work under way
};
