/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'AVISOS_EMAIL' AND RDB$FIELD_NAME = 'ID_ENCOMENDA' */

/* The parcel an e-mail tells a host of, so that the e-mail (which names
   the carrier and carries the pickup code) is found with its parcel when
   the parcel's people are anonymised or its record is removed. */
ALTER TABLE AVISOS_EMAIL ADD ID_ENCOMENDA INTEGER;

COMMIT;
