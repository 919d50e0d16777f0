// Number tokens: a number is the longest run of digits, '.' and exponent characters (a sign only
// right after the exponent letter), valued by its longest well-formed beginning; a letter or
// another character after it starts the next token. Octal and hex numbers stop at their last digit.
function p(v) { print(v + "\n"); }
// Arguments need no commas, so the pieces of a token split this way arrive one by one.
function pieces(...) {
    local s = ""
    foreach (v in vargv) s += (s == "" ? "" : ", ") + typeof v + " " + v
    return s
}
abc <- "abc"; e1 <- "e1"; g <- "g"; _000 <- "_000"
p(pieces(1..2))             // expect: float 1
p(pieces(1.2.3))            // expect: float 1.2
p(pieces(1.2.3.4 + 1))      // expect: float 2.2
p(pieces(1.5e3.2))          // expect: float 1500
p(pieces(1e5e5))            // expect: float 100000
p(pieces(1.5.e3))           // expect: float 1.5
p(pieces(3..5))             // expect: float 3
p(pieces(5.))               // expect: float 5
p(pieces(1.e5))             // expect: float 100000
p(pieces(123abc))           // expect: integer 123, string abc
p(pieces(1_000))            // expect: integer 1, string _000
p(pieces(0x))               // expect: integer 0
p(pieces(0x1g))             // expect: integer 1, string g
p(pieces(0xe))              // expect: integer 14
p(pieces(0x1e5))            // expect: integer 485
p(pieces(07e1))             // expect: integer 7, string e1
p(pieces(08))               // expect: integer 8
p(pieces(09.5))             // expect: float 9.5
p(pieces(012))              // expect: integer 10
p(pieces(00))               // expect: integer 0
p(pieces(0e3))              // expect: float 0
p(pieces(5 .tofloat()))     // expect: float 5
// Integers keep their low 32 bits.
p(pieces(4294967295 4294967296 2147483648 99999999999999999999)) // expect: integer -1, integer 0, integer -2147483648, integer 1661992959
p(pieces(0xFFFFFFFF 017777777777 037777777777 0777777777777))    // expect: integer -1, integer 2147483647, integer -1, integer -1
// What cannot be a number is a compile error.
function compileError(src) {
    try { compilestring(src); return "compiles" } catch (e) { return e }
}
p(compileError("return 1e"))            // expect: exponent expected
p(compileError("return 1e+"))           // expect: exponent expected
p(compileError("return 1ee5"))          // expect: exponent expected
p(compileError("return 1.5E-1e"))       // expect: exponent expected
p(compileError("return 1ex"))           // expect: exponent expected
p(compileError("return 019"))           // expect: invalid octal number
p(compileError("return 0128"))          // expect: invalid octal number
p(compileError("return 01.5"))          // expect: expected 'IDENTIFIER'
p(compileError("return 0x123456789"))   // expect: too many digits for an Hex number
p(compileError("return 0x00000000FF"))  // expect: too many digits for an Hex number
p(compileError("return 0x0000000F"))    // expect: compiles
p(compileError("return 5.toString"))    // expect: end of statement expected (; or lf)
p(compileError("return .5"))            // expect: expression expected
