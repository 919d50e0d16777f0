// The order <, <=, >, >= and <=> give: null below everything, numbers mixed as floats, strings as
// C compares bytes (the difference where they first differ), objects without _cmp by identity.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local tb = {}, a = {}, b = {}, x = [], y = []
class C {}
local c1 = C()
t("null<1", @() null < 1)
t("1<null", @() 1 < null)
t("null<=null", @() null <= null)
t("null<=>null", @() null <=> null)
t("null<=>tb", @() null <=> tb)
t("tb<=>null", @() tb <=> null)
t("null<=>false", @() null <=> false)
t("false<true", @() false < true)
t("true<=>false", @() true <=> false)
t("identity a b", @() (a < b) != (b < a) && (a <=> b) == -(b <=> a))
t("identity arrays", @() (x <=> y) == -(y <=> x))
t("same object", @() (a <=> a) + " " + (a <= a) + " " + (c1 <=> c1))
t("classes", @() (C <=> (class {})) != 0)
t("ints", @() (1 <=> 2) + " " + (2 <=> 1) + " " + (5 <=> 5))
t("mixed", @() (1 <=> 1.0) + " " + (1 <=> 1.5) + " " + (2.5 <=> 2) + " " + (16777217 <=> 16777216.0))
t("strings", @() ("a" <=> "b") + " " + ("abc" <=> "ab") + " " + ("ab" <=> "abc") + " " + ("B" <=> "a"))
t("bytes unsigned", @() "\xff" <=> "a")
t("stops at NUL", @() ("a\x00b" <=> "a\x00c") + " " + ("a\x00b" < "a\x00c") + " " + ("a\x00b" == "a\x00c"))
// expect: null<1: true
// expect: 1<null: false
// expect: null<=null: true
// expect: null<=>null: 0
// expect: null<=>tb: -1
// expect: tb<=>null: 1
// expect: null<=>false: -1
// expect: false<true: true
// expect: true<=>false: 1
// expect: identity a b: true
// expect: identity arrays: true
// expect: same object: 0 true 0
// expect: classes: true
// expect: ints: -1 1 0
// expect: mixed: 0 -1 1 0
// expect: strings: -1 99 -99 -31
// expect: bytes unsigned: 158
// expect: stops at NUL: 0 false false
