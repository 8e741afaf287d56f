/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VISITAS_ESTATISTICAS' */

SET TERM ^ ;

/* Notes the past days whose counted statistics a write of a visit makes
   wrong, whatever program makes it: the visit's day before and after the
   write, and, when the write changes a visit's document or day, the
   visitor's next visit after each, whose day may become or stop being the
   visitor's first. A visit of today (every registration) costs one
   comparison. Each transaction notes a day once, and never looks at
   another's rows: a row being removed by a count still running would
   otherwise hide the change from the next count. */
CREATE TRIGGER VISITAS_ESTATISTICAS FOR VISITAS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
  DECLARE PROCEDURE ALTERADO (DIA DATE)
  AS
  BEGIN
    IF (DIA < CURRENT_DATE AND NOT EXISTS (SELECT 1 FROM ESTATISTICAS_ALTERADAS A
                                           WHERE A.DIA = :DIA AND A.TRANSACAO = CURRENT_TRANSACTION)) THEN
      INSERT INTO ESTATISTICAS_ALTERADAS (DIA, TRANSACAO) VALUES (:DIA, CURRENT_TRANSACTION);
  END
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
  IF (NOT INSERTING AND OLD.DATA_VISITA < CURRENT_DATE) THEN
  BEGIN
    EXECUTE PROCEDURE ALTERADO(OLD.DATA_VISITA);
    IF (DELETING OR NEW.CPF <> OLD.CPF OR NEW.DATA_VISITA <> OLD.DATA_VISITA) THEN
      EXECUTE PROCEDURE ALTERADO((SELECT MIN(V.DATA_VISITA) FROM VISITAS V
                                  WHERE V.CPF = OLD.CPF AND V.DATA_VISITA > OLD.DATA_VISITA));
  END
  IF (NOT DELETING AND NEW.DATA_VISITA < CURRENT_DATE) THEN
  BEGIN
    EXECUTE PROCEDURE ALTERADO(NEW.DATA_VISITA);
    IF (INSERTING OR NEW.CPF <> OLD.CPF OR NEW.DATA_VISITA <> OLD.DATA_VISITA) THEN
      EXECUTE PROCEDURE ALTERADO((SELECT MIN(V.DATA_VISITA) FROM VISITAS V
                                  WHERE V.CPF = NEW.CPF AND V.DATA_VISITA > NEW.DATA_VISITA));
  END
END^

SET TERM ; ^

COMMIT;
