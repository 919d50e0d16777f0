// sort(): the order in which it compares, what the array holds meanwhile, what the comparison
// function may return, and with which this it runs.
function join(a) { local s = ""; foreach (v in a) s += v; return s; }
function trace(arr) {
    local log = ""
    local r = arr.sort(function(x, y) { log += x + "" + y + " "; return x <=> y; })
    print(join(arr) + " " + (r == null) + " : " + log + "\n")
}
foreach (arr in [[], [1], [2, 1], [3, 1, 2], [1, 2, 3, 4, 5], [5, 4, 3, 2, 1], [2, 7, 1, 8, 2, 8, 1, 8]]) trace(arr)
// expect:  true : 
// expect: 1 true : 
// expect: 12 true : 21 22 11 
// expect: 123 true : 12 32 33 12 12 11 
// expect: 12345 true : 35 54 25 23 15 15 34 14 24 24 31 23 13 13 12 12 12 11 
// expect: 12345 true : 31 32 43 54 55 14 14 32 13 23 23 21 12 12 11 
// expect: 11227888 true : 18 88 28 18 88 78 18 78 28 28 88 28 17 27 28 28 87 28 21 22 18 18 27 17 17 17 21 12 12 12 12 21 12 12 12 11 11 11 11 
// equal keys keep no particular order: the heap decides
local pairs = [[1, "a"], [0, "b"], [1, "c"], [0, "d"], [1, "e"]]
pairs.sort(@(x, y) x[0] <=> y[0])
local order = ""
foreach (p in pairs) order += p[1]
print(order + "\n")
// expect: dbeca
// the array is sorted in place: a comparison sees the states between the swaps
local b = [3, 1, 2, 4]
b.sort(function(x, y) { print(join(b) + " "); return x <=> y; })
print("\n")
// expect: 3124 3124 3421 3421 4321 4321 1324 1324 3124 1234 1234 1234 
// a result counts as an integer; anything but a number is an error; "less" for everything is inconsistent
foreach (res in [0.5, -0.5, 1.5, 0.0, 2147483647, -1, true, null, "x", []]) {
    local a = [3, 1, 2, 5, 4], outcome
    try { a.sort(@(x, y) res); outcome = join(a); } catch (e) { outcome = e; }
    print(typeof res + " " + outcome + "\n")
}
// expect: float 12543
// expect: float 12543
// expect: float 12543
// expect: float 12543
// expect: integer 12543
// expect: integer inconsistent compare function
// expect: bool numeric value expected as return value of the compare function
// expect: null numeric value expected as return value of the compare function
// expect: string numeric value expected as return value of the compare function
// expect: array numeric value expected as return value of the compare function
// the comparison runs with the root table as this; its errors end the sort
local d = [1, 2, 3]
d.sort(function(x, y) { return this == getroottable() ? 0 : 1; })
print(join(d) + "\n")
try { [2, 1].sort(function(x, y) { throw "stop " + x; }); } catch (e) { print(e + "\n"); }
foreach (f in [@(x) 0, @(x, y, z) 0, print, 1]) {
    try { [2, 1].sort(f); print("sorted\n"); } catch (e) { print(e + "\n"); }
}
// expect: 231
// expect: stop 2
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: wrong number of parameters
// expect: parameter 1 has an invalid type 'integer' ; expected: 'function|function'
// without a function: the language's ordering, numbers and strings alike
local mixed = [3, 1.5, 2, -1, 0.5]
mixed.sort()
print(join(mixed) + "\n")
local words = ["pear", "Apple", "fig", "apple", ""]
words.sort()
local w = ""
foreach (x in words) w += "[" + x + "]"
print(w + "\n")
// expect: -10.51.523
// expect: [][Apple][apple][fig][pear]
// a comparison that grows or empties the array: the sort goes on over the items it began with, or
// ends quietly once they are gone
foreach (mode in ["grow", "clear"]) {
    local a = [5, 3, 8, 1, 9, 2, 7]
    a.sort(function(x, y) {
        if (mode == "grow" && a.len() < 40) a.append(0)
        else if (mode == "clear") a.clear()
        return typeof x == typeof y ? x <=> y : 0
    })
    print(mode + " " + a.len() + " " + (a.len() ? a[0] + "" + a[6] + a[a.len() - 1] : "") + "\n")
}
// expect: grow 39 190
// expect: clear 0 
