// The errors of reading, writing, adding and deleting slots on every kind of value; a key shows
// by value when it is a number or a string, else by type.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local a = [1, 2, 3]
foreach (k in [-1, 3, 1.5, "x", null, true, 2147483647]) t("a[" + k + "]", @() a[k])
t("set a[3]", function() { a[3] = 1 })
t("set a[-1]", function() { a[-1] = 1 })
t("set a['x']", function() { a["x"] = 1 })
t("set a[1.5]", function() { a[1.5] = 9; return a[1] })
t("set a[null]", function() { a[null] = 1 })
t("newslot array", function() { a.x <- 1 })
t("delete array", function() { delete a[0] })
foreach (k in ["x", 1, 1.5, null, true, {}, [], -3, 1e20, -0.0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ab\x00cd"])
    t("table[" + typeof k + "]", @() {}[k])
t("table set x", function() { local q = {}; q.x = 1 })
t("table set 1", function() { local q = {}; q[1] = 1 })
t("table newslot null", function() { local q = {}; q[null] <- 1 })
t("table delete x", function() { local q = {}; delete q.x })
t("table delete 1", function() { local q = {}; delete q[1] })
t("table delete null", function() { local q = {}; delete q[null] })
t("global missing", @() nosuchglobal)
t("global set missing", function() { nosuchglobal = 1 })
local samples = [5, null, 1.5, true, "s", print, class {}, (class {})(), (function() { yield 1 })(), newthread(print), {}.weakref()]
foreach (v in samples) {
    t("get " + typeof v, @() v.x)
    t("get [0] " + typeof v, @() v[0])
    t("set " + typeof v, function() { v.x = 1 })
    t("newslot " + typeof v, function() { v.x <- 1 })
    t("delete " + typeof v, function() { delete v.x })
}
// expect: a[-1]: ERR the index '-1' does not exist
// expect: a[3]: ERR the index '3' does not exist
// expect: a[1.5]: 2
// expect: a[x]: ERR the index 'x' does not exist
// expect: a[(null : 0x(nil))]: ERR the index 'null' does not exist
// expect: a[true]: ERR the index 'bool' does not exist
// expect: a[2147483647]: ERR the index '2147483647' does not exist
// expect: set a[3]: ERR the index '3' does not exist
// expect: set a[-1]: ERR the index '-1' does not exist
// expect: set a['x']: ERR indexing array with string
// expect: set a[1.5]: 9
// expect: set a[null]: ERR indexing array with null
// expect: newslot array: ERR indexing array with string
// expect: delete array: ERR attempt to delete a slot from a array
// expect: table[string]: ERR the index 'x' does not exist
// expect: table[integer]: ERR the index '1' does not exist
// expect: table[float]: ERR the index '1.5' does not exist
// expect: table[null]: ERR the index 'null' does not exist
// expect: table[bool]: ERR the index 'bool' does not exist
// expect: table[table]: ERR the index 'table' does not exist
// expect: table[array]: ERR the index 'array' does not exist
// expect: table[integer]: ERR the index '-3' does not exist
// expect: table[float]: ERR the index '1.0000000200409e+20' does not exist
// expect: table[float]: ERR the index '-0' does not exist
// expect: table[string]: ERR the index 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' does not exist
// expect: table[string]: ERR the index 'ab' does not exist
// expect: table set x: ERR the index 'x' does not exist
// expect: table set 1: ERR the index '1' does not exist
// expect: table newslot null: ERR null cannot be used as index
// expect: table delete x: ERR the index 'x' does not exist
// expect: table delete 1: ERR the index '1' does not exist
// expect: table delete null: ERR the index 'null' does not exist
// expect: global missing: ERR the index 'nosuchglobal' does not exist
// expect: global set missing: ERR the index 'nosuchglobal' does not exist
// expect: get integer: ERR the index 'x' does not exist
// expect: get [0] integer: ERR the index '0' does not exist
// expect: set integer: ERR trying to set 'integer'
// expect: newslot integer: ERR indexing integer with string
// expect: delete integer: ERR attempt to delete a slot from a integer
// expect: get null: ERR the index 'x' does not exist
// expect: get [0] null: ERR the index '0' does not exist
// expect: set null: ERR trying to set 'null'
// expect: newslot null: ERR indexing null with string
// expect: delete null: ERR attempt to delete a slot from a null
// expect: get float: ERR the index 'x' does not exist
// expect: get [0] float: ERR the index '0' does not exist
// expect: set float: ERR trying to set 'float'
// expect: newslot float: ERR indexing float with string
// expect: delete float: ERR attempt to delete a slot from a float
// expect: get bool: ERR the index 'x' does not exist
// expect: get [0] bool: ERR the index '0' does not exist
// expect: set bool: ERR trying to set 'bool'
// expect: newslot bool: ERR indexing bool with string
// expect: delete bool: ERR attempt to delete a slot from a bool
// expect: get string: ERR the index 'x' does not exist
// expect: get [0] string: 115
// expect: set string: ERR trying to set 'string'
// expect: newslot string: ERR indexing string with string
// expect: delete string: ERR attempt to delete a slot from a string
// expect: get function: ERR the index 'x' does not exist
// expect: get [0] function: ERR the index '0' does not exist
// expect: set function: ERR trying to set 'function'
// expect: newslot function: ERR indexing function with string
// expect: delete function: ERR attempt to delete a slot from a function
// expect: get class: ERR the index 'x' does not exist
// expect: get [0] class: ERR the index '0' does not exist
// expect: set class: ERR trying to set 'class'
// expect: newslot class: (null : 0x(nil))
// expect: delete class: ERR attempt to delete a slot from a class
// expect: get instance: ERR the index 'x' does not exist
// expect: get [0] instance: ERR the index '0' does not exist
// expect: set instance: ERR the index 'x' does not exist
// expect: newslot instance: ERR class instances do not support the new slot operator
// expect: delete instance: ERR cannot delete a slot from instance
// expect: get generator: ERR the index 'x' does not exist
// expect: get [0] generator: ERR the index '0' does not exist
// expect: set generator: ERR trying to set 'generator'
// expect: newslot generator: ERR indexing generator with string
// expect: delete generator: ERR attempt to delete a slot from a generator
// expect: get thread: ERR the index 'x' does not exist
// expect: get [0] thread: ERR the index '0' does not exist
// expect: set thread: ERR trying to set 'thread'
// expect: newslot thread: ERR indexing thread with string
// expect: delete thread: ERR attempt to delete a slot from a thread
// expect: get null: ERR the index 'x' does not exist
// expect: get [0] null: ERR the index '0' does not exist
// expect: set null: ERR trying to set 'null'
// expect: newslot null: ERR indexing null with string
// expect: delete null: ERR attempt to delete a slot from a null
