s
SUB s
GOSUB inner: PRINT "out": EXIT SUB
inner: PRINT "in": RETURN
END SUB