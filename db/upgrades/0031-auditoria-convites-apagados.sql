/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'AUDITORIA_PRIVACIDADE' AND RDB$FIELD_NAME = 'CONVITES_APAGADOS' */

/* A retention run also deletes the invitations whose last day is long
   past; its audit row counts them here, beside the visitors it anonymised
   (QUANTIDADE). Rows written before this step read NULL: no invitation
   was deleted by them. */
ALTER TABLE AUDITORIA_PRIVACIDADE ADD CONVITES_APAGADOS INTEGER;

COMMIT;
