/* present when: SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ESTATISTICAS_GRUPOS_PERIODO' */

SET TERM ^ ;

/* The visits of INICIO to FIM in groups of day, hour of entry, place and
   gatehouse: how many, how many stayed in each stay bucket (F0 [0, 15),
   F1 [15, 30), F2 [30, 60), F3 [60, 120), F4 [120, 240), F5 240 minutes or
   more, in minutes), and the known stays summed in seconds and counted.
   The one place where the visits are grouped and a stay is judged: the
   days counted ahead (ESTATISTICAS_PREPARAR) and the last days a reading
   counts from the visits both select from here.

   A visit's stay is known when it had a badge and its leaving text reads
   as a time of day not earlier than its entry. The text is cast only once
   it reads as a time, so no text makes the count fail; the desk writes
   HH:MM:SS, tried first with the cheaper pattern, other forms (one-digit
   hour, no seconds, blanks around) with the full one. The stay is worked
   out in a union's branch, so that the engine computes it once per visit
   and not at every use. */
CREATE PROCEDURE ESTATISTICAS_GRUPOS_PERIODO (INICIO DATE, FIM DATE)
RETURNS (
  DIA          DATE,
  HORA         SMALLINT,
  ID_LOCAL     INTEGER,
  PORTARIA     VARCHAR(30),
  VISITAS      INTEGER,
  F0           INTEGER,
  F1           INTEGER,
  F2           INTEGER,
  F3           INTEGER,
  F4           INTEGER,
  F5           INTEGER,
  SEGUNDOS     BIGINT,
  PERMANENCIAS INTEGER)
AS
BEGIN
  FOR SELECT DIA, HORA, ID_LOCAL, PORTARIA, COUNT(*),
             SUM(IIF(S >= 0 AND S < 900, 1, 0)), SUM(IIF(S >= 900 AND S < 1800, 1, 0)),
             SUM(IIF(S >= 1800 AND S < 3600, 1, 0)), SUM(IIF(S >= 3600 AND S < 7200, 1, 0)),
             SUM(IIF(S >= 7200 AND S < 14400, 1, 0)), SUM(IIF(S >= 14400, 1, 0)),
             COALESCE(SUM(S), 0), COUNT(S)
      FROM (SELECT V.DATA_VISITA AS DIA, EXTRACT(HOUR FROM V.HORA_VISITA) AS HORA,
                   V.ID_LOCAL_VISITADO AS ID_LOCAL, V.PORTARIA,
                   CASE WHEN V.CRACHA > 0 AND V.HORA_VISITA IS NOT NULL
                     AND (V.HORA_SAIDA SIMILAR TO '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' AND V.HORA_SAIDA < '24'
                          OR TRIM(V.HORA_SAIDA) SIMILAR TO '([01]?[0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?')
                   THEN NULLIF(MAXVALUE(DATEDIFF(SECOND FROM V.HORA_VISITA
                                                 TO CAST(TRIM(V.HORA_SAIDA) AS TIME)), -1), -1) END AS S
            FROM VISITAS V WHERE V.DATA_VISITA BETWEEN :INICIO AND :FIM
            UNION ALL SELECT NULL, NULL, NULL, NULL, NULL FROM RDB$DATABASE WHERE 1 = 0) X
      GROUP BY DIA, HORA, ID_LOCAL, PORTARIA
      INTO :DIA, :HORA, :ID_LOCAL, :PORTARIA, :VISITAS, :F0, :F1, :F2, :F3, :F4, :F5, :SEGUNDOS, :PERMANENCIAS
  DO
    SUSPEND;
END^

SET TERM ; ^

COMMIT;
