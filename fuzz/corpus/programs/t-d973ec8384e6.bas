T.BAS:1: LOOP without DO
