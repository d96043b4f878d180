T.BAS:1: Out of DATA
