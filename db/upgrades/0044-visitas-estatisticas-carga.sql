/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VISITAS_ESTATISTICAS' AND RDB$TRIGGER_SOURCE CONTAINING 'CARGA_HISTORICO' */

SET TERM ^ ;

/* Notes the past days whose counted statistics a write of a visit makes
   wrong, whatever program makes it: the visit's day before and after the
   write, and, when the write changes a visit's document or day, the
   visitor's next visit after each, whose day may become or stop being the
   visitor's first. A visit of today (every registration) costs a few
   comparisons and no statement. Each transaction notes a day once, and
   never looks at another's rows: a row being removed by a count still
   running would otherwise hide the change from the next count.

   An import of past visits (a site's history, the benchmark's database)
   says so in its transaction, before its first write of a visit:
     SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CARGA_HISTORICO', 'SIM') FROM RDB$DATABASE;
   Its writes then look up no visitor's next visit, which costs a reading
   of the visits per row while the index by document is switched off for
   the load. Each written day is noted with every later past day instead:
   any of them may hold a visitor's next visit. Those notes carry the
   transaction's number negated, so that one found for a day proves every
   later past day noted by the same transaction: a write costs at most one
   index probe, and the transaction notes each day once. The import's days
   are counted afterwards (db/count-statistics), or at the first reading
   that asks for them. */
CREATE OR ALTER TRIGGER VISITAS_ESTATISTICAS FOR VISITAS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
  /* Notes the day of the visit of CPF on DIA, as it was or as it is now,
     and, when the write changed its document or day (PRIMEIRAS), the day
     of the visitor's next visit; each only if past. */
  DECLARE PROCEDURE ALTERADA (DIA DATE, CPF VARCHAR(20), PRIMEIRAS BOOLEAN)
  AS
  DECLARE VARIABLE D DATE;
  BEGIN
    FOR SELECT D FROM (SELECT CAST(:DIA AS DATE) AS D FROM RDB$DATABASE
                       UNION ALL
                       SELECT MIN(V.DATA_VISITA) FROM VISITAS V
                       WHERE :PRIMEIRAS AND V.CPF = :CPF AND V.DATA_VISITA > :DIA) X
        WHERE D < CURRENT_DATE
        INTO :D DO
      IF (NOT EXISTS (SELECT 1 FROM ESTATISTICAS_ALTERADAS A
                      WHERE A.DIA = :D AND A.TRANSACAO = CURRENT_TRANSACTION)) THEN
        INSERT INTO ESTATISTICAS_ALTERADAS (DIA, TRANSACAO) VALUES (:D, CURRENT_TRANSACTION);
  END
  /* Notes, for an import, DIA and each later past day up to the first one
     the import's transaction noted already. */
  DECLARE PROCEDURE IMPORTADA (DIA DATE)
  AS
  DECLARE VARIABLE MARCA BIGINT;
  BEGIN
    MARCA = -CURRENT_TRANSACTION;
    WHILE (DIA < CURRENT_DATE
           AND NOT EXISTS (SELECT 1 FROM ESTATISTICAS_ALTERADAS A WHERE A.DIA = :DIA AND A.TRANSACAO = :MARCA)) DO
    BEGIN
      INSERT INTO ESTATISTICAS_ALTERADAS (DIA, TRANSACAO) VALUES (:DIA, :MARCA);
      DIA = DIA + 1;
    END
  END
DECLARE VARIABLE PRIMEIRAS BOOLEAN;
BEGIN
  /* An anonymisation renames every visit of a person to a pseudonym no
     visit had (PESSOA_RENOMEADA set by its transaction): who came on which
     day stays as it was. */
  IF (UPDATING) THEN
    IF (NEW.DATA_VISITA = OLD.DATA_VISITA
        AND NEW.HORA_VISITA IS NOT DISTINCT FROM OLD.HORA_VISITA
        AND NEW.ID_LOCAL_VISITADO = OLD.ID_LOCAL_VISITADO
        AND NEW.PORTARIA IS NOT DISTINCT FROM OLD.PORTARIA
        AND NEW.CRACHA IS NOT DISTINCT FROM OLD.CRACHA
        AND NEW.HORA_SAIDA IS NOT DISTINCT FROM OLD.HORA_SAIDA
        AND (NEW.CPF = OLD.CPF OR RDB$GET_CONTEXT('USER_TRANSACTION', 'PESSOA_RENOMEADA') = 'SIM')) THEN
      EXIT;
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'CARGA_HISTORICO') = 'SIM') THEN
  BEGIN
    IF (NOT INSERTING) THEN
      EXECUTE PROCEDURE IMPORTADA(OLD.DATA_VISITA);
    IF (NOT DELETING) THEN
      EXECUTE PROCEDURE IMPORTADA(NEW.DATA_VISITA);
    EXIT;
  END
  PRIMEIRAS = NOT UPDATING OR NEW.CPF <> OLD.CPF OR NEW.DATA_VISITA <> OLD.DATA_VISITA;
  IF (NOT INSERTING AND OLD.DATA_VISITA < CURRENT_DATE) THEN
    EXECUTE PROCEDURE ALTERADA(OLD.DATA_VISITA, OLD.CPF, PRIMEIRAS);
  IF (NOT DELETING AND NEW.DATA_VISITA < CURRENT_DATE) THEN
    EXECUTE PROCEDURE ALTERADA(NEW.DATA_VISITA, NEW.CPF, PRIMEIRAS);
END^

SET TERM ; ^

COMMIT;
