DIM r AS RegTypeX
r.ax = 5: r.si = 7: r.ds = -1: r.es = &H1234
CALL INTERRUPTX(&H60, r, r)
PRINT r.ax; HEX$(r.bx); " "; HEX$(r.cx); r.flags AND 1; r.si
DIM q AS RegType
q.ax = &H2A00: CALL INTERRUPT(&H21, q, q): PRINT q.cx
