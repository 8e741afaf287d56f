/* present when: SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ANFITRIOES' */

/* Numbers the hosts: residents or employees who announce their visitors. */
CREATE SEQUENCE GEN_ANFITRIOES;

COMMIT;
