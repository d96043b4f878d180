PRINT 1, "ab", -3
PRINT "x";
PRINT "y",
PRINT