/*
 * Puts a toolbar, a list of thumbnails and the scrolling page view around one renderer. The view
 * owns the current page: buttons, search and thumbnails ask it to move, and its signal brings the
 * list back in step. Page numbers are 1-based here, while list rows and the renderer's pages are
 * 0-based. Printing and saving use the renderer or the caller's spreadsheet writer, not the images
 * on screen.
 */
#include "desk/reports/ReportPreview.h"

#include "desk/reports/ReportPageView.h"

#include "ui/Messages.h"
#include "ui/SaveFileDialog.h"
#include "ui/StandardErrorBox.h"
#include "data/WaitCursor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Thumbnails are drawn for the first pages only; the rest are listed.
constexpr int drawnThumbnails = 30;
} // namespace

ReportPreview::ReportPreview(const Report::Renderer &renderer, QWidget *parent)
    : QDialog(parent)
    , m_renderer(renderer)
    , m_view(new ReportPageView(renderer, this))
    , m_thumbnails(new QListWidget(this))
    , m_search(new QLineEdit(this))
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(u"Visualização — "_s + renderer.layout().jobName);
    resize(1000, 760);

    auto *bar = new QToolBar(this);
    bar->addAction(u"Primeira"_s, this, [this] { goToPage(1); });
    bar->addAction(u"Anterior"_s, this, [this] { goToPage(currentPage() - 1); });
    bar->addAction(u"Próxima"_s, this, [this] { goToPage(currentPage() + 1); });
    bar->addAction(u"Última"_s, this, [this] { goToPage(m_renderer.pageCount()); });
    bar->addSeparator();
    bar->addAction(u"Ampliar"_s, m_view, [this] { m_view->zoomIn(); });
    bar->addAction(u"Reduzir"_s, m_view, [this] { m_view->zoomOut(); });
    bar->addAction(u"Página inteira"_s, m_view, &ReportPageView::fitInView);
    bar->addSeparator();
    m_search->setPlaceholderText(u"<Texto a localizar>"_s);
    m_search->setMaximumWidth(220);
    // The hint stays readable however the bar is squeezed.
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(m_search->placeholderText()) + 16);
    bar->addWidget(m_search);
    // find() returns 0 when nothing matches, which no page number can be, so the result doubles as
    // the test.
    bar->addAction(u"Localizar"_s, this, [this] {
        if (const int page = find(m_search->text()))
            goToPage(page);
        else
            Messages::information(u"Texto não encontrado."_s, this);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (const int page = find(m_search->text()))
            goToPage(page);
    });
    bar->addSeparator();
    bar->addAction(u"Imprimir"_s, this, &ReportPreview::print);
    bar->addAction(u"Salvar PDF"_s, this, &ReportPreview::saveAsPdf);
    m_saveSpreadsheet = bar->addAction(u"Salvar Planilha"_s, this, &ReportPreview::saveAsSpreadsheet);
    // Hidden until setSpreadsheet() supplies a writer, as not every preview need have one.
    m_saveSpreadsheet->setVisible(false);
    bar->addAction(u"Fechar"_s, this, &QDialog::accept);

    // Each page's name under its picture, so the narrow list shows both.
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setResizeMode(QListView::Adjust);
    m_thumbnails->setSpacing(4);
    // The A4 shape of a thumbnail 90 pixels wide: 90 * 297 / 210 is about 127.
    m_thumbnails->setIconSize(QSize(90, 127));
    m_thumbnails->setMaximumWidth(150);
    // One row per page in page order, since the handlers below take row + 1 as the page number. A
    // report of 100 pages gets 30 pictures and 70 names without one.
    for (int page = 0; page < renderer.pageCount(); ++page) {
        auto *item = new QListWidgetItem(u"Página %1"_s.arg(page + 1), m_thumbnails);
        if (page < drawnThumbnails)
            item->setIcon(QPixmap::fromImage(renderer.pageImage(page, 90)));
    }
    // The row is -1 when nothing is selected. A row that is already the current page is ignored,
    // so the view does not jump back to the top of a page being read.
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row + 1 != currentPage())
            m_view->setCurrentPage(row + 1);
    });
    connect(m_view, &ReportPageView::currentPageChanged, this, [this](int page) {
        // The list follows the view silently; otherwise a page reached by scrolling would be
        // announced as if it had been picked in the list.
        const QSignalBlocker quiet(m_thumbnails);
        m_thumbnails->setCurrentRow(page - 1);
    });

    // Wide enough for every button of the bar at the station's fonts.
    resize(qMax(width(), bar->sizeHint().width()), height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    auto *body = new QHBoxLayout;
    body->addWidget(m_thumbnails);
    body->addWidget(m_view, 1);
    layout->addLayout(body, 1);
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::goToPage(int page)
{
    // The buttons pass neighbours unchecked: Anterior on page 1 asks for 0 and stays on 1.
    page = qBound(1, page, m_renderer.pageCount());
    m_view->setCurrentPage(page);
    const QSignalBlocker quiet(m_thumbnails);
    // Set here as well because the view signals only a change of page: Primeira while already on
    // page 1 would otherwise leave the list without a selection.
    m_thumbnails->setCurrentRow(page - 1);
}

// Returns the 1-based page holding the text, ignoring case, or 0. The search begins after the
// current page, wraps round and tries the current page last, so repeating it walks through the
// matches. On page 4 of 5 the order is 5, 1, 2, 3, 4.
int ReportPreview::find(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    const int pages = m_renderer.pageCount();
    for (int step = 1; step <= pages; ++step) {
        const int page = (currentPage() - 1 + step) % pages;
        for (const QString &t : m_renderer.pageTexts(page))
            if (t.contains(text, Qt::CaseInsensitive))
                return page + 1;
    }
    return 0;
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_renderer.layout().jobName);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        StandardErrorBox::run([&] { m_renderer.render(&printer); });
}

void ReportPreview::saveAsPdf()
{
    const QString path = SaveFileDialog::ask(this, u"Salvar como PDF"_s, u"PDF"_s, u"pdf"_s);
    if (path.isEmpty())
        return;
    StandardErrorBox::run([&] { m_renderer.renderToPdf(path); });
}

void ReportPreview::setSpreadsheet(SpreadsheetWriter write)
{
    m_writeSpreadsheet = std::move(write);
    // An empty writer hides the action again.
    m_saveSpreadsheet->setVisible(bool(m_writeSpreadsheet));
    // The constructor sized the window while this button was hidden, so the bar is measured again;
    // the window only ever grows.
    if (auto *bar = findChild<QToolBar *>())
        resize(qMax(width(), bar->sizeHint().width()), height());
}

void ReportPreview::saveAsSpreadsheet()
{
    if (!m_writeSpreadsheet)
        return;
    const QString path = SaveFileDialog::ask(this, u"Salvar como planilha"_s, u"Planilha"_s, u"xlsx"_s);
    // No path, no file: nothing is written.
    if (path.isEmpty())
        return;
    StandardErrorBox::run([&] {
        // Lives inside the lambda, so the wait cursor ends before run() regains control, even when
        // the writer throws.
        WaitCursor wait;
        m_writeSpreadsheet(path);
    });
}
