/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VISITAS' AND RDB$FIELD_NAME = 'PLACA' */

/* The plate of the car the visitor came in, when the gatehouse wrote it
   down: upper-case, without the dash (AAA1A23 or AAA1234). */
ALTER TABLE VISITAS ADD PLACA VARCHAR(7);

COMMIT;
