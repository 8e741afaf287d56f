/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTATISTICAS_DIAS' */

/* The days whose visits are already counted in ESTATISTICAS_GRUPOS, each
   with how many visitors had their first visit ever on that day. Only days
   at least two days past are counted ahead (ESTATISTICAS_PREPARAR), so a
   year's statistics read a few thousand rows in place of every visit. */
CREATE TABLE ESTATISTICAS_DIAS (
  DIA   DATE NOT NULL,
  NOVOS INTEGER NOT NULL,
  CONSTRAINT PK_ESTATISTICAS_DIAS PRIMARY KEY (DIA)
);

COMMIT;
