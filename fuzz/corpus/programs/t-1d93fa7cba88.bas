DIM r AS RegTypeX
f$ = "C:\HELLO.TXT" + CHR$(0)
r.ax = &H3D00: r.dx = SADD(f$): r.ds = -1: CALL INTERRUPTX(&H21, r, r)
IF r.flags AND 1 THEN PRINT "error"; r.ax: END
b$ = SPACE$(5): r.bx = r.ax: r.ax = &H3F00: r.cx = 5: r.dx = SADD(b$): r.ds = -1
CALL INTERRUPTX(&H21, r, r): PRINT b$
r.ax = &H6200: CALL INTERRUPTX(&H21, r, r): DEF SEG = r.bx: e& = PEEK(&H2C) + 256& * PEEK(&H2D)
DEF SEG = e&: i = 0
DO WHILE PEEK(i) <> 0 OR PEEK(i + 1) <> 0: i = i + 1: LOOP
i = i + 4: p$ = ""
DO WHILE PEEK(i) <> 0: p$ = p$ + CHR$(PEEK(i)): i = i + 1: LOOP
PRINT p$
