// A line break inside a comment or a verbatim string does not restart the column count, and it
// does not end a statement either: the "local" after them is refused at the column the text
// would have reached on one line.
print("unreachable\n")
local s = @"one
two" /* three
four */ local y = 1
// expect compile error: line = (7) column = (44) : error end of statement expected (; or lf)
