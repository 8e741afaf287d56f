/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RESTRICOES' */

/* Documents that must not come in again (a former employee, a court
   order), stored as the desk stores documents, punctuation removed; the
   reason, when the server recorded it and the gatehouse whose station did. */
CREATE TABLE RESTRICOES (
  CPF          VARCHAR(20) NOT NULL,
  MOTIVO       VARCHAR(200) NOT NULL,
  DATA_HORA    TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  INCLUIDO_POR VARCHAR(30),
  CONSTRAINT PK_RESTRICOES PRIMARY KEY (CPF)
);

COMMIT;
