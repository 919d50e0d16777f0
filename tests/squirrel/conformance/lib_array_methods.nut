// The array default delegate's element methods: the in-place ones return null, the texts of their
// errors, their argument counts and the optional slice range.
function show(x) {
    if (x == null) return "null";
    if (typeof x != "array") return typeof x + ":" + x;
    local s = "[";
    foreach (i, v in x) s += (i ? "," : "") + (v == null ? "null" : v);
    return s + "]";
}
function tryit(f) { try { return show(f()); } catch (e) { return "error: " + e; } }
local a = [1, 2, 3]
local steps = [
    @() a.append(4), @() a.push(5), @() a.push(), @() a.push(1, 2), @() a.extend([6, 7]), @() a.extend(1), @() a.extend(a),
    @() a.pop(), @() a.pop(1), @() a.top(), @() a.top(1), @() a.insert(0, 0), @() a.insert(100, 0), @() a.insert(-1, 9),
    @() a.insert(0), @() a.insert(1.5, "f"), @() a.insert("x", 1), @() a.remove(0), @() a.remove(100), @() a.remove(-1),
    @() a.remove(), @() a.remove(1.7), @() a.resize(3), @() a.resize(5), @() a.resize(7, "z"), @() a.resize(2, 1, 2),
    @() a.resize("x"), @() a.resize(1.5), @() a.resize(), @() a.reverse(), @() a.reverse(1), @() a.clear(), @() a.clear(1),
    @() [].pop(), @() [].top(), @() a.len(1), @() a.tostring(1), @() a.weakref(1),
]
foreach (i, f in steps) print(i + " " + tryit(f) + " " + show(a) + "\n")
// expect: 0 null [1,2,3,4]
// expect: 1 null [1,2,3,4,5]
// expect: 2 error: wrong number of parameters [1,2,3,4,5]
// expect: 3 error: wrong number of parameters [1,2,3,4,5]
// expect: 4 null [1,2,3,4,5,6,7]
// expect: 5 error: parameter 1 has an invalid type 'integer' ; expected: 'array' [1,2,3,4,5,6,7]
// expect: 6 null [1,2,3,4,5,6,7,1,2,3,4,5,6,7]
// expect: 7 integer:7 [1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 8 error: wrong number of parameters [1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 9 integer:6 [1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 10 error: wrong number of parameters [1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 11 null [0,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 12 error: index out of range [0,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 13 error: index out of range [0,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 14 error: wrong number of parameters [0,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 15 null [0,f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 16 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float' [0,f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 17 integer:0 [f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 18 error: idx out of range [f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 19 error: idx out of range [f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 20 error: wrong number of parameters [f,1,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 21 integer:1 [f,2,3,4,5,6,7,1,2,3,4,5,6]
// expect: 22 null [f,2,3]
// expect: 23 null [f,2,3,null,null]
// expect: 24 null [f,2,3,null,null,z,z]
// expect: 25 null [f,2]
// expect: 26 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float' [f,2]
// expect: 27 null [f]
// expect: 28 error: wrong number of parameters [f]
// expect: 29 null [f]
// expect: 30 error: wrong number of parameters [f]
// expect: 31 null []
// expect: 32 error: wrong number of parameters []
// expect: 33 error: empty array []
// expect: 34 error: top() on a empty array []
// expect: 35 error: wrong number of parameters []
// expect: 36 error: wrong number of parameters []
// expect: 37 error: wrong number of parameters []
local s = [0, 1, 2, 3, 4]
foreach (args in [[], [0], [2], [-2], [1, 3], [3, 1], [0, 5], [0, 6], [-5], [-6], [5], [6], [1, -1], [-1, -2], [1.5, 3.5], [1, 2, 3]]) {
    local call = [s]
    call.extend(args)
    print(show(args) + " " + tryit(@() s.slice.acall(call)) + "\n")
}
print(tryit(@() s.slice("a")) + " / " + tryit(@() [].slice()) + "\n")
// expect: [] [0,1,2,3,4]
// expect: [0] [0,1,2,3,4]
// expect: [2] [2,3,4]
// expect: [-2] [3,4]
// expect: [1,3] [1,2]
// expect: [3,1] error: wrong indexes
// expect: [0,5] [0,1,2,3,4]
// expect: [0,6] error: slice out of range
// expect: [-5] [0,1,2,3,4]
// expect: [-6] error: slice out of range
// expect: [5] []
// expect: [6] error: wrong indexes
// expect: [1,-1] [1,2,3]
// expect: [-1,-2] error: wrong indexes
// expect: [1.5,3.5] [1,2]
// expect: [1,2,3] [1]
// expect: error: parameter 1 has an invalid type 'string' ; expected: 'integer|float' / []
// find compares as == does, and takes exactly one value
print(tryit(@() [1, 2.0, "2", 2].find(2)) + " " + tryit(@() ["a", "b"].find("b")) + " " + tryit(@() [1].find(9))
      + " " + tryit(@() [1].find()) + " " + tryit(@() [null].find(null)) + "\n")
// expect: integer:1 integer:1 null error: wrong number of parameters integer:0
local holder = [10]
local alias = holder
alias.append(20)
print(holder.len() + " " + (holder.extend([]) == null) + "\n")
// expect: 2 true
