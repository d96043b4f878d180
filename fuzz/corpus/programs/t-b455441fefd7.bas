CALL CHECKSUM("abc", r.sum): PRINT r.sum
s = "abc": CALL CHECKSUM(s, x%): PRINT x%
