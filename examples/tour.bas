' tour.bas - a first look at keel from QuickBASIC.
' It prints in colour, shows code page 437, computes a checksum and a CRC,
' enciphers a line and brings it back, codes two names, reads a key, ends.
DEFINT A-Z
DECLARE SUB CHECKSUM (Text$, Sum%)
DECLARE SUB CRC1 (Text$, High%, Low%)
DECLARE SUB CIPHER (Text$, Key$)
DECLARE SUB SOUNDEX (Text$, Code$, Length%)
DECLARE SUB BICKEL (First$, Second$, Score%)

CLS
COLOR 15, 1
PRINT CHR$(201); STRING$(40, 205); CHR$(187)
PRINT CHR$(186); "   keel: QuickBASIC library services    "; CHR$(186)
PRINT CHR$(200); STRING$(40, 205); CHR$(188)
COLOR 7, 0
PRINT
COLOR 14
PRINT "Code page 437: "; CHR$(1); CHR$(2); CHR$(3); CHR$(4); CHR$(5); CHR$(6);
PRINT " "; CHR$(176); CHR$(177); CHR$(178); CHR$(219); " "; CHR$(24); CHR$(25); CHR$(26); CHR$(27)
PRINT

Text$ = "123456789"
CALL CHECKSUM(Text$, Sum)
COLOR 11
PRINT "CHECKSUM of "; Text$; " is"; Sum
CALL CRC1(Text$, High, Low)
COLOR 10
PRINT "CRC1 (CRC-16/XMODEM) of "; Text$; " is "; RIGHT$("000" + HEX$(High * 256& + Low), 4); "h"
PRINT

Secret$ = "Meet me at the PC"
Key$ = "keel"
CALL CIPHER(Secret$, Key$)
COLOR 12
PRINT "CIPHER with key "; Key$; ":";
FOR I = 1 TO LEN(Secret$)
    PRINT " "; RIGHT$("0" + HEX$(ASC(MID$(Secret$, I, 1))), 2);
NEXT I
PRINT
CALL CIPHER(Secret$, Key$)
PRINT "and once more:   "; Secret$
PRINT

Name1$ = "ROBERT"
Code$ = SPACE$(10)
CALL SOUNDEX(Name1$, Code$, Length)
COLOR 13
PRINT "SOUNDEX of "; Name1$; " is "; LEFT$(Code$, Length)
CALL BICKEL("SMITH", "SMYTHE", Score)
PRINT "BICKEL scores SMITH and SMYTHE at"; Score; "of 130"
PRINT

COLOR 15, 4
PRINT " Press a key to end the tour. "
COLOR 7, 0
DO
    K$ = INKEY$
LOOP WHILE K$ = ""
IF LEN(K$) = 2 THEN
    PRINT "You pressed an extended key, code"; ASC(RIGHT$(K$, 1))
ELSE
    PRINT "You pressed character"; ASC(K$)
END IF
END
