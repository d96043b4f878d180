n& = 0
DO
n& = n& + 1: PRINT n&
LOOP