// Collections that run while a native is active (a weak reference read, collectgarbage from a
// callback) must keep everything the calling functions still hold.
function p(v) { print(v + "\n"); }
function show(a) { local s = ""; foreach (i, v in a) s += (i ? "," : "") + v; return s; }

// scratch() leaves fresh strings in registers of outer()'s window; the native ref() call sits
// below them, and the table read that follows collects with outer()'s whole window in view.
function scratch(n) { local t = "s" + n; local u = t + "!"; local q = [u, t]; return q.len(); }
function outer() {
    local keep = [1, 2, 3]
    local w = keep.weakref()
    local hold = { x = w }
    local a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0
    for (local n = 0; n < 20; n++) {
        scratch(n)
        a += w.ref().len()
        b += hold.x.len()
    }
    return a + b
}
p(outer())                    // expect: 120

local src = [1, 2, 3, 4]
p(show(src.map(function(v) { collectgarbage(); return "m" + v; })))              // expect: m1,m2,m3,m4
p(show(src.filter(function(i, v) { collectgarbage(); return v % 2 == 0; })))     // expect: 2,4
p(src.reduce(function(a, b) { collectgarbage(); return a + "" + b; }))           // expect: 1234
local ap = ["a", "b"]
ap.apply(function(v) { collectgarbage(); return v + "!"; })
p(show(ap))                   // expect: a!,b!
local so = ["d" + 1, "b" + 2, "c" + 3, "a" + 4]
so.sort(function(a, b) { collectgarbage(); return a <=> b; })
p(show(so))                   // expect: a4,b2,c3,d1
local th = newthread(function(a) { collectgarbage(); local r = suspend("s" + a); collectgarbage(); return "r" + r; })
p(th.call(1))                 // expect: s1
collectgarbage()
p(th.wakeup(2))               // expect: r2
