/*
 * Creates the utility's queries and shares them through the global DM. The constructor gives each
 * query its SQL, leaves it empty for the caller to fill, or, where the columns depend on the
 * database, uses a setter with the optional columns off. Whoever has checked the database's
 * features calls that setter again before opening the query, as TFrameAnfitrioes does for the
 * hosts. The kinds of e-mail get their captions from one table, which serves both the SQL and the
 * C++ side.
 */
#include "util/uDM.h"

#include "data/FDQuery.h"
#include "data/CachedQuery.h"
#include "data/MailOutbox.h"

using namespace Qt::StringLiterals;

namespace Util {

// Null until main assigns it, which is after the constructor has returned; code that runs during
// construction cannot go through it.
UtilDataModule *DM = nullptr;

UtilDataModule::UtilDataModule(QObject *parent)
    : TDataModuleBase(parent)
{
    // The same statement feeds the cached query and qryCRUD, so both start with the same rows in
    // the same order.
    const QStringList lines{u"select * from LOCALIDADES"_s, u"ORDER BY ID"_s};
    qryLocalidades = new CachedQuery(FDConn, u"LOCALIDADES"_s, lines, u"ID"_s, this);
    DS_Localidades = qryLocalidades;
    qryCRUD = new FDQuery(FDConn, lines, this);

    // The LEFT JOIN keeps a restriction whose document has no visitor row; its NOME is then null.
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
    qryVisitasTitular = new FDQuery(FDConn, {}, this);
    // Starts without PLACA, a column that not every database has, so the query is valid anywhere
    // until the caller asks for it.
    setVisitasTitularColumns(false);
    qryConvitesTitular = new FDQuery(FDConn, {}, this);
    setConvitesTitularColumns(false);
    // The e-mails about a guest: those of the guest's invitations (to the
    // guest, or to the host on the guest's arrival).
    qryAvisosTitular = new FDQuery(FDConn,
                                   {u"SELECT E.DESTINO, "_s + tipoAvisoSql(u"E.TIPO"_s)
                                        + u" AS TIPO, E.ASSUNTO, E.SITUACAO, E.CRIADO_EM, E.ENVIADO_EM"_s,
                                    u"FROM AVISOS_EMAIL E JOIN CONVITES C ON C.ID = E.ID_CONVITE"_s,
                                    u"WHERE C.CPF = :CPF"_s, u"ORDER BY E.CRIADO_EM DESC, E.ID DESC"_s},
                                   this);
    // The requests that a host release the person: when and where asked,
    // whom, how it stands and when it was answered, and the person as the
    // desk described them.
    qryLiberacoesTitular = new FDQuery(
        FDConn,
        {u"SELECT L.PEDIDO_EM, L.PORTARIA, A.NOME AS ANFITRIAO, LO.LOCALIDADE, L.SITUACAO, L.RESPONDIDO_EM,"_s,
         u"  L.NOME, L.CPF, L.EMPRESA"_s,
         u"FROM LIBERACOES L LEFT JOIN ANFITRIOES A ON A.ID = L.ID_ANFITRIAO"_s,
         u"LEFT JOIN LOCALIDADES LO ON LO.ID = L.ID_LOCALIDADE"_s, u"WHERE L.CPF = :CPF"_s,
         u"ORDER BY L.PEDIDO_EM DESC, L.ID DESC"_s},
        this);
    qryAuditoria = new FDQuery(FDConn, {}, this);
    setAuditoriaColumns(false);
    qryAuditoria->setFetchOnDemand(200);

    qryAnfitrioes = new FDQuery(FDConn, {}, this);
    setAnfitrioesColumns(false);
    qryLocaisAnfitriao = new FDQuery(FDConn, {u"SELECT ID, LOCALIDADE FROM LOCALIDADES ORDER BY LOCALIDADE"_s}, this);
    qryGravaAnfitriao = new FDQuery(FDConn, {}, this);
    // Called last, when the queries above exist.
    DataModuleCreate();
}

// The test keeps a second instance from clearing a pointer that belongs to another one.
UtilDataModule::~UtilDataModule()
{
    if (DM == this)
        DM = nullptr;
}

// Must be called before the query is opened. The optional piece brings its own comma, so the list
// is valid with and without it. The remarks are cut at 100 characters for the report's two lines,
// and the LEFT JOIN keeps visits whose place is no longer there.
void UtilDataModule::setVisitasTitularColumns(bool placa)
{
    qryVisitasTitular->setSql(
        {u"SELECT VISITAS.CPF, VISITAS.ID_LOCAL_VISITADO, LOCALIDADES.LOCALIDADE, VISITAS.VISITADO,"_s,
         u"VISITAS.DATA_VISITA, VISITAS.HORA_VISITA, VISITAS.CRACHA, VISITAS.SITUACAO_CRACHA,"_s,
         u"VISITAS.HORA_SAIDA, VISITAS.PORTARIA, VISITAS.LIBERADO_POR, VISITAS.OBS,"_s + (placa ? u" VISITAS.PLACA,"_s : QString()),
         u"SUBSTRING(VISITAS.OBS FROM 1 FOR 100) AS OBS_1, SUBSTRING(VISITAS.OBS FROM 101 FOR 100) AS OBS_2"_s,
         u"FROM VISITAS LEFT JOIN LOCALIDADES ON LOCALIDADES.ID = VISITAS.ID_LOCAL_VISITADO"_s,
         u"WHERE VISITAS.CPF = :CPF"_s,
         u"ORDER BY VISITAS.DATA_VISITA DESC, VISITAS.HORA_VISITA DESC"_s});
}

void UtilDataModule::setConvitesTitularColumns(bool email)
{
    // The invitations of a document, as the guest's data export shows them.
    qryConvitesTitular->setSql(
        {u"SELECT C.NOME, C.CPF, C.DATA_INICIO, C.DATA_FIM, C.SITUACAO, C.OBS, C.CRIADO_EM, C.CRIADO_POR,"_s
             + (email ? u" C.EMAIL,"_s : QString()),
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
         u"LEFT JOIN LOCALIDADES L ON L.ID = C.ID_LOCALIDADE"_s, u"WHERE C.CPF = :CPF"_s,
         u"ORDER BY C.DATA_INICIO DESC, C.ID DESC"_s});
}

// CONVITES_APAGADOS is named only on request, since a SELECT of a column that the table lacks
// would fail. The ID puts entries with the same time in a fixed order.
void UtilDataModule::setAuditoriaColumns(bool convitesApagados)
{
    qryAuditoria->setSql(
        {u"SELECT DATA_HORA, ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE"_s
             + (convitesApagados ? u", CONVITES_APAGADOS"_s : QString()),
         u"FROM AUDITORIA_PRIVACIDADE ORDER BY DATA_HORA DESC, ID DESC"_s});
}

// Replaces the statement of a query that the caller must then open again. Literals are CHAR in
// SQL, so without the CAST 'ATIVO' could come padded to the seven characters of 'INATIVO' and no
// longer equal the text that TFrameAnfitrioes compares it with. CONFIRMADO and AVISAR_CHEGADA are
// null, not 'Não', for a host without an address.
void UtilDataModule::setAnfitrioesColumns(bool usuario, bool email)
{
    QStringList sql{u"SELECT A.ID, A.NOME, L.LOCALIDADE,"_s,
                    u"  CASE A.ATIVO WHEN 'S' THEN CAST('ATIVO' AS VARCHAR(7)) ELSE 'INATIVO' END AS SITUACAO"_s
                        + (usuario ? u", A.USUARIO"_s : QString())};
    if (email)
        sql += {u"  , A.EMAIL,"_s,
                u"  CASE WHEN A.EMAIL IS NULL THEN NULL WHEN A.EMAIL_CONFIRMADO = 'S' THEN CAST('Sim' AS VARCHAR(3))"_s,
                u"       ELSE 'Não' END AS CONFIRMADO,"_s,
                u"  CASE WHEN A.EMAIL IS NULL THEN NULL WHEN A.AVISAR_CHEGADA = 'S' THEN CAST('Sim' AS VARCHAR(3))"_s,
                u"       ELSE 'Não' END AS AVISAR_CHEGADA"_s};
    sql += {u"FROM ANFITRIOES A LEFT JOIN LOCALIDADES L ON L.ID = A.ID_LOCALIDADE"_s, u"ORDER BY A.NOME, A.ID"_s};
    qryAnfitrioes->setSql(sql);
}

namespace {
// The kinds of e-mail, as stored and as read.
const QList<std::pair<QString, QString>> &tiposAviso()
{
    // Both functions below go through this list, so a new kind added here gets its caption in the
    // hosts' tab and in the personal data alike.
    static const QList<std::pair<QString, QString>> tipos{{MailOutbox::arrival, u"Chegada"_s},
                                                          {MailOutbox::invitation, u"Convite"_s},
                                                          {MailOutbox::confirmation, u"Confirmação"_s},
                                                          {MailOutbox::releaseRequest, u"Liberação"_s}};
    return tipos;
}
}   // namespace

// The value is trimmed for the comparison, as a stored kind may carry trailing blanks. A kind not
// in the list comes back as it was given, so it still shows.
QString UtilDataModule::tipoAvisoTexto(const QString &tipo)
{
    for (const auto &[armazenado, texto] : tiposAviso())
        if (armazenado == tipo.trimmed())
            return texto;
    return tipo;
}

// For E.TIPO the result reads CAST(DECODE(TRIM(E.TIPO), kind, caption, ..., E.TIPO) AS
// VARCHAR(12)), the last argument letting unknown kinds through. The pairs go between quotes as
// they are, so they must hold no apostrophe, and a caption may have 12 characters at most; the
// longest now, 'Confirmação', has 11.
QString UtilDataModule::tipoAvisoSql(const QString &coluna)
{
    QString sql = u"CAST(DECODE(TRIM(%1)"_s.arg(coluna);
    for (const auto &[armazenado, texto] : tiposAviso())
        sql += u", '%1', '%2'"_s.arg(armazenado, texto);
    return sql + u", %1) AS VARCHAR(12))"_s.arg(coluna);
}

} // namespace Util
