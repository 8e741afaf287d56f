#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class FDQuery;
class QPagedPaintDevice;
class QPainter;

// A small banded report: an A4 page with a header band at the top of every
// page, as many detail bands (one per dataset row) as fit, and a footer band
// at the bottom. Everything is placed in millimetres from the left margin
// and the top of its band. Pages are drawn one at a time, so memory does not
// grow with the number of pages.
//
// A report may also list several datasets one after the other (sections),
// each under its own title, and end with a summary band. Pages are laid out
// from the row counts alone, before any row is read, so the page count is
// known while rows are still read as they are drawn.
namespace Report {

struct Element
{
    // PageNumber: text with %1 for the page and %2 for the page count.
    // Drawing: painted by `draw` into its box (a chart), in the device's
    // own resolution, so that a PDF keeps its lines and texts.
    enum class Kind { Label, Field, Picture, Image, Rule, Count, PageNumber, Drawing };
    Kind kind = Kind::Label;
    QRectF mm;                  // left, top, width, height
    QString text;               // Label, PageNumber
    QString field;              // Field, Picture
    double fontPt = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    QImage image;               // Image: a picture of the layout itself
    double lineWidthPt = 0.75;  // Rule
    std::function<void(QPainter &painter, const QRectF &box)> draw;   // Drawing
};

// The elements as layouts write them: position and size in millimetres.
Element label(const QString &text, double pt, double l, double t, double w, double h);
Element field(const QString &name, double pt, double l, double t, double w, double h);
Element picture(const QString &name, double l, double t, double w, double h);
Element rule(double l, double t, double w);
Element bold(Element e);
Element aligned(Element e, Qt::Alignment align);

struct Band
{
    double heightMm = 0;
    QList<Element> elements;
};

// One list of a report with several: its title stays on the page of its
// first row; a list without rows prints its empty band instead.
struct Section
{
    Band title;
    Band detail;
    Band empty;
};

struct Layout
{
    QString jobName = QStringLiteral("Report");
    double marginMm = 6.35;
    Band header;
    Band detail;                // the one list, when there are no sections
    Band footer;
    QList<Section> sections;    // each read from its own dataset, in order
    Band summary;               // after the last row, on the last page
};

class Renderer
{
public:
    Renderer(Layout layout, FDQuery *dataset);
    // A layout with sections: one dataset for each, in the same order.
    Renderer(Layout layout, QList<FDQuery *> datasets);
    // A layout of fixed bands only: its sections print their titles (and
    // empty bands), none reads a dataset.
    explicit Renderer(Layout layout);

    // A dataset read as it is drawn: the number of rows it will give, and
    // how to read it again from the start. Rows are released once drawn, so
    // a long report needs no more memory than a short one.
    void setTotalRows(int rows) { setTotalRows(0, rows); }
    void setRewind(std::function<void()> rewind) { setRewind(0, std::move(rewind)); }
    void setTotalRows(int section, int rows);
    void setRewind(int section, std::function<void()> rewind);

    int rowsPerPage() const;    // of a page holding only rows of the first list
    int pageCount() const;
    const Layout &layout() const { return m_layout; }

    // Draws pages first..last (0-based) on a paged device, starting a new
    // device page between them.
    void render(QPagedPaintDevice *device, int first = 0, int last = -1) const;
    void renderToPdf(const QString &path) const;
    // One page into a picture (thumbnails).
    QImage pageImage(int page, int widthPx) const;

    // The texts a page shows, for searching.
    QStringList pageTexts(int page) const;

    static QString formatValue(const QVariant &value);

private:
    struct Source
    {
        FDQuery *dataset = nullptr;
        int totalRows = -1;
        std::function<void()> rewind;
        int releasedBefore = 0;
    };
    // One band on a page: a list's title, row or empty band, or the summary.
    struct Placement
    {
        const Band *band = nullptr;
        int section = -1;       // -1: the summary
        int row = -1;           // the dataset row of a detail band
        double topMm = 0;
        int printed = 0;        // detail rows up to and including this band
    };
    struct Page
    {
        QList<Placement> bands;
        int printedBefore = 0;  // detail rows on the pages before
        int printed = 0;        // detail rows up to the end of this page
    };

    int totalRows(int section) const;
    void paginate() const;
    Page page(int page) const;
    void readPage(const Page &page) const;      // rewinds when drawn rows were released
    void releasePage(const Page &page) const;
    void drawPage(QPainter &p, double pxPerMm, int page) const;
    void drawBand(QPainter &p, double pxPerMm, const Band &band, double topMm, FDQuery *dataset, int row,
                  int printed, int page) const;
    // The dataset row a header or footer field shows: the first (last) row
    // on the page.
    std::pair<FDQuery *, int> pageRow(const Page &page, bool last) const;

    Layout m_layout;
    QList<Section> m_sections;
    mutable QList<Source> m_sources;
    // The first band of each page, as an index into the report's sequence of
    // bands; worked out once from the row counts.
    mutable QList<int> m_pageStarts;
};

} // namespace Report
