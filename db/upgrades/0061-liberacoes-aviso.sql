/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'LIBERACOES_AVISO' */

SET TERM ^ ;

/* A request inserted without a key takes the next one. A new request, and
   each change of where one stands, wakes whoever listens when its
   transaction commits: the host's page learns of a new request, the desk
   that asked learns of the answer. */
CREATE TRIGGER LIBERACOES_AVISO FOR LIBERACOES
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ID IS NULL) THEN
      NEW.ID = NEXT VALUE FOR GEN_LIBERACOES;
    POST_EVENT 'LIBERACOES_PEDIDO';
  END
  ELSE IF (NEW.SITUACAO IS DISTINCT FROM OLD.SITUACAO) THEN
    POST_EVENT 'LIBERACOES_RESPOSTA';
END^

SET TERM ; ^

COMMIT;
