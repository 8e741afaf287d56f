/* present when: SELECT 1 FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = 'ESTATISTICAS_PREPARAR' AND RDB$DEPENDED_ON_NAME = 'ESTATISTICAS_GRUPOS_PERIODO' */

SET TERM ^ ;

/* Counts ahead the days of INICIO to FIM that are at least two days past
   and not counted yet, or changed since they were (ESTATISTICAS_ALTERADAS),
   and answers the last day counted (ATE): the statistics of a period read
   ESTATISTICAS_GRUPOS and ESTATISTICAS_DIAS up to ATE and the visits after
   it. Two days of margin leave no transaction of a desk still open on a
   day being counted. Days before the first visit and before the first
   change are empty and left as they are. Consecutive days to count are
   counted together, with one reading of their visits: a day's visits may
   lie on as many pages as there are visits. The groups and the stays are
   those of ESTATISTICAS_GRUPOS_PERIODO, the same a reading counts its last
   days with.

   The notes of an import of past visits made by this same transaction
   (TRANSACAO negated, see the trigger VISITAS_ESTATISTICAS) are left in
   place: the import may go on after this count, and its later visits are
   then counted at the next one. */
CREATE OR ALTER PROCEDURE ESTATISTICAS_PREPARAR (INICIO DATE, FIM DATE)
RETURNS (ATE DATE)
AS
  DECLARE FUNCTION A_CONTAR (D DATE) RETURNS BOOLEAN
  AS
  BEGIN
    RETURN EXISTS (SELECT 1 FROM ESTATISTICAS_ALTERADAS A WHERE A.DIA = :D)
           OR NOT EXISTS (SELECT 1 FROM ESTATISTICAS_DIAS E WHERE E.DIA = :D)
              AND EXISTS (SELECT 1 FROM VISITAS V WHERE V.DATA_VISITA = :D);
  END
DECLARE VARIABLE D DATE;
DECLARE VARIABLE E DATE;
DECLARE VARIABLE PRIMEIRO DATE;
DECLARE VARIABLE ALTERADO DATE;
DECLARE VARIABLE NOVOS INTEGER;
BEGIN
  ATE = MINVALUE(FIM, CURRENT_DATE - 2);
  PRIMEIRO = (SELECT MIN(DATA_VISITA) FROM VISITAS);
  ALTERADO = (SELECT MIN(DIA) FROM ESTATISTICAS_ALTERADAS);
  D = MAXVALUE(INICIO, MINVALUE(COALESCE(PRIMEIRO, ALTERADO), COALESCE(ALTERADO, PRIMEIRO)));
  WHILE (D <= ATE) DO
  BEGIN
    IF (A_CONTAR(D)) THEN
    BEGIN
      E = D;
      WHILE (E < ATE AND A_CONTAR(E + 1)) DO
        E = E + 1;
      DELETE FROM ESTATISTICAS_ALTERADAS A
        WHERE A.DIA BETWEEN :D AND :E AND A.TRANSACAO <> -CURRENT_TRANSACTION;
      DELETE FROM ESTATISTICAS_GRUPOS G WHERE G.DIA BETWEEN :D AND :E;
      DELETE FROM ESTATISTICAS_DIAS N WHERE N.DIA BETWEEN :D AND :E;
      INSERT INTO ESTATISTICAS_GRUPOS (DIA, HORA, ID_LOCAL, PORTARIA, VISITAS, F0, F1, F2, F3, F4, F5,
                                       SEGUNDOS, PERMANENCIAS)
        SELECT DIA, HORA, ID_LOCAL, PORTARIA, VISITAS, F0, F1, F2, F3, F4, F5, SEGUNDOS, PERMANENCIAS
        FROM ESTATISTICAS_GRUPOS_PERIODO(:D, :E);
      /* A visitor is new on the day of their first visit ever: the first
         of the days counted when none came before them. */
      INSERT INTO ESTATISTICAS_DIAS (DIA, NOVOS)
        SELECT DISTINCT G.DIA, 0 FROM ESTATISTICAS_GRUPOS G WHERE G.DIA BETWEEN :D AND :E;
      /* Grouped by sorting, not along the index by document, which would
         read the visits in document order, a page per visit. */
      FOR SELECT F.PRIMEIRO, COUNT(*)
          FROM (SELECT V.CPF || '' AS CPF, MIN(V.DATA_VISITA) AS PRIMEIRO FROM VISITAS V
                WHERE V.DATA_VISITA BETWEEN :D AND :E GROUP BY 1) F
          WHERE NOT EXISTS (SELECT 1 FROM VISITAS P WHERE P.CPF = F.CPF AND P.DATA_VISITA < :D)
          GROUP BY F.PRIMEIRO
          INTO :PRIMEIRO, :NOVOS DO
        UPDATE ESTATISTICAS_DIAS N SET N.NOVOS = :NOVOS WHERE N.DIA = :PRIMEIRO;
      D = E;
    END
    D = D + 1;
  END
END^

SET TERM ; ^

COMMIT;
