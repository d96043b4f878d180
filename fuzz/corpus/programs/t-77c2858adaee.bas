DIM r AS RegType
CALL SETCOMM(1, 5, 0, 8, 1)
CALL GETCOMMADDR(1, base%): CALL DTR(1, 1): CALL CARRIER(1, cd%)
FOR i = 1 TO 5
  DO: LOOP UNTIL INP(base% + 5) AND &H20
  OUT base%, ASC(MID$("HELLO", i, 1))
NEXT
FOR i = 1 TO 2: r.ax = &H200: r.dx = 0: CALL INTERRUPT(&H14, r, r): a$ = a$ + CHR$(r.ax AND 255): NEXT
PRINT HEX$(base%); cd%; a$
CALL SETCOMMADDR(3, &H3E8): CALL GETCOMMADDR(3, c3%): PRINT HEX$(c3%)
