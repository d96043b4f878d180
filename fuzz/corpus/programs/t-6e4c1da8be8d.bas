'$DYNAMIC
DIM a(1 TO 4) AS LONG
CALL SEEARRAY(a(), s%, o%): PRINT s% = VARSEG(a(1)); o% = VARPTR(a(1)); s% = VARSEG(x%)
'$STATIC
DIM c(3) AS INTEGER
CALL SEEARRAY(c(), s%, o%): PRINT s% = VARSEG(c(0)); o% = VARPTR(c(0)); s% = VARSEG(x%)
v% = 6: CALL BYVALUE(v%, c(2)): CALL BYVALUE(-1, c(3)): PRINT c(2); c(3)
PRINT TWICE(21); TWICE(v%)
