/* present when: SELECT 1 FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = 'VISITAS_CONVITE' AND RDB$DEPENDED_ON_NAME = 'CONVITE_NO_HORARIO' */

SET TERM ^ ;

/* The entry of a visit made with an invitation is counted in the visit's
   own transaction, so that it is counted if and only if the visit is
   stored, and at most ENTRADAS times however many desks register at once.
   The desk names the invitation in the transaction (context variable
   CONVITE of USER_TRANSACTION) before it calls VISITAS_INS_UPD. An
   invitation that no longer holds at the visit's date and time (the
   server's, as the desk read them), cancelled meanwhile or used up by
   another desk, never stops the visit: the visit is stored without it and
   CONVITE_RECUSADO is left set for the desk to say so. A desk that waited
   for another's use of the same invitation is answered the same way. */
CREATE OR ALTER TRIGGER VISITAS_CONVITE FOR VISITAS
ACTIVE AFTER INSERT POSITION 10
AS
DECLARE VARIABLE CONVITE INTEGER;
DECLARE VARIABLE FEITO INTEGER;
BEGIN
  CONVITE = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'CONVITE') AS INTEGER);
  IF (CONVITE IS NULL) THEN
    EXIT;
  /* One visit per naming. */
  FEITO = RDB$SET_CONTEXT('USER_TRANSACTION', 'CONVITE', NULL);
  BEGIN
    UPDATE CONVITES SET ENTRADAS_USADAS = ENTRADAS_USADAS + 1
    WHERE ID = :CONVITE AND SITUACAO = 'ATIVO'
      AND CONVITE_NO_HORARIO(DATA_INICIO, DATA_FIM, DIAS_SEMANA, HORA_INICIO, HORA_FIM,
                             NEW.DATA_VISITA, NEW.HORA_VISITA) = 1
      AND (ENTRADAS = 0 OR ENTRADAS_USADAS < ENTRADAS);
    IF (ROW_COUNT = 1) THEN
      INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, HORA_VISITA, PORTARIA)
      VALUES (:CONVITE, NEW.CPF, NEW.DATA_VISITA, NEW.HORA_VISITA, NEW.PORTARIA);
    ELSE
      FEITO = RDB$SET_CONTEXT('USER_TRANSACTION', 'CONVITE_RECUSADO', '1');
    WHEN GDSCODE UPDATE_CONFLICT, GDSCODE LOCK_CONFLICT, GDSCODE DEADLOCK DO
      FEITO = RDB$SET_CONTEXT('USER_TRANSACTION', 'CONVITE_RECUSADO', '1');
  END
END^

SET TERM ; ^

COMMIT;
