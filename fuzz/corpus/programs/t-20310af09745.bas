s 1
SUB s (a)
b$ = STRING$(30000, "x") + STRING$(3000, "y")
END SUB