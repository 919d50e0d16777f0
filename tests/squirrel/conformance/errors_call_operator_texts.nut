// The errors of calls (non-callables, parameter counts and types) and of operators on values
// they do not apply to; % without numbers leaves its left operand.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
t("call int", @() (5)())
t("call str", @() ("s")())
t("call null", @() (null)())
t("call tbl", @() ({})())
t("call arr", @() ([])())
t("call float", @() (1.5)())
t("call bool", @() (true)())
t("call inst", @() ((class {})())())
t("call gen", @() ((function() { yield 1 })())())
t("call weak", function() { local w = {}.weakref(); return w() })
t("call thread", @() newthread(print)())
local tb = { x = 5 }
t("call member", @() tb.x())
t("call missing member", @() tb.y())
t("call global missing", @() nosuch())
t("method on int", @() (5).nosuch())
function f2(a, b) { return a + b }
t("few", @() f2(1))
t("many", @() f2(1, 2, 3))
function fd(a, b = 2, c = 3) { return a + b + c }
t("def 1", @() fd(1))
t("def 0", @() fd())
t("def 4", @() fd(1, 2, 3, 4))
function fv(a, ...) { return a + vargv.len() }
t("var 0", @() fv())
t("var 3", @() fv(1, 2, 3))
t("native few", @() "abc".slice())
t("native many", @() "abc".len(1, 2))
t("native type", @() "abc".slice("x"))
t("native type2", @() [1].insert("a", 1))
t("array type", @() array("x"))
t("typeof arg", @() ({}).rawget())
t("tbl set in class", @() (class {}).rawset(1))
t("getattributes on tbl", @() {}.getattributes)
t("negate bool", @() -true)
t("not str", @() !"s")
t("bnot null", @() ~null)
t("shift str", @() "a" << 1)
t("int / str", @() 1 / "a")
t("int % str", @() 1 % "a")
t("str * int", @() "a" * 2)
t("tbl - tbl", @() {} - {})
t("arr + arr", @() [] + [])
t("null + null", @() null + null)
t("bool + bool", @() true + false)
t("float + null", @() 1.5 + null)
t("str + null", @() "a" + null)
t("null + str", @() null + "a")
t("class + 1", @() (class {}) + 1)
t("inst + 1", @() (class {})() + 1)
t("func + 1", @() print + 1)
t("func + str", @() typeof (print + "x"))
t("throw in ctor", @() (class { constructor() { throw "c" } })())
t("base missing", function() { class Q { function m() { return base.m() } } return Q().m() })
t("typeof missing", @() typeof nosuch)
t("instanceof int", @() 1 instanceof 2)
t("resume non gen", @() resume {})
t("yield in main", function() { local g = function() { return 1 }; return g() })
t("foreach missing", function() { foreach (x in nosuch) {} })
t("compare arrays lt", @() [1] < [2])
t("modulo float zero", @() 5.0 % 0)
t("div float zero", @() 5 / 0.0)
t("int overflow", @() 2147483647 + 1)
t("neg min", @() -(-2147483647 - 1))
t("mul overflow", @() 65536 * 65536)
t("shift big", @() 1 << 33)
t("shift neg", @() 1 << -1)
t("shr neg", @() -8 >> 1)
t("ushr neg", @() -8 >>> 1)
t("ushr 0", @() -8 >>> 0)
t("5 % a", @() 5 % "a")
t("a % 5", @() "a" % 5)
t("5 % null", @() 5 % null)
t("null % 5", @() null % 5)
t("5 % {}", @() 5 % {})
t("5.5 % a", @() 5.5 % "a")
t("5 % 2.5", @() 5 % 2.5)
t("5 % true", @() 5 % true)
t("7 % 3", @() 7 % 3)
t("-7 % 3", @() -7 % 3)
t("7 % -3", @() 7 % -3)
t("a % b", @() "a" % "b")
local m = 5; local z = 0
t("m / z", @() m / z)
// expect: call int: ERR attempt to call 'integer'
// expect: call str: ERR attempt to call 'string'
// expect: call null: ERR attempt to call 'null'
// expect: call tbl: ERR attempt to call 'table'
// expect: call arr: ERR attempt to call 'array'
// expect: call float: ERR attempt to call 'float'
// expect: call bool: ERR attempt to call 'bool'
// expect: call inst: ERR attempt to call 'instance'
// expect: call gen: ERR attempt to call 'generator'
// expect: call weak: ERR attempt to call 'weakref'
// expect: call thread: ERR attempt to call 'thread'
// expect: call member: ERR attempt to call 'integer'
// expect: call missing member: ERR the index 'y' does not exist
// expect: call global missing: ERR the index 'nosuch' does not exist
// expect: method on int: ERR the index 'nosuch' does not exist
// expect: few: ERR wrong number of parameters
// expect: many: ERR wrong number of parameters
// expect: def 1: 6
// expect: def 0: ERR wrong number of parameters
// expect: def 4: ERR wrong number of parameters
// expect: var 0: ERR wrong number of parameters
// expect: var 3: 3
// expect: native few: abc
// expect: native many: ERR wrong number of parameters
// expect: native type: ERR parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: native type2: ERR parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: array type: ERR parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: typeof arg: ERR wrong number of parameters
// expect: tbl set in class: ERR wrong number of parameters
// expect: getattributes on tbl: ERR the index 'getattributes' does not exist
// expect: negate bool: ERR attempt to negate a bool
// expect: not str: false
// expect: bnot null: ERR attempt to perform a bitwise op on a null
// expect: shift str: ERR bitwise op between 'string' and 'integer'
// expect: int / str: ERR arith op / on between 'integer' and 'string'
// expect: int % str: 1
// expect: str * int: ERR arith op * on between 'string' and 'integer'
// expect: tbl - tbl: ERR arith op - on between 'table' and 'table'
// expect: arr + arr: ERR arith op + on between 'array' and 'array'
// expect: null + null: ERR arith op + on between 'null' and 'null'
// expect: bool + bool: ERR arith op + on between 'bool' and 'bool'
// expect: float + null: ERR arith op + on between 'float' and 'null'
// expect: str + null: a(null : 0x(nil))
// expect: null + str: (null : 0x(nil))a
// expect: class + 1: ERR arith op + on between 'class' and 'integer'
// expect: inst + 1: ERR arith op + on between 'instance' and 'integer'
// expect: func + 1: ERR arith op + on between 'function' and 'integer'
// expect: func + str: string
// expect: throw in ctor: ERR c
// expect: base missing: ERR the index 'm' does not exist
// expect: typeof missing: ERR the index 'nosuch' does not exist
// expect: instanceof int: ERR cannot apply instanceof between a integer and a integer
// expect: resume non gen: ERR trying to resume a 'table',only genenerator can be resumed
// expect: yield in main: 1
// expect: foreach missing: ERR the index 'nosuch' does not exist
// expect: compare arrays lt: true
// expect: modulo float zero: -nan
// expect: div float zero: inf
// expect: int overflow: -2147483648
// expect: neg min: -2147483648
// expect: mul overflow: 0
// expect: shift big: 2
// expect: shift neg: -2147483648
// expect: shr neg: -4
// expect: ushr neg: 2147483644
// expect: ushr 0: -8
// expect: 5 % a: 5
// expect: a % 5: a
// expect: 5 % null: 5
// expect: null % 5: (null : 0x(nil))
// expect: 5 % {}: 5
// expect: 5.5 % a: 5.5
// expect: 5 % 2.5: 0
// expect: 5 % true: 5
// expect: 7 % 3: 1
// expect: -7 % 3: -1
// expect: 7 % -3: 1
// expect: a % b: a
// expect: m / z: ERR division by zero
