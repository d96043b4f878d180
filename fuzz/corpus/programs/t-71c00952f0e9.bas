GOSUB sub1: PRINT "back": GOTO done
sub1: PRINT "in": RETURN
done: PRINT "end"