/* present when: SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'TRIGRAMAS' */

SET TERM ^ ;

/* The distinct three-character pieces of a name, each once, at its first
   place in the name; a name shorter than three characters has none. The
   one definition used by the trigger and by the building of the index. */
CREATE PROCEDURE TRIGRAMAS (NOME VARCHAR(60))
RETURNS (TRIGRAMA VARCHAR(3))
AS
DECLARE VARIABLE I INTEGER = 1;
DECLARE VARIABLE N INTEGER;
BEGIN
  N = CHAR_LENGTH(NOME);
  WHILE (I <= N - 2) DO
  BEGIN
    TRIGRAMA = SUBSTRING(NOME FROM I FOR 3);
    IF (POSITION(TRIGRAMA IN NOME) = I) THEN
      SUSPEND;
    I = I + 1;
  END
END^

SET TERM ; ^

COMMIT;
