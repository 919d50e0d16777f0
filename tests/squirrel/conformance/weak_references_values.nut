// weakref() of a string is a weak reference as of any object (numbers and bools give themselves);
// a slot holding a weak reference reads as its object, rawget and foreach included.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
foreach (v in [1, 1.5, true, "str"]) {
  local w = v.weakref()
  t("weakref " + typeof v, @() typeof w + " " + w.ref() + " " + typeof w.ref())
}
t("null weakref", @() typeof null.weakref)
local s = "abc"
local ws = s.weakref()
t("ws == ws2", @() ws == s.weakref())
local tb = {}
t("tb weak same", @() tb.weakref() == tb.weakref())
local holder = { w = ws, i = (5).weakref() }
t("holder.w", @() typeof holder.w + " " + holder.w)
t("holder.i", @() typeof holder.i + " " + holder.i)
t("rawget w", @() typeof holder.rawget("w"))
t("rawget i", @() typeof holder.rawget("i"))
local arr = [ws, (2).weakref()]
t("arr[0]", @() typeof arr[0])
foreach (x in arr) print("foreach " + typeof x + "\n")
t("arr top", @() typeof arr.top())
t("weak.ref of table", function() { local q = {a=1}; local w = q.weakref(); return typeof w.ref() + " " + w.ref().a })
t("dead in table", function() { local h = { w = {}.weakref() }; return typeof h.w })
t("weakref of weakref", function() { local q = {}; local w = q.weakref(); local w2 = w.weakref(); return typeof w2 + " " + (w2 == w) + " " + typeof w2.ref() })
t("weakref tostring", function() { local w = (5).weakref(); return w.tostring() })
t("weakref typeof", function() { local w = (5).weakref(); return typeof w })
t("weak compare", function() { local q = {}; local w = q.weakref(); return (w == q) + " " + (w.ref() == q) })
t("weak local arith", function() { local w = (5).weakref(); return w + 1 })
t("weak in table arith", function() { local h = {w = (5).weakref()}; return h.w + 1 })
t("class member weak", function() { local C = class { w = null }; local c = C(); c.w = (7).weakref(); return typeof c.w })
t("static weak", function() { local C = class { static w = (8).weakref() }; return typeof C.w })
t("outer weak", function() { local w = (9).weakref(); return (@() typeof w)() })
t("generator weak", function() { local w = (9).weakref(); local g = (function() { yield w })(); return typeof resume g })
t("call arg weak", function() { local w = (9).weakref(); return (@(a) typeof a)(w) })
t("getref", function() { local h = { w = (10).weakref() }; return h.rawget("w").ref() })
local tt = {}
local wt = tt.weakref()
tt = null
print("released: " + typeof wt.ref() + "\n")
local s = "dyn" + 1
local wsx = s.weakref()
print("string alive: " + wsx.ref() + "\n")
s = null
print("string released: " + typeof wsx.ref() + "\n")
// expect: weakref integer: ERR the index 'ref' does not exist
// expect: weakref float: ERR the index 'ref' does not exist
// expect: weakref bool: ERR the index 'ref' does not exist
// expect: weakref string: weakref str string
// expect: null weakref: ERR the index 'weakref' does not exist
// expect: ws == ws2: true
// expect: tb weak same: true
// expect: holder.w: string abc
// expect: holder.i: integer 5
// expect: rawget w: string
// expect: rawget i: integer
// expect: arr[0]: string
// expect: foreach string
// expect: foreach integer
// expect: arr top: integer
// expect: weak.ref of table: table 1
// expect: dead in table: table
// expect: weakref of weakref: weakref false weakref
// expect: weakref tostring: 5
// expect: weakref typeof: integer
// expect: weak compare: false true
// expect: weak local arith: 6
// expect: weak in table arith: 6
// expect: class member weak: integer
// expect: static weak: integer
// expect: outer weak: integer
// expect: generator weak: integer
// expect: call arg weak: integer
// expect: getref: ERR the index 'ref' does not exist
// expect: released: null
// expect: string alive: dyn1
// expect: string released: null
