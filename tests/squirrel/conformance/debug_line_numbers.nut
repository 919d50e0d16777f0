// Source lines of running code: a whole statement reports the line it starts on; code compiled
// after the last statement of a loop body (a for increment, a do-while condition) reports that
// statement's line; a lambda reports the line its expression ends on.
function p(v) { print(v + "\n"); }
function caller() { return getstackinfos(2).line }
function value(v) { return v }
local x = value(1) +
  caller()
p(x)                        // expect: 8
p(value(
  caller()
))                          // expect: 10
local t = {
  a = value(caller())
}
p(t.a)                      // expect: 13
p(value
(caller()))                 // expect: 17
local seen = []
for (local i = 0;
     i < value(1) + caller() - caller();
     i += caller() * 0 + 1)
{
  local y = 1
  seen.append(value(caller()))
}
p(seen.len())               // expect: 1
local dw = []
do
{
  local z = 1
}
while (dw.append(caller()), dw.len() < 2)
p(dw[0] + " " + dw[1])      // expect: 31 31
local lam = @()
  value(
    caller()) + 0
p(lam())                    // expect: 37

// The debug hook: a function's call event reports its first line (with debug info, the line of
// its first statement), each statement of a new line a line event, and the closing return the
// line where the body ends.
local events = []
function hook(type, source, line, name) {
    if (name != "main") events.append(type.tochar() + line)
}
function trace(src) {
    local out = ""
    foreach (dbg in [true, false]) {
        events.clear()
        enabledebuginfo(dbg)
        local code = compilestring(src, "traced.nut")
        enabledebuginfo(false)
        setdebughook(hook)
        code()
        setdebughook(null)
        if (out != "") out += " | "
        foreach (i, e in events) out += (i ? " " : "") + e
    }
    return out
}
p(trace("function f()\n{\n\n  local s = 1\n  return s\n}\nf()"))           // expect: c4 l4 l5 r5 | c2 r5
p(trace("function f() {\n a <- 1\n b <- 2\n}\nf()"))                       // expect: c2 l2 l3 l4 r4 | c1 r4
p(trace("function f() { a <- 1 }\nf()"))                                    // expect: c1 l1 l1 r1 | c1 r1
p(trace("function f() {\n}\nf()"))                                          // expect: c1 l1 l2 r2 | c1 r2
p(trace("function f() {\n ;\n ;\n a <- 1\n}\nf()"))                         // expect: c2 l2 l4 l5 r5 | c1 r5
p(trace("function f() {\n a <- 1\n ;\n ;\n b <- 1\n}\nf()"))                // expect: c2 l2 l4 l5 l6 r6 | c1 r6
p(trace("function f() {\n {\n  a <- 1\n }\n}\nf()"))                        // expect: c3 l3 l5 r5 | c1 r5
p(trace("function f() {\n {}\n local y = 1\n}\nf()"))                       // expect: c2 l2 l3 l4 r4 | c1 r4
p(trace("function f() {\n a <- 1\n if (1)\n  ;\n}\nf()"))                   // expect: c2 l2 l3 l4 l5 r5 | c1 r5
p(trace("function f() {\n for (local i = 0; i < 2;\n i++) {\n  a <- 1\n }\n}\nf()"))  // expect: c2 l2 l4 l4 l6 r6 | c1 r6
p(trace("function f() {\n x <- 1 }\n\n\nf()"))                              // expect: c2 l2 l2 r2 | c1 r2
p(trace("function f() { x <- 1 } /* c\n\n */ f()"))                         // expect: c1 l1 l3 r3 | c1 r3
p(trace("function f()\n x <- 1\n\nf()"))                                    // expect: c2 l2 l2 r2 | c2 r2
p(trace("local f = @()\n 1 +\n 2\n\nf()"))                                  // expect: c3 r3 | c3 r3
