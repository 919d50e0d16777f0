// Table delegates: lookups fall through to the parent chain; `in` sees the own slots only.
function p(v) { print(v + "\n"); }

Entity <- { function DoStuff() { return _name; } }
local newentity = { _name = "I'm the new entity" }
p(newentity.setdelegate(Entity) == newentity) // expect: true
p(newentity.DoStuff())                  // expect: I'm the new entity
p(newentity.getdelegate() == Entity)    // expect: true
p("DoStuff" in newentity)               // expect: false
p(newentity.rawin("DoStuff"))           // expect: false

local grand = { level = "grand" }
local parent = { pmethod = @() "parent" }.setdelegate(grand)
local child = {}.setdelegate(parent)
p(child.level)                          // expect: grand
p(child.pmethod())                      // expect: parent
child.level <- "own"
p(child.level + " " + grand.level)      // expect: own grand
local cl = clone child
p(cl.getdelegate() == parent)           // expect: true
p(cl.level)                             // expect: own
child.setdelegate(null)
p(child.getdelegate() == null)          // expect: true
p("pmethod" in child)                   // expect: false
p(child.len())                          // expect: 1
local weird = { len = @() "shadow" }
p(weird.len())                          // expect: shadow
p({}.getdelegate() == null)             // expect: true
