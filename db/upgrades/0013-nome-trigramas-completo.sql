/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NOME_TRIGRAMAS' AND RDB$DESCRIPTION IS NOT NULL */

/* Written once every visitor that existed before the trigger is in the
   index (0013-nome-trigramas-completo.batch wrote them); until then a
   search reads every visitor instead of the index. */
COMMENT ON TABLE NOME_TRIGRAMAS IS 'Completo: os trigramas do nome de cada visitante.';

COMMIT;
