DIM SHARED total AS INTEGER
x = 1: addup 5: addup 6: PRINT total; x
SUB addup (n AS INTEGER)
x = 99
total = total + n
END SUB