/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LIBERACOES' */

/* A desk asks a host to release a visitor who was not announced: the
   visitor as the host sees them (name, document, company, the photo), the
   gatehouse, when it was asked and until when an answer counts. PENDENTE
   until the host answers (LIBERADO or RECUSADO, at RESPONDIDO_EM), the
   desk withdraws it (CANCELADO) or its time runs out (EXPIRADO). A
   release lets one visit in: ID_VISITA is the visit it let in. The row is
   the record of who answered what and when; the photo is removed a day
   after the answer. */
CREATE TABLE LIBERACOES (
  ID             INTEGER NOT NULL,
  ID_ANFITRIAO   INTEGER NOT NULL,
  ID_LOCALIDADE  INTEGER NOT NULL,
  PORTARIA       VARCHAR(30),
  NOME           VARCHAR(60) NOT NULL,
  CPF            VARCHAR(20),
  EMPRESA        VARCHAR(60),
  FOTO           BLOB SUB_TYPE BINARY,
  PEDIDO_EM      TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  EXPIRA_EM      TIMESTAMP NOT NULL,
  SITUACAO       VARCHAR(10) DEFAULT 'PENDENTE' NOT NULL,
  RESPONDIDO_EM  TIMESTAMP,
  ID_VISITA      BIGINT,
  CONSTRAINT PK_LIBERACOES PRIMARY KEY (ID),
  CONSTRAINT CK_LIBERACOES_SITUACAO
    CHECK (SITUACAO IN ('PENDENTE', 'LIBERADO', 'RECUSADO', 'EXPIRADO', 'CANCELADO'))
);

COMMIT;
