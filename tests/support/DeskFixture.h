#pragma once

#include "ModalAnswerer.h"
#include "StationFixture.h"
#include "TestDatabase.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVariant>

#include <memory>

// A desk as the program starts it, on a fresh embedded database with the
// demonstration places and camera: the data module, the main window shown
// and activated, and the answerer of its message boxes.
class DeskFixture
{
public:
    // Keys added to section Parametros, beside CameraDemonstracao=SIM.
    bool start(const QByteArray &parametros = QByteArray());
    void finish();

    // Rows written through the desk's own procedures.
    static void storeVisitor(const QString &cpf, const QString &nome, const QVariant &foto = QVariant(),
                             const QString &empresa = QString());
    static void storeVisit(const QString &cpf, int cracha, int place = 1, QDate date = QDate::currentDate(),
                           QTime time = QTime(9, 15, 0));

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<StationFixture> station;
    std::unique_ptr<ModalAnswerer> answerer;
};
