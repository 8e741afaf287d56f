/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PASSOS_APLICADOS' */

/* The upgrade steps this database has, one row per step of upgrades/:
   its number, its file's name and the SHA-256 of that file (in lower-case
   hexadecimal) as it was when the step was applied, and when. Written by
   create-database for every step it runs and by upgrade-database for
   every step it applies; the upgrade that adds this table records with it
   the steps the database already had (found by the query on each step's
   first line), with APLICADO_EM NULL: when they were applied is not
   known. A step whose file no longer matches its recorded SHA-256 makes
   upgrade-database refuse the database. The programs read this table to
   learn which steps a database has (DatabaseFeatures). */
CREATE TABLE PASSOS_APLICADOS (
  PASSO       INTEGER NOT NULL,
  ARQUIVO     VARCHAR(100) NOT NULL,
  SHA256      VARCHAR(64) NOT NULL,
  APLICADO_EM TIMESTAMP,
  CONSTRAINT PK_PASSOS_APLICADOS PRIMARY KEY (PASSO),
  CONSTRAINT CK_PASSOS_APLICADOS_SHA256 CHECK (CHAR_LENGTH(SHA256) = 64)
);

COMMIT;
