// Keys compare by type and bits: 1 and 1.0, 0.0 and -0.0 are different keys and a NaN is a key
// like any other; assigning to the null key does nothing, adding it is refused.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local q = {}, nan = 0.0 / 0.0
t("set null", function() { q[null] = 1; return q.len() })
t("newslot nan", function() { q[nan] <- 1; return q.len() })
t("get nan", @() q[nan])
t("in nan", @() nan in q)
t("newslot nan again", function() { q[nan] <- 2; return q.len() })
foreach (k, v in q) print("k=" + k + " v=" + v + "\n")
t("delete nan", @() delete q[nan])
q = {}
q[0.0] <- "zero"
t("q[-0.0]", @() q[-0.0])
q[-0.0] <- "negzero"
q[1] <- "int1"
t("q[1.0]", @() q[1.0])
q[2.0] <- "float2"
t("q[2]", @() q[2])
t("len", @() q.len())
t("in", @() (1.0 in q) + " " + (2 in q) + " " + (2.0 in q))
// expect: set null: 0
// expect: newslot nan: 1
// expect: get nan: 1
// expect: in nan: true
// expect: newslot nan again: 1
// expect: k=-nan v=2
// expect: delete nan: 2
// expect: q[-0.0]: ERR the index '-0' does not exist
// expect: q[1.0]: ERR the index '1' does not exist
// expect: q[2]: ERR the index '2' does not exist
// expect: len: 4
// expect: in: false false true
