// Assignments with no meaning are compile errors (a script can catch them from compilestring):
// to the result of a postfix increment of a field or a global, a compound assignment to a
// local's postfix increment, '++' of base, and '=' onto an operator's result whose left operand
// is not a local or whose right operand is a field, a global or an outer.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("local t = {x = 1}; t.x++ = 7"))                  // expect: error: can't assign expression
p(run("local a = [1]; a[0]++ = 2"))                     // expect: error: can't assign expression
p(run("x <- 1; x++ = 9"))                               // expect: error: can't assign expression
p(run("local a = 1; a++ += 5"))                         // expect: error: can't assign expression
p(run("base++"))                                        // expect: error: can't '++' or '--' an expression
p(run("base.x++"))                                      // expect: error: can't '++' or '--' an expression
p(run("local a = 1, b = 2; a + b += 5"))                // expect: error: can't assign expression
p(run("local t = {x = 1}, a = 3; a * t.x = 5"))         // expect: error: can't assign expression
p(run("local t = {x = 1}, a = 3; t.x * a = 5"))         // expect: error: can't assign expression
p(run("x <- 1; local a = 2; x + a = 5"))                // expect: error: can't assign expression
p(run("x <- 1; local a = 2; a + x = 5"))                // expect: error: can't assign expression
p(run("local a = 1; a + ::print = 9"))                  // expect: error: can't assign expression
p(run("local a = 1; return function() { 1 + a = 5 }"))  // expect: error: can't assign expression
