/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'AVISOS_EMAIL' AND RDB$FIELD_NAME = 'ID_LIBERACAO' */

/* The request an e-mail tells a host of, so that the e-mail goes with the
   request when its visitor is anonymised. */
ALTER TABLE AVISOS_EMAIL ADD ID_LIBERACAO INTEGER;

COMMIT;
