/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CONVITES_DATA_FIM' */

/* The expected visitors of a day are the invitations whose period has not
   ended; the retention run removes those whose last day is long past. */
CREATE INDEX IX_CONVITES_DATA_FIM ON CONVITES (DATA_FIM);

COMMIT;
