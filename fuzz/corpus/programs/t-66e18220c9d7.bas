DIM r AS RegType
SLEEP 1
r.ax = 3: CALL INTERRUPT(&H33, r, r): PRINT r.bx; r.cx; r.dx
SLEEP 2
r.ax = 3: CALL INTERRUPT(&H33, r, r): PRINT r.bx; r.cx; r.dx
