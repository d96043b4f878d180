DEFINT A-Z
PRINT half(7)
FUNCTION half (n)
half = n / 2
END FUNCTION