// Function declarations: a local function's name is declared after its body, so the body does
// not see it; default parameters cannot be combined with '...'.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("local function f() { return typeof f } return f()"))               // expect: error: the index 'f' does not exist
p(run("local function f(n) { return n ? f(n - 1) : 0 } return f(3)"))      // expect: error: the index 'f' does not exist
p(run("f <- \"the global\"; local function f() { return f } return f()"))  // expect: the global
p(run("local f = function() { return typeof f }; return f()"))           // expect: string
p(run("local f; f = function(n) { return n ? f(n - 1) : \"down\" }; return f(3)"))  // expect: down
p(run("function g(n) { return n ? g(n - 1) : \"global\" } return g(2)"))  // expect: global
p(run("function f(a = 1, ...) {}"))                                       // expect: error: function with default parameters cannot have variable number of parameters
p(run("function f(a, b = 2, ...) {}"))                                    // expect: error: function with default parameters cannot have variable number of parameters
p(run("local f = @(a = 1, ...) a"))                                       // expect: error: function with default parameters cannot have variable number of parameters
p(run("function f(a, ...) { return a + vargv.len() } return f(1, 2, 3)")) // expect: 3
p(run("function f(..., a) {}"))                                           // expect: error: expected ')'
p(run("function f(a = 1, b) {}"))                                         // expect: error: expected '='
p(run("function f(a, a) { return a } return f(1, 2)"))                    // expect: 2
p(run("function f(a,) { return a } return f(4)"))                         // expect: 4
p(run("function f(a b) {}"))                                              // expect: error: expected ')' or ','
p(run("function f(1) {}"))                                                // expect: error: expected 'IDENTIFIER'
p(run("function f(this) {}"))                                             // expect: error: expected 'IDENTIFIER'
p(run("function (a) {}"))                                                 // expect: error: expected 'IDENTIFIER'
p(run("local x = function f(a) {}"))                                      // expect: error: expected '('
