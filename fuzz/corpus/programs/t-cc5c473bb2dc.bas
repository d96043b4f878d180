CALL PROCESSOR(p%): CALL NUMPROC(n%): PRINT p%; n%
CALL DATASEG(s%): PRINT HEX$(s%)
CALL EQUIPMENT(k%, lp%, sp%, g%): PRINT k%; lp%; sp%; g%
CALL GETDOSV(a%, b%): PRINT a%; b%
sw$ = " ": CALL GETSWITCH(sw$): PRINT sw$
CALL GET4DOSV(a%, b%): PRINT a%; b%
CALL WINCHECK(a%, b%): PRINT a%; b%
CALL GETDVIEW(a%, b%): CALL GETTVIEW(t%): PRINT a%; b%; t%
seg% = &HB800: off% = 0: CALL GETTVSCREEN(seg%, off%): CALL UPDTVSCREEN(seg%, off%): PRINT HEX$(seg%)
CALL INTVECTOR(vs%, vo%, &H21): PRINT HEX$(vs%)  ' DESQview hooks int 21h
CALL PCTYPE(mo%): PRINT HEX$(mo%)
