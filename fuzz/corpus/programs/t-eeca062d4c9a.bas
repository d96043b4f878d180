DIM v(1 TO 3) AS INTEGER: v(2) = 7: PRINT total%(v())
FUNCTION total% (a() AS INTEGER)
FOR i = LBOUND(a) TO UBOUND(a): s% = s% + a(i): NEXT
total% = s%
END FUNCTION