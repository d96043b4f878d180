' graphics.bas - the library's graphics routines on the card the machine
' has: text in a graphics mode and a palette change on a VGA, an EGA or a
' CGA, line drawing and text on a Hercules card. It waits for a key and
' ends with the picture on the screen.
'
'   keel run examples/graphics.bas
'   keel run --set video.adapter=hercules examples/graphics.bas
DEFINT A-Z
DECLARE SUB EXQPRINTC (Text$, Row%, Column%, Foreground%, Background%)
DECLARE SUB SETVGACOLOR (Register%, Red%, Green%, Blue%)
DECLARE SUB GETVGACOLOR (Register%, Red%, Green%, Blue%)
DECLARE SUB GXQPRINT (Text$, Row%, Column%, Colour%, Unused%)
DECLARE SUB GXQPRINT1 (Text$, Row%, Column%, Foreground%, Background%, Unused%)
DECLARE SUB SETCGACOLOR (Value%)
DECLARE SUB HMODE (OnOff%)
DECLARE SUB HLINE (X1%, Y1%, X2%, Y2%, Colour%)
DECLARE SUB HPRINT (Text$, Row%, Column%)
DECLARE FUNCTION HTESTPIXEL% (X%, Y%)

' Which card: a monochrome one is a Hercules card when bit 7 of its status
' port changes; a colour one answers int 10h 1A00h (VGA) or 12h (EGA).
DEF SEG = 0
Mono = PEEK(&H463) = &HB4
DEF SEG
Card$ = "CGA"
IF Mono THEN
    Card$ = "MDA"
    First = INP(&H3BA) AND &H80
    FOR I = 1 TO 30000
        IF (INP(&H3BA) AND &H80) <> First THEN Card$ = "Hercules": EXIT FOR
    NEXT I
ELSE
    DIM R AS RegType
    R.ax = &H1A00
    CALL INTERRUPT(&H10, R, R)
    IF (R.ax AND &HFF) = &H1A THEN
        Card$ = "VGA"
    ELSE
        R.ax = &H1200: R.bx = &H10
        CALL INTERRUPT(&H10, R, R)
        IF (R.bx AND &HFF) <> &H10 THEN Card$ = "EGA"
    END IF
END IF

SELECT CASE Card$
CASE "VGA", "EGA"
    ' 16 colours in planes: EXQPRINTC draws each character in a foreground
    ' and a background colour through the card's write mode 2.
    IF Card$ = "VGA" THEN SCREEN 12: Rows = 30 ELSE SCREEN 9: Rows = 25
    EXQPRINTC " keel graphics: text in a 16-colour mode with EXQPRINTC ", 2, 12, 14, 1
    FOR C = 0 TO 15
        EXQPRINTC STRING$(4, 219), 5, 9 + 4 * C, C, 0
        EXQPRINTC RIGHT$(STR$(C), 3), 6, 9 + 4 * C, 7, 0
    NEXT C
    EXQPRINTC "The sixteen colours, then light and shade from the ROM font:", 8, 9, 15, 0
    EXQPRINTC CHR$(176) + CHR$(177) + CHR$(178) + " " + CHR$(201) + STRING$(20, 205) + CHR$(187), 10, 9, 11, 0
    EXQPRINTC CHR$(3) + CHR$(4) + CHR$(5) + CHR$(6) + " " + CHR$(200) + STRING$(20, 205) + CHR$(188), 11, 9, 12, 0
    IF Card$ = "VGA" THEN
        ' The DAC: colour 1 becomes orange and colour 9 a pale green.
        SETVGACOLOR 1, 63, 32, 0
        SETVGACOLOR &H39, 40, 63, 40
        GETVGACOLOR 1, Red, Green, Blue
        EXQPRINTC "SETVGACOLOR changed colours 1 and 9; DAC register 1 now holds" + STR$(Red) + "," + STR$(Green) + "," + STR$(Blue), 13, 9, 15, 0
    END IF
    EXQPRINTC "Press a key.", Rows - 1, 9, 7, 0
CASE "CGA"
    ' Four colours, 40 columns: GXQPRINT1 with the library's own font.
    SCREEN 1
    GXQPRINT1 " keel graphics on a CGA ", 2, 9, 0, 3, 0
    GXQPRINT1 "GXQPRINT1: the library's 8x8 font", 5, 2, 1, 0, 0
    GXQPRINT "GXQPRINT: the ROM's font", 7, 2, 2, 0
    GXQPRINT1 CHR$(1) + CHR$(2) + CHR$(3) + CHR$(4) + " " + CHR$(176) + CHR$(177) + CHR$(178) + CHR$(219), 9, 2, 3, 0, 0
    ' The colour select register: palette 1, bright, on a blue background.
    SETCGACOLOR &H31
    GXQPRINT1 "SETCGACOLOR: palette 1 on blue", 11, 2, 3, 0, 0
    GXQPRINT "Press a key.", 24, 2, 2, 0
CASE "Hercules"
    ' 720x348 in one colour: a frame, a fan of lines, and text.
    HMODE 1
    HLINE 0, 0, 719, 0, 1: HLINE 719, 0, 719, 347, 1
    HLINE 719, 347, 0, 347, 1: HLINE 0, 347, 0, 0, 1
    FOR X = 20 TO 700 STEP 40
        HLINE 360, 330, X, 60, 1
    NEXT X
    FOR Y = 60 TO 320 STEP 26
        HLINE 360, 330, 20, Y, 1: HLINE 360, 330, 700, Y, 1
    NEXT Y
    HPRINT "keel graphics on a Hercules card: HLINE, HPRINT", 2, 3
    IF HTESTPIXEL(0, 0) THEN HPRINT "HTESTPIXEL(0, 0) is lit", 3, 3
    HPRINT "Press a key.", 4, 3
CASE ELSE
    PRINT "An "; Card$; " has no graphics: try --set video.adapter=vga or hercules."
END SELECT

DO
LOOP WHILE INKEY$ = ""
END
