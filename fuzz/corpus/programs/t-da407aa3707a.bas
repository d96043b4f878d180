TYPE Point
 x AS INTEGER
 y AS INTEGER
 tag AS STRING * 3
END TYPE
DIM p AS Point, q(2) AS Point
p.x = 3: p.tag = "ab": q(1) = p: q(1).y = 9: PRINT q(1).x; q(1).y; q(1).tag; "|"; LEN(p)