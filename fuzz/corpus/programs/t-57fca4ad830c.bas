PRINT "before"
x% = 99999