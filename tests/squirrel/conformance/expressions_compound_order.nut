// Compound assignment runs its right side before it reads the target; the value of an
// assignment or increment of a field is usable as any other value (an argument, an operand).
function p(v) { print(v + "\n"); }
local t = {x = 3}
t.x *= (t.x -= 1)
p(t.x)                      // expect: 4
x <- 3
x *= (x -= 1)
p(x)                        // expect: 4
local a = [3]
a[0] *= (a[0] -= 1)
p(a[0])                     // expect: 4
local o = 3
p((function() { o *= (o -= 1); return o })())  // expect: 4
local l = 3
l *= (l -= 1)
p(l)                        // expect: 4
t.x = 3
t.x += t.x++
p(t.x)                      // expect: 7
local arr = [4, 5, 6], b = -2
t.x = 1
p(arr[2] = (t.x -= b))      // expect: 3
p(-(arr[0]++) + " " + arr[0])  // expect: -4 5
p((t.x++) + " " + (++t.x) + " " + t.x)  // expect: 3 5 5
local args = function(...) { local s = ""; foreach (v in vargv) s += v + " "; return s }
p(args(arr[1] = 7, t.x += 1, arr[0]++, ++arr[0], t.y <- 9) + "|")  // expect: 7 6 5 7 9 |
// An operator's result computed from a local on its left is a temporary that '=' may
// overwrite: the expression's value is the assigned one, the operands do not change.
local m = 1, n = 2
p((m + n = 5) + " " + m + " " + n)  // expect: 5 1 2
p((m < n = 6) + " " + (m || n = 7))  // expect: 6 7
p((m * n + 1 = 8) + " " + (m + n++ = 9) + " " + m + " " + n)  // expect: 8 9 1 3
