// Generators: statuses, resume of what is not a generator, dead and running generators, values
// of yield and return, generators nested in foreach and resumed inside their own foreach.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
function g(n) { for (local i = 0; i < n; i++) yield i; return "done" }
local a = g(2)
t("status new", @() a.getstatus())
t("resume1", @() resume a)
t("status after 1", @() a.getstatus())
t("resume2", @() resume a)
t("resume3", @() resume a)
t("status end", @() a.getstatus())
t("resume4", @() resume a)
t("resume int", @() resume 5)
t("resume null", @() resume null)
t("resume func", @() resume print)
function self_resume() { yield resume ::me }
::me <- null
::me = self_resume()
t("self resume", @() resume me)
t("status after self", @() me.getstatus())
function thrower() { yield 1; throw "gerr" }
local th = thrower()
t("thr1", @() resume th)
t("thr2", @() resume th)
t("thr status", @() th.getstatus())
t("thr3", @() resume th)
function gy() { local x = 0; yield 1; return x }
local gg = gy()
t("gy1", @() resume gg)
t("gy2", @() resume gg)
function gargs(a, b, ...) { yield a + b + vargv.len() }
t("gen args", @() resume gargs(1, 2))
t("gen args2", @() resume gargs(1, 5, 7, 8))
t("gen wrong args", @() gargs())
t("gen typeof", @() typeof g(1))
function inner() { yield "in1"; yield "in2" }
function outer() { foreach (v in inner()) yield "o" + v }
local s = ""
foreach (i, v in outer()) s += i + v + " "
t("nested", @() s)
t("gen in try", function() { local gen = (function() { try { yield 1; throw "x" } catch (e) { yield "caught " + e } })(); return (resume gen) + " " + (resume gen) })
t("gen call", @() g.call(this, 1).getstatus())
t("gen bindenv", @() typeof g.bindenv({})(1))
t("gen return value", function() { local q = (function() { yield 1; return 5 })(); resume q; return resume q })
t("gen getstatus running", function() { local q; q = (function() { yield q.getstatus() })(); return resume q })
t("gen clone", function() { return clone g(1) })
t("resume in foreach", function() { local q = g(3); local r = ""; foreach (v in q) { r += v; if (v == 0) r += "[" + (resume q) + "]" } return r })
// expect: status new: suspended
// expect: resume1: 0
// expect: status after 1: suspended
// expect: resume2: 1
// expect: resume3: done
// expect: status end: dead
// expect: resume4: ERR resuming dead generator
// expect: resume int: ERR trying to resume a 'integer',only genenerator can be resumed
// expect: resume null: ERR trying to resume a 'null',only genenerator can be resumed
// expect: resume func: ERR trying to resume a 'function',only genenerator can be resumed
// expect: self resume: ERR resuming active generator
// expect: status after self: dead
// expect: thr1: 1
// expect: thr2: ERR gerr
// expect: thr status: dead
// expect: thr3: ERR resuming dead generator
// expect: gy1: 1
// expect: gy2: 0
// expect: gen args: 3
// expect: gen args2: 8
// expect: gen wrong args: ERR wrong number of parameters
// expect: gen typeof: generator
// expect: nested: 0oin1 1oin2 
// expect: gen in try: 1 caught x
// expect: gen call: suspended
// expect: gen bindenv: generator
// expect: gen return value: 5
// expect: gen getstatus running: running
// expect: gen clone: ERR cloning a generator
// expect: resume in foreach: 0[1]2
