// Arithmetic, negation, typeof and call metamethods of instances and of tables (through their
// delegate), and the errors of operators on values that have none.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class V {
  v = 0
  constructor(x) { v = x }
  function _add(o) { ::print("_add " + typeof o + "\n"); return V(v + (typeof o == "instance" ? o.v : o)) }
  function _sub(o) { return "sub" }
  function _mul(o) { return "mul" }
  function _div(o) { return "div" }
  function _modulo(o) { return "mod" }
  function _unm() { return "unm" }
  function _typeof() { return "Vtype" }
  function _tostring() { return "V(" + v + ")" }
  function _call(...) { ::print("_call nargs=" + vargv.len() + " this=" + typeof this + "\n"); return vargv.len() }
}
local a = V(1), b = V(2)
t("a+b", @() a + b)
t("a+1", @() a + 1)
t("1+a", @() 1 + a)
t("\"s\"+a", @() "s" + a)
t("a+\"s\"", @() a + "s")
t("a-b", @() a - b)
t("a*b", @() a * b)
t("a/b", @() a / b)
t("a%b", @() a % b)
t("-a", @() -a)
t("typeof a", @() typeof a)
t("a()", @() a())
t("a(1,2)", @() a(1, 2))
t("a&b", @() a & b)
t("~a", @() ~a)
t("a<<1", @() a << 1)
t("a+=1", function() { local x = a; x += 1; return x })
t("a++", function() { local x = a; x++; return x })
t("++a", function() { local x = a; return ++x })
t("a--", function() { local x = a; x--; return x })
local tbl = {}.setdelegate({ function _add(o) { return "tadd" } function _unm() { return "tunm" } function _call(self, x) { return "tcall " + x } function _typeof() { return 5 } })
t("tbl+1", @() tbl + 1)
t("1+tbl", @() 1 + tbl)
t("-tbl", @() -tbl)
t("tbl(3)", @() tbl(3))
t("typeof tbl", @() typeof tbl)
t("typeof typeof tbl", @() typeof typeof tbl)
t("[]+1", @() [] + 1)
t("null+1", @() null + 1)
t("{}+{}", @() {} + {})
t("-{}", @() -{})
t("-null", @() -null)
t("-\"s\"", @() -"s")
t("~1.5", @() ~1.5)
t("1.5&1", @() 1.5 & 1)
t("1&1.5", @() 1 & 1.5)
t("\"a\"&1", @() "a" & 1)
t("1<<null", @() 1 << null)
t("\"a\"-1", @() "a" - 1)
t("1-\"a\"", @() 1 - "a")
t("true+1", @() true + 1)
t("\"a\"+true", @() "a" + true)
t("1/0.0", @() 1 / 0.0)
t("1%0.0", @() 1 % 0.0)
t("-5%3", @() -5 % 3)
t("5%-3", @() 5 % -3)
t("5.5%2", @() 5.5 % 2)
t("-5.5%2", @() -5.5 % 2)
t("7/2", @() 7 / 2)
t("-7/2", @() -7 / 2)
t("7/2.0", @() 7 / 2.0)
t("++null", function() { local x = null; return ++x })
t("x++ str", function() { local x = "s"; x++; return x })
t("+= str", function() { local x = "s"; x += 1; return x })
t("-= str", function() { local x = "s"; x -= 1; return x })
t("tbl.x++", function() { local q = {x = 1}; q.x++; return q.x })
t("tbl.y++", function() { local q = {}; q.y++; return q.y })
t("arr[5]++", function() { local q = [1]; q[5]++; return q[5] })
// expect: _add Vtype
// expect: a+b: ERR arith op + on between 'integer' and 'instance'
// expect: _add integer
// expect: a+1: V(2)
// expect: 1+a: ERR arith op + on between 'integer' and 'instance'
// expect: "s"+a: sV(1)
// expect: a+"s": V(1)s
// expect: a-b: sub
// expect: a*b: mul
// expect: a/b: div
// expect: a%b: mod
// expect: -a: unm
// expect: typeof a: Vtype
// expect: _call nargs=1 this=Vtype
// expect: a(): 1
// expect: _call nargs=3 this=Vtype
// expect: a(1,2): 3
// expect: a&b: ERR bitwise op between 'instance' and 'instance'
// expect: ~a: ERR attempt to perform a bitwise op on a instance
// expect: a<<1: ERR bitwise op between 'instance' and 'integer'
// expect: _add integer
// expect: a+=1: V(2)
// expect: _add integer
// expect: a++: V(2)
// expect: _add integer
// expect: ++a: V(2)
// expect: _add integer
// expect: a--: V(0)
// expect: tbl+1: tadd
// expect: 1+tbl: ERR arith op + on between 'integer' and 'table'
// expect: -tbl: tunm
// expect: tbl(3): tcall 3
// expect: typeof tbl: 5
// expect: typeof typeof tbl: integer
// expect: []+1: ERR arith op + on between 'array' and 'integer'
// expect: null+1: ERR arith op + on between 'null' and 'integer'
// expect: {}+{}: ERR arith op + on between 'table' and 'table'
// expect: -{}: ERR attempt to negate a table
// expect: -null: ERR attempt to negate a null
// expect: -"s": ERR attempt to negate a string
// expect: ~1.5: ERR attempt to perform a bitwise op on a float
// expect: 1.5&1: ERR bitwise op between 'float' and 'integer'
// expect: 1&1.5: ERR bitwise op between 'integer' and 'float'
// expect: "a"&1: ERR bitwise op between 'string' and 'integer'
// expect: 1<<null: ERR bitwise op between 'integer' and 'null'
// expect: "a"-1: ERR arith op - on between 'string' and 'integer'
// expect: 1-"a": ERR arith op - on between 'integer' and 'string'
// expect: true+1: ERR arith op + on between 'bool' and 'integer'
// expect: "a"+true: atrue
// expect: 1/0.0: inf
// expect: 1%0.0: -nan
// expect: -5%3: -2
// expect: 5%-3: 2
// expect: 5.5%2: 1.5
// expect: -5.5%2: -1.5
// expect: 7/2: 3
// expect: -7/2: -3
// expect: 7/2.0: 3.5
// expect: ++null: ERR arith op + on between 'null' and 'integer'
// expect: x++ str: s1
// expect: += str: s1
// expect: -= str: ERR arith op - on between 'string' and 'integer'
// expect: tbl.x++: 2
// expect: tbl.y++: ERR the index 'y' does not exist
// expect: arr[5]++: ERR the index '5' does not exist
