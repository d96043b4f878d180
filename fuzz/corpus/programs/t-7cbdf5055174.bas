DECLARE SUB r (n%)
r 0
SUB r (n%)
r n% + 1
END SUB