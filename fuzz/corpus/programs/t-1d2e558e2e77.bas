CALL CIPHER(s, "k"): PRINT s = "abc";: CALL CIPHER(s, "k"): PRINT s
DECLARE SUB CHECKSUM (t$, n%)
CHECKSUM "ab" + "c", y%: PRINT y%
