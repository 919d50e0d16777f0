// Script calls do not nest on the C stack: deep recursion of functions, constructors and
// generators runs as far as the published engine goes.
function sum(n) { if (n == 0) return 0; return n + sum(n - 1) }
print(sum(50000) + "\n")
function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1) }
print(count(300000, 0) + "\n")
class Node {
    next = null
    depth = 0
    constructor(n) { depth = n; if (n > 0) next = Node(n - 1) }
}
local head = Node(20000)
local len = 0
for (local p = head; p != null; p = p.next) len++
print(len + "\n")
function chain(n) { yield n == 0 ? 0 : 1 + resume chain(n - 1) }
print(resume chain(20000) + "\n")
function walk(n) { if (n > 0) foreach (v in walk(n - 1)) yield v; yield n }
local total = 0
foreach (v in walk(3000)) total += v
print(total + "\n")
// a thread suspends from inside a generator it resumed
local th = newthread(function() { local g = (function() { suspend("from the generator"); yield 1 })(); return resume g })
print(th.call() + "\n")
print(th.wakeup() + "\n")
// expect: 1250025000
// expect: 300000
// expect: 20001
// expect: 20000
// expect: 4501500
// expect: from the generator
// expect: 1
