DIM a(5)
a(6) = 1