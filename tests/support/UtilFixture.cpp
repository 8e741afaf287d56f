/*
 * Runs the utility's main window on a temporary database and lets tests work it with mouse and
 * keys. A test calls initFixture(), then start(), and cleanupFixture() at the end; the window and
 * the data module live in global pointers between those calls. Results can be read from two sides:
 * from the grids' models, as the user sees them, and from the tables through a separate
 * connection. Comparing the two shows whether a change reached the database.
 */
#include "UtilFixture.h"

#include "Typing.h"

#include "data/DataModuleBase.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "ui/Messages.h"
#include "util/uDM.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"

#include <QHeaderView>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

void UtilFixture::initFixture()
{
    QCoreApplication::setApplicationName(u"Util"_s);
    TDataModuleBase::setFailureReporter(&Messages::plain);
    // Made here and not in start(), so it is in place before the window exists and is released
    // after the window is deleted.
    m_answerer = std::make_unique<ModalAnswerer>();
}

void UtilFixture::cleanupFixture()
{
    // Takes things down in the reverse of start(): the window, then the data module, and the
    // database last, once both are gone.
    delete Form_Principal;
    delete Util::DM;
    m_answerer.reset();
    m_data.reset();
}

// A failed QVERIFY returns from this function alone, so the calling test goes on unless it checks
// QTest::currentTestFailed().
void UtilFixture::start(bool places, const QString &beforeStep)
{
    m_data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, beforeStep, places);
    QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
    // The station file and the database are ready before the data module and the window are
    // created.
    m_data->writeStation("[Parametros]\r\nNomePortaria=PORTARIA LESTE\r\n");
    Util::DM = new Util::UtilDataModule;
    Form_Principal = new TForm_Principal;
    Form_Principal->show();
    // Keyboard focus needs an active window, and type() sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(Form_Principal));
}

// Opens a new connection at each call. Firebird does not show one connection what another has left
// uncommitted, so the answer is what was really saved.
QStringList UtilFixture::stored()
{
    FDConnection other;
    m_data->database().configure(&other);
    FDQuery q(&other, {u"SELECT ID, LOCALIDADE FROM LOCALIDADES ORDER BY ID"_s});
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out.append(q.value(r, u"ID"_s).toString() + u' ' + q.value(r, u"LOCALIDADE"_s).toString());
    return out;
}

QStringList UtilFixture::shown()
{
    QStringList out;
    // Reads model columns 0 and 1 whatever order the grid shows them in, giving lines of the same
    // form as stored().
    QAbstractItemModel *m = Form_Principal->DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out.append(m->index(r, 0).data().toString() + u' ' + m->index(r, 1).data().toString());
    return out;
}

void UtilFixture::clickRow(int row)
{
    QTableView *grid = Form_Principal->DBGrid1;
    // visualRect() answers in the viewport's coordinates, so the click goes to the viewport. The
    // row has to be scrolled into view for the click to land on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 0)).center());
}

// Deletes the old content with a key press and sends the new text as key events, so the field
// reacts as it does to a user. An empty text just clears it.
void UtilFixture::type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

bool UtilFixture::closeWindow()
{
    // False when the window refuses to close.
    return Form_Principal->close();
}

QStringList UtilFixture::restrictions(QList<QDateTime> *when)
{
    FDConnection other;
    m_data->database().configure(&other);
    FDQuery q(&other, {u"SELECT CPF, MOTIVO, INCLUIDO_POR, DATA_HORA FROM RESTRICOES ORDER BY CPF"_s});
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        out.append(q.value(r, u"CPF"_s).toString() + u'|' + q.value(r, u"MOTIVO"_s).toString() + u'|'
                   + q.value(r, u"INCLUIDO_POR"_s).toString());
        // Appended in step with the lines returned, so entry i belongs to line i if the caller
        // passes an empty list.
        if (when)
            when->append(q.value(r, u"DATA_HORA"_s).toDateTime());
    }
    return out;
}

TFrameRestricoes *UtilFixture::restrictionsTab()
{
    auto *tab = Form_Principal->findChild<TFrameRestricoes *>(u"tabRestricoes"_s);
    // Brought to the front so that later clicks meet a visible grid. If the tab is missing, the
    // current page stays as it is.
    if (tab)
        Form_Principal->PageControl1->setCurrentWidget(tab);
    return tab;
}

void UtilFixture::clickRestriction(TFrameRestricoes *tab, int row)
{
    QTableView *grid = tab->gridRestricoes;
    // Aims at the column shown first, which may be another than model column 0 once columns have
    // been moved.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0))).center());
}

QStringList UtilFixture::shownRestrictions(TFrameRestricoes *tab)
{
    QStringList out;
    QTableView *grid = tab->gridRestricoes;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        QStringList cells;
        // Counts positions on screen and maps each to its model column: with model column 3 moved
        // to the front, position 0 reads column 3. The grid must have at least five columns.
        for (int v = 0; v < 5; ++v)
            cells.append(grid->model()->index(r, grid->horizontalHeader()->logicalIndex(v)).data().toString());
        out.append(cells.join(u'|'));
    }
    return out;
}

TFramePrivacidade *UtilFixture::privacyTab()
{
    auto *tab = Form_Principal->findChild<TFramePrivacidade *>(u"tabPrivacidade"_s);
    if (tab)
        Form_Principal->PageControl1->setCurrentWidget(tab);
    return tab;
}

void UtilFixture::sql(const QStringList &statements)
{
    FDConnection other;
    m_data->database().configure(&other);
    // Statements run in the order given on one connection, each in a query of its own.
    for (const QString &s : statements) {
        FDQuery q(&other, {s});
        q.execute();
    }
}

QList<QStringList> UtilFixture::rows(const QString &select)
{
    return m_data->rows(select);
}

QStringList UtilFixture::gridTexts(QTableView *grid, int row)
{
    QStringList cells;
    for (int v = 0; v < grid->model()->columnCount(); ++v) {
        const int column = grid->horizontalHeader()->logicalIndex(v);
        // A hidden column keeps its position in the header, so it has to be skipped here: four
        // columns with one hidden give three texts.
        if (!grid->isColumnHidden(column))
            cells.append(grid->model()->index(row, column).data().toString());
    }
    return cells;
}

QString UtilFixture::pdfText(const QString &pdf)
{
    QProcess p;
    // The final "-" sends the text to standard output. The tool must be on the PATH; if it cannot
    // start, the result is an empty string.
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int UtilFixture::pdfImages(const QString &pdf)
{
    // pdfimages lists one picture a line after two lines of headings.
    QProcess p;
    p.start(u"pdfimages"_s, {u"-list"_s, pdf});
    p.waitForFinished(30000);
    // Trimming removes the last line break, which would count as one more line: five lines of
    // output mean three pictures. No output at all gives -1, so a failed run differs from a PDF
    // without pictures, which gives 0.
    return int(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').size()) - 2;
}
