/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTATISTICAS_GRUPOS' */

/* The visits of a counted day in groups of hour of entry, place and
   gatehouse: how many, how many stayed in each stay bucket (F0 [0, 15),
   F1 [15, 30), F2 [30, 60), F3 [60, 120), F4 [120, 240), F5 240 minutes or
   more), and the known stays summed in seconds and counted. */
CREATE TABLE ESTATISTICAS_GRUPOS (
  DIA          DATE NOT NULL,
  HORA         SMALLINT,
  ID_LOCAL     INTEGER,
  PORTARIA     VARCHAR(30),
  VISITAS      INTEGER NOT NULL,
  F0           INTEGER NOT NULL,
  F1           INTEGER NOT NULL,
  F2           INTEGER NOT NULL,
  F3           INTEGER NOT NULL,
  F4           INTEGER NOT NULL,
  F5           INTEGER NOT NULL,
  SEGUNDOS     BIGINT NOT NULL,
  PERMANENCIAS INTEGER NOT NULL
);

COMMIT;
