// Character literals are signed bytes; escapes in strings and their limits; what the lexer
// refuses in a string or character literal, and a NUL byte, which ends the source.
function p(v) { print(v + "\n"); }
p('\xFF')                   // expect: -1
p('\x80')                   // expect: -128
p('\x7F')                   // expect: 127
p('\0')                     // expect: 0
p('\'' + " " + '"' + " " + '\"')  // expect: 39 34 34
p('\u0041')                 // expect: 65
p("\x414243")               // expect: A4243
p("\xA".len() + " " + "\xAB".len() + " " + "\x4142".len())  // expect: 1 1 3
p("\u12345".len())          // expect: 4
p("\u00e9".len() + " " + "\uD800".len())  // expect: 2 3
p("\U0010FFFF".len() + " " + "\U00110000".len() + " " + "\UFFFFFFFF".len())  // expect: 4 0 0
p("\U00000041")             // expect: A
p("\a\b\f\v\t\r".len())     // expect: 6
p(@"a\nb" + @"" + @"""")    // expect: a\nb"
p(@"x
y".len())                   // expect: 3
// Comments: '#' and '//' to the end of the line; '/*' does not nest.
p(1) # hash                 // expect: 1
/* one /* two */ p(2)       // expect: 2
function compileError(src) {
    try { compilestring(src); return "compiles" } catch (e) { return e }
}
p(compileError("return ''"))            // expect: empty constant
p(compileError("return 'ab'"))          // expect: constant too long
p(compileError("return '\\x41B'"))      // expect: constant too long
p(compileError("return '\\u00e9'"))     // expect: constant too long
p(compileError("return '\u00e9'"))      // expect: constant too long
p(compileError("return '"))             // expect: error parsing the string
p(compileError("return \""))            // expect: error parsing the string
p(compileError("return @\""))           // expect: error parsing the string
p(compileError("return 'a"))            // expect: unfinished string
p(compileError("return \"abc"))         // expect: unfinished string
p(compileError("return @\"a\"\"")) // expect: unfinished string
p(compileError("return \"a\nb\""))      // expect: newline in a constant
p(compileError("return 'a\n'"))         // expect: newline in a constant
p(compileError("return \"a\\\nb\""))    // expect: unrecognised escaper char
p(compileError("return \"\\q\""))       // expect: unrecognised escaper char
p(compileError("return \"\\"))          // expect: unrecognised escaper char
p(compileError("return \"\\x\""))       // expect: hexadecimal number expected
p(compileError("return \"\\xg\""))      // expect: hexadecimal number expected
p(compileError("return \"\\u\""))       // expect: hexadecimal number expected
p(compileError("return \"\\Ug\""))      // expect: hexadecimal number expected
p(compileError("/* open"))              // expect: missing "*/" in comment
p(compileError("return @'a'"))          // expect: expected '('
// A NUL byte ends the source, also inside a string or a comment.
local head = compilestring("p(\"before\")\x00p(\"after\")")
head()                                  // expect: before
p(compileError("return \"a\x00b\""))    // expect: unfinished string
p(compileError("/* a \x00 */"))         // expect: missing "*/" in comment
p(compileError("return '\x00'"))        // expect: error parsing the string
