/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VISITAS_PLACA' */

SET TERM ^ ;

/* The desk names the car's plate (context variable PLACA of
   USER_TRANSACTION) before it stores the visit through VISITAS_INS_UPD,
   whose parameters stay as every desk knows them; the plate goes into the
   visit stored in that transaction, once. */
CREATE TRIGGER VISITAS_PLACA FOR VISITAS
ACTIVE BEFORE INSERT POSITION 5
AS
DECLARE VARIABLE PLACA VARCHAR(7);
DECLARE VARIABLE FEITO INTEGER;
BEGIN
  PLACA = RDB$GET_CONTEXT('USER_TRANSACTION', 'PLACA');
  IF (PLACA IS NULL) THEN
    EXIT;
  FEITO = RDB$SET_CONTEXT('USER_TRANSACTION', 'PLACA', NULL);
  IF (NEW.PLACA IS NULL) THEN
    NEW.PLACA = PLACA;
END^

SET TERM ; ^

COMMIT;
