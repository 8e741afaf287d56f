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
    answerer = std::make_unique<ModalAnswerer>();
    if (!db)
        db = std::make_unique<TestDatabase>(TestDatabase::Access::Embedded, true);
    if (!db->isValid()) {
        qWarning("%s", qPrintable(db->error()));
        return false;
    }
    // A blank line between the sections, as station files usually have.
    QByteArray parametros = "\r\n[Parametros]\r\n";
    if (options.demonstrationCamera)
        parametros += "CameraDemonstracao=SIM\r\n";
    parametros += options.parametros;
    const QString database = options.missingDatabase ? db->folder() + u"/missing.fdb"_s : db->path();
    // Through the server the station logs in with the server's password.
    QByteArray password;
    if (db->access() == TestDatabase::Access::Server)
        password = "Password=" + TestDatabase::serverPassword().toUtf8() + "\r\n";
    station = std::make_unique<StationFixture>(
        StationFixture::connection(db->server(), database, password + parametros));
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
    station.reset();
    if (m_database == Database::PerStart)
        db.reset();
}

void DeskFixture::storeVisitor(const QString &cpf, const QString &nome, const QVariant &foto, const QString &empresa)
{
    StoredProc *sp = DM->SP_INS_UDP_VISITANTES;
    sp->clearParams();
    sp->setParam(u"CPF"_s, cpf);
    sp->setParam(u"NOME"_s, nome);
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
    FormPrincipal->btnLocalizar->click();
}

void DeskFixture::storeRestriction(const QString &cpf, const QString &motivo) const
{
    FDConnection other;
    db->configure(&other);
    FDQuery insert(&other, {u"INSERT INTO RESTRICOES (CPF, MOTIVO, INCLUIDO_POR)"_s,
                            u"VALUES (:CPF, :MOTIVO, 'PORTARIA SUL')"_s});
    insert.setParam(u"CPF"_s, cpf);
    insert.setParam(u"MOTIVO"_s, motivo);
    insert.execute();
}
