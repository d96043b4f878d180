' The printer's pages as pictures: a heading in text, then the graphics
' page dumped sideways by CPRINTSCREEN1 in Epson ESC/P bit images.
'
'   keel run --printer-pages pages examples/printer.bas
'
' writes pages/page-001.png (the heading and the rings, on one page).

DEFINT A-Z
SCREEN 2
DEF SEG = &HB800
' Rings about the middle of the 640 x 200 page. On paper a screen row is
' four 1/120-inch dot columns (1/30 inch) and a screen column one 1/72-inch
' pin, so a row counts 2.4 times a column for the rings to come out round.
FOR Y = 0 TO 199
    Dy! = (Y - 100) * 2.4
    Row = (Y MOD 2) * &H2000 + (Y \ 2) * 80
    FOR C = 0 TO 79
        B = 0
        FOR Bit = 0 TO 7
            Dx! = C * 8 + Bit - 320
            IF (INT(SQR(Dx! * Dx! + Dy! * Dy!) / 24) MOD 2) = 0 THEN B = B OR 2 ^ (7 - Bit)
        NEXT Bit
        POKE Row + C, B
    NEXT C
NEXT Y
DEF SEG

' The heading goes to the printer (DOS handle of PRN) as plain text.
CALL FOPEN1("PRN", 1, 0, Printer, Status)
Heading$ = "keel: the graphics page, printed sideways" + CHR$(13) + CHR$(10) + CHR$(10)
CALL SFWRITE(Printer, Heading$, Done, Status)
CALL CPRINTSCREEN1
CALL SFWRITE(Printer, CHR$(12), Done, Status)
CALL FCLOSE1(Printer)
SCREEN 0
PRINT "Printed"; Status
