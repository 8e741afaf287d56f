#include "data/Privacy.h"

#include "data/DatabaseError.h"
#include "data/DatabaseFeatures.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StorableText.h"
#include "data/WaitCursor.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace Privacy {

namespace {

// The PSQL that anonymises the person of :DOC under the pseudonym :NOVO,
// counting the visits changed in :VISITAS_ALTERADAS (:CONTEXTO is scratch).
// Used inside EXECUTE BLOCK, whose text Qt passes to the server untouched
// (its ":NAME" references are PSQL, not placeholders). Every visit of the
// person takes a pseudonym no visit had, so who came on which day stays as
// it was: the transaction says so (PESSOA_RENOMEADA) while the visits are
// renamed, and the statistics counted ahead are not noted as changed.
const QString anonymiseStatements = uR"(
    NOVO = 'ANON-' || NEXT VALUE FOR GEN_PSEUDONIMO;
    CONTEXTO = RDB$SET_CONTEXT('USER_TRANSACTION', 'PESSOA_RENOMEADA', 'SIM');
    UPDATE VISITAS SET CPF = :NOVO, VISITADO = NULL, OBS = NULL WHERE CPF = :DOC;
    VISITAS_ALTERADAS = ROW_COUNT;
    CONTEXTO = RDB$SET_CONTEXT('USER_TRANSACTION', 'PESSOA_RENOMEADA', NULL);
    UPDATE VISITANTES SET CPF = :NOVO, NOME = 'ANONIMIZADO', EMPRESA = NULL, TELEFONE = NULL,
      RG = NULL, VISITADO = NULL, URL_FOTO = NULL, FOTO = NULL, DOCTO = NULL, OBS = NULL,
      VECTO_INTEGRACAO = NULL
    WHERE CPF = :DOC;
)"_s;

// The same person's invitations, where the database keeps them: the guest
// named as the visitor, the document replaced by the same pseudonym (%1:
// the guest's address too, where the database keeps one).
const QString anonymiseInvitations = uR"(
    UPDATE CONVITES SET CPF = :NOVO, NOME = 'ANONIMIZADO', OBS = NULL%1 WHERE CPF = :DOC;
    UPDATE CONVITES_USOS SET CPF = :NOVO WHERE CPF = :DOC;
)"_s;

// An e-mail E of the person's invitations that went to the guest: any but
// a host's arrival notice, and that one too when sent to an address the
// guest gave.
const QString toTheGuest = u"(E.TIPO <> 'CHEGADA' "
                           u"OR LOWER(E.DESTINO) IN (SELECT LOWER(C.EMAIL) FROM CONVITES C WHERE C.CPF = :DOC))"_s;

// The e-mails of the person's invitations, before the invitations lose the
// document and the addresses they are found by. Subject, body and
// attachment name the guest (or carry the code): they go. An e-mail to the
// guest loses the address and the server's answer, which may quote it; a
// host's arrival notice keeps the host's. One not sent yet stays unsent.
const QString anonymiseNotices = uR"(
    UPDATE AVISOS_EMAIL E SET
      DESTINO = IIF(%1, 'anonimizado', E.DESTINO),
      ULTIMO_ERRO = IIF(%1, NULL, E.ULTIMO_ERRO),
      ASSUNTO = 'ANONIMIZADO', CORPO = NULL, ANEXO = NULL,
      SITUACAO = IIF(E.SITUACAO = 'PENDENTE', 'EXPIRADO', E.SITUACAO)
    WHERE E.ID_CONVITE IN (SELECT ID FROM CONVITES WHERE CPF = :DOC);
)"_s.arg(toTheGuest);

// The person's requests to a host to be let in: the visitor as the desk
// described them goes (name, company, photo), the document takes the
// pseudonym, as the visits do; who answered what and when stays.
const QString anonymiseReleaseRequests = uR"(
    UPDATE LIBERACOES SET CPF = :NOVO, NOME = 'ANONIMIZADO', EMPRESA = NULL, FOTO = NULL WHERE CPF = :DOC;
)"_s;

// The e-mails that told a host of the person's requests, before the
// requests lose the document they are found by: subject and body name the
// visitor and go; the host's address stays. One not sent yet stays unsent.
const QString anonymiseReleaseNotices = uR"(
    UPDATE AVISOS_EMAIL SET ASSUNTO = 'ANONIMIZADO', CORPO = NULL,
      SITUACAO = IIF(SITUACAO = 'PENDENTE', 'EXPIRADO', SITUACAO)
    WHERE ID_LIBERACAO IN (SELECT ID FROM LIBERACOES WHERE CPF = :DOC);
)"_s;

// The parcels the person picked up: who picked them up goes, under the
// same pseudonym as the visits; what the parcel was and when it came and
// went stays.
const QString anonymiseParcels = uR"(
    UPDATE ENCOMENDAS SET RETIRADA_POR_NOME = 'ANONIMIZADO', RETIRADA_POR_DOC = :NOVO WHERE RETIRADA_POR_DOC = :DOC;
)"_s;

// A parcel handed over or given back more than :MESES_ENCOMENDAS months
// ago.
const QString parcelExpired = u" SITUACAO <> 'AGUARDANDO' AND ENTREGUE_EM < DATEADD(0 - CAST(:MESES_ENCOMENDAS AS "
                              u"INTEGER) MONTH TO CURRENT_TIMESTAMP)"_s;

// A release request asked more than :DIAS_LIBERACOES days ago.
const QString releaseRequestExpired =
    u" PEDIDO_EM < DATEADD(0 - CAST(:DIAS_LIBERACOES AS INTEGER) DAY TO CURRENT_TIMESTAMP)"_s;

// An e-mail of the outbox written more than :DIAS_AVISOS days ago.
const QString noticeExpired = u" CRIADO_EM < DATEADD(0 - CAST(:DIAS_AVISOS AS INTEGER) DAY TO CURRENT_TIMESTAMP)"_s;

// An invitation (its last day in `lastDay`) that ended more than :DIAS
// days before the server's date.
QString invitationExpired(const QString &lastDay = u"DATA_FIM"_s)
{
    return u" %1 < DATEADD(0 - CAST(:DIAS AS INTEGER) DAY TO CURRENT_DATE)"_s.arg(lastDay);
}

QString anonymising(FDConnection &connection)
{
    const DatabaseFeatures &features = connection.features();
    const QString requests = (features.releaseMailNamesRequest() ? anonymiseReleaseNotices : QString())
                             + (features.releaseRequests() ? anonymiseReleaseRequests : QString())
                             + (features.parcels() ? anonymiseParcels : QString());
    if (!features.invitations())
        return anonymiseStatements + requests;
    if (!features.mail())
        return anonymiseStatements + requests + anonymiseInvitations.arg(QString());
    return anonymiseStatements + requests + anonymiseNotices + anonymiseInvitations.arg(u", EMAIL = NULL"_s);
}

// A visit that keeps its visitor out of a retention run: on or after the
// limit, or with its badge still out.
const QString keepsVisitor = uR"(
    NOT EXISTS (SELECT 1 FROM VISITAS S WHERE S.CPF = V.CPF
                AND (S.DATA_VISITA >= :LIMITE OR (S.SITUACAO_CRACHA = 'ABERTO' AND S.CRACHA > 0))))"_s;

// Runs one statement that returns one row in a transaction of its own and
// gives that row's values; rolls back and throws DatabaseError on failure.
QList<QVariant> runInTransaction(FDConnection &connection, const QString &sql, const QList<QVariant> &values)
{
    for (const QVariant &value : values)
        StorableText::require(value);
    WaitCursor wait;
    QList<QVariant> row;
    connection.runInTransaction([&](QSqlQuery &query) {
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            return query.lastError();
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values.at(i));
        if (!query.exec() || !query.next()) {
            const QSqlError failure = query.lastError();
            return failure.isValid() ? failure : QSqlError(u"no row"_s, u"O comando não devolveu resultado."_s);
        }
        for (int c = 0; c < query.record().count(); ++c)
            row.append(query.value(c));
        return QSqlError();
    });
    return row;
}

} // namespace

bool objectsPresent(FDConnection &connection)
{
    return connection.features().privacy();
}

Anonymised anonymise(FDConnection &connection, const QString &document, const QString &station)
{
    const QString sql = uR"(EXECUTE BLOCK (DOC VARCHAR(20) = ?, ESTACAO VARCHAR(30) = ?)
RETURNS (PSEUDONIMO VARCHAR(20), VISITAS INTEGER, CRACHA INTEGER)
AS
DECLARE VARIABLE NOVO VARCHAR(20);
DECLARE VARIABLE VISITAS_ALTERADAS INTEGER = 0;
DECLARE VARIABLE CONTEXTO INTEGER;
BEGIN
  VISITAS = 0;
  SELECT FIRST 1 CRACHA FROM VISITAS
  WHERE CPF = :DOC AND SITUACAO_CRACHA = 'ABERTO' AND CRACHA > 0
  ORDER BY CRACHA
  INTO :CRACHA;
  IF (CRACHA IS NULL AND (EXISTS (SELECT 1 FROM VISITANTES WHERE CPF = :DOC)
                          OR EXISTS (SELECT 1 FROM VISITAS WHERE CPF = :DOC))"_s
                        + (connection.features().invitations()
                               ? u"\n                          OR EXISTS (SELECT 1 FROM CONVITES WHERE CPF = :DOC)"_s
                               : QString())
                        + (connection.features().releaseRequests()
                               ? u"\n                          OR EXISTS (SELECT 1 FROM LIBERACOES WHERE CPF = :DOC)"_s
                               : QString())
                        + (connection.features().parcels()
                               ? u"\n                          OR EXISTS (SELECT 1 FROM ENCOMENDAS WHERE RETIRADA_POR_DOC = :DOC)"_s
                               : QString())
                        + uR"()) THEN
  BEGIN)"_s + anonymising(connection)
                        + uR"(
    PSEUDONIMO = NOVO;
    VISITAS = VISITAS_ALTERADAS;
    INSERT INTO AUDITORIA_PRIVACIDADE (ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE)
    VALUES (:ESTACAO, 'ANONIMIZACAO', :PSEUDONIMO, :VISITAS);
  END
  SUSPEND;
END)"_s;
    const QList<QVariant> row = runInTransaction(connection, sql, {document, station.left(30)});
    if (!row.at(2).isNull())
        throw BadgeOut(row.at(2).toInt());
    return {row.at(0).toString(), row.at(1).toInt()};
}

QDate retentionLimit(FDConnection &connection, int months)
{
    FDQuery q(&connection, {u"SELECT DATEADD(MONTH, 0 - CAST(:MESES AS INTEGER), CURRENT_DATE) AS LIMITE"_s,
                            u"FROM RDB$DATABASE"_s});
    q.setParam(u"MESES"_s, months);
    q.open();
    return q.value(0, u"LIMITE"_s).toDate();
}

int countOlderThan(FDConnection &connection, const QDate &limit)
{
    FDQuery q(&connection, {u"SELECT COUNT(*) AS ANTIGOS FROM VISITANTES V"_s,
                            u"WHERE V.CPF NOT STARTING WITH 'ANON-' AND"_s + keepsVisitor});
    q.setParam(u"LIMITE"_s, limit);
    q.open();
    return q.value(0, u"ANTIGOS"_s).toInt();
}

int countExpiredInvitations(FDConnection &connection)
{
    if (!connection.features().invitationRetention())
        return 0;
    FDQuery q(&connection, {u"SELECT COUNT(*) AS VENCIDOS FROM CONVITES"_s, u"WHERE"_s + invitationExpired()});
    q.setParam(u"DIAS"_s, invitationDays);
    q.open();
    return q.value(0, u"VENCIDOS"_s).toInt();
}

int countOldNotices(FDConnection &connection)
{
    if (!connection.features().mail())
        return 0;
    FDQuery q(&connection, {u"SELECT COUNT(*) AS ANTIGOS FROM AVISOS_EMAIL"_s, u"WHERE"_s + noticeExpired});
    q.setParam(u"DIAS_AVISOS"_s, noticeDays);
    q.open();
    return q.value(0, u"ANTIGOS"_s).toInt();
}

int countOldReleaseRequests(FDConnection &connection)
{
    if (!connection.features().releaseRequests())
        return 0;
    FDQuery q(&connection, {u"SELECT COUNT(*) AS ANTIGOS FROM LIBERACOES"_s, u"WHERE"_s + releaseRequestExpired});
    q.setParam(u"DIAS_LIBERACOES"_s, releaseRequestDays);
    q.open();
    return q.value(0, u"ANTIGOS"_s).toInt();
}

int countOldParcels(FDConnection &connection)
{
    if (!connection.features().parcels())
        return 0;
    FDQuery q(&connection, {u"SELECT COUNT(*) AS ANTIGAS FROM ENCOMENDAS"_s, u"WHERE"_s + parcelExpired});
    q.setParam(u"MESES_ENCOMENDAS"_s, parcelMonths);
    q.open();
    return q.value(0, u"ANTIGAS"_s).toInt();
}

int runRetention(FDConnection &connection, const QDate &limit, const QString &station,
                 const std::function<bool(int done)> &progress, int batch, int *invitationsDeleted, int *noticesDeleted,
                 int *releaseRequestsDeleted, int *parcelsDeleted)
{
    // The run's audit row comes first, so that every batch can add to it.
    // The invitations long past go in the same transaction, counted in it,
    // and the old e-mails and release requests, which the row has no place
    // to count.
    const bool invitations = connection.features().invitationRetention();
    const bool mail = connection.features().mail();
    const bool requests = connection.features().releaseRequests();
    const bool parcels = connection.features().parcels();
    QString first = uR"(EXECUTE BLOCK (ESTACAO VARCHAR(30) = ?, DIAS INTEGER = ?, DIAS_AVISOS INTEGER = ?,
                DIAS_LIBERACOES INTEGER = ?, MESES_ENCOMENDAS INTEGER = ?)
RETURNS (ID INTEGER, APAGADOS INTEGER, AVISOS INTEGER, LIBERACOES INTEGER, ENCOMENDAS INTEGER)
AS
BEGIN
  APAGADOS = 0;
  AVISOS = 0;
  LIBERACOES = 0;
  ENCOMENDAS = 0;)"_s;
    if (parcels)
        first += uR"(
  DELETE FROM ENCOMENDAS WHERE)"_s
                 + parcelExpired + uR"(;
  ENCOMENDAS = ROW_COUNT;)"_s;
    if (requests)
        first += uR"(
  DELETE FROM LIBERACOES WHERE)"_s
                 + releaseRequestExpired + uR"(;
  LIBERACOES = ROW_COUNT;)"_s;
    if (mail)
        first += uR"(
  DELETE FROM AVISOS_EMAIL WHERE)"_s
                 + noticeExpired + uR"(;
  AVISOS = ROW_COUNT;)"_s;
    if (invitations)
        first += uR"(
  DELETE FROM CONVITES_USOS U
  WHERE EXISTS (SELECT 1 FROM CONVITES C WHERE C.ID = U.ID_CONVITE AND)"_s
                 + invitationExpired(u"C.DATA_FIM"_s) + uR"();
  DELETE FROM CONVITES WHERE)"_s
                 + invitationExpired() + uR"(;
  APAGADOS = ROW_COUNT;)"_s;
    first += (invitations ? uR"(
  INSERT INTO AUDITORIA_PRIVACIDADE (ESTACAO, OPERACAO, QUANTIDADE, CONVITES_APAGADOS)
  VALUES (:ESTACAO, 'RETENCAO', 0, :APAGADOS))"_s
                          : uR"(
  INSERT INTO AUDITORIA_PRIVACIDADE (ESTACAO, OPERACAO, QUANTIDADE)
  VALUES (:ESTACAO, 'RETENCAO', 0))"_s)
             + uR"(
  RETURNING ID INTO :ID;
  SUSPEND;
END)"_s;
    const QList<QVariant> audit = runInTransaction(
        connection, first, {station.left(30), invitationDays, noticeDays, releaseRequestDays, parcelMonths});
    const int auditId = audit.at(0).toInt();
    if (invitationsDeleted)
        *invitationsDeleted = audit.at(1).toInt();
    if (noticesDeleted)
        *noticesDeleted = audit.at(2).toInt();
    if (releaseRequestsDeleted)
        *releaseRequestsDeleted = audit.at(3).toInt();
    if (parcelsDeleted)
        *parcelsDeleted = audit.at(4).toInt();

    // The visitors are walked in document order from where the last batch
    // stopped, so no batch reads again what an earlier one passed over.
    // Pseudonyms sort among the documents: the walk meets the visitors it
    // anonymised once more and passes them by.
    const QString sql = uR"(EXECUTE BLOCK (LIMITE DATE = ?, DEPOIS_DE VARCHAR(20) = ?, MAXIMO INTEGER = ?,
                                AUDITORIA INTEGER = ?)
RETURNS (ANONIMIZADOS INTEGER, ULTIMO VARCHAR(20))
AS
DECLARE VARIABLE DOC VARCHAR(20);
DECLARE VARIABLE NOVO VARCHAR(20);
DECLARE VARIABLE VISITAS_ALTERADAS INTEGER;
DECLARE VARIABLE CONTEXTO INTEGER;
BEGIN
  ANONIMIZADOS = 0;
  ULTIMO = DEPOIS_DE;
  FOR SELECT FIRST (:MAXIMO) V.CPF FROM VISITANTES V
      WHERE V.CPF > :DEPOIS_DE AND V.CPF NOT STARTING WITH 'ANON-' AND)"_s
                        + keepsVisitor + uR"(
      ORDER BY V.CPF
      INTO :DOC
  DO
  BEGIN)"_s + anonymising(connection)
                        + uR"(
    ANONIMIZADOS = ANONIMIZADOS + 1;
    ULTIMO = DOC;
  END
  UPDATE AUDITORIA_PRIVACIDADE SET QUANTIDADE = QUANTIDADE + :ANONIMIZADOS WHERE ID = :AUDITORIA;
  SUSPEND;
END)"_s;

    int done = 0;
    QString after = u""_s;
    for (;;) {
        const QList<QVariant> row = runInTransaction(connection, sql, {limit, after, batch, auditId});
        const int anonymised = row.at(0).toInt();
        done += anonymised;
        after = row.at(1).toString();
        if (anonymised < batch)
            break;
        if (progress && !progress(done))
            return done;
    }
    if (progress)
        progress(done);
    return done;
}

void recordExport(FDConnection &connection, const QString &station, int visits)
{
    FDQuery q(&connection, {u"INSERT INTO AUDITORIA_PRIVACIDADE (ESTACAO, OPERACAO, QUANTIDADE)"_s,
                            u"VALUES (:ESTACAO, 'EXPORTACAO', :QUANTIDADE)"_s});
    q.setParam(u"ESTACAO"_s, station.left(30));
    q.setParam(u"QUANTIDADE"_s, visits);
    q.execute();
}

} // namespace Privacy
