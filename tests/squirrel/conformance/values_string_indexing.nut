// Indexing a string: bytes as signed 8-bit values, a negative index counting from the end, a
// float index truncated; iterating gives the same values.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local s = "abc\xff\x80"
foreach (i in [0, 3, 4, -1, -2, -5, -6, 5, 100, 1.5, -1.5])
    t("s[" + i + "]", @() s[i])
t("s.len()", @() s["len"]())
foreach (k in ["foo", null, true, {}]) t("key " + typeof k, @() s[k])
foreach (i, c in "a\xff\x80\x7f") print(i + ":" + c + " ")
print("\n")
// expect: s[0]: 97
// expect: s[3]: -1
// expect: s[4]: -128
// expect: s[-1]: -128
// expect: s[-2]: -1
// expect: s[-5]: 97
// expect: s[-6]: ERR the index '-6' does not exist
// expect: s[5]: ERR the index '5' does not exist
// expect: s[100]: ERR the index '100' does not exist
// expect: s[1.5]: 98
// expect: s[-1.5]: -128
// expect: s.len(): 5
// expect: key string: ERR the index 'foo' does not exist
// expect: key null: ERR the index 'null' does not exist
// expect: key bool: ERR the index 'bool' does not exist
// expect: key table: ERR the index 'table' does not exist
// expect: 0:97 1:-1 2:-128 3:127 
