class V { x = 0; constructor(a) { x = a } function _add(o) { return V(x + o.x) } function _tostring() { return "V" + x }
  function _cmp(o) { return x <=> o.x } function _get(k) { if (k == "twice") return x * 2; throw null } }
local a = V(1), b = V(2); print((a + b) + " " + (a < b) + " " + a.twice + "\n")
local t = {}.setdelegate({ _newslot = function(k, v) { ::print(k) }, _call = function(o, y) { return y } })
t.q <- 1; print(t(5)); local w = t.weakref(); print(typeof w.ref())
function g() { local i = 0; while (true) yield i++; }
local gen = g(); print(resume gen); print(resume gen)
local th = newthread(function(a) { local b = suspend(a + 1); return b * 2 }); print(th.call(1)); print(th.wakeup(10))
local arr = [5, 3, 9, 1]; arr.sort(@(a, b) b <=> a); print(arr.map(@(x) x * 2).reduce(@(a, b) a + b))
try { local m = -2147483647 - 1; print(m / -1) } catch (e) { print(e) }
try { [].resize(-1) } catch (e) { print(e) }
switch ("b") { case "a": print(1); case "b": print(2); case "c": print(3); break; default: print(4) }
enum E { A, B = 10, C } const K = -3; print(E.C + K)
local f = function(a, b = 2, c = 3) { return a + b + c }; local h = function(a, ...) { return a + vargv.len() }; print(f(1) + h(1, 1, 1, 1))
