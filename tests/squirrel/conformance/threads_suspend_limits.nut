// Threads: suspend cannot cross a native function that called back into script (the error says
// so and the thread ends), and a thread woken to its end can be called again.
function p(v) { print(v + "\n"); }
local th = ::newthread(function() { return [1, 2].map(function(x) { return ::suspend(x) }) })
try { th.call(); p("suspended") } catch (e) { p(e) }  // expect: cannot suspend through native calls/metamethods
p(th.getstatus())                                     // expect: idle

local t = ::newthread(function(a) { local b = ::suspend(a * 2); return a + b })
for (local round = 1; round <= 3; round++) {
  local first = t.call(round)
  local last = t.wakeup(100)
  p(first + " " + last + " " + t.getstatus())
}
// expect: 2 101 idle
// expect: 4 102 idle
// expect: 6 103 idle
