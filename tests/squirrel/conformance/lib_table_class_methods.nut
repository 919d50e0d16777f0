// The table, class and instance default delegates: raw access, delegates, members, attributes.
function show(r) { return r == null ? "null" : typeof r == "table" || typeof r == "class" || typeof r == "instance" || typeof r == "function" ? typeof r : typeof r + ":" + r; }
function run(label, calls) {
    foreach (i, c in calls) {
        local r
        try { r = show(c()); } catch (e) { r = "error: " + e; }
        print(label + i + " " + r + "\n")
    }
}
local t = {a = 1, b = 2}
local d = {x = 10}
run("t", [@() t.len(), @() t.len(1), @() t.rawget("a"), @() t.rawget("zz"), @() t.rawget(null), @() t.rawget(), @() t.rawset("c", 3),
          @() t.c, @() t.rawset(null, 1), @() t.rawset("c"), @() t.rawdelete("c"), @() t.rawdelete("zz"), @() t.rawdelete(null),
          @() t.rawin("a"), @() t.rawin(null), @() t.rawin(), @() t.rawset(1.5, "f"), @() t.rawget(1), @() t.rawdelete(1.5),
          @() t.setdelegate(d) == t, @() t.getdelegate() == d, @() t.x, @() t.rawget("x"), @() t.rawin("x"), @() t.setdelegate(null) == t,
          @() t.getdelegate(), @() t.setdelegate(1), @() t.setdelegate([]), @() t.setdelegate(), @() t.setdelegate(t), @() t.getdelegate(1),
          @() {p = 1}.clear(), @() t.clear(1), @() t.keys, @() t.values, @() t.filter])
// expect: t0 integer:2
// expect: t1 error: wrong number of parameters
// expect: t2 integer:1
// expect: t3 error: the index doesn't exist
// expect: t4 error: the index doesn't exist
// expect: t5 error: wrong number of parameters
// expect: t6 null
// expect: t7 integer:3
// expect: t8 error: null key
// expect: t9 error: wrong number of parameters
// expect: t10 integer:3
// expect: t11 null
// expect: t12 null
// expect: t13 bool:true
// expect: t14 bool:false
// expect: t15 error: wrong number of parameters
// expect: t16 null
// expect: t17 error: the index doesn't exist
// expect: t18 string:f
// expect: t19 bool:true
// expect: t20 bool:true
// expect: t21 integer:10
// expect: t22 error: the index doesn't exist
// expect: t23 bool:false
// expect: t24 bool:true
// expect: t25 null
// expect: t26 error: parameter 1 has an invalid type 'integer' ; expected: 'null|table'
// expect: t27 error: parameter 1 has an invalid type 'array' ; expected: 'null|table'
// expect: t28 error: wrong number of parameters
// expect: t29 error: delagate cycle
// expect: t30 error: wrong number of parameters
// expect: t31 null
// expect: t32 error: wrong number of parameters
// expect: t33 error: the index 'keys' does not exist
// expect: t34 error: the index 'values' does not exist
// expect: t35 error: the index 'filter' does not exist
local x = {}, y = {}, z = {}
x.setdelegate(y)
y.setdelegate(z)
foreach (f in [@() z.setdelegate(x), @() y.setdelegate(x), @() x.setdelegate(x), @() z.setdelegate(y)]) {
    try { f(); print("delegated\n"); } catch (e) { print(e + "\n"); }
}
// expect: delagate cycle
// expect: delagate cycle
// expect: delagate cycle
// expect: delagate cycle
class A { x = 1; static s = 2; function m() { return x; } }
run("c", [@() A.rawset("n", 9), @() A.n, @() A.rawset("x", 5), @() A.x, @() A.rawset("s", 6), @() A.s, @() A.rawin("n"), @() A.rawin(null),
          @() A.rawget("zz"), @() A.rawset(null, 1), @() A.newmember("q", 1), @() A.q, @() A.newmember("q3", 1, {k = 7}).k,
          @() A.getattributes("q3").k, @() A.newmember("q4", 1, null, true), @() A.newmember("q5", 1, null, true, 9),
          @() A.rawnewmember("q6", 1, "attr"), @() A.rawnewmember("q7"), @() A.newmember(null, 1), @() A.newmember(),
          @() A.getattributes(), @() A.getattributes(null, 1), @() A.getattributes("zz"), @() A.setattributes("x", "ax"),
          @() A.setattributes("x", "ay"), @() A.getattributes("x"), @() A.setattributes("zz", 1), @() A.getbase(), @() A.getbase(1),
          @() typeof A.instance(), @() A.instance().x, @() A.instance(1)])
// expect: c0 null
// expect: c1 integer:9
// expect: c2 null
// expect: c3 integer:5
// expect: c4 null
// expect: c5 integer:6
// expect: c6 bool:true
// expect: c7 bool:false
// expect: c8 error: the index doesn't exist
// expect: c9 error: null key
// expect: c10 null
// expect: c11 integer:1
// expect: c12 integer:7
// expect: c13 integer:7
// expect: c14 null
// expect: c15 error: new member only works with classes
// expect: c16 string:attr
// expect: c17 error: wrong number of parameters
// expect: c18 error: null key
// expect: c19 error: wrong number of parameters
// expect: c20 error: wrong number of parameters
// expect: c21 error: wrong number of parameters
// expect: c22 error: wrong index
// expect: c23 null
// expect: c24 string:ax
// expect: c25 string:ay
// expect: c26 error: wrong index
// expect: c27 null
// expect: c28 error: wrong number of parameters
// expect: c29 string:instance
// expect: c30 integer:5
// expect: c31 error: wrong number of parameters
// once a class has instances its members stay: rawset is refused quietly, newmember with an error
run("locked", [@() A.rawset("x", 100), @() A.x, @() A.rawset("brandnew", 1), @() A.rawin("brandnew"), @() A.newmember("late", 1),
               @() A.rawnewmember("late", 1, null, true), @() A.late])
// expect: locked0 null
// expect: locked1 integer:5
// expect: locked2 null
// expect: locked3 bool:false
// expect: locked4 error: trying to modify a class that has already been instantiated
// expect: locked5 null
// expect: locked6 integer:1
class B extends A { y = 3 }
local inst = B()
run("i", [@() inst.getclass() == B, @() inst.getclass(1), @() inst.rawget("y"), @() inst.rawget("m"), @() inst.rawget("zz"),
          @() inst.rawget(null), @() inst.rawset("y", 7), @() inst.y, @() inst.rawset("newk", 1), @() inst.rawset(null, 1),
          @() inst.rawin("y"), @() inst.rawin("m"), @() inst.rawin("zz"), @() B.getbase() == A])
// expect: i0 bool:true
// expect: i1 error: wrong number of parameters
// expect: i2 integer:3
// expect: i3 function
// expect: i4 error: the index doesn't exist
// expect: i5 error: the index doesn't exist
// expect: i6 null
// expect: i7 integer:7
// expect: i8 error: the index 'newk' does not exist
// expect: i9 error: null key
// expect: i10 bool:true
// expect: i11 bool:true
// expect: i12 bool:false
// expect: i13 bool:true
// _newmember of a base class sees newmember() but not rawnewmember() or rawset()
class P { function _newmember(i, v, a, s) { print("_newmember " + i + "\n"); } }
class Q extends P {}
Q.newmember("k", 1)
Q.rawnewmember("k2", 1)
Q.rawset("k3", 1)
print(("k" in Q) + " " + ("k2" in Q) + " " + ("k3" in Q) + "\n")
// expect: _newmember k
// expect: false true true
// a class with instances still takes methods and statics, by any of the three ways; fields it refuses
class L { x = 1; function old() { return "old"; } }
local li = L()
foreach (i, f in [@() L.newmember("m1", function() { return "m1"; }), @() L.newmember("v1", 5),
                  @() L.rawnewmember("m2", function() { return "m2"; }), @() L.rawset("m3", function() { return "m3"; }),
                  @() L.rawset("old", function() { return "replaced"; }), @() L.newmember("m5", print),
                  @() L.newmember("s1", 5, null, true), @() L.newmember("x", function() { return "x"; })]) {
    try { f(); print("added" + i + "\n"); } catch (e) { print(i + " " + e + "\n"); }
}
foreach (k in ["m1", "v1", "m2", "m3", "m5", "s1", "x"]) print(k + " " + (k in L) + " " + (k in li) + " " + (k in L ? typeof L[k] : "-") + "\n")
print(li.old() + " " + li.m1() + " " + L().m3() + "\n")
// expect: added0
// expect: 1 trying to modify a class that has already been instantiated
// expect: added2
// expect: added3
// expect: added4
// expect: added5
// expect: added6
// expect: added7
// expect: m1 true true function
// expect: v1 false false -
// expect: m2 true true function
// expect: m3 true true function
// expect: m5 true true function
// expect: s1 true true integer
// expect: x true true function
// expect: replaced m1 m3
// the methods that take any this say so when it is not theirs
class W {}
foreach (self in [1, "s", [], W]) {
    local line = typeof self + ":"
    foreach (f in [@() {}.clear.call(self), @() {}.getdelegate.call(self), @() {}.setdelegate.call(self, {})]) {
        try { f(); line += " ok"; } catch (e) { line += " " + e; }
    }
    print(line + "\n")
}
// expect: integer: clear only works on table and array wrong type unexpected type integer
// expect: string: clear only works on table and array wrong type unexpected type string
// expect: array: ok wrong type unexpected type array
// expect: class: clear only works on table and array wrong type unexpected type class
