PRINT fib(15)
FUNCTION fib (n)
IF n < 2 THEN fib = n ELSE fib = fib(n - 1) + fib(n - 2)
END FUNCTION