DIM a(5), b(1 TO 2, -1 TO 0) AS LONG
a(5) = 3: b(2, -1) = 70000: PRINT a(5); b(2, -1); LBOUND(b, 2); UBOUND(b, 1)
c(10) = 1: PRINT c(10)