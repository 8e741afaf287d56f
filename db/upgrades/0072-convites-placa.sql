/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONVITES' AND RDB$FIELD_NAME = 'PLACA' */

/* The plate of the car the host expects the guest in, when the host gave
   one: upper-case, without the dash. */
ALTER TABLE CONVITES ADD PLACA VARCHAR(7);

COMMIT;
