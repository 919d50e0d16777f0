// Where a statement has to end with ';', a line break or '}': only in a list of statements (a
// block, a case, the program) and as the body of an if or else. Loop and try bodies run on into
// what follows, and a statement that ends in '}' needs nothing more.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
p(run("local x = 1; do x++ while (x < 5); return x"))                     // expect: 5
p(run("local x = 1; do x++ while (x < 5) return x"))                      // expect: error: end of statement expected (; or lf)
p(run("local x = 1; do x++; while (x < 5); return x"))                    // expect: error: expected 'while'
p(run("local x = 0; do while (x < 2) x++ while (0); return x"))           // expect: 2
p(run("local x = 0; do for (;x < 2;) x++ while (0); return x"))           // expect: 2
p(run("local x = 0; do foreach (a in [1, 2]) x++ while (0); return x"))   // expect: 2
p(run("local x = 0; do try x++ catch (e) x-- while (0); return x"))       // expect: 1
p(run("local x = 0; do try x++; catch (e) x-- while (0); return x"))      // expect: error: expected 'catch'
p(run("local x = 0; do local y = 1 while (0); return x"))                 // expect: 0
p(run("local x = 0; do const C = 1 while (0); return x"))                 // expect: error: end of statement expected (; or lf)
p(run("local x = 0; do x++, x++ while (0); return x"))                    // expect: 2
p(run("do return 7 while (0)"))                                           // expect: 7
p(run("local x = 0; do if (x) x++ while (0); return x"))                  // expect: error: end of statement expected (; or lf)
p(run("local x = 0; do if (x) x++; else x-- while (0); return x"))        // expect: error: end of statement expected (; or lf)
p(run("local x = 0; if (x) x++ else x--; return x"))                      // expect: error: end of statement expected (; or lf)
p(run("local x = 0; if (x) x++; else x--; return x"))                     // expect: -1
p(run("local x = 0; if (1) {x = 1}; else x = 2; return x"))               // expect: error: expression expected
p(run("local x = 0; try { x++ }; catch (e) {} return x"))                 // expect: error: expected 'catch'
p(run("local x = 0; do {} while (0) return x"))                           // expect: error: end of statement expected (; or lf)
p(run("local t = {} return t.len()"))                                     // expect: 0
p(run("local f = function() {} return typeof f"))                         // expect: function
p(run("local a = [1] return a.len()"))                                    // expect: error: end of statement expected (; or lf)
p(run("local x = 1 local y = 2"))                                         // expect: error: end of statement expected (; or lf)
p(run("local x = 0; x++ x++"))                                            // expect: error: end of statement expected (; or lf)
p(run("try x <- 1 catch (e) x <- 2 return x"))                             // expect: error: end of statement expected (; or lf)
p(run("local x = 0; switch (x) { case 0: x++ default: x-- } return x"))   // expect: error: end of statement expected (; or lf)
p(run("local x = 0; switch (x) { case 0: x++; default: x-- } return x"))  // expect: 0
p(run("local x = 1 ; ; ; return x"))                                      // expect: 1
// A line break inside a comment does not end a statement.
p(run("local x = 1 /*\n*/ local y = 2"))                                  // expect: error: end of statement expected (; or lf)
p(run("local x = 1\n/* a\n */ local y = 2; return y"))                    // expect: 2
p(run("local x = 1\nx /*\n*/ ++; return x"))                              // expect: 2
p(run("local x = 1 /*\n*/ ++x; return x"))                                // expect: error: can't '++' or '--' an expression
// The comma operator: in expression statements, conditions, return, yield and throw; the last
// part is the value.
p(run("local x = 0; x++, x++; return x"))                                 // expect: 2
p(run("local x = 0; x = 1, 2; return x"))                                 // expect: 1
p(run("local x = 0; if (x++, x) return \"t\" + x"))                       // expect: t1
p(run("local x = 0; while (x++, x < 3) ; return x"))                      // expect: 3
p(run("local x = 0; switch (x++, x) { case 1: return \"one\" }"))         // expect: one
p(run("local x = 0; return x++, x + 5"))                                  // expect: 6
p(run("try { throw 1, 2 } catch (e) return e"))                           // expect: 2
p(run("local g = (function() { yield 1, 2 })(); return resume g"))        // expect: 2
p(run("local x = 1, 2"))                                                  // expect: error: expected 'IDENTIFIER'
p(run("local a = [1, 2, 3]; return a[0, 1]"))                             // expect: error: expected ']'
p(run("foreach (i in [1], [2]) ;"))                                       // expect: error: expected ')'
// Arguments of a call need no commas between them; table and array literals neither.
function count(...) { return vargv.len() }
p(count(1 2 3))             // expect: 3
p(count(1 -2))              // expect: 1
p(count(1
    2))                     // expect: 2
p(count("a" "b" {a = 1} @() 0 3))  // expect: 5
p([1 2 3].len())            // expect: 3
p({a = 1 b = 2}.b)          // expect: 2
p(run("return count(1,,2)"))   // expect: error: expression expected
p(run("return count(,1)"))     // expect: error: expression expected
p(run("return count(1 2,)"))   // expect: error: expression expected, found ')'
p(run("return count(1;2)"))    // expect: error: expression expected
p(run("function f(a b) {}"))   // expect: error: expected ')' or ','
p(run("local t = {a = 1; b = 2}"))  // expect: error: expected 'IDENTIFIER'
p(run("local a = [1; 2]"))     // expect: error: expression expected
p(run("return [1, 2,].len()")) // expect: 2
