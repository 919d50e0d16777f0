// `in` sees own slots only; reading a table through its delegates takes the slots along the whole
// chain, then the built-in table methods, then each level's _get from the innermost out (a
// level's _get is a slot of its delegate and sees that level as this); an instance asks its _get
// before the built-in instance methods. Writes go to the chain's slot if one has the key, else
// to the _set of each level the same way; other metamethods are slots of the delegate itself.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local d = { x = 1, function _get(k) { ::print("_get " + k + "\n"); return "got " + k } }
local tb = {}.setdelegate(d)
t("x in tb", @() "x" in tb)
t("y in tb", @() "y" in tb)
t("len in tb", @() "len" in tb)
t("_get in tb", @() "_get" in tb)
t("tb.x", @() tb.x)
t("tb.y", @() tb.y)
t("tb.len", @() typeof tb.len)
t("tb.len()", @() tb.len())
t("tb.keys", @() tb.rawin("x"))
t("tb.tostring", @() typeof tb.tostring)
t("tb.rawget x", @() tb.rawget("x"))
local plain = {}
t("len in plain", @() "len" in plain)
t("len in array", @() "len" in [])
t("0 in array", @() 0 in [1])
t("5 in array", @() 5 in [1])
t("0 in string", @() 0 in "abc")
t("-1 in string", @() -1 in "abc")
t("len in string", @() "len" in "abc")
class C { x = 1; static s = 2; function m() {} function _get(k) { ::print("C._get " + k + "\n"); return 1 } }
local i = C()
t("x in C", @() "x" in C)
t("s in i", @() "s" in i)
t("m in i", @() "m" in i)
t("y in i", @() "y" in i)
t("getclass in i", @() "getclass" in i)
t("i.getclass", @() i.getclass() == C)
t("i.y", @() i.y)
t("i.tostring", @() typeof i.tostring)
t("x in 5", @() "x" in 5)
t("tofloat in 5", @() "tofloat" in 5)
t("x in null", @() "x" in null)
local ud = {}.setdelegate({ function _get(k) { throw null } })
t("throw null _get", @() ud.z)
t("throw null _get in", @() "z" in ud)
local dd = {}.setdelegate({}.setdelegate({ deep = "deep" }))
t("deep", @() dd.deep)
t("deep in", @() "deep" in dd)
local d2 = { y = "d2.y", function _get(k) { ::print("d2._get this=" + this.rawin("mark") + " " + k + "\n"); return "d2get " + k } }
local d1 = { mark = 1, function _get(k) { ::print("d1._get " + k + "\n"); return "d1get " + k } }.setdelegate(d2)
local tb = {}.setdelegate(d1)
t("tb.y", @() tb.y)
t("tb.z", @() tb.z)
t("tb.len", @() typeof tb.len)
t("tb.mark", @() tb.mark)
local e2 = { function _get(k) { ::print("e2._get this=" + this.rawin("mark") + " " + k + "\n"); return "e2get " + k } }
local e1 = { mark = 1 }.setdelegate(e2)
local tb2 = {}.setdelegate(e1)
t("tb2.z", @() tb2.z)
t("e1.z", @() e1.z)
// delegate that is not a table?
local cnt = 0
local f1 = { function _get(k) { cnt++; if (cnt > 3) throw "stop"; return this[k + "x"] } }
local tb3 = {}.setdelegate(f1)
t("tb3 recursion", @() tb3.a)
t("delegate _set", function() { local s = {}.setdelegate({ function _set(k, v) { ::print("_set " + k + "=" + v + "\n") } }); s.q = 1; return s.len() })
t("delegate _set existing in delegate", function() { local s = {}.setdelegate({ q = 0, function _set(k, v) { ::print("_set " + k + "=" + v + "\n") } }); s.q = 1; return s.len() })
t("delegate _newslot", function() { local s = {}.setdelegate({ function _newslot(k, v) { ::print("_newslot " + k + "=" + v + "\n") } }); s.q <- 1; return s.len() })
t("delegate _newslot existing", function() { local s = { q = 0 }.setdelegate({ function _newslot(k, v) { ::print("_newslot " + k + "=" + v + "\n") } }); s.q <- 1; return s.q })
t("delegate _delslot", function() { local s = { q = 0 }.setdelegate({ function _delslot(k) { ::print("_delslot " + k + "\n"); return "r" } }); local r = delete s.q; return r + " " + s.len() })
t("delegate _delslot missing", function() { local s = {}.setdelegate({ function _delslot(k) { ::print("_delslot " + k + "\n") } }); local r = delete s.q; return r + " " + s.len() })
t("nested _set chain", function() { local s = {}.setdelegate({}.setdelegate({ function _set(k, v) { ::print("deep _set " + k + "\n") } })); s.q = 1; return s.len() })
t("_set null key", function() { local s = {}.setdelegate({ function _set(k, v) { ::print("_set null\n") } }); s[null] = 1; return s.len() })
t("_get null key", function() { local s = {}.setdelegate({ function _get(k) { return "g" } }); return s[null] })
local e2 = { function _get(k) { ::print("e2._get this.mark=" + this.rawget("mark") + " " + k + "\n"); throw null } }
local e1 = { mark = "e1" }.setdelegate(e2)
local tb2 = { mark = "tb2" }.setdelegate(e1)
t("tb2.z", @() tb2.z)
local s2 = { function _set(k, v) { ::print("s2._set this.mark=" + this.rawget("mark") + " " + k + "\n") } }
local s1 = { mark = "s1" }.setdelegate(s2)
local st = { mark = "st" }.setdelegate(s1)
t("st.q=", function() { st.q = 1 })
local n2 = { function _newslot(k, v) { ::print("n2._newslot this.mark=" + this.rawget("mark") + " " + k + "\n") } }
local n1 = { mark = "n1" }.setdelegate(n2)
local nt = { mark = "nt" }.setdelegate(n1)
t("nt.q<-", function() { nt.q <- 1 })
local c2 = { function _call(o, a) { ::print("c2._call this.mark=" + this.rawget("mark") + " o.mark=" + o.mark + " " + a + "\n") } }
local c1 = { mark = "c1" }.setdelegate(c2)
local ct = { mark = "ct" }.setdelegate(c1)
t("ct()", function() { ct(5) })
local a2 = { function _add(o) { ::print("a2._add this.mark=" + this.rawget("mark") + "\n"); return 1 } function _tostring() { return "ts:" + this.rawget("mark") } function _typeof() { return "ty:" + this.rawget("mark") } }
local a1 = { mark = "a1" }.setdelegate(a2)
local at = { mark = "at" }.setdelegate(a1)
t("at+1", @() at + 1)
t("typeof", @() typeof at)
local g2 = { function _get(k) { ::print("g2._get this.mark=" + this.rawget("mark") + " " + k + "\n"); return "g2 " + k } }
local g1 = { mark = "g1", function _get(k) { ::print("g1._get " + k + "\n"); throw null } }.setdelegate(g2)
local gt = { mark = "gt" }.setdelegate(g1)
t("gt.z", @() gt.z)
local s2 = { function _set(k, v) { ::print("s2._set this.mark=" + this.rawget("mark") + " " + k + "\n") } }
local s1 = { mark = "s1", q = 0 }.setdelegate(s2)
local st = { mark = "st" }.setdelegate(s1)
t("st.q=", function() { st.q = 1; return st.len() + " " + s1.q })
local p1 = { mark = "p1", q = 0 }
local pt = { mark = "pt" }.setdelegate(p1)
t("pt.q= (delegate has q, no _set)", function() { pt.q = 1; return pt.len() + " " + p1.q })
local r2 = { q = 0 }
local r1 = { mark = "r1" }.setdelegate(r2)
local rt = { mark = "rt" }.setdelegate(r1)
t("rt.q= (grand delegate has q)", function() { rt.q = 1; return rt.len() + " " + r2.q })
local m1 = { function _set(k, v) { ::print("m1._set " + k + "\n"); throw null } }
local mt = {}.setdelegate(m1)
t("_set throw null", function() { mt.q = 1 })
local o1 = { function _set(k, v) { ::print("o1._set " + k + "\n"); return 5 } }
local ot = {}.setdelegate(o1)
t("_set return", function() { return (ot.q = 1) })
local ud = {}.setdelegate({ function _delslot(k) { throw null } })
t("_delslot throw null", function() { return delete ud.q })
class C { function _set(k, v) { ::print("C._set " + k + "\n"); throw null } function _get(k) { ::print("C._get " + k + "\n"); throw null } }
t("inst _set throw null", function() { C().q = 1 })
t("inst _get throw null", function() { return C().q })
class D { function _set(k, v) { ::print("D._set " + k + "\n"); return "r" } }
t("inst _set return", function() { return (D().q = 1) })
local cnt = 0
class E { x = 1; function _set(k, v) { ::print("E._set " + k + "\n") } }
t("inst _set existing field", function() { local e = E(); e.x = 2; return e.x })
t("_set in instance method env", function() { local e = E(); (function() { zz = 1 }).call(e) })
// expect: x in tb: false
// expect: y in tb: false
// expect: len in tb: false
// expect: _get in tb: false
// expect: tb.x: 1
// expect: _get y
// expect: tb.y: got y
// expect: tb.len: function
// expect: tb.len(): 0
// expect: tb.keys: false
// expect: tb.tostring: function
// expect: tb.rawget x: ERR the index doesn't exist
// expect: len in plain: false
// expect: len in array: false
// expect: 0 in array: true
// expect: 5 in array: false
// expect: 0 in string: true
// expect: -1 in string: true
// expect: len in string: false
// expect: x in C: true
// expect: s in i: true
// expect: m in i: true
// expect: y in i: false
// expect: getclass in i: false
// expect: C._get getclass
// expect: i.getclass: ERR attempt to call 'integer'
// expect: C._get y
// expect: i.y: 1
// expect: C._get tostring
// expect: i.tostring: integer
// expect: x in 5: false
// expect: tofloat in 5: false
// expect: x in null: false
// expect: throw null _get: ERR the index 'z' does not exist
// expect: throw null _get in: false
// expect: deep: deep
// expect: deep in: false
// expect: tb.y: d2.y
// expect: d2._get this=true z
// expect: tb.z: d2get z
// expect: tb.len: function
// expect: tb.mark: 1
// expect: e2._get this=true z
// expect: tb2.z: e2get z
// expect: e2._get this=true z
// expect: e1.z: e2get z
// expect: tb3 recursion: ERR stop
// expect: _set q=1
// expect: delegate _set: 0
// expect: delegate _set existing in delegate: 0
// expect: _newslot q=1
// expect: delegate _newslot: 0
// expect: delegate _newslot existing: 1
// expect: _delslot q
// expect: delegate _delslot: r 1
// expect: _delslot q
// expect: delegate _delslot missing: (null : 0x(nil)) 0
// expect: deep _set q
// expect: nested _set chain: 0
// expect: _set null key: 0
// expect: _get null key: g
// expect: e2._get this.mark=e1 z
// expect: tb2.z: ERR the index 'z' does not exist
// expect: s2._set this.mark=s1 q
// expect: st.q=: (null : 0x(nil))
// expect: nt.q<-: (null : 0x(nil))
// expect: ct(): ERR attempt to call 'table'
// expect: at+1: ERR arith op + on between 'table' and 'integer'
// expect: typeof: table
// expect: g2._get this.mark=g1 z
// expect: gt.z: g2 z
// expect: st.q=: 1 1
// expect: pt.q= (delegate has q, no _set): 1 1
// expect: rt.q= (grand delegate has q): 1 1
// expect: m1._set q
// expect: _set throw null: ERR the index 'q' does not exist
// expect: o1._set q
// expect: _set return: 1
// expect: _delslot throw null: ERR (null : 0x(nil))
// expect: C._set q
// expect: inst _set throw null: ERR the index 'q' does not exist
// expect: C._get q
// expect: inst _get throw null: ERR the index 'q' does not exist
// expect: D._set q
// expect: inst _set return: 1
// expect: inst _set existing field: 2
// expect: E._set zz
// expect: _set in instance method env: (null : 0x(nil))
