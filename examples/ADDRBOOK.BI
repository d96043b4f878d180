' ADDRBOOK.BI - the declarations of addrbook.bas: the record of one entry,
' the file and printer layouts, and the library routines its screens use.

TYPE Person
    FullName AS STRING * 24
    Phone AS STRING * 14
    City AS STRING * 16
    Balance AS SINGLE
END TYPE

CONST BookFile = "ADDRBOOK.DAT"
CONST TitleAttr = &H1F          ' bright white on blue
CONST MenuAttr = &H70           ' black on grey
CONST ReportLine = "\                      \ \            \ \              \ $$##,###.##"

DECLARE SUB XQPRINT (Text$, Row%, Column%, Attribute%, Page%, Fast%)
DECLARE SUB QPRINT (Text$, Row%, BYVAL Column%, Page%, Fast%)
DECLARE SUB CLREOP ()

DECLARE SUB Title (Text$)
DECLARE SUB ListEntries ()
DECLARE SUB AddEntry ()
DECLARE SUB FindEntry ()
DECLARE SUB PrintReport ()
DECLARE SUB WaitKey ()
