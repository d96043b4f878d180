DIM a$(100)
FOR i = 1 TO 100: a$(i) = STRING$(32000, "y"): NEXT