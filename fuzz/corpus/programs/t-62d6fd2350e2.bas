DIM b(1 TO 2, 3)
PRINT b(0, 1)