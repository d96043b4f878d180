DEFINT A-Z
PRINT "Waiting"
CALL GETKEY(1, a, s, l, r)
PRINT "Got"; a; s
CALL GETKEY(1, a, s, l, r)
