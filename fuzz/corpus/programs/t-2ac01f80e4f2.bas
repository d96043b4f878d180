DIM r AS RegType
FOR i% = 1 TO 3: r.ax = &H7F00: CALL INTERRUPT(&H21, r, r): NEXT
PRINT "on"