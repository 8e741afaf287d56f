#pragma once

#include "ui/BandedReport.h"

#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
class ReportPageView;

// The screen preview of a report: page navigation, zoom, page thumbnails,
// text search, printing through the system's dialog and saving as PDF.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const Report::Renderer &renderer, QWidget *parent = nullptr);

    const Report::Renderer &renderer() const { return m_renderer; }
    int currentPage() const;             // 1-based
    void goToPage(int page);             // 1-based
    // The next page (after the current one, wrapping) holding the text;
    // 0 when none does.
    int find(const QString &text) const;

    QLineEdit *searchBox() const { return m_search; }
    QListWidget *thumbnails() const { return m_thumbnails; }

    void print();
    void saveAsPdf();

    // Offers "Salvar Planilha" beside "Salvar PDF": the report's rows and
    // columns written by `write` to the .xlsx file chosen.
    using SpreadsheetWriter = std::function<void(const QString &path)>;
    void setSpreadsheet(SpreadsheetWriter write);
    void saveAsSpreadsheet();

private:
    const Report::Renderer &m_renderer;
    ReportPageView *m_view;
    QListWidget *m_thumbnails;
    QLineEdit *m_search;
    QAction *m_saveSpreadsheet;
    SpreadsheetWriter m_writeSpreadsheet;
};
