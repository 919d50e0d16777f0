// What collectgarbage() reports: only objects that reference cycles kept alive, counted as the
// published collector counts them (clearing one member of a cycle frees the rest uncounted);
// objects nothing else holds are gone before it runs.
function p(v) { print(v + "\n"); }
class Node { other = null; }
// Overwrites the registers a case function used, which would otherwise still hold its locals.
function scrub() { local a = null, b = null, c = null, d = null, e = null, f = null, g = null, h = null; }
local cases = [
    ["none", function() { local t = {}; local a = [t, {}]; }],
    ["table self", function() { local t = {}; t.me <- t; }],
    ["table pair", function() { local a = {}; local b = {x = a}; a.y <- b; }],
    ["three tables", function() { local a = {}, b = {}, c = {}; a.n <- b; b.n <- c; c.n <- a; }],
    ["cycle holding newer", function() { local t = {}; t.me <- t; t.child <- {}; t.arr <- [1, [2]]; }],
    ["cycle holding older", function() { local f = function() {}; local t = {me = null, f = f}; t.me = t; }],
    ["cycle and closure", function() { local t = {}; t.me <- t; t.f <- function() { return 1; }; }],
    ["cycle and weakref", function() { local t = {}; t.me <- t; t.w <- t.weakref(); }],
    ["cycle and referrer", function() { local t = {}; t.me <- t; local u = {}; u.p <- t; }],
    ["array self", function() { local a = [1]; a.append(a); }],
    ["array self and holder", function() { local a = [1]; a.append(a); local holder = {arr = a}; }],
    ["delegate cycle", function() { local x = {}, y = {}; x.setdelegate(y); y.r <- x; }],
    ["cycle and bound native", function() { local t = {}; t.me <- t; t.n <- print.bindenv(t); }],
    ["cycle and list", function() { local t = {}; t.me <- t; t.l <- [{}, {}, {}]; }],
    ["instance self", function() { local n = Node(); n.other = n; }],
    ["instance pair", function() { local a = Node(), b = Node(); a.other = b; b.other = a; }],
    ["closure self", function() { local f; f = function() { return f; }; }],
    ["cycle and generator", function() { local t = {}; t.me <- t; t.g <- (function() { yield 1; })(); }],
    ["cycle and thread", function() { local t = {}; t.me <- t; t.th <- newthread(function() {}); }],
    ["cycle and class", function() { local t = {}; t.me <- t; t.c <- class { q = 1; function m() {} }; }],
    ["instance and its closure", function() { local n = Node(); n.other = function() { return n; }; }],
    ["closure capturing", function() { local t = {}; t.me <- t; local a = [t]; local g = (function() { local z = a; yield 1; })(); resume g; t.g <- g; }],
    ["class with base", function() { local t = {}; t.me <- t; t.c <- class extends Node { q = t; }; }],
]
p(collectgarbage())           // expect: 0
foreach (c in cases) {
    c[1]()
    scrub()
    p(c[0] + " " + collectgarbage())
}
// expect: none 0
// expect: table self 1
// expect: table pair 1
// expect: three tables 1
// expect: cycle holding newer 4
// expect: cycle holding older 1
// expect: cycle and closure 2
// expect: cycle and weakref 1
// expect: cycle and referrer 1
// expect: array self 1
// expect: array self and holder 1
// expect: delegate cycle 1
// expect: cycle and bound native 2
// expect: cycle and list 5
// expect: instance self 1
// expect: instance pair 1
// expect: closure self 1
// expect: cycle and generator 3
// expect: cycle and thread 2
// expect: cycle and class 3
// expect: instance and its closure 1
// expect: closure capturing 4
// expect: class with base 2
local held = {}
held.me <- held
p(collectgarbage())           // expect: 0
local r = resurrectunreachable()
p(r == null)                  // expect: true
function orphan() { local a = Node(), b = Node(); a.other = b; b.other = a; local t = {}; t.me <- t; }
// Cycles the collector met on its own, while the heap grew, are in the next report.
function many(n) { for (local i = 0; i < n; i++) { local t = {}; t.me <- t; } }
many(100000)
scrub()
p(collectgarbage() + " " + collectgarbage()) // expect: 100000 0
// resurrectunreachable hands back what cycles hold, newest first, instead of freeing it.
function orphan() { local a = Node(), b = Node(); a.other = b; b.other = a; local t = {}; t.me <- t; }
orphan()
scrub()
local found = resurrectunreachable(), kinds = ""
foreach (x in found) kinds += typeof x + " "
p(kinds + collectgarbage())   // expect: table instance instance 0
found = null
p(collectgarbage())           // expect: 2
p(resurrectunreachable() == null) // expect: true
