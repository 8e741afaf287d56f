/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ANFITRIOES' AND RDB$FIELD_NAME = 'AVISAR_LIBERACAO' */

/* Whether the host wants an e-mail when the gatehouse asks them to release
   a visitor ('S'), at the confirmed address. Hosts stored before read
   NULL: no. */
ALTER TABLE ANFITRIOES ADD AVISAR_LIBERACAO CHAR(1);

COMMIT;
