// The order foreach visits table slots and class members in: it follows where each key sits in
// the table's node array, which depends on the key's hash, the order of inserts and deletes, and
// when the array is rebuilt. Object keys are left out: they hash by address.
function keys(t) {
    local s = ""
    foreach (k, v in t) {
        if (s != "") s += " "
        switch (typeof k) {
        case "string": s += k.len() > 8 ? k.slice(0, 3) + "~" + k.len() : text(k); break
        case "float": s += k + "f"; break
        default: s += k
        }
    }
    return s
}
function text(str) {
    local s = ""
    foreach (c in str) s += c >= 32 && c < 127 ? c.tochar() : "<" + (c & 0xFF) + ">"
    return s == "" ? "\"\"" : s
}
function build(list) {
    local t = {}
    foreach (k in list) t[k] <- 1
    return t
}
function steps(label, list) {
    local t = {}, s = label + ":"
    foreach (k in list) { t[k] <- 1; s += " [" + keys(t) + "]" }
    print(s + "\n")
}

// String keys, from a literal and one by one.
print(keys({a = 1, b = 2, c = 3}) + "\n")
print(keys(build(["a", "b", "c", "d", "e", "key", "x"])) + "\n")
print(keys(build(["name", "size", "type", "data", "offset", "length", "bank", "rom", "ram", "id"])) + "\n")
print(keys(build(["", "\x80", "\xff", "a\xffb", "\x7f\x80\x81\x82\x83"])) + "\n")
// Long strings share a hash when they differ only past the bytes that are hashed.
local long = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
print(keys(build([long + "-1", long + "-2", long + "-3", "x", long + "-4"])) + "\n")
print(keys(build([long + long + "a", "y", long + long + "b", "z"])) + "\n")
// expect: a c b
// expect: a x c b e d key
// expect: type ram rom length id data size offset name bank
// expect: "" <128> a<255>b <255> <127><128><129><130><131>
// expect: x 012~64 012~64 012~64 012~64
// expect: y 012~125 z 012~125

// Integer keys: the low bits place them; collisions take the highest free node and an occupant
// outside its own main position is moved out.
print(keys(build([9, 8, 7, 6, 5, 4, 3, 2, 1, 0])) + "\n")
print(keys(build([3, 1, 2, 100, -1])) + "\n")
print(keys(build([5, 3, 17, 1, 33, 2])) + "\n")
print(keys(build([-2147483647 - 1, 2147483647, -5, 65536, 4096])) + "\n")
steps("chain", [1, 17, 33, 49, 65, 81])
steps("moved", [1, 9, 17, 2, 3])
steps("grow", [1, 8, 15, 22, 29, 36, 43, 50, 57, 64])
// expect: 0 1 2 3 4 5 6 7 8 9
// expect: 1 2 3 100 -1
// expect: 1 2 3 5 33 17
// expect: -2147483648 -5 4096 65536 2147483647
// expect: chain: [1] [1 17] [1 33 17] [49 17 33 1] [49 65 17 33 1] [49 81 65 17 33 1]
// expect: moved: [1] [1 9] [1 17 9] [17 2 9 1] [17 2 3 9 1]
// expect: grow: [1] [8 1] [8 1 15] [8 1 22 15] [8 1 29 22 15] [8 1 36 29 22 15] [8 1 43 36 29 22 15] [1 50 36 22 8 43 29 15] [1 50 36 22 8 57 43 29 15] [64 1 50 36 22 8 57 43 29 15]

// Floats place by their truncated value (NaN and out of range like the integer minimum), bools as
// 0 and 1; 1 and 1.0 are two keys.
print(keys(build([1.5, 2.5, 3.5])) + "\n")
print(keys(build([3, 1e20, 2, -3e9])) + "\n")
print(keys(build([true, false, 1, 0, 1.0, 0.0, -0.0])) + "\n")
print(keys(build([7, "7", 7.5, "a", 5.0, true])) + "\n")
// expect: 1.5f 2.5f 3.5f
// expect: 1e+20f 2 3 -3e+09f
// expect: false true -0f 0f 1f 1 0
// expect: a true 7 5f 7 7.5f

// Deleting leaves the other nodes where they are, until the array is rebuilt: when a delete leaves
// it at most 1/4 or over 3/4 full, or when the cursor for collisions runs out.
local t = build([1, 9, 17, 25]); local s = keys(t)
delete t[1]; s += " | " + keys(t); delete t[17]; s += " | " + keys(t)
t[4] <- 1; t[5] <- 1; s += " | " + keys(t); t[6] <- 1; s += " | " + keys(t)
print(s + "\n")
t = build([1, 2, 3, 4]); delete t[4]; t[0] <- 1; t[8] <- 1; t[16] <- 1; t[24] <- 1; s = keys(t)
delete t[1]; s += " | " + keys(t); t[1] <- 1; s += " | " + keys(t)
print(s + "\n")
t = build([1, 9, 17, 25]); s = ""
foreach (k in [33, 41, 49, 57]) { t[k] <- 1; delete t[k]; s += " | " + keys(t) }
print(s + "\n")
t = build([0, 16, 32, 48, 1, 2]); delete t[0]; s = keys(t); t[64] <- 1; s += " | " + keys(t)
print(s + "\n")
t = {}; for (local i = 0; i < 40; i++) t[i * 3] <- 1
for (local i = 0; i < 40; i++) if (i % 4) delete t[i * 3]
print(keys(t) + "\n")
t.clear(); foreach (k in [1, 5, 9, 13, 17, 21, 25, 29, 33]) t[k] <- 1
print(keys(t) + "\n")
// expect: 25 9 17 1 | 25 9 17 | 25 9 | 25 4 5 9 | 25 4 5 6 9
// expect: 0 1 2 3 24 16 8 | 0 2 3 24 8 16 | 0 1 2 3 24 8 16
// expect:  | 25 9 17 1 | 25 9 17 1 | 25 9 17 1 | 1 17 9 25
// expect: 1 2 16 32 48 | 64 1 2 16 32 48
// expect: 0 36 72 12 48 84 24 60 108 96
// expect: 1 5 9 33 29 25 13 21 17

// A literal is sized for its entries; clone keeps the node count and adds in iteration order.
print(keys({[1] = 1, [17] = 1, [33] = 1, [49] = 1, [65] = 1}) + " / " + keys(build([1, 17, 33, 49, 65])) + "\n")
print(keys({[5] = 1, [3] = 1, [17] = 1, [1] = 1, [33] = 1, [2] = 1}) + "\n")
t = build([1, 2, 3, 4]); delete t[4]; t[0] <- 1; t[8] <- 1; t[16] <- 1; t[24] <- 1
local c = clone t; s = keys(c); c[65] <- 1; s += " | " + keys(c)
print(s + "\n")
// expect: 1 65 49 33 17 / 49 65 17 33 1
// expect: 17 2 3 5 33 1
// expect: 0 1 2 3 8 16 24 | 0 1 2 3 8 24 16 65

// Class members in declaration order, methods and statics alike; a derived class starts from a
// copy of its base's members.
class Base { a = 1; c = 2; b = 3; function m() {} static s = 4 }
print(keys(Base) + "\n")
Base.d <- 5; Base.zz <- 6; Base.key <- 7
print(keys(Base) + "\n")
class Derived extends Base { e = 1; a = 9; constructor() {} }
print(keys(Derived) + "\n")
// expect: a c b m s
// expect: a s b d m c zz key
// expect: a s b e d con~11 m c zz key

// Changing a table inside foreach: the loop goes on from its node index in the current array.
t = build([0, 1, 2, 3, 4, 5]); s = ""
foreach (k, v in t) { s += k + " "; if (k < 40) t[k + 10] <- 1 }
print(s + "| " + keys(t) + "\n")
t = build([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]); s = ""
foreach (k, v in t) { s += k + " "; delete t[k] }
print(s + "| " + keys(t) + "\n")
t = {}; for (local i = 0; i < 10; i++) t[i * 3] <- 1
s = ""; foreach (k, v in t) { s += k + " "; if (k + 3 in t) delete t[k + 3] }
print(s + "| " + keys(t) + "\n")
// expect: 0 1 2 3 4 5 10 11 12 13 14 15 20 21 22 23 24 25 35 34 33 32 30 31 | 0 1 2 3 4 5 40 41 10 11 12 13 14 15 42 43 44 45 20 21 22 23 24 25 35 34 33 32 30 31
// expect: 0 1 2 3 4 5 6 7 | 8 9
// expect: 0 18 6 24 12 | 0 18 6 24 12

