/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VISITANTES_NOME_TRIGRAMAS' */

SET TERM ^ ;

/* Keeps NOME_TRIGRAMAS true for every write of VISITANTES, whatever
   program makes it: a new visitor, a changed name, a changed document,
   a removed visitor. A rewrite that keeps name and document (a returning
   visitor registered again) costs nothing more. Equality of text ignores
   trailing blanks, LIKE does not: the lengths are compared too. A piece
   already present is left as it is, so that a row the building of the
   index wrote at the same time is no error. */
CREATE TRIGGER VISITANTES_NOME_TRIGRAMAS FOR VISITANTES
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE VARIABLE T VARCHAR(3);
BEGIN
  IF (UPDATING) THEN
    IF (NEW.NOME IS NOT DISTINCT FROM OLD.NOME
        AND OCTET_LENGTH(NEW.NOME) IS NOT DISTINCT FROM OCTET_LENGTH(OLD.NOME)
        AND NEW.CPF = OLD.CPF AND OCTET_LENGTH(NEW.CPF) = OCTET_LENGTH(OLD.CPF)) THEN
      EXIT;
  IF (NOT INSERTING) THEN
    FOR SELECT TRIGRAMA FROM TRIGRAMAS(OLD.NOME) INTO :T DO
      DELETE FROM NOME_TRIGRAMAS WHERE TRIGRAMA = :T AND CPF = OLD.CPF;
  IF (NOT DELETING) THEN
    FOR SELECT TRIGRAMA FROM TRIGRAMAS(NEW.NOME) INTO :T DO
    BEGIN
      INSERT INTO NOME_TRIGRAMAS (TRIGRAMA, CPF) VALUES (:T, NEW.CPF);
      WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
      BEGIN
      END
    END
END^

SET TERM ; ^

COMMIT;
