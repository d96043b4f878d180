PRINT greet$("Ann")
FUNCTION greet$ (who AS STRING)
greet$ = "Hi " + who
END FUNCTION