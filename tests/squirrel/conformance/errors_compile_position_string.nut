// A lexer error inside a string is reported where the lexer stands: on the character it refuses.
print("unreachable\n")
local a = 1
  local s = "tab\tnew\q"
// expect compile error: line = (4) column = (23) : error unrecognised escaper char
