local x = ;  // expect compile error: line = (1) column = (11) : error expression expected
// A compile error is reported just after the token the parser could not take. On the first line
// columns count from 0, so the position of the ";" (the 11th character) shows as 11.
print("unreachable\n")
