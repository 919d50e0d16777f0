// Call-heavy: recursive calls of a global and of a local function, method calls that call other
// methods and a base method, and closure calls reaching a free variable.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }

local lfib = null
lfib = function(n) { if (n < 2) return n; return lfib(n - 1) + lfib(n - 2) }

class Counter {
  n = 0
  step = 1
  constructor(s) { step = s }
  function bump() { n = (n + step) & 0xFFFFFF; return this }
  function get() { return n }
}
class Twice extends Counter {
  function bump() { base.bump(); return base.bump() }
  function peek(k) { return get() + k }
}

local acc = fib(28) + lfib(27)
local c = Twice(3)
for (local i = 0; i < 900000; i++) {
  c.bump()
  acc = (acc + c.peek(i & 7)) & 0x7FFFFFFF
}
local total = 0
local add = function(x) { total = (total + x) & 0x7FFFFFFF; return total }
local twice = @(f, x) f(f(x) & 0xFF)
for (local i = 0; i < 700000; i++) twice(add, i)
print(acc + " " + c.get() + " " + total + "\n")
