DECLARE FUNCTION fact& (n%)
PRINT fact&(10)
FUNCTION fact& (n%)
IF n% <= 1 THEN fact& = 1 ELSE fact& = n% * fact&(n% - 1)
END FUNCTION