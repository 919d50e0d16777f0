// Threads: call, suspend and wakeup values, wakeupthrow, statuses, errors leaving a thread, a
// call of a thread that is not idle (a null error), suspending through a native callback.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local th = newthread(function(a, b) { print("start " + a + " " + b + "\n"); local x = suspend(a + b); print("woke with " + x + "\n"); local y = suspend("second"); return "end " + y })
t("status idle", @() th.getstatus())
t("call", @() th.call(1, 2))
t("status susp", @() th.getstatus())
t("call again", @() th.call(1, 2))
t("wakeup", @() th.wakeup("W"))
t("wakeup2", @() th.wakeup("W2"))
t("status after", @() th.getstatus())
t("wakeup idle", @() th.wakeup())
t("call done again", @() th.call(3, 4))
t("status", @() th.getstatus())
t("wakeup with no val", @() th.wakeup())
t("wakeup end", @() th.wakeup(5))
t("newthread non-func", @() newthread(5))
t("newthread native", @() typeof newthread(print))
local tn = newthread(print)
t("call native thread", @() tn.call("hello from native thread\n"))
local tr = newthread(function() { return getstatus() })
local self = null
local ts = newthread(function() { return self.getstatus() })
self = ts
t("status running", @() ts.call())
local tw = newthread(function() { suspend(1); throw "terr" })
t("tw call", @() tw.call())
t("tw wakeup", @() tw.wakeup())
t("tw status", @() tw.getstatus())
local tt = newthread(function() { suspend(1); return 2 })
t("wakeupthrow", function() { tt.call(); return tt.wakeupthrow("thrown") })
t("tt status", @() tt.getstatus())
local tt2 = newthread(function() { try { suspend(1) } catch (e) { return "caught in thread " + e } })
t("wakeupthrow caught", function() { tt2.call(); return tt2.wakeupthrow("x") })
local tt3 = newthread(function() { suspend(1); return 2 })
t("wakeupthrow false", function() { tt3.call(); return tt3.wakeupthrow("y", false) })
t("tt3 status", @() tt3.getstatus())
local nest = newthread(function() { local inner = newthread(function() { suspend("inner") ; return "inner done" }); local r = inner.call(); suspend(r); return inner.wakeup() })
t("nest call", @() nest.call())
t("nest wakeup", @() nest.wakeup())
t("susp in native", function() { local q = newthread(function() { [1].map(function(x) { suspend(x) }) }); return q.call() })
t("susp in generator", function() { local q = newthread(function() { local gg = (function() { suspend("fromgen"); yield 1 })(); return resume gg }); return q.call() })
t("getstackinfos", function() { local q = newthread(function() { suspend(1) }); q.call(); local s = q.getstackinfos(0); return s.func + " " + s.line })
t("thread typeof", @() typeof th)
t("thread root", function() { local q = newthread(function() { return this == ::getroottable() }); return q.call() })
t("call too many args", function() { local q = newthread(function(a) { return a }); return q.call(1, 2) })
t("call too few args", function() { local q = newthread(function(a) { return a }); return q.call() })
// expect: status idle: idle
// expect: start 1 2
// expect: call: 3
// expect: status susp: suspended
// expect: call again: ERR (null : 0x(nil))
// expect: woke with W
// expect: wakeup: second
// expect: wakeup2: end W2
// expect: status after: idle
// expect: wakeup idle: ERR cannot wakeup a idle thread
// expect: start 3 4
// expect: call done again: 7
// expect: status: suspended
// expect: woke with (null : 0x(nil))
// expect: wakeup with no val: second
// expect: wakeup end: end 5
// expect: newthread non-func: ERR parameter 1 has an invalid type 'integer' ; expected: 'function|function'
// expect: newthread native: thread
// expect: hello from native thread
// expect: call native thread: (null : 0x(nil))
// expect: status running: running
// expect: tw call: 1
// expect: tw wakeup: ERR terr
// expect: tw status: idle
// expect: wakeupthrow: ERR thrown
// expect: tt status: idle
// expect: wakeupthrow caught: caught in thread x
// expect: wakeupthrow false: (null : 0x(nil))
// expect: tt3 status: idle
// expect: nest call: inner
// expect: nest wakeup: inner done
// expect: susp in native: ERR cannot suspend through native calls/metamethods
// expect: susp in generator: fromgen
// expect: getstackinfos: unknown 43
// expect: thread typeof: thread
// expect: thread root: true
// expect: call too many args: ERR wrong number of parameters
// expect: call too few args: ERR wrong number of parameters
