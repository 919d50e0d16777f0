// sort with and without a comparator, and map/apply/reduce/filter.
function p(v) { print(v + "\n"); }
function show(a) { local s = ""; foreach (i, v in a) s += (i ? "," : "") + v; return s; }

local a = [5, 2, 8, 1, 9]
p(a.sort() == null)           // expect: true
p(show(a))                    // expect: 1,2,5,8,9
a.sort(@(x, y) y <=> x)
p(show(a))                    // expect: 9,8,5,2,1
a.sort(function(x, y) { if (x > y) return 1; else if (x < y) return -1; return 0; })
p(show(a))                    // expect: 1,2,5,8,9
local words = ["pear", "apple", "fig"]
words.sort()
p(show(words))                // expect: apple,fig,pear
words.sort(@(x, y) x.len() <=> y.len())
p(show(words))                // expect: fig,pear,apple
local big = []
for (local i = 0; i < 200; i++) big.append((i * 37) % 200)
big.sort()
local sorted = true
for (local i = 1; i < big.len(); i++) if (big[i - 1] > big[i]) sorted = false
p(sorted + " " + big[0] + " " + big[199]) // expect: true 0 199

local m = a.map(@(v) v * 10)
p(show(m) + " / " + show(a))  // expect: 10,20,50,80,90 / 1,2,5,8,9
a.apply(@(v) v + 1)
p(show(a))                    // expect: 2,3,6,9,10
p(a.reduce(@(acc, v) acc + v)) // expect: 30
p([7].reduce(@(acc, v) acc + v)) // expect: 7
p([].reduce(@(acc, v) acc + v) == null) // expect: true
p(show(a.filter(@(i, v) v % 2 == 0))) // expect: 2,6,10
p(show(a.filter(@(i, v) i < 2)))      // expect: 2,3
