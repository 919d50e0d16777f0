// Operator precedence and grouping: 'in' and 'instanceof' bind as the relational operators
// (below the shifts, above '==' and '<=>'), left to right; postfix binds before prefix.
function p(v) { print(v + "\n"); }
local t = {x = 1, [true] = "T", [false] = "F"}
class A {}
local a = A()
p("x" in t == true)         // expect: true
p(0 == 0 in t)              // expect: false
p(1 < 0 in t)               // expect: true
p(1 == 0 in t)              // expect: false
p(1 + 1 in [0, 1, 2])       // expect: true
p(1 << 1 in [0, 1, 2])      // expect: true
p(a instanceof A in t)      // expect: true
p("x" in t instanceof A)    // expect: false
p(1 in [0, 1] in t)         // expect: true
p("x" in t && 0)            // expect: 0
p(0 || "x" in t)            // expect: true
p(a instanceof A == true)   // expect: true
p(typeof 1 + 2)             // expect: integer2
p(typeof typeof 1)          // expect: string
p(- 2 * 3 + " " + - - 2)    // expect: -6 2
p(~0 & 0xFF)                // expect: 255
p(1 << 2 + 1)               // expect: 8
p(-16 >>> 28)               // expect: 15
p(1 | 2 ^ 3 & 4)            // expect: 3
p(2 * 3 % 4 + " " + 8 / 2 / 2 + " " + (8 - 2 - 2))  // expect: 2 2 4
p(true && false || true)    // expect: true
p(false || true && false)   // expect: false
p(1 ? 2 : 0 ? 3 : 4)        // expect: 2
p(0 ? 2 : 0 ? 3 : 4)        // expect: 4
p(1 ? 0 ? 7 : 8 : 9)        // expect: 8
p(1 + 1 ? "t" : "f")        // expect: t
local b = 1, c = 2
b = c = 5
p(b + c)                    // expect: 10
local x = 10
x += x -= 3
p(x)                        // expect: 14
local y = 1
p(++y++ + " " + y)          // expect: 2 2
local z = 1
p(--z-- + " " + z)          // expect: 0 0
p(++z-- + " " + z)          // expect: 1 -1
function counter() { local n = 1; return function() { local r = ++n++; return n + " " + r } }
p(counter()())              // expect: 3 3
p(!"".len())                // expect: true
p(-[1, 2].len())            // expect: -2
