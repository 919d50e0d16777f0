// Deep nesting compiles: parentheses, function literals, blocks and long else-if chains.
function p(v) { print(v + "\n"); }
function repeat(s, n) { local r = ""; for (local i = 0; i < n; i++) r += s; return r }
p(compilestring("return " + repeat("(", 300) + "7" + repeat(")", 300))())   // expect: 7
p(compilestring("return " + repeat("-(", 301) + "1" + repeat(")", 301))())  // expect: -1
local fn = compilestring("return " + repeat("function() { return ", 200) + "42" + repeat(" }", 200))()
for (local i = 1; i < 200; i++) fn = fn()
p(fn())                                                                      // expect: 42
local lam = compilestring("return " + repeat("@() ", 300) + "\"deep\"")()
while (typeof lam == "function") lam = lam()
p(lam)                                                                       // expect: deep
p(compilestring(repeat("{ ", 500) + "return 3" + repeat(" }", 500))())      // expect: 3
local chain = "local x = 499\n"
for (local i = 0; i < 600; i++) chain += "if (x == " + i + ") return " + i + "\nelse "
p(compilestring(chain + "return -1")())                                     // expect: 499
p(compilestring("return " + repeat("[", 200) + repeat("]", 200))().len())    // expect: 1
local t = compilestring("return " + repeat("{a = ", 100) + "5" + repeat("}", 100))()
local depth = 0
for (; typeof t == "table"; t = t.a) depth++
p(depth + " " + t)  // expect: 100 5
