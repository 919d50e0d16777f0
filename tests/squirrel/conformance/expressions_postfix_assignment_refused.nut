// Assigning to the result of a postfix increment of a field or a global, a compound assignment
// to a local's postfix increment and '++' of base have no meaning; they are compile errors
// (a script can catch them from compilestring).
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("local t = {x = 1}; t.x++ = 7"))  // expect: error: can't assign expression
p(run("local a = [1]; a[0]++ = 2"))     // expect: error: can't assign expression
p(run("x <- 1; x++ = 9"))               // expect: error: can't assign expression
p(run("local a = 1; a++ += 5"))         // expect: error: can't assign expression
p(run("base++"))                        // expect: error: can't '++' or '--' an expression
p(run("base.x++"))                      // expect: error: can't '++' or '--' an expression
