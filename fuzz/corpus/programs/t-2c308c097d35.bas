T.BAS:2: FOR without NEXT
