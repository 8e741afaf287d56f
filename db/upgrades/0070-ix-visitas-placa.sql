/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VISITAS_PLACA' */

/* The visits of a car, found by its plate (or the start of it). */
CREATE INDEX IX_VISITAS_PLACA ON VISITAS (PLACA);

COMMIT;
