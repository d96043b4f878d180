DIM s AS STRING * 5
s = "ab": PRINT "["; s; "]"; LEN(s)
s = "abcdefg": PRINT s