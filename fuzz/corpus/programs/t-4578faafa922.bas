hello
C:\SUB\SHOW.BAS
