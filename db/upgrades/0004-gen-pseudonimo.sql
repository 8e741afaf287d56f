/* present when: SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_PSEUDONIMO' */

/* Numbers the pseudonyms "ANON-<n>" that replace the documents of
   anonymised visitors. Desks strip "-" from every document they store, so
   no document typed at a desk can ever equal a pseudonym. */
CREATE SEQUENCE GEN_PSEUDONIMO;

COMMIT;
