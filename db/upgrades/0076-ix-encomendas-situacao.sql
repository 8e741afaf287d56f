/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ENCOMENDAS_SITUACAO' */

/* The parcels waiting at the gatehouse, the oldest first, read each time
   the desk shows its list. */
CREATE INDEX IX_ENCOMENDAS_SITUACAO ON ENCOMENDAS (SITUACAO, RECEBIDA_EM);

COMMIT;
