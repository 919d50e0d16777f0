// Inheritance: members, attributes and statics come from the base; a member declared again keeps
// its attributes unless new ones are given; base calls, constructors and methods read from a class.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class A </ ca = 1 /> { </ fa = 2 /> x = 1; </ ma = 3 /> function m() { return "A.m" } static st = [0] }
class B extends A { function m() { return "B.m+" + base.m() } }
t("attrs inherited", @() B.getattributes("x").fa)
t("class attrs inherited", @() B.getattributes(null))
t("method override attrs", @() B.getattributes("m").ma)
t("static shared", function() { B.st[0] = 5; return A.st[0] })
t("base of base", function() { class C extends B { function m() { return "C.m+" + base.m() } } return C().m() })
t("instance count lock", function() { class P { a = 1 } local p = P(); class Q extends P {} Q.b <- 2; return Q().b })
t("modify base after derived", function() { class P { a = 1 } class Q extends P {} P.c <- 3; return ("c" in Q) + " " + ("c" in P) })
t("derived ctor none", function() { class P { v = 0; constructor(x) { v = x } } class Q extends P {} return Q(7).v })
t("derived ctor wrong params", function() { class P { v = 0; constructor(x) { v = x } } class Q extends P {} return Q().v })
t("constructor explicit call", function() { class P { v = 0; constructor(x) { v = x } } local p = P(1); p.constructor(9); return p.v })
t("class in class", function() { class O { static I = class { z = 5 } } return O.I().z })
t("getclass.getbase", function() { return B().getclass().getbase() == A })
t("instance == instance", function() { local a = A(); return (a == a) + " " + (A() == A()) })
t("class method this", function() { class P { function who() { return typeof this } } return P.who() })
t("method from class via inst", function() { class P { v = 4; function g() { return v } } local f = P.g; return f.call(P()) })
t("method from class no inst", function() { class P { v = 4; function g() { return v } } local f = P.g; return f() })
class AA { </ ma = 3 /> function m() { return "A.m" } </ fa = 1 /> x = 1 }
class BB extends AA { </ mb = 4 /> function m() { return "B.m" } }
t("override with attrs", function() { local a = BB.getattributes("m"); return ("ma" in a) + " " + ("mb" in a) })
class CC extends AA { x = 2 }
t("field override no attrs", @() CC.getattributes("x").fa)
AA.x <- 7
t("newslot keeps attrs", @() AA.getattributes("x").fa)
class DD { </ a = 1 /> y = 1; y = 2 }
t("redeclare in body", @() DD.getattributes("y").a)
class EE { </ a = 1 /> y = 1; </ b = 2 /> y = 2 }
t("redeclare in body with attrs", @() "a" in EE.getattributes("y"))
// expect: attrs inherited: 2
// expect: class attrs inherited: (null : 0x(nil))
// expect: method override attrs: 3
// expect: static shared: 5
// expect: base of base: C.m+B.m+A.m
// expect: instance count lock: 2
// expect: modify base after derived: false true
// expect: derived ctor none: 7
// expect: derived ctor wrong params: ERR wrong number of parameters
// expect: constructor explicit call: 9
// expect: class in class: 5
// expect: getclass.getbase: true
// expect: instance == instance: true false
// expect: class method this: class
// expect: method from class via inst: 4
// expect: method from class no inst: ERR the index 'v' does not exist
// expect: override with attrs: false true
// expect: field override no attrs: 1
// expect: newslot keeps attrs: 1
// expect: redeclare in body: 1
// expect: redeclare in body with attrs: false
