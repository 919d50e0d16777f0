// _cmp decides between two objects of the same type (identity first: an object equals itself
// without a call); its result must be an integer and is what <=> yields. == never calls it.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local ret = 5, calls = 0
class C { function _cmp(o) { ++calls; return ret } }
local a = C(), b = C()
foreach (r in [5, -7, 0, 2147483647, 2.5, "x", null, true]) {
    ret = r
    t("ret " + typeof r, @() (a <=> b) + " " + (a < b) + " " + (a > b) + " " + (a >= b) + " " + (a == b))
}
calls = 0
t("self", @() (a <=> a) + " " + (a <= a) + " calls " + calls)
ret = 3
t("against null", @() (a <=> null) + " " + (null <=> a))
t("other type", @() a <=> 1)
local d = {}.setdelegate({ function _cmp(o) { return -3 } })
t("table delegate", @() (d <=> {}) + " " + (d <=> d))
t("plain left operand", @() ({} <=> d) != -3)
class E { function _cmp(o) { throw "cmperr" } }
t("throws", @() E() < E())
// expect: ret integer: 5 false true true false
// expect: ret integer: -7 true false false false
// expect: ret integer: 0 false false true false
// expect: ret integer: 2147483647 false true true false
// expect: ret float: ERR _cmp must return an integer
// expect: ret string: ERR _cmp must return an integer
// expect: ret null: ERR _cmp must return an integer
// expect: ret bool: ERR _cmp must return an integer
// expect: self: 0 true calls 0
// expect: against null: 1 -1
// expect: other type: ERR comparison between 'instance' and '1'
// expect: table delegate: -3 0
// expect: plain left operand: true
// expect: throws: ERR cmperr
