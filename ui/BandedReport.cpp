/*
 * Lays out lists of database rows as bands on A4 pages and paints them to a PDF, another paged
 * device, an image, or a list of strings. Row counts come first: they fix the sequence of bands,
 * which is cut into pages once and cached. Drawing a page then works out its bands and positions,
 * loads the rows they need, and paints header, bands and footer in that order. The datasets are
 * shared by these calls, so even const methods move them forward or drop rows; only a full render
 * releases a page's rows after drawing it.
 */
#include "ui/BandedReport.h"

#include "data/FDQuery.h"
#include "data/DateText.h"
#include "ui/Jpeg.h"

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
// A4 portrait; render() sets the same size on the device, so millimetres here map directly to the
// paper.
constexpr double pageWidthMm = 210.0;
constexpr double pageHeightMm = 297.0;

// One band of the report's sequence: a list's title, one of its rows, its
// empty band, or the summary (section -1).
struct Item
{
    enum class Part { Title, Row, Empty, Summary };
    // The defaults matter: a plain Item{} denotes the summary, and at() and page() use it that way
    // for positions past the last list.
    int section = -1;
    Part part = Part::Summary;
    int row = -1;
};
} // namespace

Renderer::Renderer(Layout layout, FDQuery *dataset)
    : Renderer(std::move(layout), QList<FDQuery *>{dataset})
{
}

// Datasets are matched to sections by position; a section without a counterpart gets a null
// dataset.
Renderer::Renderer(Layout layout, QList<FDQuery *> datasets)
    : m_layout(std::move(layout))
{
    m_sections = m_layout.sections;
    // A layout without sections becomes one untitled list built from its detail band. The rest of
    // the class can then work on sections alone and call first() on the lists without checking.
    if (m_sections.isEmpty())
        m_sections.append(Section{{}, m_layout.detail, {}});
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        Source source;
        source.dataset = datasets.value(s);
        m_sources.append(source);
    }
}

Renderer::Renderer(Layout layout)
    : Renderer(std::move(layout), QList<FDQuery *>{})
{
    // There are no datasets here, so a known count of zero keeps totalRows() from reaching through
    // a null pointer.
    for (Source &source : m_sources)
        source.totalRows = 0;
}

void Renderer::setTotalRows(int section, int rows)
{
    m_sources[section].totalRows = rows;
    // Page breaks depend on the row counts, so the cached ones are dropped and paginate() works
    // them out again on next use.
    m_pageStarts.clear();
}

// Having a rewind switches the section to forward reading, where rows are dropped once passed. The
// callback must leave the dataset ready to deliver from row 0 again, because readPage() resets its
// own mark to 0 right after the call.
void Renderer::setRewind(int section, std::function<void()> rewind)
{
    m_sources[section].rewind = std::move(rewind);
}

int Renderer::rowsPerPage() const
{
    // With 10 mm margins, a 20 mm header and a 10 mm footer the room is 297 - 20 - 30 = 247 mm, so
    // a 6.5 mm row fits 38 times. The small addition keeps a quotient that lands just under a
    // whole number from losing a row. Titles, later sections and the summary are not considered.
    const double room = pageHeightMm - 2 * m_layout.marginMm - m_layout.header.heightMm - m_layout.footer.heightMm;
    return qMax(1, int(std::floor(room / m_sections.first().detail.heightMm + 1e-9)));
}

int Renderer::totalRows(int section) const
{
    Source &source = m_sources[section];
    if (source.totalRows >= 0)
        return source.totalRows;
    // A negative count means not yet known, and finding it asks the dataset for its whole result.
    // Calling setTotalRows() beforehand avoids that, which matters for long lists read in batches.
    source.dataset->fetchUpTo(std::numeric_limits<int>::max() - 1);
    source.totalRows = source.dataset->recordCount();
    return source.totalRows;
}

Element label(const QString &text, double pt, double l, double t, double w, double h)
{
    Element e;
    e.kind = Element::Kind::Label;
    e.text = text;
    e.fontPt = pt;
    e.mm = QRectF(l, t, w, h);
    return e;
}

Element field(const QString &name, double pt, double l, double t, double w, double h)
{
    Element e;
    e.kind = Element::Kind::Field;
    e.field = name;
    e.fontPt = pt;
    e.mm = QRectF(l, t, w, h);
    return e;
}

Element picture(const QString &name, double l, double t, double w, double h)
{
    Element e;
    e.kind = Element::Kind::Picture;
    e.field = name;
    e.mm = QRectF(l, t, w, h);
    return e;
}

Element bold(Element e)
{
    e.bold = true;
    return e;
}

Element aligned(Element e, Qt::Alignment align)
{
    e.align = align;
    return e;
}

Element rule(double l, double t, double w)
{
    Element e;
    e.kind = Element::Kind::Rule;
    // The line is drawn along the top edge of the box, so the 1 mm height does not affect its
    // position or thickness.
    e.mm = QRectF(l, t, w, 1.0);
    return e;
}

namespace {

// The sequence of bands, worked out from the sections' row counts.
class Sequence
{
public:
    // Keeps references to the sections and the summary, so both must outlive the sequence. The row
    // counts are read once, here.
    Sequence(const QList<Section> &sections, const Band &summary, const std::function<int(int)> &rows)
        : m_sections(sections)
        , m_summary(summary)
    {
        for (qsizetype s = 0; s < sections.size(); ++s) {
            const int n = rows(int(s));
            // A band of zero height does not exist. A titled list with 3 rows has length 4, a
            // titled one without rows but with an empty band has 2, and an untitled one with
            // neither has 0 and vanishes.
            m_rows.append(n);
            m_length.append((sections.at(s).title.heightMm > 0 ? 1 : 0)
                            + (n > 0 ? n : (sections.at(s).empty.heightMm > 0 ? 1 : 0)));
        }
    }

    int size() const
    {
        int total = m_summary.heightMm > 0 ? 1 : 0;
        for (int n : m_length)
            total += n;
        return total;
    }

    // Walks the lists, taking off each length until the index falls inside one. With lengths 4 and
    // 2, index 5 becomes 1 in the second list: past its title, and with no rows there, its empty
    // band. An index beyond the lists gives the summary.
    Item at(int index) const
    {
        for (qsizetype s = 0; s < m_sections.size(); ++s) {
            if (index < m_length.at(s)) {
                const bool title = m_sections.at(s).title.heightMm > 0;
                if (title && index == 0)
                    return {int(s), Item::Part::Title, -1};
                const int row = index - (title ? 1 : 0);
                if (m_rows.at(s) == 0)
                    return {int(s), Item::Part::Empty, -1};
                return {int(s), Item::Part::Row, row};
            }
            index -= m_length.at(s);
        }
        return {};
    }

    const Band &band(const Item &item) const
    {
        switch (item.part) {
        case Item::Part::Title:
            return m_sections.at(item.section).title;
        case Item::Part::Row:
            return m_sections.at(item.section).detail;
        case Item::Part::Empty:
            return m_sections.at(item.section).empty;
        case Item::Part::Summary:
            break;
        }
        return m_summary;
    }

    // Detail rows of all lists before this band.
    int rowsBefore(const Item &item) const
    {
        int before = 0;
        // The summary's section is -1 and stands after the lists, so the rows of all of them
        // count.
        const int sections = item.section < 0 ? int(m_sections.size()) : item.section;
        for (int s = 0; s < sections; ++s)
            before += m_rows.at(s);
        if (item.part == Item::Part::Row)
            before += item.row;
        return before;
    }

private:
    const QList<Section> &m_sections;
    const Band &m_summary;
    QList<int> m_rows;
    QList<int> m_length;
};

} // namespace

void Renderer::paginate() const
{
    // A finished pagination has at least one entry, since page 0 always starts at band 0. Hence a
    // non-empty list marks it as done, and a report without bands still has one page.
    if (!m_pageStarts.isEmpty())
        return;
    const Sequence sequence(m_sections, m_layout.summary, [this](int s) { return totalRows(s); });
    const double room = pageHeightMm - 2 * m_layout.marginMm - m_layout.header.heightMm - m_layout.footer.heightMm;
    m_pageStarts.append(0);
    double used = 0;
    const int size = sequence.size();
    for (int i = 0; i < size; ++i) {
        const Item item = sequence.at(i);
        const double height = sequence.band(item).heightMm;
        double needed = height;
        // A title is never left alone at the foot of a page.
        if (item.part == Item::Part::Title && i + 1 < size && sequence.at(i + 1).section == item.section)
            needed += sequence.band(sequence.at(i + 1)).heightMm;
        // With 247 mm of room and 234 used, a 10 mm title would fit, but with its 6.5 mm first row
        // it needs 250.5, so both move on. The check on used lets a band taller than the page have
        // a page of its own instead of leaving a blank one before it.
        if (used > 0 && used + needed > room + 1e-9 * needed) {
            m_pageStarts.append(i);
            used = 0;
        }
        // Just the title's own height is added; the row looked at ahead is counted in its own
        // turn.
        used += height;
    }
}

int Renderer::pageCount() const
{
    paginate();
    return int(m_pageStarts.size());
}

Renderer::Page Renderer::page(int index) const
{
    paginate();
    const Sequence sequence(m_sections, m_layout.summary, [this](int s) { return totalRows(s); });
    // An index past the last page yields no bands, and its printed count is that of all rows.
    const int begin = m_pageStarts.value(index, sequence.size());
    const int end = index + 1 < m_pageStarts.size() ? m_pageStarts.at(index + 1) : sequence.size();
    Page page;
    page.printedBefore = begin < sequence.size() ? sequence.rowsBefore(sequence.at(begin))
                                                 : sequence.rowsBefore(Item{});
    page.printed = page.printedBefore;
    double top = m_layout.marginMm + m_layout.header.heightMm;
    for (int i = begin; i < end; ++i) {
        const Item item = sequence.at(i);
        const Band &band = sequence.band(item);
        if (item.part == Item::Part::Row)
            ++page.printed;
        // The pointer refers to a band owned by the renderer, not by the local sequence, so the
        // page stays usable after this call. The running count includes the row itself: a page
        // starting at row 38 has 38 printed before it and 39 at its first row.
        page.bands.append({&band, item.section, item.row, top, page.printed});
        top += band.heightMm;
    }
    return page;
}

// Must run before the page's values are read. Without a rewind the rows up to the page's last one
// are fetched and kept; with one, just a window starting at the page's first row is held.
void Renderer::readPage(const Page &page) const
{
    for (qsizetype s = 0; s < m_sources.size(); ++s) {
        int first = -1, last = -1;
        for (const Placement &b : page.bands) {
            if (b.section == s && b.row >= 0) {
                if (first < 0)
                    first = b.row;
                last = b.row;
            }
        }
        if (first < 0)
            continue;
        Source &source = m_sources[s];
        FDQuery *dataset = source.dataset;
        if (!source.rewind) {
            dataset->fetchUpTo(last);
            continue;
        }
        // Rows before this mark are gone. After rows 0 to 75 were released, a page starting at row
        // 38 can be had only by starting over, while one starting at row 76 reads straight on.
        if (first < source.releasedBefore) {
            source.rewind();
            source.releasedBefore = 0;
        }
        // A batch at a time, dropping the rows before the page as they come:
        // reaching a late page holds no more rows than drawing it does.
        while (dataset->recordCount() <= last && dataset->canFetchMore()) {
            // Row numbers count from the start of the list even after a release, so the current
            // count is the index of the next row to fetch.
            dataset->fetchUpTo(dataset->recordCount());
            dataset->releaseRowsBefore(first);
        }
        dataset->releaseRowsBefore(first);
        source.releasedBefore = qMax(source.releasedBefore, first);
    }
}

void Renderer::releasePage(const Page &page) const
{
    for (const Placement &b : page.bands) {
        if (b.row < 0)
            continue;
        Source &source = m_sources[b.section];
        if (!source.rewind)
            continue;
        // Drawn rows are not needed again on this pass.
        source.releasedBefore = qMax(source.releasedBefore, b.row + 1);
        source.dataset->releaseRowsBefore(source.releasedBefore);
    }
}

QString Renderer::formatValue(const QVariant &value)
{
    return value.isNull() ? QString() : DateText::forDisplay(value).toString();
}

// Picks the row that header or footer fields take their values from: the first or last one on the
// page that was really loaded. Without such a row the result is row -1 with the first dataset.
std::pair<FDQuery *, int> Renderer::pageRow(const Page &page, bool last) const
{
    const int n = int(page.bands.size());
    for (int k = 0; k < n; ++k) {
        const Placement &b = page.bands.at(last ? n - 1 - k : k);
        if (b.row >= 0 && b.row < m_sources.at(b.section).dataset->recordCount())
            return {m_sources.at(b.section).dataset, b.row};
    }
    return {m_sources.first().dataset, -1};
}

void Renderer::drawBand(QPainter &p, double pxPerMm, const Band &band, double topMm, FDQuery *dataset, int row,
                        int printed, int page) const
{
    const double left = m_layout.marginMm;
    for (const Element &e : band.elements) {
        const QRectF r((left + e.mm.left()) * pxPerMm, (topMm + e.mm.top()) * pxPerMm,
                       e.mm.width() * pxPerMm, e.mm.height() * pxPerMm);
        switch (e.kind) {
        case Element::Kind::Label:
        case Element::Kind::Field:
        case Element::Kind::Count:
        case Element::Kind::PageNumber: {
            QFont font(u"Arial"_s);
            font.setPointSizeF(e.fontPt);
            font.setBold(e.bold);
            p.setFont(font);
            p.setPen(Qt::black);
            QString text = e.text;
            if (e.kind == Element::Kind::Field)
                text = formatValue(dataset->value(row, e.field));
            else if (e.kind == Element::Kind::Count)
                text = QString::number(printed);
            else if (e.kind == Element::Kind::PageNumber)
                text = e.text.arg(page + 1).arg(pageCount());
            // One line, clipped to its box: long names never overlap.
            p.save();
            p.setClipRect(r);
            p.drawText(r, int(e.align | Qt::AlignTop) | Qt::TextSingleLine, text);
            p.restore();
            break;
        }
        case Element::Kind::Picture: {
            const QByteArray bytes = dataset->value(row, e.field).toByteArray();
            if (bytes.isEmpty())
                break;
            try {
                // Scaled to the pixels the box covers on the device: a
                // preview page keeps a small picture, not the photo.
                const QSize pixels = r.toAlignedRect().size();
                QImage photo = Jpeg::decodeCovering(bytes, pixels);
                if (photo.width() > pixels.width() || photo.height() > pixels.height())
                    photo = photo.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                p.drawImage(r, photo);
            } catch (const std::exception &) {
                // Not a readable JPEG: the box stays empty, the report goes on.
            }
            break;
        }
        case Element::Kind::Image:
            p.drawImage(r, e.image);
            break;
        case Element::Kind::Drawing:
            if (e.draw) {
                // The callback may change pen, font or transform; save and restore keep that from
                // reaching the elements drawn after it.
                p.save();
                p.setClipRect(r);
                e.draw(p, r);
                p.restore();
            }
            break;
        case Element::Kind::Rule: {
            QPen pen(Qt::black);
            // Points to millimetres to device pixels: 1 pt is 25.4 / 72 = 0.353 mm, about 4.2
            // pixels at 300 dpi.
            pen.setWidthF(e.lineWidthPt / 72.0 * 25.4 * pxPerMm);
            p.setPen(pen);
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
            break;
        }
        }
    }
}

void Renderer::drawPage(QPainter &p, double pxPerMm, int index) const
{
    const Page pg = page(index);
    // Comes before pageRow() and the band loop, since both compare row numbers with what has been
    // loaded.
    readPage(pg);
    const auto [firstSet, firstRow] = pageRow(pg, false);
    drawBand(p, pxPerMm, m_layout.header, m_layout.marginMm, firstSet, firstRow, pg.printedBefore, index);
    for (const Placement &b : pg.bands) {
        FDQuery *dataset = b.section >= 0 ? m_sources.at(b.section).dataset : nullptr;
        // A list read again may have fewer rows than it was counted with.
        if (b.row >= 0 && b.row >= dataset->recordCount())
            continue;
        drawBand(p, pxPerMm, *b.band, b.topMm, dataset ? dataset : m_sources.first().dataset, b.row, b.printed,
                 index);
    }
    const auto [lastSet, lastRow] = pageRow(pg, true);
    drawBand(p, pxPerMm, m_layout.footer, pageHeightMm - m_layout.marginMm - m_layout.footer.heightMm, lastSet,
             lastRow, pg.printed, index);
}

// Draws pages first to last, counted from 0 and inclusive; a negative or too large last means up
// to the end.
void Renderer::render(QPagedPaintDevice *device, int first, int last) const
{
    if (last < 0 || last >= pageCount())
        last = pageCount() - 1;
    device->setPageSize(QPageSize(QPageSize::A4));
    // The layout applies its own margins. With none on the device, its width spans the full 210 mm
    // and the scale below comes out right.
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p(device);
    const double pxPerMm = device->width() / pageWidthMm;
    for (int index = first; index <= last; ++index) {
        if (index > first)
            device->newPage();
        drawPage(p, pxPerMm, index);
        // Going forward, the next page starts at or after the released rows, so a single pass
        // needs no rewind between pages.
        releasePage(page(index));
    }
}

void Renderer::renderToPdf(const QString &path) const
{
    QPdfWriter pdf(path);
    pdf.setTitle(m_layout.jobName);
    // Set before render(), which derives its scale from the device width.
    pdf.setResolution(300);
    render(&pdf);
}

// The height follows from the A4 ratio, rounded down: 600 pixels wide gives 848. Rows are not
// released afterwards, so drawing the same page again needs no rewind.
QImage Renderer::pageImage(int page, int widthPx) const
{
    const int heightPx = int(widthPx * pageHeightMm / pageWidthMm);
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p, widthPx / pageWidthMm, page);
    return image;
}

// Goes through header, bands and footer in the order of drawPage(), with the same rows and counts,
// but gathers strings instead of painting. Pictures, images, drawings and rules add nothing, and
// neither does a field in a band without a row.
QStringList Renderer::pageTexts(int index) const
{
    const Page pg = page(index);
    readPage(pg);
    QStringList texts;
    auto collect = [&](const Band &band, FDQuery *dataset, int row, int printed) {
        for (const Element &e : band.elements) {
            if (e.kind == Element::Kind::Label)
                texts.append(e.text);
            else if (e.kind == Element::Kind::Field && row >= 0)
                texts.append(formatValue(dataset->value(row, e.field)));
            else if (e.kind == Element::Kind::Count)
                texts.append(QString::number(printed));
            else if (e.kind == Element::Kind::PageNumber)
                texts.append(e.text.arg(index + 1).arg(pageCount()));
        }
    };
    const auto [firstSet, firstRow] = pageRow(pg, false);
    collect(m_layout.header, firstSet, firstRow, pg.printedBefore);
    for (const Placement &b : pg.bands) {
        FDQuery *dataset = b.section >= 0 ? m_sources.at(b.section).dataset : m_sources.first().dataset;
        if (b.row >= 0 && b.row >= dataset->recordCount())
            continue;
        collect(*b.band, dataset, b.row, b.printed);
    }
    const auto [lastSet, lastRow] = pageRow(pg, true);
    collect(m_layout.footer, lastSet, lastRow, pg.printed);
    return texts;
}

} // namespace Report
