/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ENCOMENDAS' */

/* A parcel the gatehouse received for someone of a place: for whom
   (the host, when the parcel names one, else the recipient as written),
   how it came (carrier, tracking code, how many volumes, a photo), where it
   is kept, when and by whom it was received, at which gatehouse.
   AGUARDANDO until it is handed over (ENTREGUE, to the person named by
   RETIRADA_POR_NOME and RETIRADA_POR_DOC) or given back to the carrier
   (DEVOLVIDA, the reason in OBS); ENTREGUE_EM and ENTREGUE_POR say when
   and who at the gatehouse. Whoever picks it up shows a code of six
   digits: CODIGO_RETIRADA_HASH (SHA-256 of "<ID>:<code>") checks it and
   stays as the record; CODIGO_RETIRADA holds the digits themselves only
   while the parcel waits, for its host's page, and is emptied in the same
   update that ends the wait. Both are VARCHAR: a CHAR comes back padded
   through the UTF8 attachment. */
CREATE TABLE ENCOMENDAS (
  ID                    INTEGER NOT NULL,
  ID_LOCALIDADE         INTEGER NOT NULL,
  ID_ANFITRIAO          INTEGER,
  DESTINATARIO          VARCHAR(60),
  TRANSPORTADORA        VARCHAR(40),
  RASTREIO              VARCHAR(40),
  VOLUMES               INTEGER DEFAULT 1 NOT NULL,
  FOTO                  BLOB SUB_TYPE BINARY,
  LOCAL_GUARDA          VARCHAR(30),
  RECEBIDA_EM           TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  RECEBIDA_POR          VARCHAR(50),
  PORTARIA              VARCHAR(30),
  CODIGO_RETIRADA_HASH  VARCHAR(64),
  CODIGO_RETIRADA       VARCHAR(6),
  SITUACAO              VARCHAR(10) DEFAULT 'AGUARDANDO' NOT NULL,
  ENTREGUE_EM           TIMESTAMP,
  RETIRADA_POR_NOME     VARCHAR(60),
  RETIRADA_POR_DOC      VARCHAR(20),
  ENTREGUE_POR          VARCHAR(50),
  OBS                   VARCHAR(200),
  CONSTRAINT PK_ENCOMENDAS PRIMARY KEY (ID),
  CONSTRAINT CK_ENCOMENDAS_SITUACAO CHECK (SITUACAO IN ('AGUARDANDO', 'ENTREGUE', 'DEVOLVIDA')),
  CONSTRAINT CK_ENCOMENDAS_VOLUMES CHECK (VOLUMES >= 1)
);

COMMIT;
