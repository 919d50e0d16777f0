// map, apply, filter and reduce: this is the array, each runs once for every item the array had
// when it began, and a callback with the wrong number of parameters is an error.
function join(a) { local s = ""; foreach (i, v in a) s += (i ? "," : "") + v; return s; }
local a = [10, 20]
local root = getroottable()
function who(t) { return t == root ? "root" : t == a ? "array" : typeof t; }
a.map(function(x) { print("map " + who(this) + " " + x + "\n"); return x; })
print(a.apply(function(x) { print("apply " + who(this) + " " + x + "\n"); return x + 1; }) == null)
print(" " + join(a) + "\n")
a.filter(function(i, x) { print("filter " + who(this) + " " + i + "=" + x + "\n"); return true; })
a.reduce(function(acc, x) { print("reduce " + who(this) + " " + acc + "+" + x + "\n"); return acc + x; })
// expect: map array 10
// expect: map array 20
// expect: apply array 10
// expect: apply array 20
// expect: true 11,21
// expect: filter array 0=11
// expect: filter array 1=21
// expect: reduce array 11+21
local n = [1, 2, 3, 4]
print(join(n.map(@(v) v * 2)) + " / " + join(n.filter(@(i, v) v % 2 == 0)) + " / " + join(n.filter(@(i, v) i < 1)) + "\n")
print(n.reduce(@(acc, v) acc + v) + " " + [7].reduce(@(acc, v) acc * 100) + " " + ([].reduce(@(acc, v) acc) == null) + "\n")
// expect: 2,4,6,8 / 2,4 / 1
// expect: 10 7 true
// growing the array meanwhile: the new items are not visited
local g = [1, 2, 3]
local gm = g.map(function(x) { if (g.len() < 6) g.append(x * 10); return x; })
print(gm.len() + " " + g.len() + "\n")
local ga = [1, 2, 3]
ga.apply(function(x) { if (ga.len() < 6) ga.append(100); return x + 1; })
print(join(ga) + "\n")
local gf = [1, 2, 3]
print(gf.filter(function(i, x) { if (gf.len() < 6) gf.append(100); return true; }).len() + "\n")
local gr = [1, 2, 3]
print(gr.reduce(function(acc, x) { if (gr.len() < 6) gr.append(100); return acc + x; }) + "\n")
// expect: 3 6
// expect: 2,3,4,100,100,100
// expect: 3
// expect: 6
// shrinking it: a removed item is not read, the callback sees the last item read before
local c = [1, 2, 3, 4, 5]
local cm = c.map(function(x) { print("got " + x + " of " + c.len() + "\n"); if (c.len()) c.pop(); if (c.len()) c.pop(); return x; })
print(join(cm) + "\n")
local cf = [1, 2, 3]
print(join(cf.filter(function(i, x) { cf.clear(); return true; })) + "\n")
local ca = ["a", "b", "c"]
ca.apply(function(x) { ca.clear(); return x + "!"; })
print(ca.len() + "\n")
local cr = [1, 2, 3]
print(cr.reduce(function(acc, x) { cr.clear(); return acc + x; }) + "\n")
// expect: got 1 of 5
// expect: got 2 of 3
// expect: got 2 of 1
// expect: got 2 of 0
// expect: got 2 of 0
// expect: 1,2,2,2,2
// expect: 1,1,1
// expect: 0
// expect: 5
// the callback's own parameter count is checked at each call; the methods take exactly one function
foreach (f in [@() [5].map(@() 1), @() [5].map(@(p, q) 1), @() [5].apply(@(p, q) 1), @() [5, 6].filter(@(i) true),
               @() [5, 6].reduce(@(p) p), @() [1, 2].reduce(@(p, q) p + q, 10), @() [1].map(), @() [1].map(@(x) x, 1),
               @() [1].apply(1), @() [1, 2].filter(@(i, v) true, 1), @() [1].map("f")]) {
    try { f(); print("no error\n"); } catch (e) { print(e + "\n"); }
}
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: parameter 1 has an invalid type 'integer' ; expected: 'function|function'
// expect: wrong number of parameters
// expect: parameter 1 has an invalid type 'string' ; expected: 'function|function'
