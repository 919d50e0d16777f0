// The debug hook: calls and returns of script functions always (a call at the body's first line
// event where there is one), one line event per new source line only in code compiled with debug
// info; the hook's own code is not reported; null clears it.
function p(v) { print(v + "\n"); }
local events = []
function hook(type, source, line, name) { events.append(type.tochar() + " " + source + ":" + line + " " + name) }

enabledebuginfo(true)
local src = "function add(a, b) {\n  local s = a + b\n  return s\n}\nlocal x = add(1, 2)\n\nfor (local i = 0; i < 2; i++)\n  x++\nreturn x * 2\n"
local traced = compilestring(src, "traced.nut")
enabledebuginfo(false)
local plain = compilestring("function twice(v) { return v * 2 }\nreturn twice(4)\n", "plain.nut")

setdebughook(hook)
local r1 = traced()
local r2 = plain()
setdebughook(null)
local r3 = traced()
foreach (e in events) p(e)
// expect: c traced.nut:1 main
// expect: l traced.nut:1 main
// expect: l traced.nut:5 main
// expect: c traced.nut:2 add
// expect: l traced.nut:2 add
// expect: l traced.nut:3 add
// expect: r traced.nut:3 add
// expect: l traced.nut:7 main
// expect: l traced.nut:8 main
// expect: l traced.nut:8 main
// expect: l traced.nut:9 main
// expect: r traced.nut:9 main
// expect: c plain.nut:1 main
// expect: c plain.nut:1 twice
// expect: r plain.nut:1 twice
// expect: r plain.nut:2 main
p(r1 + " " + r2 + " " + r3)  // expect: 10 8 10
p(events.len())              // expect: 16

// An error raised by the hook, or a hook that cannot be called, is dropped and the code goes on.
setdebughook(function(type, source, line, name) { if (name == "twice") throw "stopped in " + name })
try { plain(); p("not stopped") } catch (e) { p(e) }  // expect: not stopped
setdebughook(1)
try { plain(); p("not stopped") } catch (e) { p(e) }  // expect: not stopped
setdebughook(null)
p(plain())                   // expect: 8
