/*
 * Shows a report's pages in one scrolling column and draws them as they are needed. Positions are
 * worked out in content pixels from the zoom, and painting subtracts the scroll bar values.
 * Zooming, fitting and resizing go through updateScrollBars(), which settles the zoom and ranges
 * and drops images of another width. The renderer is held by reference and must outlive the view;
 * its page count is read once, at construction.
 */
#include "desk/reports/ReportPageView.h"

#include "ui/BandedReport.h"
#include "ui/StandardErrorBox.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
constexpr int gap = 12;             // pixels around each page
constexpr int baseWidth = 600;      // page width at zoom 1
constexpr qsizetype keptPages = 4;  // two pages in sight while scrolling, and the ones just left
constexpr double zoomStep = 1.25;
} // namespace

ReportPageView::ReportPageView(const Report::Renderer &renderer, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_renderer(renderer)
    , m_pages(renderer.pageCount())
{
    setObjectName(u"ReportPageView"_s);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPageView::scrolled);
    updateScrollBars();
}

int ReportPageView::pageWidth() const
{
    return qMax(50, int(baseWidth * m_zoom));
}

// A4 proportions, rounded down: a width of 600 gives 848.
int ReportPageView::pageHeight() const
{
    return int(pageWidth() * 297.0 / 210.0);
}

int ReportPageView::pageTop(int index) const
{
    return gap + index * (pageHeight() + gap);
}

void ReportPageView::updateScrollBars()
{
    const QSize view = viewport()->size();
    if (m_fit == Fit::Width)
        m_zoom = double(qMax(50, view.width() - 2 * gap)) / baseWidth;
    else if (m_fit == Fit::Page)
        m_zoom = qMin(double(qMax(50, view.width() - 2 * gap)) / baseWidth,
                      double(qMax(70, view.height() - 2 * gap)) * 210.0 / 297.0 / baseWidth);
    // The top of the page after the last one, which is the full height with the bottom gap
    // included.
    const int contentHeight = pageTop(m_pages);
    const int contentWidth = pageWidth() + 2 * gap;
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, qMax(0, contentWidth - view.width()));
    // The kept images share one width, since they are dropped together when it changes, so looking
    // at the first is enough.
    if (!m_drawn.isEmpty() && m_drawn.first().image.width() != pageWidth())
        m_drawn.clear();
}

void ReportPageView::setCurrentPage(int page)
{
    page = qBound(1, page, qMax(1, m_pages));
    // setValue() calls scrolled(), which would choose the page at the middle of the view instead.
    // With pages 388 high in a view of 1000, going to page 1 puts the middle at 500, and 500 / 400
    // + 1 is page 2.
    m_scrolling = true;
    verticalScrollBar()->setValue(pageTop(page - 1) - gap);
    m_scrolling = false;
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(m_current);
    }
    viewport()->update();
}

void ReportPageView::scrolled()
{
    viewport()->update();
    if (m_scrolling)
        return;
    // The page across the middle of the view is the current one.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    const int page = qBound(1, middle / (pageHeight() + gap) + 1, qMax(1, m_pages));
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(m_current);
    }
}

void ReportPageView::zoomIn()
{
    // Fitting is switched off first, or updateScrollBars() would replace the new zoom at once.
    m_fit = Fit::None;
    m_zoom = qMin(m_zoom * zoomStep, 6.0);
    updateScrollBars();
    setCurrentPage(m_current);
}

void ReportPageView::zoomOut()
{
    m_fit = Fit::None;
    m_zoom = qMax(m_zoom / zoomStep, 0.15);
    updateScrollBars();
    setCurrentPage(m_current);
}

void ReportPageView::fitInView()
{
    m_fit = Fit::Page;
    updateScrollBars();
    setCurrentPage(m_current);
}

void ReportPageView::fitToWidth()
{
    m_fit = Fit::Width;
    updateScrollBars();
    setCurrentPage(m_current);
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Remembered before the ranges change: a shorter range can move the bar, and scrolled() would
    // then change m_current.
    const int page = m_current;
    updateScrollBars();
    if (m_fit != Fit::None)
        setCurrentPage(page);
}

// Finds the page among the kept images or draws it. A page found moves to the end of the list, so
// the one dropped is the one unused for longest.
QImage ReportPageView::pageImage(int index)
{
    for (qsizetype i = 0; i < m_drawn.size(); ++i) {
        if (m_drawn.at(i).index == index) {
            m_drawn.move(i, m_drawn.size() - 1);
            return m_drawn.last().image;
        }
    }
    QImage image;
    // After one failure no further drawing is tried; pages not already kept come out blank.
    if (!m_failed) {
        try {
            image = m_renderer.pageImage(index, pageWidth());
        } catch (const std::exception &e) {
            // Shown once, outside the painting; the pages stay blank.
            m_failed = true;
            QTimer::singleShot(0, this, [text = QString::fromUtf8(e.what())] { StandardErrorBox::show(text); });
        }
    }
    if (image.isNull()) {
        image = QImage(pageWidth(), pageHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    m_drawn.append({index, image});
    if (m_drawn.size() > keptPages)
        m_drawn.removeFirst();
    return image;
}

void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const int left = qMax(gap, (viewport()->width() - pageWidth()) / 2) - dx;
    const int step = pageHeight() + gap;
    // A rough range that can take in a page whose gap alone is touched; the intersects() test
    // below skips it. With no pages, last is -1 and the loop does not run.
    const int first = qMax(0, (dy + event->rect().top() - gap) / step);
    const int last = qMin(m_pages - 1, (dy + event->rect().bottom()) / step);
    for (int index = first; index <= last; ++index) {
        const QRect page(left, pageTop(index) - dy, pageWidth(), pageHeight());
        if (!page.intersects(event->rect()))
            continue;
        p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
        p.drawImage(page.topLeft(), pageImage(index));
    }
}
