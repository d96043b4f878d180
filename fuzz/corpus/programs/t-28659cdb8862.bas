REM nothing
' nothing
PRINT 1 ' trailing
PRINT 2: REM also