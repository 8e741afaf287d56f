/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ESTATISTICAS_GRUPOS_DIA' */

/* The statistics read a period's groups, and a day is counted again in
   place of its old groups. */
CREATE INDEX IX_ESTATISTICAS_GRUPOS_DIA ON ESTATISTICAS_GRUPOS (DIA);

COMMIT;
