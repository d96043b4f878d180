DEFINT A-Z
x = 7 / 2
PRINT x; y$ = ""