/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTATISTICAS_DIAS' AND RDB$DESCRIPTION IS NOT NULL */
/* once recorded: COMMENT ON TABLE ESTATISTICAS_DIAS IS NULL */

/* The days stored before the trigger existed, counted ahead by
   0041-estatisticas-contadas.batch, so that the first statistics of a long
   period need not count them. A day not counted yet is counted when a
   period first asks for it, so this is no condition for reading.

   The step adds no object: that the days were counted is its row in
   PASSOS_APLICADOS (upgrades/0047). Databases upgraded before that table
   existed say so by a comment on ESTATISTICAS_DIAS, which is what the
   first line finds; upgrade-database records the step from it and removes
   the comment, so that such a database ends as a new one. */

COMMIT;
