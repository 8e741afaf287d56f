#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

namespace Report {
class Renderer;
}

// The pages of a report one under the other, as a preview shows them. Only
// the pages in sight are drawn, when they come into sight, and only the last
// few drawn are kept: a report of many pages needs no more memory on screen
// than a short one.
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ReportPageView(const Report::Renderer &renderer, QWidget *parent = nullptr);

    int currentPage() const { return m_current; }   // 1-based
    void setCurrentPage(int page);                  // 1-based, scrolls to its top

    void zoomIn();
    void zoomOut();
    void fitInView();     // the whole page in sight
    void fitToWidth();    // the page as wide as the view

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int pageWidth() const;
    int pageHeight() const;
    int pageTop(int index) const;   // 0-based, in the content
    void updateScrollBars();
    void scrolled();
    QImage pageImage(int index);

    enum class Fit { None, Width, Page };

    const Report::Renderer &m_renderer;
    int m_pages;
    int m_current = 1;
    double m_zoom = 1.0;          // a zoom of 1: the page 600 pixels wide
    Fit m_fit = Fit::Width;
    bool m_scrolling = false;     // scrolling to a page chosen
    struct Drawn
    {
        int index;
        QImage image;
    };
    QList<Drawn> m_drawn;         // the last pages drawn, newest last
    bool m_failed = false;
};
