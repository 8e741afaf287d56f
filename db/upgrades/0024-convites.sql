/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONVITES' */

/* A visitor announced by a host: the guest's name and, when given, the
   document as the desk stores it (punctuation removed); the days it is
   good for, the weekdays (one 'S' or 'N' per day from Sunday to Saturday;
   null: every day), the hours (both or neither), and how many entries it
   allows (0: no limit within the period). The code handed to the host is
   never stored: only the lower-case hexadecimal SHA-256 of its 20 digits,
   so a copy of the database gives no valid code. */
CREATE TABLE CONVITES (
  ID              INTEGER NOT NULL,
  ID_ANFITRIAO    INTEGER NOT NULL,
  ID_LOCALIDADE   INTEGER NOT NULL,
  NOME            VARCHAR(60) NOT NULL,
  CPF             VARCHAR(20),
  DATA_INICIO     DATE NOT NULL,
  DATA_FIM        DATE NOT NULL,
  DIAS_SEMANA     VARCHAR(7),
  HORA_INICIO     TIME,
  HORA_FIM        TIME,
  ENTRADAS        INTEGER NOT NULL,
  ENTRADAS_USADAS INTEGER DEFAULT 0 NOT NULL,
  SITUACAO        VARCHAR(10) DEFAULT 'ATIVO' NOT NULL,
  OBS             VARCHAR(200),
  CODIGO_HASH     CHAR(64),
  CRIADO_EM       TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CRIADO_POR      VARCHAR(30),
  CONSTRAINT PK_CONVITES PRIMARY KEY (ID),
  CONSTRAINT UQ_CONVITES_CODIGO_HASH UNIQUE (CODIGO_HASH),
  CONSTRAINT CK_CONVITES_SITUACAO CHECK (SITUACAO IN ('ATIVO', 'CANCELADO')),
  CONSTRAINT CK_CONVITES_PERIODO CHECK (DATA_FIM >= DATA_INICIO),
  CONSTRAINT CK_CONVITES_HORAS CHECK ((HORA_INICIO IS NULL AND HORA_FIM IS NULL)
                                      OR (HORA_INICIO IS NOT NULL AND HORA_FIM IS NOT NULL)),
  CONSTRAINT CK_CONVITES_ENTRADAS CHECK (ENTRADAS >= 0 AND ENTRADAS_USADAS >= 0),
  CONSTRAINT CK_CONVITES_DIAS CHECK (DIAS_SEMANA IS NULL OR CHAR_LENGTH(DIAS_SEMANA) = 7)
);

COMMIT;
