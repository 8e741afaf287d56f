/* present when: SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ANFITRIOES' AND RDB$FIELD_NAME = 'USUARIO' */

/* A host's sign-in to the hosts' web page: the user name (lower case), the
   password only as libsodium's Argon2id string, whether it must be changed
   at the next sign-in ('S'/'N'), the last sign-in, and the failures in a
   row with the end of the lockout they caused. Counted here, so that a
   restart of the service does not end a lockout. One statement: the
   columns come all together or not at all. Hosts stored before read NULL
   in each: no account yet. */
ALTER TABLE ANFITRIOES
  ADD USUARIO VARCHAR(60),
  ADD SENHA VARCHAR(128),
  ADD TROCAR_SENHA CHAR(1),
  ADD ULTIMO_ACESSO TIMESTAMP,
  ADD FALHAS INTEGER,
  ADD BLOQUEADO_ATE TIMESTAMP;

COMMIT;
