a$ = "Hello" + ", " + "World"
PRINT LEN(a$); LEFT$(a$, 2); RIGHT$(a$, 3); MID$(a$, 4, 2); MID$(a$, 8)