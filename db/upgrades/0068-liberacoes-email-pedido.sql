/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'LIBERACOES_EMAIL' AND RDB$TRIGGER_SOURCE CONTAINING 'ID_LIBERACAO' */

SET TERM ^ ;

/* A request to a host who asked for it is also told by e-mail, in the
   request's own transaction: who waits at which gatehouse, and where to
   answer. The mail never answers by itself (mail scanners open links):
   {PORTAL} is replaced by the sender with the page's address. The e-mail
   names its request, and goes with it when the visitor is anonymised. */
CREATE OR ALTER TRIGGER LIBERACOES_EMAIL FOR LIBERACOES
ACTIVE AFTER INSERT POSITION 10
AS
DECLARE VARIABLE DESTINO VARCHAR(254);
BEGIN
  SELECT A.EMAIL FROM ANFITRIOES A
  WHERE A.ID = NEW.ID_ANFITRIAO AND A.AVISAR_LIBERACAO = 'S' AND A.EMAIL_CONFIRMADO = 'S'
    AND A.EMAIL IS NOT NULL AND A.ATIVO = 'S'
  INTO :DESTINO;
  IF (DESTINO IS NULL) THEN
    EXIT;
  INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_LIBERACAO)
  VALUES (:DESTINO, 'A portaria pede liberação: ' || NEW.NOME,
          'A portaria pede que você libere a entrada de um visitante.' || ASCII_CHAR(10) || ASCII_CHAR(10) ||
          'Visitante: ' || NEW.NOME || ASCII_CHAR(10) ||
          IIF(NEW.EMPRESA IS NULL, '', 'Empresa: ' || NEW.EMPRESA || ASCII_CHAR(10)) ||
          'Portaria: ' || COALESCE(NEW.PORTARIA, '-') || ASCII_CHAR(10) || ASCII_CHAR(10) ||
          'Para liberar ou recusar, abra o Portal dos anfitriões: {PORTAL}' || ASCII_CHAR(10),
          'LIBERACAO', NEW.ID_ANFITRIAO, NEW.ID);
END^

SET TERM ; ^

COMMIT;
