/* Tables, indexes and stored procedures of the visitor desk.
   Run after CREATE DATABASE (see create-database); the file is UTF-8 and
   the connection uses SET NAMES UTF8, the columns are WIN1252.

   This is the schema as first released. Every later change is a numbered
   step in upgrades/, which create-database runs after this file and
   upgrade-database runs on older databases: change the schema there, so
   that new and upgraded databases stay the same. */

/* Text compares byte for byte (documents, names: letter case counts);
   only place names sort as Portuguese does, so that accented initials
   stand with their letters in the place lists. */
CREATE TABLE LOCALIDADES (
  ID         INTEGER,
  LOCALIDADE VARCHAR(40) COLLATE WIN_PTBR
);

/* Places are identified by their code everywhere (lookup boxes, joins,
   deletion by code in the utility). */
CREATE UNIQUE INDEX UQ_LOCALIDADES_ID ON LOCALIDADES (ID);
CREATE INDEX IX_LOCALIDADES_LOCALIDADE ON LOCALIDADES (LOCALIDADE);

CREATE TABLE VISITANTES (
  CPF               VARCHAR(20) NOT NULL,
  NOME              VARCHAR(60) NOT NULL,
  EMPRESA           VARCHAR(60),
  TELEFONE          VARCHAR(30),
  RG                VARCHAR(20),
  ID_LOCAL_VISITADO INTEGER NOT NULL,
  VISITADO          VARCHAR(30),
  URL_FOTO          VARCHAR(80),
  FOTO              BLOB SUB_TYPE 0,
  DOCTO             BLOB SUB_TYPE 0,
  OBS               VARCHAR(254),
  TIPO              SMALLINT,
  VECTO_INTEGRACAO  DATE,
  CONSTRAINT PK_VISITANTES PRIMARY KEY (CPF)
);

CREATE INDEX IX_VISITANTES_NOME ON VISITANTES (NOME);

CREATE TABLE VISITAS (
  CPF               VARCHAR(20) NOT NULL,
  ID_LOCAL_VISITADO INTEGER NOT NULL,
  VISITADO          VARCHAR(30),
  DATA_VISITA       DATE NOT NULL,
  HORA_VISITA       TIME,
  CRACHA            INTEGER,
  SITUACAO_CRACHA   VARCHAR(10),
  HORA_SAIDA        VARCHAR(10),
  PORTARIA          VARCHAR(30),
  LIBERADO_POR      VARCHAR(50),
  OBS               VARCHAR(200)
);

/* A visitor's history, the period reports, and the open-badge list with
   the badge-in-use test. */
CREATE INDEX IX_VISITAS_CPF ON VISITAS (CPF, DATA_VISITA);
CREATE INDEX IX_VISITAS_DATA ON VISITAS (DATA_VISITA, HORA_VISITA);
CREATE INDEX IX_VISITAS_CRACHA ON VISITAS (SITUACAO_CRACHA, CRACHA);

/* A badge number above 0 is out with at most one open visit. The index
   holds the number only while the visit is open, and unique indexes take
   any number of NULLs; two desks handing out one badge at once: the second
   waits for the first to commit and is then refused. */
CREATE UNIQUE INDEX UQ_VISITAS_CRACHA_ABERTO ON VISITAS
  COMPUTED BY (IIF(SITUACAO_CRACHA = 'ABERTO' AND CRACHA > 0, CRACHA, NULL));

CREATE EXCEPTION E_CRACHA_EM_USO 'ATENÇÃO - Número de Crachá já cadastrado.!!!';

SET TERM ^ ;

/* The server's clock, taken once so that date and time belong to the
   same instant. */
CREATE PROCEDURE DATA_HORA_SERVER
RETURNS (DATA DATE, HORA TIME)
AS
DECLARE VARIABLE AGORA TIMESTAMP;
BEGIN
  AGORA = CURRENT_TIMESTAMP(0);
  DATA = CAST(AGORA AS DATE);
  HORA = CAST(AGORA AS TIME);
END^

/* One row per document number, holding the values of the last call. */
CREATE PROCEDURE VISITANTES_INS_UPD (
  CPF               VARCHAR(20),
  NOME              VARCHAR(60),
  EMPRESA           VARCHAR(60),
  TELEFONE          VARCHAR(30),
  RG                VARCHAR(20),
  ID_LOCAL_VISITADO INTEGER,
  VISITADO          VARCHAR(30),
  FOTO              BLOB SUB_TYPE 0,
  OBS               VARCHAR(254),
  TIPO              SMALLINT,
  VECTO_INTEGRACAO  DATE)
AS
BEGIN
  UPDATE OR INSERT INTO VISITANTES
    (CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, VISITADO, FOTO,
     OBS, TIPO, VECTO_INTEGRACAO)
  VALUES
    (:CPF, :NOME, :EMPRESA, :TELEFONE, :RG, :ID_LOCAL_VISITADO, :VISITADO,
     :FOTO, :OBS, :TIPO, :VECTO_INTEGRACAO)
  MATCHING (CPF);
END^

/* upgrades/0003 adds the refusal of restricted documents. */
CREATE PROCEDURE VISITAS_INS_UPD (
  CPF               VARCHAR(20),
  ID_LOCAL_VISITADO INTEGER,
  VISITADO          VARCHAR(30),
  DATA_VISITA       DATE,
  HORA_VISITA       TIME,
  CRACHA            INTEGER,
  SITUACAO_CRACHA   VARCHAR(10),
  PORTARIA          VARCHAR(30),
  LIBERADO_POR      VARCHAR(50))
AS
BEGIN
  INSERT INTO VISITAS
    (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA,
     SITUACAO_CRACHA, PORTARIA, LIBERADO_POR)
  VALUES
    (:CPF, :ID_LOCAL_VISITADO, :VISITADO, :DATA_VISITA, :HORA_VISITA, :CRACHA,
     :SITUACAO_CRACHA, :PORTARIA, :LIBERADO_POR);
  /* The only unique key of VISITAS is the open badge. */
  WHEN SQLCODE -803 DO
    EXCEPTION E_CRACHA_EM_USO;
END^

/* Closes only the open visit of this visitor with this badge; closed
   visits keep their departure time. */
CREATE PROCEDURE BAIXA_CRACHA (
  CPF             VARCHAR(20),
  CRACHA          INTEGER,
  SITUACAO_CRACHA VARCHAR(10),
  HORA_SAIDA      VARCHAR(10))
AS
BEGIN
  UPDATE VISITAS
     SET SITUACAO_CRACHA = :SITUACAO_CRACHA,
         HORA_SAIDA = :HORA_SAIDA
   WHERE CPF = :CPF
     AND CRACHA = :CRACHA
     AND SITUACAO_CRACHA = 'ABERTO';
END^

SET TERM ; ^

COMMIT;
