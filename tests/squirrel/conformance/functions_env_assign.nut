// Assigning and adding names that are no locals: a slot of this as assignment to it does (an
// array, a class or a value without slots refuses), else an existing slot of the root table.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
g <- 1
class C { static s = 1; x = 1; static function sf() { g = 5; return g } static function sf2() { s = 9 } static function sf3() { nope = 1 } function m() { g = 7; return g } function m2() { nope = 1 } }
t("static set global", @() C.sf())
t("static set static", @() C.sf2())
t("static set missing", @() C.sf3())
t("method set global", @() C().m())
t("method set missing", @() C().m2())
function setg() { g = 11; return g }
t("array this", @() setg.call([1]))
t("int this", @() setg.call(3))
t("null this", @() setg.call(null))
function setm() { nope = 1 }
t("array this missing", @() setm.call([1]))
t("null this missing", @() setm.call(null))
t("table this missing", @() setm.call({}))
t("table this delegate", function() { local d = { nope = 0 }; local o = {}.setdelegate(d); setm.call(o); return d.nope + " " + o.len() })
local rootd = {}
t("root with delegate _set", function() { getroottable().setdelegate({ function _set(k, v) { ::print("root _set " + k + "\n") } }); try { setm.call({}) } catch (e) { getroottable().setdelegate(null); throw e } getroottable().setdelegate(null); return "ok" })
t("newslot env", function() { local o = {}; (function() { zz <- 1 }).call(o); return o.zz })
t("newslot env inst", function() { (function() { zz <- 1 }).call(C()) })
t("newslot env int", function() { (function() { zz <- 1 }).call(5) })
// expect: static set global: ERR trying to set 'class'
// expect: static set static: ERR trying to set 'class'
// expect: static set missing: ERR trying to set 'class'
// expect: method set global: 7
// expect: method set missing: ERR the index 'nope' does not exist
// expect: array this: ERR indexing array with string
// expect: int this: ERR trying to set 'integer'
// expect: null this: ERR trying to set 'null'
// expect: array this missing: ERR indexing array with string
// expect: null this missing: ERR trying to set 'null'
// expect: table this missing: ERR the index 'nope' does not exist
// expect: table this delegate: 1 0
// expect: root with delegate _set: ERR the index 'nope' does not exist
// expect: newslot env: 1
// expect: newslot env inst: ERR class instances do not support the new slot operator
// expect: newslot env int: ERR indexing integer with string
