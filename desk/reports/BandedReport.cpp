/*
 * Lays a dataset out on A4 pages made of a header band, equal detail rows and a footer band, and
 * draws them to a paged device, a PDF or an image, or gives their texts. Measures are in
 * millimetres and become pixels only when drawn, so one layout serves every resolution. A page has
 * to be read with readPage before it is drawn. When the dataset can be rewound, render releases
 * the rows already drawn, and readPage starts over if an earlier page is wanted again.
 */
#include "desk/reports/BandedReport.h"

#include "data/FDQuery.h"
#include "desk/devices/Jpeg.h"
#include "ui/DateText.h"

#include <QDate>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTime>

#include <cmath>
#include <limits>
#include <exception>

using namespace Qt::StringLiterals;

namespace Report {

namespace {
constexpr double pageWidthMm = 210.0;
constexpr double pageHeightMm = 297.0;
} // namespace

Renderer::Renderer(Layout layout, FDQuery *dataset)
    : m_layout(std::move(layout))
    , m_dataset(dataset)
{
}

// Whole detail rows that fit between header and footer. With a margin of 10, a header of 30, a
// footer of 17 and rows of 6 mm, 230 mm are left and 38 rows fit. The 1e-9 keeps an exact fit from
// losing a row to rounding, and the minimum of 1 keeps pageCount from dividing by zero.
int Renderer::rowsPerPage() const
{
    const double room = pageHeightMm - 2 * m_layout.marginMm - m_layout.header.heightMm - m_layout.footer.heightMm;
    return qMax(1, int(std::floor(room / m_layout.detail.heightMm + 1e-9)));
}

int Renderer::totalRows() const
{
    if (m_totalRows >= 0)
        return m_totalRows;
    // The count is not known beforehand, so every row is fetched to find it.
    m_dataset->fetchUpTo(std::numeric_limits<int>::max() - 1);
    return m_dataset->recordCount();
}

int Renderer::pageCount() const
{
    const int rows = totalRows();
    // Rounds up: 77 rows at 38 a page give 114 / 38 = 3 pages. An empty dataset still gets one
    // page.
    return rows == 0 ? 1 : (rows + rowsPerPage() - 1) / rowsPerPage();
}

void Renderer::readPage(int page) const
{
    const int first = page * rowsPerPage();
    // Rows before m_releasedBefore are gone from memory. If 38 were released and page 0 is asked
    // for, 0 < 38 rewinds the dataset first.
    if (first < m_releasedBefore && m_rewind) {
        m_rewind();
        m_releasedBefore = 0;
    }
    m_dataset->fetchUpTo(first + rowsPerPage() - 1);
}

QString Renderer::formatValue(const QVariant &value)
{
    return value.isNull() ? QString() : DateText::forDisplay(value).toString();
}

void Renderer::drawBand(QPainter &p, double pxPerMm, const Band &band, double topMm, int row, int printed) const
{
    const double left = m_layout.marginMm;
    for (const Element &e : band.elements) {
        const QRectF r((left + e.mm.left()) * pxPerMm, (topMm + e.mm.top()) * pxPerMm,
                       e.mm.width() * pxPerMm, e.mm.height() * pxPerMm);
        switch (e.kind) {
        case Element::Kind::Label:
        case Element::Kind::Field:
        case Element::Kind::Count: {
            QFont font(u"Arial"_s);
            font.setPointSizeF(e.fontPt);
            font.setBold(e.bold);
            p.setFont(font);
            p.setPen(Qt::black);
            QString text = e.text;
            if (e.kind == Element::Kind::Field)
                text = formatValue(m_dataset->value(row, e.field));
            else if (e.kind == Element::Kind::Count)
                text = QString::number(printed);
            // One line, clipped to its box: long names never overlap.
            p.save();
            // The clip would otherwise stay on for the elements drawn after this one; save and
            // restore confine it to this text.
            p.setClipRect(r);
            p.drawText(r, int(e.align | Qt::AlignTop) | Qt::TextSingleLine, text);
            p.restore();
            break;
        }
        case Element::Kind::Picture: {
            const QByteArray bytes = m_dataset->value(row, e.field).toByteArray();
            if (bytes.isEmpty())
                break;
            try {
                p.drawImage(r, Jpeg::decode(bytes));
            } catch (const std::exception &) {
                // Not a readable JPEG: the box stays empty, the report goes on.
            }
            break;
        }
        case Element::Kind::Image:
            p.drawImage(r, e.image);
            break;
        case Element::Kind::Rule: {
            QPen pen(Qt::black);
            // Points to millimetres to pixels: 1 pt is about 0.35 mm, some 4 pixels at 300 dpi.
            pen.setWidthF(e.lineWidthPt / 72.0 * 25.4 * pxPerMm);
            p.setPen(pen);
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
            break;
        }
        }
    }
}

void Renderer::drawPage(QPainter &p, double pxPerMm, int page) const
{
    const int perPage = rowsPerPage();
    // The total may be known before all rows are fetched, so drawing stops at the rows really
    // there.
    const int rows = qMin(totalRows(), m_dataset->recordCount());
    const int first = page * perPage;
    const int last = qMin(rows, first + perPage);
    double top = m_layout.marginMm;
    // The header's count is the rows before this page, the footer's the rows up to its end: on the
    // second page of 38 rows, 38 and 76 when it is full.
    drawBand(p, pxPerMm, m_layout.header, top, first < rows ? first : -1, first);
    top += m_layout.header.heightMm;
    for (int row = first; row < last; ++row) {
        drawBand(p, pxPerMm, m_layout.detail, top, row, row + 1);
        top += m_layout.detail.heightMm;
    }
    // Placed from the bottom edge, so it stays put on a page with few rows.
    drawBand(p, pxPerMm, m_layout.footer, pageHeightMm - m_layout.marginMm - m_layout.footer.heightMm,
             last - 1, last);
}

void Renderer::render(QPagedPaintDevice *device, int first, int last) const
{
    // A negative or too large last page means up to the end.
    if (last < 0 || last >= pageCount())
        last = pageCount() - 1;
    // Size and margins are set before the painter starts, so they hold for the first page, and
    // width() below is the full 210 mm.
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p(device);
    const double pxPerMm = device->width() / pageWidthMm;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device->newPage();
        readPage(page);
        drawPage(p, pxPerMm, page);
        // Without a way to rewind, rows are kept, as they could not be read again.
        if (m_rewind) {
            // Drawn rows are not needed again on this pass.
            m_releasedBefore = (page + 1) * rowsPerPage();
            m_dataset->releaseRowsBefore(m_releasedBefore);
        }
    }
}

void Renderer::renderToPdf(const QString &path) const
{
    QPdfWriter pdf(path);
    pdf.setTitle(m_layout.jobName);
    pdf.setResolution(300);
    render(&pdf);
}

QImage Renderer::pageImage(int page, int widthPx) const
{
    // Keeps A4's proportions: 800 pixels wide gives 1131 high.
    const int heightPx = int(widthPx * pageHeightMm / pageWidthMm);
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    readPage(page);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p, widthPx / pageWidthMm, page);
    return image;
}

// Chooses rows and counts as drawPage does, so the two must change together. Pictures and rules
// give no text.
QStringList Renderer::pageTexts(int page) const
{
    readPage(page);
    const int perPage = rowsPerPage();
    const int rows = qMin(totalRows(), m_dataset->recordCount());
    const int first = page * perPage;
    const int last = qMin(rows, first + perPage);
    QStringList texts;
    auto collect = [&](const Band &band, int row, int printed) {
        for (const Element &e : band.elements) {
            if (e.kind == Element::Kind::Label)
                texts.append(e.text);
            else if (e.kind == Element::Kind::Field && row >= 0)
                texts.append(formatValue(m_dataset->value(row, e.field)));
            else if (e.kind == Element::Kind::Count)
                texts.append(QString::number(printed));
        }
    };
    collect(m_layout.header, first < rows ? first : -1, first);
    for (int row = first; row < last; ++row)
        collect(m_layout.detail, row, row + 1);
    collect(m_layout.footer, last - 1, last);
    return texts;
}

} // namespace Report
