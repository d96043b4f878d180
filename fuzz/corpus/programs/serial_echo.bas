' serial_echo.bas: talks to whoever is on the far side of COM1.
'
'   keel run --com1 pty examples/serial_echo.bas
'
' keel names the pseudo-terminal on standard error ("keel run: COM1 is
' /dev/pts/N"); connect to it from another terminal, for example with
'
'   socat -,raw,echo=0 /dev/pts/N
'
' Each character typed there comes back in capitals (Enter gives a new
' line); ESC from the far side ends the program.
CALL SETCOMM(1, 5, 0, 8, 1)             ' 9600 bits a second, 8 data bits, no parity, 1 stop bit
CALL DTR(1, 1)
CALL GETCOMMADDR(1, port%)
CALL CARRIER(1, cd%)
PRINT "COM1 at port "; HEX$(port%); "h, carrier"; cd%
msg$ = "keel here: type away (ESC ends)" + CHR$(13) + CHR$(10)
GOSUB SendText
DO
  IF INP(port% + 5) AND 1 THEN            ' LSR bit 0: a byte has come
    c% = INP(port%)
    IF c% = 27 THEN EXIT DO
    IF c% = 13 THEN msg$ = CHR$(13) + CHR$(10) ELSE msg$ = UCASE$(CHR$(c%))
    GOSUB SendText
    PRINT msg$;
  END IF
LOOP
msg$ = CHR$(13) + CHR$(10) + "bye" + CHR$(13) + CHR$(10)
GOSUB SendText
PRINT "bye"
END

SendText:
FOR i% = 1 TO LEN(msg$)
  DO: LOOP UNTIL INP(port% + 5) AND &H20  ' LSR bit 5: room in the transmitter
  OUT port%, ASC(MID$(msg$, i%, 1))
NEXT
RETURN
