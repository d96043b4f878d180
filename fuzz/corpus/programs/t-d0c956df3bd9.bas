DECLARE SUB twice (n%)
x% = 4: twice x%: CALL twice(x%): twice (x%): PRINT x%
SUB twice (n%)
n% = n% * 2
END SUB