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
namespace Report {

struct Element
{
    enum class Kind { Label, Field, Picture, Image, Rule, Count };
    Kind kind = Kind::Label;
    QRectF mm;                  // left, top, width, height
    QString text;               // Label
    QString field;              // Field, Picture
    double fontPt = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    QImage image;               // Image: a picture of the layout itself
    double lineWidthPt = 0.75;  // Rule
};

struct Band
{
    double heightMm = 0;
    QList<Element> elements;
};

struct Layout
{
    QString jobName = QStringLiteral("Report");
    double marginMm = 6.35;
    Band header;
    Band detail;
    Band footer;
};

class Renderer
{
public:
    Renderer(Layout layout, FDQuery *dataset);

    // A dataset read as it is drawn: the number of rows it will give, and
    // how to read it again from the start. Rows are released once drawn, so
    // a long report needs no more memory than a short one.
    void setTotalRows(int rows) { m_totalRows = rows; }
    void setRewind(std::function<void()> rewind) { m_rewind = std::move(rewind); }

    int rowsPerPage() const;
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
    int totalRows() const;
    void readPage(int page) const;   // rewinds when drawn rows were released
    void drawPage(QPainter &p, double pxPerMm, int page) const;
    void drawBand(QPainter &p, double pxPerMm, const Band &band, double topMm, int row, int printed) const;

    Layout m_layout;
    FDQuery *m_dataset;
    int m_totalRows = -1;
    std::function<void()> m_rewind;
    mutable int m_releasedBefore = 0;
};

} // namespace Report
