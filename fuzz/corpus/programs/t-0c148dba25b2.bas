y = 5: show
SUB show
SHARED y
PRINT y
END SUB