// Table constructors, slot access and removal, and the table default delegate.
function p(v) { print(v + "\n"); }

local t = {
  a = 1
  b = "two",
  [3] = "three",
  function add(x, y) { return x + y; },
  nested = { deep = true },
}
p(t.a)                        // expect: 1
p(t.b)                        // expect: two
p(t[3])                       // expect: three
p(t["a"])                     // expect: 1
p(t.add(2, 3))                // expect: 5
p(t.nested.deep)              // expect: true
p(t.len())                    // expect: 5
local j = { "id": 1, "name": "Foo", "tags": ["x", "y"] }
p(j.name + j.tags.len())      // expect: Foo2
p(j.id)                       // expect: 1

p(t.rawget("a"))              // expect: 1
p(t.rawset("c", 3) == null)   // expect: true
p(t.c)                        // expect: 3
p(t.rawin("c"))               // expect: true
p(t.rawdelete("c"))           // expect: 3
p(t.rawin("c"))               // expect: false
p(t.rawdelete("zzz") == null) // expect: true

local d = { test1 = 1234, deleteme = "now" }
delete d.test1
p(d.len())                    // expect: 1
p(delete d.deleteme)          // expect: now
p(d.len())                    // expect: 0
try { delete d.ghost; p("deleted") } catch (e) { p(e) } // expect: the index 'ghost' does not exist

local k = { [1] = "int", [1.5] = "float" }
p(k[1] + k[1.5])              // expect: intfloat
try { local n = {}; n[null] <- 1; p("stored") } catch (e) { p("null key refused") } // expect: null key refused
local alias = d
alias.shared <- 1
p(d.shared)                   // expect: 1
p(t.clear() == null)          // expect: true
p(t.len())                    // expect: 0
local c = clone j
c.id = 99
p(j.id + " " + c.id)          // expect: 1 99
c.tags.append("z")
p(j.tags.len())               // expect: 3
