FOR i = 1 TO 8
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT LEN(k$); ASC(RIGHT$(k$, 1));
NEXT