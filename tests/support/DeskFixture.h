#pragma once

#include "DataFixture.h"
#include "ModalAnswerer.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVariant>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <memory>

// A desk as the program starts it, on an embedded database with the
// demonstration places: the station file (the data fixture's, with the
// desk's parameters), the data module, the main window (by default shown
// and activated) and the answerer of its message boxes.
class DeskFixture
{
public:
    // A fresh database for every start, or one made at the first start and
    // kept until the fixture goes: for tests that write no rows, where making
    // a database per test function would cost more than the tests themselves.
    enum class Database { PerStart, Shared };

    struct Options
    {
        QByteArray parametros = {};        // keys added to section Parametros
        bool demonstrationCamera = true;   // CameraDemonstracao=SIM
        bool missingDatabase = false;      // the station file names a file that does not exist
        bool show = true;                  // show() after creating the window
    };

    explicit DeskFixture(Database database = Database::PerStart) : m_database(database) {}

    // A database of the test's own choosing (another access, an older
    // release) may be put in data before start(); otherwise an embedded one
    // with the demonstration places is made.

    bool start(const QByteArray &parametros = QByteArray());
    bool start(const Options &options);
    // Shows the main window and waits until it is exposed and has run its
    // first activation (which lists the cameras).
    static bool show();
    void finish();

    // Rows written through the desk's own procedures.
    static void storeVisitor(const QString &cpf, const QString &nome, const QVariant &foto = QVariant(),
                             const QString &empresa = QString());
    static void storeVisit(const QString &cpf, int cracha, int place = 1, QDate date = QDate::currentDate(),
                           QTime time = QTime(9, 15, 0), const QString &liberadoPor = QString());
    // A restriction as the utility writes it, committed by another station.
    void storeRestriction(const QString &cpf, const QString &motivo) const;

    // Looks a document up in the main window, as if typed there.
    static void lookUp(const QString &document);

    // Runs the steps inside the modal window the button opens, then closes
    // it unless the steps did (also when a step failed, so that the test goes
    // on). True when the window opened, every step passed and it is gone.
    template <typename Window>
    static bool inWindow(QAbstractButton *button, Window *&reference, const std::function<void(Window *)> &steps)
    {
        bool ran = false;
        QTimer::singleShot(0, qApp, [&] {
            if (reference && QTest::qWaitForWindowExposed(reference)) {
                steps(reference);
                ran = !QTest::currentTestFailed();
            }
            if (reference)
                reference->close();
        });
        button->click();
        return ran && !reference;
    }

    std::unique_ptr<DataFixture> data;
    std::unique_ptr<ModalAnswerer> answerer;

private:
    Database m_database;
};
