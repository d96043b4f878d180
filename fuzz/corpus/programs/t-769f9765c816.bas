PRINT "before"
CALL REBOOT
PRINT "after"