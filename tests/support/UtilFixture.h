#pragma once

#include "DataFixture.h"
#include "ModalAnswerer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLineEdit;
class QTableView;
class TFramePrivacidade;
class TFrameRestricoes;

// The utility as the program starts it, on an embedded database of its own
// (by default with the demonstration places), its station naming gatehouse
// "PORTARIA LESTE", and what its tests read back: the tables as stored, the
// grids as shown, the tabs. A test class derives from it and calls
// initFixture() and cleanupFixture() from its init() and cleanup().
class UtilFixture
{
protected:
    void initFixture();
    void cleanupFixture();

    std::unique_ptr<DataFixture> m_data;
    std::unique_ptr<ModalAnswerer> m_answerer;

    // A database made up to (not including) beforeStep when one is named.
    void start(bool places = true, const QString &beforeStep = QString());

    // The places as the table holds them now, "ID NAME", by code.
    QStringList stored();
    // The places as the grid shows them, "ID NAME".
    QStringList shown();
    void clickRow(int row);
    // Replaces the field's text by typing.
    void type(QLineEdit *field, const QString &text);
    bool closeWindow();

    // The restrictions as the table holds them now, "CPF|MOTIVO|INCLUIDO_POR".
    QStringList restrictions(QList<QDateTime> *when = nullptr);
    // The tab, made the current one; null when the window lacks it.
    TFrameRestricoes *restrictionsTab();
    void clickRestriction(TFrameRestricoes *tab, int row);
    // The grid's rows, its first five columns in the order shown, "|" between.
    QStringList shownRestrictions(TFrameRestricoes *tab);

    // The tab, made the current one; null when the window lacks it.
    TFramePrivacidade *privacyTab();

    // Runs statements on a connection of the test's own.
    void sql(const QStringList &statements);
    QList<QStringList> rows(const QString &select);

    // The visible cells of a grid's row, in the order shown.
    static QStringList gridTexts(QTableView *grid, int row);
    static QString pdfText(const QString &pdf);
    // The pictures the PDF draws.
    static int pdfImages(const QString &pdf);
};
