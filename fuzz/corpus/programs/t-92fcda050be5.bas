T.BAS:2: DO without LOOP
