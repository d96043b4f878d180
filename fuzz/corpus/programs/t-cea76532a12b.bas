x = 5
IF x > 3 THEN PRINT "big" ELSE PRINT "small"
IF x < 3 THEN PRINT "no": PRINT "no"
IF x = 5 THEN
 PRINT "five"
ELSEIF x = 6 THEN
 PRINT "six"
ELSE
 PRINT "other"
END IF
IF x THEN 10
PRINT "skipped"
10 PRINT "ten"