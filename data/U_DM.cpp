#include "data/U_DM.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/NameSearch.h"
#include "data/StoredProc.h"

using namespace Qt::StringLiterals;
using Dir = StoredProc::Direction;

TDM *DM = nullptr;

namespace {

QStringList localizaSql(bool withRestriction, bool withInvitations)
{
    QString columns = u"TIPO, VECTO_INTEGRACAO"_s;
    // A visitor's restriction comes with the visitor: no second statement.
    if (withRestriction)
        columns += u",\n(SELECT MOTIVO FROM RESTRICOES WHERE RESTRICOES.CPF = VISITANTES.CPF) AS MOTIVO_RESTRICAO"_s;
    // So does whether any invitation names the visitor: most have none, and
    // their lookup needs no statement for invitations.
    if (withInvitations)
        columns += u",\nIIF(EXISTS (SELECT 1 FROM CONVITES WHERE CONVITES.CPF = VISITANTES.CPF), 1, 0) AS CONVIDADO"_s;
    return {u"SELECT CPF, NOME, EMPRESA, TELEFONE, RG, "_s, u"ID_LOCAL_VISITADO, VISITADO, FOTO, OBS,"_s,
            columns + u' ', u"FROM VISITANTES"_s, u"WHERE CPF =:CPF"_s};
}

// The visit's plate where the database keeps none: the visit queries read
// PLACA either way, and Placas() puts the column in where there is one.
const QString noPlate = u"CAST(NULL AS VARCHAR(7)) AS PLACA"_s;
const QString plate = u"VISITAS.PLACA"_s;

} // namespace

TDM::TDM(QObject *parent)
    : TDataModuleBase(parent)
{
    qryLocalidades = new FDQuery(FDConn,
                                 {u"select * from LOCALIDADES"_s,
                                  u"ORDER BY LOCALIDADE"_s},
                                 this);
    DS_Localidades = qryLocalidades;

    qryLocaliza = new FDQuery(FDConn, localizaSql(true, false), this);

    // NameSearch::open gives it the statement each search needs: this one,
    // or the same visitors through the name index.
    qryLocalizaPorNome = new FDQuery(FDConn, NameSearch::scanSql(), this);

    qryNroCrachaAberto = new FDQuery(FDConn,
                                     {u"SELECT CRACHA"_s,
                                      u"FROM VISITAS"_s,
                                      u"WHERE SITUACAO_CRACHA ='ABERTO' AND CRACHA =:CRACHA"_s},
                                     this);

    qryCrachasEmAberto = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.CRACHA, VISITAS.CPF, VISITANTES.NOME, VISITANTES.EMPRESA, VISITANTES.FOTO, LOCALIDADES.LOCALIDADE, VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.PORTARIA"_s,
         u"FROM LOCALIDADES INNER JOIN (VISITANTES INNER JOIN VISITAS ON VISITANTES.CPF = VISITAS.CPF) ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.SITUACAO_CRACHA ='ABERTO' AND"_s,
         u"VISITAS.CRACHA > 0"_s,
         u"ORDER BY VISITAS.cracha"_s},
        this);

    qryVisitasDoVisitante = new FDQuery(
        FDConn,
        {u"SELECT VISITANTES.CPF, VISITANTES.NOME, VISITANTES.FOTO, VISITANTES.EMPRESA, VISITANTES.OBS, VISITANTES.TIPO, VISITANTES.VECTO_INTEGRACAO, "_s,
         u"VISITAS.ID_LOCAL_VISITADO, LOCALIDADES.LOCALIDADE, "_s,
         u"VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.HORA_SAIDA, "_s,
         u"VISITAS.LIBERADO_POR, VISITAS.PORTARIA, %1"_s.arg(noPlate),
         u"FROM LOCALIDADES INNER JOIN (VISITANTES INNER JOIN VISITAS ON VISITANTES.CPF = VISITAS.CPF) ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.CPF =:WCPF AND"_s,
         u"VISITAS.DATA_VISITA >= :D1 AND VISITAS.DATA_VISITA <= :D2"_s},
        this);

    qryVisitasPorData = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.CPF, VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.HORA_SAIDA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR,"_s,
         u"VISITAS.ID_LOCAL_VISITADO, VISITANTES.TIPO, VISITANTES.VECTO_INTEGRACAO, VISITANTES.NOME, VISITANTES.FOTO, VISITANTES.EMPRESA, VISITANTES.OBS, LOCALIDADES.LOCALIDADE, %1"_s.arg(noPlate),
         u"FROM (VISITAS INNER JOIN LOCALIDADES ON VISITAS.ID_LOCAL_VISITADO = LOCALIDADES.ID) INNER JOIN VISITANTES ON VISITAS.CPF = VISITANTES.CPF"_s,
         u"WHERE VISITAS.DATA_VISITA >=:D1 AND VISITAS.DATA_VISITA <=:D2"_s,
         u"ORDER BY VISITAS.DATA_VISITA, VISITAS.HORA_VISITA"_s},
        this);

    qryVisitasPorDataPorLocalidade = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.CPF, VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.HORA_SAIDA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR,"_s,
         // The layout prints the photo and remarks too.
         u"VISITAS.ID_LOCAL_VISITADO, VISITANTES.TIPO, VISITANTES.VECTO_INTEGRACAO, VISITANTES.NOME, VISITANTES.FOTO, VISITANTES.EMPRESA, VISITANTES.OBS, LOCALIDADES.LOCALIDADE, %1"_s.arg(noPlate),
         u"FROM (VISITAS INNER JOIN LOCALIDADES ON VISITAS.ID_LOCAL_VISITADO = LOCALIDADES.ID) INNER JOIN VISITANTES ON VISITAS.CPF = VISITANTES.CPF"_s,
         u"WHERE VISITAS.DATA_VISITA >=:WDATA_INI AND VISITAS.DATA_VISITA <=:WDATA_FIN AND VISITAS.ID_LOCAL_VISITADO=:WID"_s,
         u"ORDER BY VISITAS.DATA_VISITA, VISITAS.HORA_VISITA"_s},
        this);

    // The same visits as the open-badge list, read apart from it so that
    // printing leaves the list as it is.
    qryPessoasComCracha = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.CRACHA, VISITAS.CPF, VISITANTES.NOME, VISITANTES.EMPRESA, VISITANTES.FOTO, LOCALIDADES.LOCALIDADE, VISITAS.VISITADO, VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR, %1"_s.arg(noPlate),
         u"FROM LOCALIDADES INNER JOIN (VISITANTES INNER JOIN VISITAS ON VISITANTES.CPF = VISITAS.CPF) ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.SITUACAO_CRACHA ='ABERTO' AND"_s,
         u"VISITAS.CRACHA > 0"_s,
         u"ORDER BY VISITAS.CRACHA"_s},
        this);

    // Open visits that no badge can close: every one the open-badge list
    // leaves out (badge 0, none, or below 0).
    qryVisitasSemCracha = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.HORA_VISITA, VISITANTES.NOME, VISITANTES.EMPRESA, VISITAS.CPF, LOCALIDADES.LOCALIDADE, VISITAS.VISITADO, VISITAS.PORTARIA, %1"_s.arg(noPlate),
         u"FROM LOCALIDADES INNER JOIN (VISITANTES INNER JOIN VISITAS ON VISITANTES.CPF = VISITAS.CPF) ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.SITUACAO_CRACHA ='ABERTO' AND"_s,
         u"COALESCE(VISITAS.CRACHA, 0) <= 0 AND VISITAS.DATA_VISITA =:HOJE"_s,
         u"ORDER BY VISITAS.HORA_VISITA, VISITANTES.NOME"_s},
        this);
    // Given its statements by NameSearch::open.
    qryIndiceNomes = new FDQuery(FDConn, {}, this);
    qryRestricao = new FDQuery(FDConn, {u"SELECT MOTIVO FROM RESTRICOES WHERE CPF = :CPF"_s}, this);

    // Given its statement for each batch of rows the name search reads.
    qryRestritos = new FDQuery(FDConn, {}, this);

    // A pattern may match every visitor: rows are read as the grid shows them.
    qryLocalizaPorNome->setFetchOnDemand(200);
    DS_LocalizaPorNome = qryLocalizaPorNome;
    DS_CrachasAbertos = qryCrachasEmAberto;
    DS_VisitasDoVisitante = qryVisitasDoVisitante;
    // Period reports may list thousands of visits with photos: their rows
    // are read as the pages are drawn.
    qryVisitasPorData->setFetchOnDemand(100);
    qryVisitasPorDataPorLocalidade->setFetchOnDemand(100);
    DS_VisitasPorData = qryVisitasPorData;
    DS_VisitasPorDataPorLocalidade = qryVisitasPorDataPorLocalidade;
    // Hundreds of badges may be out, each with a photo.
    qryPessoasComCracha->setFetchOnDemand(20);
    qryVisitasSemCracha->setFetchOnDemand(100);

    SP_DataHora_Server = new StoredProc(FDConn, u"DATA_HORA_SERVER"_s,
                                        {{u"DATA"_s, Dir::Output}, {u"HORA"_s, Dir::Output}}, this);
    SP_INS_UDP_VISITANTES = new StoredProc(
        FDConn, u"VISITANTES_INS_UPD"_s,
        {{u"CPF"_s}, {u"NOME"_s}, {u"EMPRESA"_s}, {u"TELEFONE"_s}, {u"RG"_s},
         {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"FOTO"_s}, {u"OBS"_s}, {u"TIPO"_s},
         {u"VECTO_INTEGRACAO"_s}},
        this);
    SP_GravaVisita = new StoredProc(
        FDConn, u"VISITAS_INS_UPD"_s,
        {{u"CPF"_s}, {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"DATA_VISITA"_s},
         {u"HORA_VISITA"_s}, {u"CRACHA"_s}, {u"SITUACAO_CRACHA"_s}, {u"PORTARIA"_s},
         {u"LIBERADO_POR"_s}},
        this);
    SP_BaixaCracha = new StoredProc(FDConn, u"BAIXA_CRACHA"_s,
                                    {{u"CPF"_s}, {u"CRACHA"_s}, {u"SITUACAO_CRACHA"_s}, {u"HORA_SAIDA"_s}},
                                    this);

    DataModuleCreate();
}

void TDM::LocalizaVisitante(const QString &documento)
{
    const QStringList sql = localizaSql(FDConn->features().restrictions(), FDConn->features().invitations());
    if (qryLocaliza->sqlLines() != sql)
        qryLocaliza->setSql(sql);
    qryLocaliza->close();
    qryLocaliza->setParam(u"CPF"_s, documento);
    qryLocaliza->open();
    qryLocaliza->first();
}

bool TDM::Placas()
{
    const bool placas = FDConn->features().plates();
    for (FDQuery *q : {qryVisitasDoVisitante, qryVisitasPorData, qryVisitasPorDataPorLocalidade, qryPessoasComCracha,
                       qryVisitasSemCracha}) {
        QStringList sql = q->sqlLines();
        for (QString &line : sql)
            line.replace(placas ? noPlate : plate, placas ? plate : noPlate);
        if (sql != q->sqlLines())
            q->setSql(sql);
    }
    return placas;
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}
