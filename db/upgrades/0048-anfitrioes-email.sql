/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ANFITRIOES' AND RDB$FIELD_NAME = 'EMAIL' */

/* A host's e-mail, set by the host on the hosts' page: the address, whether
   it was confirmed by the code sent to it ('S'; anything else: not yet),
   and whether the host wants to be told when a guest arrives ('S'). Hosts
   stored before read NULL in each: no address, nothing sent. One
   statement: the columns come all together or not at all. */
ALTER TABLE ANFITRIOES
  ADD EMAIL VARCHAR(254),
  ADD EMAIL_CONFIRMADO CHAR(1),
  ADD AVISAR_CHEGADA CHAR(1);

COMMIT;
