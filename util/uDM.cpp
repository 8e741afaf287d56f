#include "util/uDM.h"

#include "data/FDQuery.h"
#include "data/CachedQuery.h"

using namespace Qt::StringLiterals;

namespace Util {

UtilDataModule *DM = nullptr;

UtilDataModule::UtilDataModule(QObject *parent)
    : TDataModuleBase(parent)
{
    const QStringList lines{u"select * from LOCALIDADES"_s, u"ORDER BY ID"_s};
    qryLocalidades = new CachedQuery(FDConn, u"LOCALIDADES"_s, lines, u"ID"_s, this);
    DS_Localidades = qryLocalidades;
    qryCRUD = new FDQuery(FDConn, lines, this);

    qryRestricoes = new FDQuery(
        FDConn,
        {u"SELECT RESTRICOES.CPF, VISITANTES.NOME, RESTRICOES.MOTIVO, RESTRICOES.DATA_HORA, RESTRICOES.INCLUIDO_POR"_s,
         u"FROM RESTRICOES LEFT JOIN VISITANTES ON VISITANTES.CPF = RESTRICOES.CPF"_s,
         u"ORDER BY RESTRICOES.CPF"_s},
        this);
    qryRestricao = new FDQuery(FDConn, {u"SELECT MOTIVO FROM RESTRICOES WHERE CPF = :CPF"_s}, this);
    qryGravaRestricao = new FDQuery(FDConn, {}, this);

    // DOCTO, a file no program writes, is shown by its size; the type also
    // by its caption; long remarks in lines that fit a printed line.
    qryTitular = new FDQuery(
        FDConn,
        {u"SELECT CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, VISITADO, URL_FOTO, FOTO,"_s,
         u"CASE WHEN DOCTO IS NULL THEN NULL ELSE OCTET_LENGTH(DOCTO) || ' bytes' END AS DOCTO,"_s,
         u"OBS, SUBSTRING(OBS FROM 1 FOR 90) AS OBS_1, SUBSTRING(OBS FROM 91 FOR 90) AS OBS_2,"_s,
         u"SUBSTRING(OBS FROM 181 FOR 90) AS OBS_3, TIPO,"_s,
         u"TIPO || ' - ' || DECODE(TIPO, 0, 'Visitante', 1, 'Prestador(a)', 2, 'Morador(a)', '') AS TIPO_TEXTO,"_s,
         u"VECTO_INTEGRACAO"_s,
         u"FROM VISITANTES WHERE CPF = :CPF"_s},
        this);
    qryVisitasTitular = new FDQuery(
        FDConn,
        {u"SELECT VISITAS.CPF, VISITAS.ID_LOCAL_VISITADO, LOCALIDADES.LOCALIDADE, VISITAS.VISITADO,"_s,
         u"VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.CRACHA, VISITAS.SITUACAO_CRACHA,"_s,
         u"VISITAS.HORA_SAIDA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR, VISITAS.OBS,"_s,
         u"SUBSTRING(VISITAS.OBS FROM 1 FOR 100) AS OBS_1, SUBSTRING(VISITAS.OBS FROM 101 FOR 100) AS OBS_2"_s,
         u"FROM VISITAS LEFT JOIN LOCALIDADES ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.CPF = :CPF"_s,
         u"ORDER BY VISITAS.DATA_VISITA DESC, VISITAS.HORA_VISITA DESC"_s},
        this);
    // The invitations of a document, as the guest's data export shows them.
    qryConvitesTitular = new FDQuery(
        FDConn,
        {u"SELECT C.NOME, C.CPF, C.DATA_INICIO, C.DATA_FIM, C.SITUACAO, C.OBS, C.CRIADO_EM, C.CRIADO_POR,"_s,
         u"  A.NOME AS ANFITRIAO, L.LOCALIDADE,"_s,
         u"  IIF(C.HORA_INICIO IS NULL, 'Dia todo', SUBSTRING(CAST(C.HORA_INICIO AS VARCHAR(13)) FROM 1 FOR 5)"_s,
         u"      || ' - ' || SUBSTRING(CAST(C.HORA_FIM AS VARCHAR(13)) FROM 1 FOR 5)) AS HORARIO,"_s,
         u"  IIF(C.DIAS_SEMANA IS NULL, 'todos', TRIM("_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 2 FOR 1) = 'S', 'seg ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 3 FOR 1) = 'S', 'ter ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 4 FOR 1) = 'S', 'qua ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 5 FOR 1) = 'S', 'qui ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 6 FOR 1) = 'S', 'sex ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 7 FOR 1) = 'S', 'sáb ', '') ||"_s,
         u"      IIF(SUBSTRING(C.DIAS_SEMANA FROM 1 FOR 1) = 'S', 'dom', ''))) AS DIAS,"_s,
         u"  C.ENTRADAS_USADAS || '/' || IIF(C.ENTRADAS = 0, '-', C.ENTRADAS) AS ENTRADAS"_s,
         u"FROM CONVITES C LEFT JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO"_s,
         u"LEFT JOIN LOCALIDADES L ON L.ID = C.ID_LOCALIDADE"_s,
         u"WHERE C.CPF = :CPF"_s,
         u"ORDER BY C.DATA_INICIO DESC, C.ID DESC"_s},
        this);
    qryAuditoria = new FDQuery(FDConn, {}, this);
    setAuditoriaColumns(false);
    qryAuditoria->setFetchOnDemand(200);

    qryAnfitrioes = new FDQuery(FDConn, {}, this);
    setAnfitrioesColumns(false);
    qryLocaisAnfitriao = new FDQuery(FDConn, {u"SELECT ID, LOCALIDADE FROM LOCALIDADES ORDER BY LOCALIDADE"_s}, this);
    qryGravaAnfitriao = new FDQuery(FDConn, {}, this);
    DataModuleCreate();
}

UtilDataModule::~UtilDataModule()
{
    if (DM == this)
        DM = nullptr;
}

void UtilDataModule::setAuditoriaColumns(bool convitesApagados)
{
    qryAuditoria->setSql(
        {u"SELECT DATA_HORA, ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE"_s
             + (convitesApagados ? u", CONVITES_APAGADOS"_s : QString()),
         u"FROM AUDITORIA_PRIVACIDADE ORDER BY DATA_HORA DESC, ID DESC"_s});
}

void UtilDataModule::setAnfitrioesColumns(bool usuario)
{
    qryAnfitrioes->setSql(
        {u"SELECT A.ID, A.NOME, L.LOCALIDADE,"_s,
         u"  CASE A.ATIVO WHEN 'S' THEN CAST('ATIVO' AS VARCHAR(7)) ELSE 'INATIVO' END AS SITUACAO"_s
             + (usuario ? u", A.USUARIO"_s : QString()),
         u"FROM ANFITRIOES A LEFT JOIN LOCALIDADES L ON L.ID = A.ID_LOCALIDADE"_s, u"ORDER BY A.NOME, A.ID"_s});
}

} // namespace Util
