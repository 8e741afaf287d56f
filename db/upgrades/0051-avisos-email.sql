/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AVISOS_EMAIL' */

/* The e-mails to send, each written in the same transaction as what it
   tells (the visit, the invitation), so that a write rolled back tells
   nobody and a committed one is told. The web service sends them:
   PENDENTE until the mail server accepts it (ENVIADO, at ENVIADO_EM),
   retried at PROXIMA_TENTATIVA; FALHOU when it gave up (ULTIMO_ERRO holds
   the server's last answer); EXPIRADO for news too late to send. TIPO:
   CHEGADA (a guest arrived), CONVITE (an invitation to its guest, with
   its code: body and attachment cleared once sent), CONFIRMACAO (the code
   that confirms a host's address). */
CREATE TABLE AVISOS_EMAIL (
  ID                 INTEGER NOT NULL,
  DESTINO            VARCHAR(254) NOT NULL,
  ASSUNTO            VARCHAR(200) NOT NULL,
  CORPO              BLOB SUB_TYPE TEXT,
  ANEXO              BLOB SUB_TYPE BINARY,
  TIPO               VARCHAR(12) NOT NULL,
  ID_ANFITRIAO       INTEGER,
  ID_CONVITE         INTEGER,
  CRIADO_EM          TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  SITUACAO           VARCHAR(10) DEFAULT 'PENDENTE' NOT NULL,
  TENTATIVAS         INTEGER DEFAULT 0 NOT NULL,
  PROXIMA_TENTATIVA  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  ENVIADO_EM         TIMESTAMP,
  ULTIMO_ERRO        VARCHAR(500),
  CONSTRAINT PK_AVISOS_EMAIL PRIMARY KEY (ID),
  CONSTRAINT CK_AVISOS_EMAIL_SITUACAO CHECK (SITUACAO IN ('PENDENTE', 'ENVIADO', 'FALHOU', 'EXPIRADO'))
);

COMMIT;
