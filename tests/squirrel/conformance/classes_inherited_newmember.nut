// _inherited runs with the new class as this and its attributes; _newmember hears of the members
// of class bodies (and of newmember()) only, not of <- on a finished class.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class B {
  function _inherited(attrs) { ::print("_inherited this=" + (this == B) + " arg=" + typeof attrs + " " + (attrs == null ? "null" : attrs.len()) + " vargv?\n") }
  function _newmember(idx, val, attrs, isstatic) { ::print("_newmember " + idx + " " + typeof val + " attrs=" + typeof attrs + " static=" + isstatic + " this=" + (this == B) + "\n"); this.rawset(idx, val) }
}
class D extends B { x = 1; function m() {} static s = 3 }
t("D.x", @() D.x)
t("D.m", @() typeof D.m)
t("D.s", @() D.s)
class D2 extends B </ attr = "class" /> { </ a = 1 /> y = 2 }
D.z <- 5
t("D.z", @() D.z)
D.rawset("w", 6)
t("D.w", @() D.w)
class D3 extends B { constructor() {} }
class E {
  function _newmember(idx, val, attrs, isstatic) { ::print("E._newmember " + idx + "\n") }
  a = 1
}
t("E.a", @() E.a)
E.b <- 2
t("E.b", @() E.b)
class F { function _inherited(...) { ::print("F._inherited n=" + vargv.len() + " this=" + typeof this + "\n"); return 5 } }
class G extends F {}
class H extends G {}
class I { function _inherited(a) { throw "inh" } }
t("inherit throws", function() { class J extends I {} })
class K { function _newmember(i, v, a, s) { ::print("K._newmember " + i + " " + (v == null) + "\n") } }
K.q <- null
t("K.q", @() K.q)
t("getattributes", @() D2.getattributes(null).attr + " " + D2.getattributes("y").a)
// expect: _inherited this=false arg=null null vargv?
// expect: _newmember x integer attrs=null static=false this=false
// expect: _newmember m function attrs=null static=false this=false
// expect: _newmember s integer attrs=null static=true this=false
// expect: D.x: 1
// expect: D.m: function
// expect: D.s: 3
// expect: _inherited this=false arg=table 1 vargv?
// expect: _newmember y integer attrs=table static=false this=false
// expect: D.z: 5
// expect: D.w: 6
// expect: _inherited this=false arg=null null vargv?
// expect: _newmember constructor function attrs=null static=false this=false
// expect: E._newmember a
// expect: E.a: ERR the index 'a' does not exist
// expect: E.b: 2
// expect: F._inherited n=1 this=class
// expect: F._inherited n=1 this=class
// expect: inherit throws: ERR inh
// expect: K.q: (null : 0x(nil))
// expect: getattributes: ERR the index 'a' does not exist
