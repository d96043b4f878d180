i = 0: DO WHILE i < 3: i = i + 1: LOOP: PRINT i
DO: i = i - 1: LOOP UNTIL i = 0: PRINT i
DO UNTIL i = 2: i = i + 1: LOOP: PRINT i
DO: i = i + 1: IF i = 5 THEN EXIT DO
LOOP WHILE 1: PRINT i
WHILE i > 0: i = i - 2: WEND: PRINT i