// Table default delegate: raw access that skips delegation, the methods it does not have, and
// swapping delegates.
function p(v) { print(v + "\n"); }

local log = []
local hooks = {
    inherited = "from delegate"
    _set = function(k, v) { log.append("set " + k); }
    _newslot = function(k, v) { log.append("newslot " + k); }
}
local t = { a = 1, b = 2 }
p(t.setdelegate(hooks) == t)  // expect: true
p(t.getdelegate() == hooks)   // expect: true
p(t.inherited)                // expect: from delegate
p(t.rawin("inherited"))       // expect: false
p(t.rawset("c", 3) == null)   // expect: true
p(t.rawget("c") + " " + log.len()) // expect: 3 0
t.rawset("a", 10)
p(t.rawget("a") + " " + log.len()) // expect: 10 0
p(t.rawdelete("b") + " " + t.rawin("b")) // expect: 2 false
p(t.len())                    // expect: 2
p(hooks.len())                // expect: 3

local u = { x = 1, y = 2, z = 3, w = 4 }
// no keys, values or filter: those names are looked up as the table's own slots
foreach (m in ["keys", "values", "filter"]) { try { u[m]; p(m + " found") } catch (e) { p(e) } }
// expect: the index 'keys' does not exist
// expect: the index 'values' does not exist
// expect: the index 'filter' does not exist
u.keys <- @() "own keys"
p(u.keys())                   // expect: own keys
delete u.keys

local first = { who = "first" }, second = { who = "second" }
local s = {}.setdelegate(first)
p(s.who)                      // expect: first
s.setdelegate(second)
p(s.who)                      // expect: second
s.setdelegate(null)
p(s.getdelegate() == null)    // expect: true
p(s.rawin("who"))             // expect: false
u.clear()
p(u.len())                    // expect: 0
