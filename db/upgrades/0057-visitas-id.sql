/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VISITAS' AND RDB$FIELD_NAME = 'ID' */

/* A number for each visit stored from now on, so that what released a
   visit (a host's answer from the portal) can name it. Visits stored
   before keep none. */
ALTER TABLE VISITAS ADD ID BIGINT;

COMMIT;
