/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AUDITORIA_PRIVACIDADE' */

/* What was done with personal data, and when: an export of a person's
   data, the anonymisation of one person, or a retention run. It never
   holds a personal value: a person appears only by the pseudonym given
   at anonymisation. */
CREATE TABLE AUDITORIA_PRIVACIDADE (
  ID         INTEGER NOT NULL,
  DATA_HORA  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  ESTACAO    VARCHAR(30),
  OPERACAO   VARCHAR(20) NOT NULL,
  PSEUDONIMO VARCHAR(20),
  QUANTIDADE INTEGER,
  CONSTRAINT PK_AUDITORIA_PRIVACIDADE PRIMARY KEY (ID),
  CONSTRAINT CK_AUDITORIA_OPERACAO
    CHECK (OPERACAO IN ('EXPORTACAO', 'ANONIMIZACAO', 'RETENCAO'))
);

COMMIT;
