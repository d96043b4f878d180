READ a, b$, c: PRINT a; b$; c
RESTORE more: READ d: PRINT d
DATA 1, "two, 2", 3
more:
DATA -4.5