/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ESTATISTICAS_ALTERADAS_DIA' */

/* The days to count again, and whether this transaction noted a day
   already: a long run (the retention) notes the same day once in each of
   its transactions. */
CREATE INDEX IX_ESTATISTICAS_ALTERADAS_DIA ON ESTATISTICAS_ALTERADAS (DIA, TRANSACAO);

COMMIT;
