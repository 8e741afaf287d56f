/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONVITES' AND RDB$FIELD_NAME = 'EMAIL' */

/* The guest's e-mail, when the host gave one: the invitation and its code
   are sent there. Removed with the guest's other data. */
ALTER TABLE CONVITES ADD EMAIL VARCHAR(254);

COMMIT;
