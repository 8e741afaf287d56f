/* present when: SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NOME_TRIGRAMAS' */

/* The name index: every three-character piece (trigram) of each visitor's
   name, once per visitor, with the visitor's document. A search for a
   piece of name reads the visitors that have its rarest trigram instead of
   every visitor, and checks each with the LIKE it replaces. Trigrams
   compare byte for byte, as NOME does: letter case and accents count, and
   a blank is a character like any other. Kept true by the triggers of
   VISITANTES, whatever program writes the visitors. */
CREATE TABLE NOME_TRIGRAMAS (
  TRIGRAMA VARCHAR(3) NOT NULL,
  CPF      VARCHAR(20) NOT NULL,
  CONSTRAINT PK_NOME_TRIGRAMAS PRIMARY KEY (TRIGRAMA, CPF)
);

COMMIT;
