// Class declarations: the name is an expression naming a slot (a global, a field, ::name), never
// a local; extends takes an expression; members are separated by nothing or ';', not ','; a
// constructor may be written with or without 'function', in classes and in tables.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("local t = {}; class t.A {} return typeof t.A"))                    // expect: class
p(run("local t = [{}]; class t[0].A {} return typeof t[0].A"))            // expect: class
p(run("local t = {}; class t[\"A\"] {} return typeof t.A"))               // expect: class
p(run("class ::A {} return typeof ::A"))                                  // expect: class
p(run("function f() { local t = {}; class t.A {} return t.A } return typeof f()"))  // expect: class
p(run("function f() { class Inner {} } f(); return typeof Inner"))        // expect: class
p(run("local A; class A {}"))                                             // expect: error: cannot create a class in a local with the syntax(class <local>)
p(run("local A = 1; return function() { class A {} }"))                   // expect: error: cannot create a class in a local with the syntax(class <local>)
p(run("class { }"))                                                       // expect: error: invalid class name
p(run("class A() {}"))                                                    // expect: error: invalid class name
p(run("class 1 {}"))                                                      // expect: error: invalid class name
p(run("const K = 1; class K {}"))                                         // expect: error: invalid class name
p(run("local c = class A {}"))                                            // expect: error: expected '{'
p(run("local c = class"))                                                 // expect: error: expected '{'
p(run("class B {} function f() { return B } class A extends f() { x = 1 } return A().x"))  // expect: 1
p(run("class B {} class A extends B + 1 {}"))                             // expect: error: arith op + on between 'class' and 'integer'
p(run("local t = {}; class t.A extends t {}"))                            // expect: error: trying to inherit from a table
p(run("return typeof class extends (class { y = 2 }) {}().y"))            // expect: integer
p(run("class A { x = 1 y = 2 } return A().y"))                            // expect: 2
p(run("class A { x = 1; y = 2; } return A().y"))                          // expect: 2
p(run("class A { x = 1, y = 2 }"))                                        // expect: error: expected 'IDENTIFIER'
p(run("class A { x }"))                                                   // expect: error: expected '='
p(run("class A { \"x\" = 1 }"))                                           // expect: error: expected 'IDENTIFIER'
p(run("class A { [1 + 1] = 3 } return A[2]"))                             // expect: 3
p(run("class A { local x = 1 }"))                                         // expect: error: expected 'IDENTIFIER'
p(run("class A { function() {} }"))                                       // expect: error: expected 'IDENTIFIER'
p(run("class A { function constructor(a) { x = a } x = 0 } return A(4).x"))  // expect: 4
p(run("class A { constructor(a) { x = a } x = 0 } return A(5).x"))        // expect: 5
p(run("class A { static function constructor() {} } return typeof A.constructor"))  // expect: function
p(run("class A { constructor = 1 }"))                                     // expect: error: expected '('
p(run("class A { constructor {} }"))                                      // expect: error: expected '('
p(run("local t = { constructor(a) { return a } }; return t.constructor(3)"))  // expect: 3
p(run("local t = { function constructor() { return 5 } }; return t.constructor()"))  // expect: 5
p(run("local t = { constructor = 1 }"))                                   // expect: error: expected '('
p(run("local t = { \"a\": 2, b = 3 }; return t.a + t.b"))                 // expect: 5
p(run("local t = { \"a\" = 2 }"))                                         // expect: error: expected ':'
p(run("local t = { a: 2 }"))                                              // expect: error: expected '='
// Attributes: a table between </ and />, with the same entry forms as a table.
p(run("class A { </ a = 1, b = 2 /> x = 1 } return A.getattributes(\"x\").b"))  // expect: 2
p(run("class A { </ a = 1 b = 2 /> x = 1 } return A.getattributes(\"x\").b"))   // expect: 2
p(run("class A { </ \"s\": 3 /> x = 1 } return A.getattributes(\"x\").s"))     // expect: 3
p(run("class A { </ [1] = 2 /> x = 1 } return A.getattributes(\"x\")[1]"))     // expect: 2
p(run("class A { </ a = 1; b = 2 /> x = 1 }"))                          // expect: error: expected 'IDENTIFIER'
p(run("class A { </ \"s\" = 2 /> x = 1 }"))                             // expect: error: expected ':'
p(run("class A { </ x /> y = 1 }"))                                       // expect: error: expected '='
p(run("class A { static </ a = 1 /> x = 1 }"))                            // expect: error: expected 'IDENTIFIER'
p(run("class A { </ a = 1 /> static function f() {} } return A.getattributes(\"f\").a"))  // expect: 1
p(run("class A </ /> {} return typeof A.getattributes(null)"))            // expect: table
// Function statements name a slot of this, or a path through it with '::'.
p(run("local f; function f() {} return typeof f"))                        // expect: null
p(run("f <- {}; function f::g() { return 4 } return f.g()"))              // expect: 4
p(run("f <- {}; function f.g() { return 4 }"))                            // expect: error: expected '('
p(run("function g() { local t = {}; function t::f() {} } g()"))           // expect: error: the index 't' does not exist
p(run("function ::f() {}"))                                               // expect: error: expected 'IDENTIFIER'
p(run("f <- {}; function f[\"g\"]() {}"))                                 // expect: error: expected '('
