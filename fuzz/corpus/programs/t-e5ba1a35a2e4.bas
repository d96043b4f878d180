DIM r AS RegType
FOR i = 1 TO 3: r.ax = &H200: r.dx = ASC(MID$("DOS", i, 1)): CALL INTERRUPT(&H21, r, r): NEXT
FOR i = 1 TO 2: r.ax = ASC(MID$("PR", i, 1)): r.dx = 0: CALL INTERRUPT(&H17, r, r): NEXT
