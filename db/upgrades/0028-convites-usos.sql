/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONVITES_USOS' */

/* One row per entry made with an invitation, written in the transaction of
   the visit it let in (see the trigger VISITAS_CONVITE). */
CREATE TABLE CONVITES_USOS (
  ID_CONVITE  INTEGER NOT NULL,
  CPF         VARCHAR(20) NOT NULL,
  DATA_VISITA DATE NOT NULL,
  HORA_VISITA TIME,
  PORTARIA    VARCHAR(30)
);

COMMIT;
