/* present when: SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'CONVITE_NO_HORARIO' */

SET TERM ^ ;

/* Whether an invitation's days, weekdays and hours let its guest in on a
   day at a time (1) or not (0); its situation and entries are asked about
   by the caller. Hours that cross midnight (HORA_INICIO after HORA_FIM)
   are a night: on each day of the period whose weekday is listed, entry
   from HORA_INICIO to the end of the day, and on the morning after it (the
   morning after the last day included) up to HORA_FIM. The desks and the
   web page decide by the same rule, on rows they have already read, in
   Invitations::stateAt. */
CREATE FUNCTION CONVITE_NO_HORARIO (
  DATA_INICIO DATE, DATA_FIM DATE, DIAS_SEMANA VARCHAR(7),
  HORA_INICIO TIME, HORA_FIM TIME, DIA DATE, HORA TIME)
RETURNS SMALLINT
AS
DECLARE VARIABLE TURNO DATE;
BEGIN
  IF (DIA IS NULL OR HORA IS NULL) THEN
    RETURN 0;
  TURNO = DIA;
  IF (HORA_INICIO IS NOT NULL) THEN
  BEGIN
    IF (HORA_INICIO <= HORA_FIM) THEN
    BEGIN
      IF (HORA < HORA_INICIO OR HORA > HORA_FIM) THEN
        RETURN 0;
    END
    ELSE
    BEGIN
      /* A night's morning belongs to the evening before. */
      IF (HORA <= HORA_FIM) THEN
        TURNO = DATEADD(-1 DAY TO DIA);
      ELSE IF (HORA < HORA_INICIO) THEN
        RETURN 0;
    END
  END
  IF (TURNO < DATA_INICIO OR TURNO > DATA_FIM) THEN
    RETURN 0;
  IF (DIAS_SEMANA IS NOT NULL
      AND SUBSTRING(DIAS_SEMANA FROM EXTRACT(WEEKDAY FROM TURNO) + 1 FOR 1) <> 'S') THEN
    RETURN 0;
  RETURN 1;
END^

SET TERM ; ^

COMMIT;
