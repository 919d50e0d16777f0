// clone copies tables, arrays and instances only (_cloned sees the original, the copy is this);
// foreach over an instance needs _nexti; the values foreach cannot iterate.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
function g() { yield 1 }
foreach (v in [1, 1.5, true, null, "s", print, g, g(), newthread(g), class {}, {}.weakref()]) {
  t("clone " + typeof v, @() typeof clone v)
}
local wr = [1].weakref()
local arr = [1]
local wr2 = arr.weakref()
t("clone weakref alive", @() typeof clone wr2)
class C { x = 1; y = [1]; function _cloned(orig) { ::print("_cloned orig.x=" + orig.x + " this.x=" + x + "\n"); x = 99 } }
local c = C()
c.x = 5
local c2 = clone c
t("clone inst", @() c2.x + " " + (c2.y == c.y) + " " + (c2 != c))
local d = { a = 1 }.setdelegate({ function _cloned(orig) { ::print("tbl _cloned " + orig.a + " " + this.a + "\n"); this.a = 7 } })
local d2 = clone d
t("clone tbl", @() d2.a + " " + d.a + " " + (d2.getdelegate() == d.getdelegate()))
class E { function _cloned(o) { throw "clonerr" } }
t("cloned throws", @() clone E())
t("clone array deep?", function() { local a = [[1]]; local b = clone a; return (a[0] == b[0]) + " " + (a != b) })
class F { x = 1; y = 2 }
t("foreach inst", function() { local s = ""; foreach (k, v in F()) s += k + "=" + v + " "; return s })
class G { _n = null; function _nexti(prev) { ::print("_nexti " + prev + "\n"); if (prev == null) return "a"; if (prev == "a") return "b"; return null } function _get(k) { return "val_" + k } }
t("foreach _nexti", function() { local s = ""; foreach (k, v in G()) s += k + "=" + v + " "; return s })
t("foreach _nexti 1 var", function() { local s = ""; foreach (v in G()) s += v + " "; return s })
local tn = {}.setdelegate({ function _nexti(p) { return p == null ? 0 : null } })
t("foreach tbl _nexti", function() { local s = ""; foreach (k, v in tn) s += k + "=" + v + " "; return s })
t("foreach int", function() { foreach (x in 5) {} })
t("foreach null", function() { foreach (x in null) {} })
t("foreach func", function() { foreach (x in print) {} })
t("foreach float", function() { foreach (x in 1.5) {} })
t("foreach bool", function() { foreach (x in true) {} })
t("foreach thread", function() { foreach (x in newthread(print)) {} })
t("foreach weakref", function() { local q = [1,2]; local w = q.weakref(); local s = ""; foreach (x in w) s += x; return s })
t("foreach gen", function() { local s = ""; foreach (i, x in g()) s += i + ":" + x; return s })
t("foreach gen dead", function() { local gg = g(); resume gg; resume gg; local s = "["; foreach (x in gg) s += x; return s + "]" })
// expect: clone integer: ERR cloning a integer
// expect: clone float: ERR cloning a float
// expect: clone bool: ERR cloning a bool
// expect: clone null: ERR cloning a null
// expect: clone string: ERR cloning a string
// expect: clone function: ERR cloning a function
// expect: clone function: ERR cloning a function
// expect: clone generator: ERR cloning a generator
// expect: clone thread: ERR cloning a thread
// expect: clone class: ERR cloning a class
// expect: clone null: ERR cloning a null
// expect: clone weakref alive: ERR cloning a weakref
// expect: _cloned orig.x=5 this.x=5
// expect: clone inst: 99 true true
// expect: tbl _cloned 1 1
// expect: clone tbl: 7 1 true
// expect: cloned throws: ERR clonerr
// expect: clone array deep?: true true
// expect: foreach inst: ERR _nexti failed
// expect: _nexti (null : 0x(nil))
// expect: _nexti a
// expect: _nexti b
// expect: foreach _nexti: a=val_a b=val_b 
// expect: _nexti (null : 0x(nil))
// expect: _nexti a
// expect: _nexti b
// expect: foreach _nexti 1 var: val_a val_b 
// expect: foreach tbl _nexti: 
// expect: foreach int: ERR cannot iterate integer
// expect: foreach null: ERR cannot iterate null
// expect: foreach func: ERR cannot iterate function
// expect: foreach float: ERR cannot iterate float
// expect: foreach bool: ERR cannot iterate bool
// expect: foreach thread: ERR cannot iterate thread
// expect: foreach weakref: ERR cannot iterate weakref
// expect: foreach gen: 0:1
// expect: foreach gen dead: []
