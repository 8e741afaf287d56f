/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTATISTICAS_DIAS' AND RDB$DESCRIPTION IS NOT NULL */

/* Written once the days stored before the trigger existed are counted
   ahead (0041-estatisticas-contadas.batch counted them), so that the first
   statistics of a long period need not count them. A day not counted yet
   is counted when a period first asks for it, so this is no condition for
   reading. */
COMMENT ON TABLE ESTATISTICAS_DIAS IS 'Contados: os dias de visitas até a atualização.';

COMMIT;
