/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTATISTICAS_ALTERADAS' */

/* The past days whose visits changed (a badge closed days later, a visit
   deleted or corrected), written by the trigger VISITAS_ESTATISTICAS: each
   day here is counted again before its groups are read. Rows are only ever
   added by the writers, at most one per day and transaction, and removed
   by the count that saw them, so a change committed while a day is being
   counted is never lost. */
CREATE TABLE ESTATISTICAS_ALTERADAS (
  DIA       DATE NOT NULL,
  TRANSACAO BIGINT NOT NULL
);

COMMIT;
