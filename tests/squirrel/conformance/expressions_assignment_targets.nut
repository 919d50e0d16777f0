// What an assignment, '<-', '++' or delete may name: locals (this too), outers, fields and
// globals, but not a parenthesised expression, a prefix increment or anything of base.
// `local++ = v` stores v in the copy of the old value; `outer++ = v` stores it in the outer.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("this = 1; return this"))                                           // expect: 1
p(run("function f() { this = 5; return this } return f()"))              // expect: 5
p(run("this <- 1"))                                                       // expect: error: can't 'create' a local slot
p(run("this += 1"))                                                       // expect: error: arith op + on between 'table' and 'integer'
p(run("local a = 1; local r = (a++ = 5); return a + \" \" + r"))         // expect: 2 5
p(run("local a = 1; local r = (a-- = 9); return a + \" \" + r"))         // expect: 0 9
p(run("local a = 1; a++ <- 5"))                                           // expect: error: can't 'create' a local slot
p(run("local a = 1; return (function() { local r = (a++ = 3); return a + \" \" + r })()"))  // expect: 3 3
p(run("local a = 1; return (function() { a++ += 3; return a })()"))      // expect: 5
p(run("local a = 1; return (function() { a++ <- 3 })()"))                // expect: error: can't 'create' a local slot
p(run("local a = 1; ++a = 2"))                                            // expect: error: can't assign expression
p(run("local a = 1; -a = 2"))                                             // expect: error: can't assign expression
p(run("local a = 1; (a) = 2"))                                            // expect: error: can't assign expression
p(run("local a = 1; (a) += 5"))                                           // expect: error: can't assign expression
p(run("local a = 1; (a)++"))                                              // expect: error: can't '++' or '--' an expression
p(run("local a = 1; ++(a)"))                                              // expect: error: can't '++' or '--' an expression
p(run("local t = {x = 1}; (t.x) = 5"))                                    // expect: error: can't assign expression
p(run("local t = {x = 1}; (t.x) <- 5"))                                   // expect: error: can't assign expression
p(run("local t = {x = 1}; (t.x)++"))                                      // expect: error: can't '++' or '--' an expression
p(run("local t = {x = 1}; (t).x = 5; return t.x"))                        // expect: 5
p(run("x <- 1; (::x) = 2"))                                               // expect: error: can't assign expression
p(run("local t = {x = 1}; delete (t.x)"))                                 // expect: error: can't delete an expression
p(run("1 = 2"))                                                           // expect: error: can't assign expression
p(run("f() = 1"))                                                         // expect: error: can't assign expression
p(run("local a = 1; a <- 2"))                                             // expect: error: can't 'create' a local slot
p(run("local a; local r = (a = 1) + 1; return r"))                        // expect: 2
p(run("local a; local b = a = 3; return a + b"))                          // expect: 6
// A call of a parenthesised member passes no object of its own.
local t = { f = function() { return this == getroottable() } }
p(t.f())                    // expect: false
p((t.f)())                  // expect: true
p((t["f"])())               // expect: true
// delete takes a slot, not a variable.
p(run("local a = 1; delete a"))                                           // expect: error: cannot delete an (outer) local
p(run("local a = 1; return (function() { delete a })()"))                // expect: error: cannot delete an (outer) local
p(run("delete this"))                                                     // expect: error: cannot delete an (outer) local
p(run("delete 1"))                                                        // expect: error: can't delete an expression
p(run("local t = {x = 1}; local r = delete t.x; return r + \" \" + t.len()"))  // expect: 1 0
// base names the base class; it and its members cannot be written.
p(run("base = 1"))                                                        // expect: error: 'base' cannot be modified
p(run("base <- 1"))                                                       // expect: error: 'base' cannot be modified
p(run("base += 1"))                                                       // expect: error: 'base' cannot be modified
p(run("base.x = 1"))                                                      // expect: error: can't assign expression
p(run("base.x <- 1"))                                                     // expect: error: can't assign expression
p(run("base[\"x\"] = 1"))                                                 // expect: error: can't assign expression
class B { x = 1; function g() { return "g" } }
class C extends B { function f() { local q = base; return base.x + q.g() } }
p(C().f())                  // expect: 1g
