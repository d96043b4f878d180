:2: FOR without NEXT
