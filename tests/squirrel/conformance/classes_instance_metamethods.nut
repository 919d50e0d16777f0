// Metamethods of instances: _set and _get for members the class does not have (methods and
// statics read as they are, writes to them go to _set), _newslot, _delslot, and inheritance.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class C {
  x = 1
  static s = 2
  function m() { return "m" }
  function _set(k, v) { ::print("_set " + k + "\n"); return 1 }
  function _get(k) { ::print("_get " + k + "\n"); return "g" }
  function _newslot(k, v) { ::print("_newslot " + k + "\n") }
  function _delslot(k) { ::print("_delslot " + k + "\n"); return "d" }
}
local i = C()
t("set method", function() { i.m = 5; return typeof i.m })
t("set static", function() { i.s = 5; return i.s })
t("set field", function() { i.x = 5; return i.x })
t("set new", function() { i.q = 5; return i.q })
t("newslot", function() { i.q <- 5 })
t("delete", function() { return delete i.x })
t("delete missing", function() { return delete i.zz })
t("get method", @() typeof i.m)
t("get static", @() i.s)
t("C.x", @() C.x)
t("C.zz", @() C.zz)
t("in", @() ("q" in i) + " " + ("x" in i))
t("rawget missing", @() i.rawget("zz"))
t("instance typeof", @() typeof i)
class D extends C { y = 3 }
local d = D()
t("inherited _get", @() d.zz)
t("inherited _set", function() { d.zz = 1 })
t("D.m", @() d.m())
class E { function _get(k) { return k == "len" ? @() 42 : null } }
t("_get returning null", @() E().foo)
t("_get len", @() E().len())
// expect: _set m
// expect: set method: function
// expect: _set s
// expect: set static: 2
// expect: set field: 5
// expect: _set q
// expect: _get q
// expect: set new: g
// expect: _newslot q
// expect: newslot: (null : 0x(nil))
// expect: _delslot x
// expect: delete: d
// expect: _delslot zz
// expect: delete missing: d
// expect: get method: function
// expect: get static: 2
// expect: C.x: 1
// expect: C.zz: ERR the index 'zz' does not exist
// expect: in: false true
// expect: _get rawget
// expect: rawget missing: ERR attempt to call 'string'
// expect: instance typeof: instance
// expect: _get zz
// expect: inherited _get: g
// expect: _set zz
// expect: inherited _set: (null : 0x(nil))
// expect: D.m: m
// expect: _get returning null: (null : 0x(nil))
// expect: _get len: 42
