a$ = ""
DO: a$ = a$ + STRING$(1000, "x"): LOOP