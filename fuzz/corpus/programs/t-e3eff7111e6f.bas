DEFINT A-Z
PRINT "Ready"
FOR i = 1 TO 3
CALL GETKEY(0, a, s, l, r)
PRINT "Key"; a; s
NEXT
CALL GETKEY(0, a, s, l, r)
