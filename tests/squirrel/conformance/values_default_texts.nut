// The text of a value without its own: "(type : 0x" and the object's address, in tostring(),
// print and concatenation alike; null shows its null address. A _tostring that returns anything
// but a string leaves the default text.
function shape(s) {
    local i = s.find(" : 0x")
    if (i == null) return s
    local hex = s.slice(i + 5, -1)
    foreach (ch in hex) if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || ch == 'x' || ch == 'n' || ch == 'i' || ch == 'l' || ch == '(' || ch == ')')) return "bad " + s
    return s.slice(0, i + 5) + "<addr>" + s.slice(-1)
}
function f() {}
function g() { yield 1 }
class C {}
class S { function _tostring() { return "S!" } }
class N { function _tostring() { return 5 } }
local samples = [null, true, 1, 1.5, "s", {}, [], f, print, C, C(), g(), newthread(f), {}.weakref(), S(), N(),
                 {}.setdelegate({ function _tostring() { return "dd" } }),
                 {}.setdelegate({ function _tostring() { return null } }),
                 { function _tostring() { return "own slot" } }]
foreach (v in samples) print(shape(v == null ? "" + v : v.tostring()) + " | " + shape("" + v) + "\n")
print(null); print("\n")
print(shape(C().tostring())); print("\n")
local w = {}.setdelegate({ function _tostring() { throw "boom" } })
try { print("" + w) } catch (e) print("caught " + e + "\n")
// expect: (null : 0x<addr>) | (null : 0x<addr>)
// expect: true | true
// expect: 1 | 1
// expect: 1.5 | 1.5
// expect: s | s
// expect: (table : 0x<addr>) | (table : 0x<addr>)
// expect: (array : 0x<addr>) | (array : 0x<addr>)
// expect: (function : 0x<addr>) | (function : 0x<addr>)
// expect: (function : 0x<addr>) | (function : 0x<addr>)
// expect: (class : 0x<addr>) | (class : 0x<addr>)
// expect: (instance : 0x<addr>) | (instance : 0x<addr>)
// expect: (generator : 0x<addr>) | (generator : 0x<addr>)
// expect: (thread : 0x<addr>) | (thread : 0x<addr>)
// expect: (null : 0x<addr>) | (null : 0x<addr>)
// expect: S! | S!
// expect: (instance : 0x<addr>) | (instance : 0x<addr>)
// expect: dd | dd
// expect: (table : 0x<addr>) | (table : 0x<addr>)
// expect: (table : 0x<addr>) | (table : 0x<addr>)
// expect: (null : 0x(nil))
// expect: (instance : 0x<addr>)
// expect: caught boom
