/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VISITAS_ESTATISTICAS' */

SET TERM ^ ;

/* Notes the past days whose counted statistics a write of a visit makes
   wrong, whatever program makes it: the visit's day before and after the
   write, and, when the write changes a visit's document or day, the
   visitor's next visit after each, whose day may become or stop being the
   visitor's first. A visit of today (every registration) costs a few
   comparisons and no statement. Each transaction notes a day once, and never looks at
   another's rows: a row being removed by a count still running would
   otherwise hide the change from the next count. */
CREATE TRIGGER VISITAS_ESTATISTICAS FOR VISITAS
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
  PRIMEIRAS = NOT UPDATING OR NEW.CPF <> OLD.CPF OR NEW.DATA_VISITA <> OLD.DATA_VISITA;
  IF (NOT INSERTING AND OLD.DATA_VISITA < CURRENT_DATE) THEN
    EXECUTE PROCEDURE ALTERADA(OLD.DATA_VISITA, OLD.CPF, PRIMEIRAS);
  IF (NOT DELETING AND NEW.DATA_VISITA < CURRENT_DATE) THEN
    EXECUTE PROCEDURE ALTERADA(NEW.DATA_VISITA, NEW.CPF, PRIMEIRAS);
END^

SET TERM ; ^

COMMIT;
