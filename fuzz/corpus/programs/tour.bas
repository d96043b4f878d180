' tour.bas - a first look at keel from QuickBASIC.
' It prints in colour, shows code page 437, computes a checksum and a CRC,
' enciphers a line and brings it back, codes two names, draws big letters,
' names the processor, DOS and the ports, opens a window over the letters
' and, after a key or a click, puts back what it covered.
DEFINT A-Z
DECLARE SUB CHECKSUM (Text$, Sum%)
DECLARE SUB CRC1 (Text$, High%, Low%)
DECLARE SUB CIPHER (Text$, Key$)
DECLARE SUB SOUNDEX (Text$, Code$, Length%)
DECLARE SUB BICKEL (First$, Second$, Score%)
DECLARE SUB BIGPRINT (Text$, Drawn$, Row%, Column%, Attribute%)
DECLARE SUB GETSCREEN (Buffer%(), R1%, C1%, R2%, C2%, Page%, Fast%)
DECLARE SUB PUTSCREEN (Buffer%(), R1%, C1%, R2%, C2%, Page%, Fast%)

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

Name1$ = "ROBERT"
Code$ = SPACE$(10)
CALL SOUNDEX(Name1$, Code$, Length)
COLOR 13
PRINT "SOUNDEX of "; Name1$; " is "; LEFT$(Code$, Length)
CALL BICKEL("SMITH", "SMYTHE", Score)
PRINT "BICKEL scores SMITH and SMYTHE at"; Score; "of 130"
PRINT


' Big letters from the ROM's 8x8 patterns, through the video BIOS.
CALL BIGPRINT("keel", CHR$(219), 14, 3, &H1E)

' The machine as the system, serial and printer routines find it.
CALL PROCESSOR(Cpu): CALL NUMPROC(Fpu): CALL GETDOSV(DosMajor, DosMinor)
CALL GETCOMMADDR(1, Com1): CALL GETPRTADDR(1, Lpt1)
LOCATE 22, 1: COLOR 11
PRINT "PROCESSOR"; Cpu; "NUMPROC"; Fpu; " DOS"; STR$(DosMajor); "."; RIGHT$(STR$(100 + DosMinor), 2);
PRINT "  COM1 "; HEX$(Com1); "h  LPT1 "; HEX$(Lpt1); "h"
COLOR 7, 0

' Text through DOS in a window of its own: MWINDOW sets it, and MPRINT
' wraps and scrolls inside it. After the key the screen fades out.
DECLARE SUB MWINDOW (R1%, C1%, R2%, C2%)
DECLARE SUB MPRINT (Text$)
DECLARE SUB DOSCOLOR (Foreground%, Background%)
DECLARE SUB FADEOUT (Attribute%)
COLOR 14, 1
FOR R = 2 TO 5: LOCATE R, 46: PRINT SPACE$(34);: NEXT R
CALL MWINDOW(2, 47, 5, 79)
LOCATE 2, 47
CALL DOSCOLOR(14, 1)
FOR I = 1 TO 6
    CALL MPRINT("MPRINT scrolls this window:" + STR$(I) + CHR$(13) + CHR$(10))
NEXT I
CALL MPRINT("through DOS and ANSI.SYS")
CALL DOSCOLOR(7, 0)
COLOR 7, 0

' A window: GETSCREEN keeps the cells it covers, PUTSCREEN brings them back.
CONST Top = 16, Left = 22, Bottom = 21, Right = 69
DIM Under(1 TO (Bottom - Top + 1) * (Right - Left + 1)) AS INTEGER
CALL GETSCREEN(Under(), Top, Left, Bottom, Right, 0, 1)
COLOR 15, 4
LOCATE Top, Left: PRINT CHR$(201); STRING$(Right - Left - 1, 205); CHR$(187);
FOR R = Top + 1 TO Bottom - 1
    LOCATE R, Left: PRINT CHR$(186); SPACE$(Right - Left - 1); CHR$(186);
NEXT R
LOCATE Bottom, Left: PRINT CHR$(200); STRING$(Right - Left - 1, 205); CHR$(188);
LOCATE Top + 1, Left + 2: PRINT "GETSCREEN saved what this window covers;"
LOCATE Top + 2, Left + 2: PRINT "PUTSCREEN puts it back after your key."

' The keyboard and the mouse: the pointer shows while GETKEY3 waits for a
' key or a click; GETMOUSELOC tells the cell that was clicked.
DECLARE SUB MMCHECK (Buttons%)
DECLARE SUB MMCURSORON ()
DECLARE SUB MMCURSOROFF ()
DECLARE SUB GETKEY3 (Mouse%, Ascii%, Scan%, LeftB%, MiddleB%, RightB%)
DECLARE SUB GETMOUSELOC (Row%, Column%)
CALL MMCHECK(Buttons)
LOCATE Top + 4, Left + 2: PRINT "Press a key or click to end the tour."
COLOR 7, 0

' The time of day in the top right-hand corner: a handler on the timer tick
' redraws it every half second while the tour waits for your key.
DECLARE SUB CLOCKSET (Hours24%, Seconds%, Interval%, Row%, Column%, Attribute%, Direct%)
DECLARE SUB CLOCK (OnOff%)
CALL CLOCKSET(0, 1, 9, 1, 0, &H1F, 1)
CALL CLOCK(1)
IF Buttons THEN CALL MMCURSORON
CALL GETKEY3(Buttons, Ascii, Scan, LeftB, MiddleB, RightB)
IF Buttons THEN CALL GETMOUSELOC(MouseRow, MouseColumn): CALL MMCURSOROFF
CALL CLOCK(0)
CALL PUTSCREEN(Under(), Top, Left, Bottom, Right, 0, 1)
SLEEP 1
CALL FADEOUT(7)
LOCATE 23, 1
IF Ascii = 0 AND Scan = 0 THEN
    PRINT "You clicked at row"; MouseRow; "column"; MouseColumn
ELSEIF Ascii = 0 THEN
    PRINT "You pressed an extended key, code"; Scan
ELSE
    PRINT "You pressed character"; Ascii
END IF
END
