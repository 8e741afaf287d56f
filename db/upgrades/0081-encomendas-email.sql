/* present when: SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'ENCOMENDAS_EMAIL' */

SET TERM ^ ;

/* A parcel for a host who asked for it is also told by e-mail, in the
   parcel's own transaction (a parcel rolled back tells nobody): the
   carrier, the tracking code, the gatehouse and the pickup code. Never
   where the parcel is kept: the e-mail may be read by others. The code is
   only stored as its hash, so the desk names it in the insert's
   transaction (context variable CODIGO_RETIRADA of USER_TRANSACTION); it
   is cleared here once read, so that it goes with this parcel only. The
   e-mail names its parcel. */
CREATE TRIGGER ENCOMENDAS_EMAIL FOR ENCOMENDAS
ACTIVE AFTER INSERT POSITION 10
AS
DECLARE VARIABLE CODIGO VARCHAR(6);
DECLARE VARIABLE DESTINO VARCHAR(254);
DECLARE VARIABLE FEITO INTEGER;
BEGIN
  CODIGO = RDB$GET_CONTEXT('USER_TRANSACTION', 'CODIGO_RETIRADA');
  IF (CODIGO IS NOT NULL) THEN
    FEITO = RDB$SET_CONTEXT('USER_TRANSACTION', 'CODIGO_RETIRADA', NULL);
  IF (NEW.ID_ANFITRIAO IS NULL) THEN
    EXIT;
  SELECT A.EMAIL FROM ANFITRIOES A
  WHERE A.ID = NEW.ID_ANFITRIAO AND A.AVISAR_ENCOMENDA = 'S' AND A.EMAIL_CONFIRMADO = 'S'
    AND A.EMAIL IS NOT NULL AND A.ATIVO = 'S'
  INTO :DESTINO;
  IF (DESTINO IS NULL) THEN
    EXIT;
  INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_ENCOMENDA)
  VALUES (:DESTINO, 'Encomenda na portaria',
          'Chegou uma encomenda para você na portaria.' || ASCII_CHAR(10) || ASCII_CHAR(10) ||
          'Transportadora: ' || COALESCE(NEW.TRANSPORTADORA, '-') || ASCII_CHAR(10) ||
          IIF(NEW.RASTREIO IS NULL, '', 'Código de rastreio: ' || NEW.RASTREIO || ASCII_CHAR(10)) ||
          'Portaria: ' || COALESCE(NEW.PORTARIA, '-') || ASCII_CHAR(10) ||
          IIF(:CODIGO IS NULL, '',
              'Código de retirada: ' || :CODIGO || ASCII_CHAR(10) || ASCII_CHAR(10) ||
              'Apresente este código na portaria para retirar.' || ASCII_CHAR(10)),
          'ENCOMENDA', NEW.ID_ANFITRIAO, NEW.ID);
END^

SET TERM ; ^

COMMIT;
