/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_LIBERACOES_CPF' */

/* A person's requests, found by their document when the person asks for
   their data or to be anonymised. */
CREATE INDEX IX_LIBERACOES_CPF ON LIBERACOES (CPF);

COMMIT;
