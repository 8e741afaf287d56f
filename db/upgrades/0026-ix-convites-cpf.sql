/* present when: SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CONVITES_CPF' */

/* The desk's lookup asks for the invitations of one document. */
CREATE INDEX IX_CONVITES_CPF ON CONVITES (CPF);

COMMIT;
