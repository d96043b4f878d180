T.BAS:2: NEXT without FOR
