DEFINT A-Z
CALL MMCHECK(b): CALL MMCURSORON
PRINT "Click"
CALL GETKEY(1, a, s, l, r)
CALL GETMOUSELOC(row, col)
PRINT "Clicked"; l; r; row; col
CALL GETKEY(0, a, s, l, r)
