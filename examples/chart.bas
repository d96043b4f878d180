' chart.bas - QuickBASIC's own graphics, sound and event trapping: a bar
' chart and a pie chart drawn with LINE, CIRCLE and PAINT in SCREEN 12, a
' tune played in the background on the PC speaker, and an end on a key
' trapped with ON KEY (F10, or Esc as a key the program defines).
'
'   keel run --display=window examples/chart.bas
'   keel run --screenshot chart.png --audio chart.wav --keys '{WAIT 20}{F10}' examples/chart.bas
DEFINT A-Z
CONST PI = 3.141593

SCREEN 12
COLOR 15
LOCATE 2, 28: PRINT "Sales by quarter, 1994"

' The bars: four quarters on a baseline, each in its own colour.
DATA 120, 180, 150, 230
LINE (40, 420)-(360, 420), 7
LINE (40, 420)-(40, 100), 7
FOR q = 1 TO 4
    READ sales
    x = 40 + q * 70
    LINE (x - 25, 420 - sales)-(x + 25, 419), 8 + q, BF
    LINE (x - 25, 420 - sales)-(x + 25, 419), 15, B
    LOCATE 28, x \ 8 - 1: PRINT "Q"; LTRIM$(STR$(q))
NEXT

' The pie: wedges drawn as arcs with radius lines, each painted.
RESTORE
total = 120 + 180 + 150 + 230
start! = 0
cx = 500: cy = 260: r = 100
FOR q = 1 TO 4
    READ sales
    finish! = start! + 2 * PI * sales / total
    IF finish! > 2 * PI THEN finish! = 2 * PI
    CIRCLE (cx, cy), r, 15, -(start! + .0001), -finish!
    middle! = (start! + finish!) / 2
    PAINT (cx + r * .6 * COS(middle!), cy - r * .6 * SIN(middle!)), 8 + q, 15
    start! = finish!
NEXT

' A tune in the background while the chart waits.
PLAY "MB T160 O3 L8 C E G > C4 < G E C4 P8 L16 C D E F G4"

' F10 or Esc ends it.
KEY 15, CHR$(0) + CHR$(1)
ON KEY(10) GOSUB Finish
ON KEY(15) GOSUB Finish
KEY(10) ON
KEY(15) ON
LOCATE 29, 24: PRINT "Press F10 or Esc to end";
DO
    k$ = INKEY$
LOOP UNTIL done
KEY(10) OFF
KEY(15) OFF
END

Finish:
    done = -1
    RETURN
