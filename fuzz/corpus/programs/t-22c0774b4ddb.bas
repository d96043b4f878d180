t 1: t 0
SUB t (a)
IF a THEN EXIT SUB
PRINT "reached"
END SUB