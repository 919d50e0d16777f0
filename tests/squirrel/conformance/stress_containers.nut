// Containers and calls at sizes well past their initial capacity.
function p(v) { print(v + "\n"); }

local t = {}
for (local i = 0; i < 20000; i++) t[i * 7919] <- i
for (local i = 0; i < 20000; i += 2) delete t[i * 7919]
local ok = t.len() == 10000
for (local i = 1; i < 20000; i += 2) if (t[i * 7919] != i) ok = false
for (local i = 0; i < 20000; i += 2) if ((i * 7919) in t) ok = false
p(ok)                         // expect: true
local names = {}
for (local i = 0; i < 5000; i++) names["key" + i] <- i
local sum = 0
foreach (k, v in names) sum += v
p(names.len() + " " + sum + " " + names.key4321) // expect: 5000 12497500 4321

local a = []
for (local i = 0; i < 100000; i++) a.append(i)
p(a.len() + " " + a[99999])   // expect: 100000 99999
while (a.len() > 10) a.pop()
p(a.len() + " " + a.top())    // expect: 10 9

local s = ""
for (local i = 0; i < 2000; i++) s += "ab"
p(s.len() + " " + s.slice(3998)) // expect: 4000 ab
p("é".len())                  // expect: 2

function sumto(n) { return n == 0 ? 0 : n + sumto(n - 1); }
p(sumto(2000))                // expect: 2001000
function many(...) { return vargv.len(); }
local args = [null]
for (local i = 0; i < 200; i++) args.append(i)
p(many.acall(args))           // expect: 200

// cycles made in bulk are reclaimed by the collector
local probes = []
for (local i = 0; i < 1000; i++) { local x = {}; local y = { other = x }; x.other <- y; probes.append(x.weakref()); }
collectgarbage()
local alive = 0
// reading a weak reference out of an array yields its target, or null once freed
for (local i = 0; i < probes.len(); i++) if (probes[i] != null) alive++
// all but the last pair, which the loop's local register still holds
p(alive)                      // expect: 1
