/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'AVISOS_EMAIL_NOVO' */

SET TERM ^ ;

/* An e-mail inserted without a key takes the next one, and wakes the web
   service when its transaction commits (the event is delivered then, and
   never for a transaction rolled back). */
CREATE TRIGGER AVISOS_EMAIL_NOVO FOR AVISOS_EMAIL
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_AVISOS_EMAIL;
  POST_EVENT 'AVISOS_EMAIL';
END^

SET TERM ; ^

COMMIT;
