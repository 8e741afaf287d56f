/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ENCOMENDAS_RETIRADA' */

/* The parcels a person picked up, found by their document when the person
   asks for their data or to be anonymised. */
CREATE INDEX IX_ENCOMENDAS_RETIRADA ON ENCOMENDAS (RETIRADA_POR_DOC);

COMMIT;
