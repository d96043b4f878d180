a = 1: b = 2: SWAP a, b: PRINT a; b
x$ = "x": y$ = "yy": SWAP x$, y$: PRINT x$; y$