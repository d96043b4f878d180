DECLARE FUNCTION f% (n%)
PRINT f%(0)
FUNCTION f% (n%)
f% = f%(n% + 1) + 1
END FUNCTION