// Generators: a closure made inside a generator shares its local until the generator yields; the
// suspended generator keeps its locals to itself and the closure's copy is closed over null. A
// generator that returns or fails closes them over their values; a suspended thread keeps sharing.
function p(v) { print(v + "\n"); }
function t(f) { try { p(f()) } catch (e) p("ERR " + e) }

function counter() {
  local n = 0
  local bump = function() { n += 10; return n; }
  p("in gen " + bump())
  while (true) {
    n++
    yield bump
    p("gen sees " + n)
  }
}
local g = counter()
local f = resume g
t(f)
resume g
t(f)

// Two closures made at different resumes, and the generator writing after they ran.
function pair() {
  local x = "a"
  yield @() x
  x += "b"
  yield function(v) { x = v; }
  yield x
}
local pg = pair()
local get = resume pg
local put = resume pg
p(get())
put("z")
p(get())
p(resume pg)

// Closed over the last value by a return or an error, over null by a yield (foreach too).
function g1() { local v = 1; local r = @() v; v = 2; yield r; v = 3; local r2 = @() v; v = 4; return r2 }
local gg = g1()
local a = resume gg
p(a())
local b = resume gg
p(b() + " " + a())
function g2() { local v = 1; local r = @() v; v = 2; ::keep <- r; throw "x" }
try { resume g2() } catch (e) p(keep())
function g3() { local v = 1; local r = @() v; v = 2; ::keep2 <- r; yield 0; yield 1 }
foreach (x in g3()) p("x" + x + " " + keep2())

// Nested: a closure made in a closure made in the generator.
function nested() {
  local s = 0
  local mk = function() { return function() { s += 1; return s; }; }
  local inc = mk()
  inc()
  yield inc
  yield s
}
local ng = nested()
local inc = resume ng
t(@() inc() + inc())
p(resume ng)

// A closure made inside a suspended thread keeps sharing and outlives the thread.
local th = ::newthread(function() {
  local c = 5
  ::suspend(@() c)
  c = 6
  ::suspend(null)
})
local tf = th.call()
th.wakeup()
p(tf())
th = null
collectgarbage()
p(tf())
// expect: in gen 10
// expect: ERR arith op + on between 'null' and 'integer'
// expect: gen sees 11
// expect: ERR arith op + on between 'null' and 'integer'
// expect: (null : 0x(nil))
// expect: (null : 0x(nil))
// expect: ab
// expect: (null : 0x(nil))
// expect: 4 (null : 0x(nil))
// expect: 2
// expect: x0 (null : 0x(nil))
// expect: x1 (null : 0x(nil))
// expect: ERR arith op + on between 'null' and 'integer'
// expect: 1
// expect: 6
// expect: 6
