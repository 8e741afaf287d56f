/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CONVITES_USOS_AVISO' */

SET TERM ^ ;

/* A guest let in with an invitation: its host, when the host asked for it
   and confirmed the address, is told by e-mail, in the visit's own
   transaction (a visit rolled back tells nobody). The guest's name, the
   day and time, the gatehouse and the place; never the document or the
   photo. */
CREATE TRIGGER CONVITES_USOS_AVISO FOR CONVITES_USOS
ACTIVE AFTER INSERT POSITION 10
AS
DECLARE VARIABLE ANFITRIAO INTEGER;
DECLARE VARIABLE DESTINO VARCHAR(254);
DECLARE VARIABLE NOME VARCHAR(60);
DECLARE VARIABLE LOCALIDADE VARCHAR(60);
BEGIN
  SELECT A.ID, A.EMAIL, C.NOME, L.LOCALIDADE
  FROM CONVITES C
  JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO
  LEFT JOIN LOCALIDADES L ON L.ID = C.ID_LOCALIDADE
  WHERE C.ID = NEW.ID_CONVITE AND A.AVISAR_CHEGADA = 'S' AND A.EMAIL_CONFIRMADO = 'S'
    AND A.EMAIL IS NOT NULL AND A.ATIVO = 'S'
  INTO :ANFITRIAO, :DESTINO, :NOME, :LOCALIDADE;
  IF (ANFITRIAO IS NULL) THEN
    EXIT;
  INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE)
  VALUES (:DESTINO, 'Seu convidado chegou: ' || :NOME,
          'Seu convidado chegou.' || ASCII_CHAR(10) || ASCII_CHAR(10) ||
          'Convidado: ' || :NOME || ASCII_CHAR(10) ||
          'Dia: ' || LPAD(EXTRACT(DAY FROM NEW.DATA_VISITA), 2, '0') || '/' ||
                     LPAD(EXTRACT(MONTH FROM NEW.DATA_VISITA), 2, '0') || '/' ||
                     EXTRACT(YEAR FROM NEW.DATA_VISITA) || ASCII_CHAR(10) ||
          'Hora: ' || COALESCE(LPAD(EXTRACT(HOUR FROM NEW.HORA_VISITA), 2, '0') || ':' ||
                               LPAD(EXTRACT(MINUTE FROM NEW.HORA_VISITA), 2, '0'), '-') || ASCII_CHAR(10) ||
          'Portaria: ' || COALESCE(NEW.PORTARIA, '-') || ASCII_CHAR(10) ||
          'Local: ' || COALESCE(:LOCALIDADE, '-') || ASCII_CHAR(10),
          'CHEGADA', :ANFITRIAO, NEW.ID_CONVITE);
END^

SET TERM ; ^

COMMIT;
