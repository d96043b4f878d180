T.BAS:1: IF without END IF
