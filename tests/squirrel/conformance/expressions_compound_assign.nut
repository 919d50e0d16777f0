// Compound assignments and increments read and write through _get/_set, fields, array slots,
// globals and outers, with the errors of their operators and targets.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local d = {}.setdelegate({ function _get(k) { ::print("_get " + k + "\n"); return 10 } function _set(k, v) { ::print("_set " + k + "=" + v + "\n") } })
t("+= via meta", function() { d.x += 1; return d.len() })
t("++ via meta", function() { d.y++; return d.len() })
t("pre++ via meta", function() { return ++d.z })
t("post++ value", function() { return d.w++ })
class C { v = 1; function _get(k) { ::print("C._get " + k + "\n"); return 5 } function _set(k, v) { ::print("C._set " + k + "=" + v + "\n") } }
local c = C()
t("inst field +=", function() { c.v += 2; return c.v })
t("inst missing +=", function() { c.q += 2 })
t("inst missing ++", function() { return c.q++ })
t("array +=", function() { local a = [1]; a[0] += 5; return a[0] })
t("array oob +=", function() { local a = [1]; a[3] += 5 })
t("string += int", function() { local s = "a"; s += 1; return s })
t("table slot +=", function() { local q = { n = 1 }; q.n += 2; return q.n })
t("table missing +=", function() { local q = {}; q.n += 2 })
t("global +=", function() { ::gg <- 1; gg += 2; return gg })
t("global missing +=", function() { nog += 2 })
t("outer +=", function() { local o = 1; (function() { o += 5 })(); return o })
t("-= float", function() { local f = 1.5; f -= 1; return f })
t("*= str", function() { local s = "a"; s *= 2 })
t("/= int", function() { local x = 7; x /= 2; return x })
t("class static +=", function() { class K { static s = 1 } K.s += 1 })
t("++ on bool", function() { local b = true; b++ })
t("++ on float", function() { local b = 1.5; b++; return b })
t("-- on str", function() { local b = "s"; b-- })
// expect: _get x
// expect: _set x=11
// expect: += via meta: 0
// expect: _get y
// expect: _set y=11
// expect: ++ via meta: 0
// expect: _get z
// expect: _set z=11
// expect: pre++ via meta: 11
// expect: _get w
// expect: _set w=11
// expect: post++ value: 10
// expect: inst field +=: 3
// expect: C._get q
// expect: C._set q=7
// expect: inst missing +=: (null : 0x(nil))
// expect: C._get q
// expect: C._set q=6
// expect: inst missing ++: 5
// expect: array +=: 6
// expect: array oob +=: ERR the index '3' does not exist
// expect: string += int: a1
// expect: table slot +=: 3
// expect: table missing +=: ERR the index 'n' does not exist
// expect: global +=: 3
// expect: global missing +=: ERR the index 'nog' does not exist
// expect: outer +=: 6
// expect: -= float: 0.5
// expect: *= str: ERR arith op * on between 'string' and 'integer'
// expect: /= int: 3
// expect: class static +=: ERR trying to set 'class'
// expect: ++ on bool: ERR arith op + on between 'bool' and 'integer'
// expect: ++ on float: 2.5
// expect: -- on str: (null : 0x(nil))
