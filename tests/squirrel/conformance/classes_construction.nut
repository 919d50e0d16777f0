// Constructors, base calls, statics, attributes, instanceof (and its operand order in errors),
// getclass/getbase and the raw members of instances.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class A { x = 1; static cnt = [0]; constructor(v = 10) { x = v; A.cnt[0]++ } function get() { return "A" + x } function who() { return "A" } }
class B extends A { y = 2; constructor(v) { base.constructor(v * 2); y = v } function get() { return "B" + base.get() } }
local b = B(3)
t("b.get", @() b.get())
t("b.x y", @() b.x + " " + b.y)
t("A.cnt", @() A.cnt[0] + " " + B.cnt[0])
t("instanceof", @() (b instanceof B) + " " + (b instanceof A) + " " + (A() instanceof B))
t("instanceof non-class", @() b instanceof 5)
t("instanceof non-inst", @() 5 instanceof A)
t("instanceof null", @() null instanceof A)
t("instanceof tbl", @() {} instanceof {})
t("getclass", @() (b.getclass() == B) + " " + (B.getbase() == A) + " " + (A.getbase() == null))
t("typeof", @() typeof b + " " + typeof B)
t("A(1,2)", @() A(1, 2))
t("B()", @() B())
class NoCtor { x = 1 }
t("NoCtor()", @() NoCtor().x)
class Ret { constructor() { return 5 } }
t("ctor return", @() typeof Ret())
t("base outside", function() { return base })
class S { static function sf() { return "sf " + typeof this } function m() { return sf() } }
t("static fn", @() S.sf())
t("static from inst", @() S().m())
t("call method on class", @() A.get())
t("inst.constructor", @() typeof b.constructor)
class Attr </ cls = 1 /> { </ fa = 2 /> f = 1; </ ma = 3 /> function m() {} }
t("attrs", @() Attr.getattributes(null).cls + " " + Attr.getattributes("f").fa + " " + Attr.getattributes("m").ma)
t("attrs missing", @() Attr.getattributes("zz"))
t("setattributes", function() { Attr.setattributes("f", { nn = 1 }); return Attr.getattributes("f").nn })
t("instance attrs?", @() Attr().getattributes)
class Cyc { function _get(k) { return "cyc" } }
t("class _get", @() Cyc.zz)
t("inst of inst", @() (Cyc())())
t("extends non-class", function() { local X = 5; class Y extends X {} })
t("new instance of base modified", function() { class P { a = 1 } P(); class Q extends P { b = 2 } return Q().a + Q().b })
t("base method via base", function() { class P { function m() { return "P" } } class Q extends P { function m() { return "Q" + base.m() } } return Q().m() })
t("weakref inst", function() { local i = A(); local w = i.weakref(); return typeof w.ref() })
t("getclass.x", @() b.getclass().x)
t("inst.x default", @() A.x)
t("tostring inst w/o", @() typeof b.tostring())
t("B.rawget", @() B.rawget("y"))
t("b.rawget", @() b.rawget("y"))
t("b.rawin", @() b.rawin("get") + " " + b.rawin("zz"))
t("b.rawset", function() { b.rawset("y", 9); return b.y })
t("b.rawset new", function() { b.rawset("nn", 9); return b.nn })
t("A.instance", @() A.instance().x)
t("b.len", @() b.len())
// expect: b.get: BA6
// expect: b.x y: 6 3
// expect: A.cnt: 1 1
// expect: instanceof: true true false
// expect: instanceof non-class: ERR cannot apply instanceof between a integer and a instance
// expect: instanceof non-inst: false
// expect: instanceof null: false
// expect: instanceof tbl: ERR cannot apply instanceof between a table and a table
// expect: getclass: true true true
// expect: typeof: instance class
// expect: A(1,2): ERR wrong number of parameters
// expect: B(): ERR wrong number of parameters
// expect: NoCtor(): 1
// expect: ctor return: instance
// expect: base outside: (null : 0x(nil))
// expect: static fn: sf class
// expect: static from inst: sf instance
// expect: call method on class: A1
// expect: inst.constructor: function
// expect: attrs: 1 2 3
// expect: attrs missing: ERR wrong index
// expect: setattributes: 1
// expect: instance attrs?: ERR the index 'getattributes' does not exist
// expect: class _get: ERR the index 'zz' does not exist
// expect: inst of inst: ERR attempt to call 'instance'
// expect: extends non-class: ERR trying to inherit from a integer
// expect: new instance of base modified: 3
// expect: base method via base: QP
// expect: weakref inst: instance
// expect: getclass.x: 1
// expect: inst.x default: 1
// expect: tostring inst w/o: string
// expect: B.rawget: 2
// expect: b.rawget: 3
// expect: b.rawin: true false
// expect: b.rawset: 9
// expect: b.rawset new: ERR the index 'nn' does not exist
// expect: A.instance: 1
// expect: b.len: ERR the index 'len' does not exist
