/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ANFITRIOES' */

/* A host: a resident or an employee who may announce visitors, tied to one
   place (an apartment, a department). NOME goes into the visit's person
   visited. A host is never deleted, because invitations refer to it: one
   who may no longer announce visitors is made inactive. */
CREATE TABLE ANFITRIOES (
  ID            INTEGER NOT NULL,
  NOME          VARCHAR(30) NOT NULL,
  ID_LOCALIDADE INTEGER NOT NULL,
  ATIVO         CHAR(1) DEFAULT 'S' NOT NULL,
  CONSTRAINT PK_ANFITRIOES PRIMARY KEY (ID),
  CONSTRAINT CK_ANFITRIOES_ATIVO CHECK (ATIVO IN ('S', 'N'))
);

COMMIT;
