// A name that is no local is a slot of `this` as indexing finds it (its delegate, _get and the
// type's built-in methods included), and failing that of the root table the same way (so the
// table built-in methods answer there too).
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
::weakref <- function() { return "global weakref" }
local tb = { a = 1, b = 2, function f() { return len() } function g() { return typeof weakref() } }
t("table method len", @() tb.f())
t("built-in before global", @() tb.g())
t("global at root", @() typeof weakref())
class C { x = 1; function m() { return len() } function n() { return getclass() } }
t("instance method len", @() C().m())
t("instance getclass", @() C().n() == C)
function plain() { return len() }
t("array this", @() plain.call([1, 2, 3]))
t("string this", @() plain.call("hello"))
t("integer this", @() plain.call(5))
function conv() { return tofloat() }
t("integer built-in", @() conv.call(5))
function missing() { return nosuch }
t("missing, integer this", @() missing.call(5))
t("missing, table this", @() missing.call({}))
local d = {}.setdelegate({ nosuch = "from delegate" })
local m = {}.setdelegate({ function _get(k) { return "from _get " + k } })
t("delegate this", @() missing.call(d))
t("_get this", @() missing.call(m))
::nosuch <- "root"
t("_get before root", @() missing.call(m))
t("delegate before root", @() missing.call(d))
t("root", @() missing.call({}))
// expect: table method len: 4
// expect: built-in before global: weakref
// expect: global at root: string
// expect: instance method len: ERR parameter 0 has an invalid type 'instance' ; expected: 'table'
// expect: instance getclass: true
// expect: array this: 3
// expect: string this: 5
// expect: integer this: ERR parameter 0 has an invalid type 'integer' ; expected: 'table'
// expect: integer built-in: 5
// expect: missing, integer this: ERR the index 'nosuch' does not exist
// expect: missing, table this: ERR the index 'nosuch' does not exist
// expect: delegate this: from delegate
// expect: _get this: from _get nosuch
// expect: _get before root: from _get nosuch
// expect: delegate before root: from delegate
// expect: root: root
