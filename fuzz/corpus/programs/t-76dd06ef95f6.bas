READ a, b%, c$
DATA 1.5%,,""
PRINT a; b%; "["; c$; "]"