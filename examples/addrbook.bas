' addrbook.bas - a menu-driven address book of the period.
'
' The entries live in a random-access file, ADDRBOOK.DAT, one 58-byte
' record each; the report goes to the printer with LPRINT USING. A book
' that is not there yet is trapped with ON ERROR and started afresh.
'
'   keel run --printer report.txt examples/addrbook.bas
'
' Keys: L list, A add, F find, P print the report, Q quit.

DEFINT A-Z
' $INCLUDE: 'ADDRBOOK.BI'

DIM SHARED Entry AS Person
DIM SHARED Count, Missing

ON ERROR GOTO Trouble
' Is there a book? Opening it for input finds out (error 53 if not).
Missing = 0
OPEN BookFile FOR INPUT AS #1
CLOSE #1
OPEN BookFile FOR RANDOM AS #1 LEN = LEN(Entry)
Count = LOF(1) \ LEN(Entry)

DO
    CLS
    Title "Address book"
    IF Missing THEN QPRINT "A new book: " + BookFile + " was not there.", 3, 4, 0, 1: Missing = 0
    QPRINT STR$(Count) + " entries in " + BookFile, 5, 4, 0, 1
    XQPRINT " L ", 7, 4, MenuAttr, 0, 1: QPRINT "List the entries", 7, 9, 0, 1
    XQPRINT " A ", 8, 4, MenuAttr, 0, 1: QPRINT "Add an entry", 8, 9, 0, 1
    XQPRINT " F ", 9, 4, MenuAttr, 0, 1: QPRINT "Find by name", 9, 9, 0, 1
    XQPRINT " P ", 10, 4, MenuAttr, 0, 1: QPRINT "Print the report", 10, 9, 0, 1
    XQPRINT " Q ", 11, 4, MenuAttr, 0, 1: QPRINT "Quit", 11, 9, 0, 1
    LOCATE 13, 4: PRINT "Your choice: ";
    Choice$ = UCASE$(INPUT$(1))
    SELECT CASE Choice$
        CASE "L": ListEntries
        CASE "A": AddEntry
        CASE "F": FindEntry
        CASE "P": PrintReport
        CASE "Q": EXIT DO
    END SELECT
LOOP
CLOSE
CLS
PRINT Count; "entries kept in "; BookFile
END

Trouble:
    IF ERR = 53 THEN Missing = -1: RESUME NEXT
    PRINT "Error"; ERR; "in line"; ERL
    END

SUB AddEntry
    CLS
    Title "Add an entry"
    LOCATE 4, 4: LINE INPUT "Name:    "; N$
    IF LTRIM$(N$) = "" THEN EXIT SUB
    LOCATE 5, 4: LINE INPUT "Phone:   "; P$
    LOCATE 6, 4: LINE INPUT "City:    "; C$
    LOCATE 7, 4: INPUT "Balance"; B!
    Entry.FullName = N$
    Entry.Phone = P$
    Entry.City = C$
    Entry.Balance = B!
    Count = Count + 1
    PUT #1, Count, Entry
END SUB

SUB FindEntry
    CLS
    Title "Find by name"
    LOCATE 4, 4: LINE INPUT "Part of the name: "; Part$
    Row = 6
    FOR I = 1 TO Count
        GET #1, I, Entry
        IF INSTR(UCASE$(Entry.FullName), UCASE$(Part$)) > 0 THEN
            QPRINT Entry.FullName + Entry.Phone + Entry.City, Row, 4, 0, 1
            Row = Row + 1
        END IF
    NEXT
    IF Row = 6 THEN QPRINT "No one by that name.", Row, 4, 0, 1
    WaitKey
END SUB

SUB ListEntries
    CLS
    Title "The entries"
    FOR I = 1 TO Count
        GET #1, I, Entry
        LOCATE 3 + I, 4
        PRINT USING "### & & & $$##,###.##"; I; Entry.FullName; Entry.Phone; Entry.City; Entry.Balance
    NEXT
    WaitKey
END SUB

SUB PrintReport
    LPRINT "ADDRESS BOOK"; TAB(60); DATE$
    LPRINT STRING$(72, "-")
    Total# = 0
    FOR I = 1 TO Count
        GET #1, I, Entry
        LPRINT USING ReportLine; Entry.FullName; Entry.Phone; Entry.City; Entry.Balance
        Total# = Total# + Entry.Balance
    NEXT
    LPRINT STRING$(72, "-")
    LPRINT USING "### entries" + SPACE$(45) + "$$###,###.##"; Count; Total#
    LPRINT CHR$(12);
    QPRINT "The report went to the printer.", 22, 4, 0, 1
    WaitKey
END SUB

SUB Title (Text$)
    Bar$ = SPACE$(80)
    MID$(Bar$, (80 - LEN(Text$)) \ 2) = Text$
    XQPRINT Bar$, 1, 1, TitleAttr, 0, 1
END SUB

SUB WaitKey
    XQPRINT " Press a key ", 24, 34, MenuAttr, 0, 1
    K$ = INPUT$(1)
END SUB
