WIDTH 40: PRINT "forty"
SCREEN 0: PRINT "eighty"