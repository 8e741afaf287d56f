/*
 * Starts the desk inside a test and ends it again. start() readies the answerer, the database and
 * the station file before the data module and window are created; finish() finalises the desk
 * first and clears up after it. The storing and look-up helpers work through the global DM and
 * FormPrincipal, so they need a started desk, except storeRestriction(), which needs only the
 * database.
 */
#include "DeskFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"

#include <QtTest>

using namespace Qt::StringLiterals;

bool DeskFixture::start(const QByteArray &parametros)
{
    Options options;
    options.parametros = parametros;
    return start(options);
}

bool DeskFixture::start(const Options &options)
{
    // Made before the desk, so that a message box raised while the data module or window is
    // created is answered too.
    answerer = std::make_unique<ModalAnswerer>();
    // A fixture is already here when the test put in its own or when a Shared one was kept from
    // the last start.
    if (!data)
        data = std::make_unique<DataFixture>();
    if (!data->isValid()) {
        qWarning("%s", qPrintable(data->error()));
        return false;
    }
    // A blank line between the sections, as station files usually have.
    QByteArray parametros = "\r\n[Parametros]\r\n";
    if (options.demonstrationCamera)
        parametros += "CameraDemonstracao=SIM\r\n";
    parametros += options.parametros;
    // An empty path makes writeStation() name the fixture's own database.
    data->writeStation(parametros,
                       options.missingDatabase ? data->database().folder() + u"/missing.fdb"_s : QString());
    DeskStartup::createDataModuleAndWindow();
    return !options.show || show();
}

bool DeskFixture::show()
{
    FormPrincipal->show();
    return QTest::qWaitForWindowExposed(FormPrincipal) && QTest::qWaitFor([] { return FormPrincipal->Activated; });
}

void DeskFixture::finish()
{
    DeskStartup::finalise();
    answerer.reset();
    // PerStart drops database and station file together; Shared keeps the database and removes
    // just the file, which the next start() writes again.
    if (m_database == Database::PerStart)
        data.reset();
    else if (data)
        data->removeStation();
}

void DeskFixture::storeVisitor(const QString &cpf, const QString &nome, const QVariant &foto, const QString &empresa)
{
    StoredProc *sp = DM->SP_INS_UDP_VISITANTES;
    sp->clearParams();
    sp->setParam(u"CPF"_s, cpf);
    sp->setParam(u"NOME"_s, nome);
    // Only a null empresa gets the made-up name: CPF "123" gives "EMPRESA 123", while an empty but
    // non-null string is passed on as it is.
    sp->setParam(u"EMPRESA"_s, empresa.isNull() ? QString(u"EMPRESA "_s + cpf) : empresa);
    sp->setParam(u"TELEFONE"_s, QString(u"5555-"_s + cpf));
    sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
    sp->setParam(u"VISITADO"_s, u"SR. X"_s);
    sp->setParam(u"FOTO"_s, foto);
    sp->setParam(u"OBS"_s, u"observação"_s);
    sp->execProc();
}

void DeskFixture::storeVisit(const QString &cpf, int cracha, int place, QDate date, QTime time,
                             const QString &liberadoPor)
{
    StoredProc *sp = DM->SP_GravaVisita;
    sp->clearParams();
    sp->setParam(u"CPF"_s, cpf);
    sp->setParam(u"ID_LOCAL_VISITADO"_s, place);
    sp->setParam(u"VISITADO"_s, u"SR. X"_s);
    sp->setParam(u"DATA_VISITA"_s, date);
    sp->setParam(u"HORA_VISITA"_s, time);
    sp->setParam(u"CRACHA"_s, cracha);
    sp->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
    sp->setParam(u"PORTARIA"_s, u"PORTARIA NORTE"_s);
    sp->setParam(u"LIBERADO_POR"_s, liberadoPor);
    sp->execProc();
}

void DeskFixture::lookUp(const QString &document)
{
    FormPrincipal->txtDocto->setText(document);
    // click() runs the connected slots directly, so their immediate work is done when this
    // returns.
    FormPrincipal->btnLocalizar->click();
}

void DeskFixture::storeRestriction(const QString &cpf, const QString &motivo) const
{
    FDConnection other;
    data->database().configure(&other);
    FDQuery insert(&other, {u"INSERT INTO RESTRICOES (CPF, MOTIVO, INCLUIDO_POR)"_s,
                            u"VALUES (:CPF, :MOTIVO, 'PORTARIA SUL')"_s});
    insert.setParam(u"CPF"_s, cpf);
    insert.setParam(u"MOTIVO"_s, motivo);
    insert.execute();
}
