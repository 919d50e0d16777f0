// The string default delegate: slice, find, toupper and tolower with their optional ranges, and
// the texts of their errors.
function tryit(f) { try { local r = f(); return r == null ? "null" : typeof r + ":" + r; } catch (e) { return "error: " + e; } }
function each(label, calls) { foreach (i, c in calls) print(label + i + " " + tryit(c) + "\n"); }
local s = "Hello World"
// negative positions count from the end; start past end is "wrong indexes", outside is "slice out of range"
each("slice", [@() s.slice(), @() s.slice(3), @() s.slice(-3), @() s.slice(3, 5), @() s.slice(5, 3), @() s.slice(0, 11),
               @() s.slice(0, 12), @() s.slice(-11), @() s.slice(-12), @() s.slice(11), @() s.slice(12), @() s.slice(3, -2),
               @() s.slice(-2, -3), @() s.slice(1.5, 3.7), @() s.slice(1, 2, "ignored"), @() "".slice(), @() s.slice(-100, 2),
               @() s.slice(2, 200), @() s.slice("a"), @() s.slice(1, null)])
// expect: slice0 string:Hello World
// expect: slice1 string:lo World
// expect: slice2 string:rld
// expect: slice3 string:lo
// expect: slice4 error: wrong indexes
// expect: slice5 string:Hello World
// expect: slice6 error: slice out of range
// expect: slice7 string:Hello World
// expect: slice8 error: slice out of range
// expect: slice9 string:
// expect: slice10 error: wrong indexes
// expect: slice11 string:lo Wor
// expect: slice12 error: wrong indexes
// expect: slice13 string:el
// expect: slice14 string:e
// expect: slice15 string:
// expect: slice16 error: slice out of range
// expect: slice17 error: slice out of range
// expect: slice18 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: slice19 error: parameter 2 has an invalid type 'null' ; expected: 'integer|float'
// toupper and tolower change [start, end) only, with the same range rules; only ASCII letters change
each("upper", [@() s.toupper(), @() s.toupper(2), @() s.toupper(2, 5), @() s.toupper(5, 2), @() s.toupper(-3),
               @() s.toupper(0, 100), @() s.toupper(11), @() s.toupper(0, 0), @() s.toupper(1, 2, 3), @() s.toupper("a"),
               @() "\xE9a\xC9".toupper().len(), @() ("\xE9a".toupper())[1]])
each("lower", [@() s.tolower(), @() s.tolower(-5, -1), @() s.tolower(20), @() s.tolower(1.5)])
// expect: upper0 string:HELLO WORLD
// expect: upper1 string:HeLLO WORLD
// expect: upper2 string:HeLLO World
// expect: upper3 error: wrong indexes
// expect: upper4 string:Hello WoRLD
// expect: upper5 error: slice out of range
// expect: upper6 string:Hello World
// expect: upper7 string:Hello World
// expect: upper8 string:HEllo World
// expect: upper9 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: upper10 integer:3
// expect: upper11 integer:65
// expect: lower0 string:hello world
// expect: lower1 string:Hello world
// expect: lower2 error: wrong indexes
// expect: lower3 string:Hello world
// find starts at an optional position (negative or at the end: null) and stops at a NUL in either text
local h = "abcabc"
foreach (st in [-1, 0, 1, 3, 4, 5, 6, 7]) {
    local line = st + ":"
    foreach (sub in ["", "a", "c", "bc", "abcabc", "abcabcd"]) line += " " + tryit(@() h.find(sub, st))
    print(line + "\n")
}
each("find", [@() h.find("b"), @() h.find("zz"), @() "".find(""), @() h.find("c", 1.9), @() h.find("c", 1, "extra"),
              @() "ab\x00cd".find("c"), @() "ab\x00cd".find("b"), @() h.find("c\x00x"), @() h.find("\x00"),
              @() h.find(1), @() h.find(), @() h.find("a", "x")])
// expect: -1: null null null null null null
// expect: 0: integer:0 integer:0 integer:2 integer:1 integer:0 null
// expect: 1: integer:1 integer:3 integer:2 integer:1 null null
// expect: 3: integer:3 integer:3 integer:5 integer:4 null null
// expect: 4: integer:4 null integer:5 integer:4 null null
// expect: 5: integer:5 null integer:5 null null null
// expect: 6: null null null null null null
// expect: 7: null null null null null null
// expect: find0 integer:1
// expect: find1 null
// expect: find2 null
// expect: find3 integer:2
// expect: find4 integer:2
// expect: find5 null
// expect: find6 integer:1
// expect: find7 integer:2
// expect: find8 integer:0
// expect: find9 error: parameter 1 has an invalid type 'integer' ; expected: 'string'
// expect: find10 error: wrong number of parameters
// expect: find11 error: parameter 2 has an invalid type 'string' ; expected: 'integer|float'
// len, tostring, tofloat and weakref take no arguments
each("count", [@() s.len(), @() s.len(1), @() "ab\x00cd".len(), @() s.tostring(), @() s.tostring(1), @() s.tofloat(1),
               @() s.weakref(1), @() s.toupper.call(5)])
// expect: count0 integer:11
// expect: count1 error: wrong number of parameters
// expect: count2 integer:5
// expect: count3 string:Hello World
// expect: count4 error: wrong number of parameters
// expect: count5 error: wrong number of parameters
// expect: count6 error: wrong number of parameters
// expect: count7 error: parameter 0 has an invalid type 'integer' ; expected: 'string'
