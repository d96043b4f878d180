count
count
count
SUB count STATIC
k = k + 1: PRINT k;
END SUB