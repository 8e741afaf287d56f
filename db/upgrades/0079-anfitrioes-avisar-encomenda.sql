/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ANFITRIOES' AND RDB$FIELD_NAME = 'AVISAR_ENCOMENDA' */

/* Whether the host wants an e-mail when the gatehouse receives a parcel
   for them ('S'), at the confirmed address. Hosts stored before read
   NULL: no. */
ALTER TABLE ANFITRIOES ADD AVISAR_ENCOMENDA CHAR(1);

COMMIT;
