// An unclosed block is a compile error, so nothing of the script runs.
// The parser meets the end of the file where the next statement would start.
// expect compile error: line = (7) column = (1) : error expression expected
print("unreachable\n")
function f() {
  return 1
