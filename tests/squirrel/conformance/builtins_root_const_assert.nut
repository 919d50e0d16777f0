// Base functions that swap the root and const tables, assert, and array()
// with a fill value.
function p(v) { print(v + "\n"); }

try { assert(1 == 2) } catch (e) { p(e) }                    // expect: assertion failed
// assert takes the condition alone: a message is one argument too many, even when it holds
try { assert(false, "custom message") } catch (e) { p(e) }   // expect: wrong number of parameters
try { assert(true, "never shown") } catch (e) { p(e) }       // expect: wrong number of parameters
assert(true)
p("passed")                   // expect: passed

local root = getroottable()
local replacement = { marker = "replacement" }
local previous = setroottable(replacement)
p(previous == root)           // expect: true
p(getroottable() == replacement) // expect: true
p(getroottable().marker)      // expect: replacement
p(setroottable(previous) == replacement) // expect: true
p(getroottable() == root)     // expect: true

const ORIGINAL = 5
local consts = getconsttable()
p(consts.ORIGINAL)            // expect: 5
local fresh = { SWAPPED = 7 }
p(setconsttable(fresh) == consts) // expect: true
p(getconsttable() == fresh)   // expect: true
p(compilestring("return SWAPPED * 2")()) // expect: 14
p(setconsttable(consts) == fresh) // expect: true
p(getconsttable().ORIGINAL)   // expect: 5

local filled = array(3, "z")
p(filled.len() + filled[0] + filled[2]) // expect: 3zz
p(array(0).len())             // expect: 0
p(array(2)[1] == null)        // expect: true
