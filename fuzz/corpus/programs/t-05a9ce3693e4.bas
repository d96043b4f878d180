PRINT RND; RND
x = RND(-1): a = RND: x = RND(-1): b = RND: PRINT a = b; RND(0) = b
RANDOMIZE 5: PRINT RND < 1