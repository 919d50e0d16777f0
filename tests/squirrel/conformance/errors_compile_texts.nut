// Texts of compile errors for missing or misplaced tokens.
function p(v) { print(v + "\n"); }
function compileError(src) {
    try { compilestring(src); return "compiles" } catch (e) { return e }
}
p(compileError("local x ="))                            // expect: expression expected
p(compileError("local x = 1 +"))                        // expect: expression expected
p(compileError("local"))                                // expect: expected 'IDENTIFIER'
p(compileError("local 5 = 1"))                          // expect: expected 'IDENTIFIER'
p(compileError("local x y"))                            // expect: end of statement expected (; or lf)
p(compileError("local x = 1 = 2"))                      // expect: can't assign expression
p(compileError("local function() {}"))                  // expect: expected 'IDENTIFIER'
p(compileError("local class A {}"))                     // expect: expected 'IDENTIFIER'
p(compileError("print(1"))                              // expect: expression expected
p(compileError("print(1,"))                             // expect: expression expected
p(compileError("local a = [1, 2"))                      // expect: expression expected
p(compileError("local t = { a = 1"))                    // expect: expected 'IDENTIFIER'
p(compileError("local t = { x }"))                      // expect: expected '='
p(compileError("local t = { 1 = 2 }"))                  // expect: expected 'IDENTIFIER'
p(compileError("local x = (1"))                         // expect: expected ')'
p(compileError("local x = a["))                         // expect: expression expected
p(compileError("local x = a."))                         // expect: expected 'IDENTIFIER'
p(compileError("local x = a.1"))                        // expect: expected 'IDENTIFIER'
p(compileError("local x = 1 ?"))                        // expect: expression expected
p(compileError("local x = 1 ? 2"))                      // expect: expected ':'
p(compileError("local x = 1 ? 2 :"))                    // expect: expression expected
p(compileError("if () {}"))                             // expect: expression expected
p(compileError("if 1 {}"))                              // expect: expected '('
p(compileError("if (1) else print(2)"))                 // expect: expression expected
p(compileError("if (1) print(1) else"))                 // expect: end of statement expected (; or lf)
p(compileError("if (1) print(1); else print(2); else print(3)"))  // expect: expression expected
p(compileError("while () {}"))                          // expect: expression expected
p(compileError("while (1"))                             // expect: expected ')'
p(compileError("do {}"))                                // expect: expected 'while'
p(compileError("do {} while"))                          // expect: expected '('
p(compileError("for () {}"))                            // expect: expression expected
p(compileError("for (x) {}"))                           // expect: expected ';'
p(compileError("for (local i = 0 i < 2; i++) {}"))      // expect: expected ';'
p(compileError("for (local i = 0; i < 2 i++) {}"))      // expect: expected ';'
p(compileError("for (local i = 0; i < 2; i++ {}"))      // expect: expected ')'
p(compileError("foreach (i in) {}"))                    // expect: expression expected
p(compileError("foreach (i : [1]) {}"))                 // expect: expected 'in'
p(compileError("foreach (i, v, w in [1]) {}"))          // expect: expected 'in'
p(compileError("foreach (local i in [1]) {}"))          // expect: expected 'IDENTIFIER'
p(compileError("foreach (i in [1], [2]) {}"))           // expect: expected ')'
p(compileError("switch (1) {"))                         // expect: expected '}'
p(compileError("switch (1) { print(1) }"))              // expect: expected '}'
p(compileError("switch (1) { case 1 print(1) }"))       // expect: expected ':'
p(compileError("switch (1) { case: print(1) }"))        // expect: expression expected
p(compileError("switch (1) { default print(1) }"))      // expect: expected ':'
p(compileError("switch (1) { default: print(1) case 2: print(2) }"))   // expect: end of statement expected (; or lf)
p(compileError("switch (1) { default: print(1) default: print(2) }"))  // expect: end of statement expected (; or lf)
p(compileError("switch (1) { case 1, 2: print(1) }"))   // expect: expected ':'
p(compileError("try {}"))                               // expect: expected 'catch'
p(compileError("try {} catch (e, f) {}"))               // expect: expected ')'
p(compileError("try {} catch () {}"))                   // expect: expected 'IDENTIFIER'
p(compileError("try {} catch e {}"))                    // expect: expected '('
p(compileError("try {} catch (e)"))                     // expect: expression expected
p(compileError("throw"))                                // expect: expression expected
p(compileError("throw;"))                               // expect: expression expected
p(compileError("break"))                                // expect: 'break' has to be in a loop block
p(compileError("continue"))                             // expect: 'continue' has to be in a loop block
p(compileError("switch (1) { case 1: continue }"))      // expect: 'continue' has to be in a loop block
p(compileError("while (1) { local f = function() { break } }"))  // expect: 'break' has to be in a loop block
p(compileError("function f("))                          // expect: expected 'IDENTIFIER'
p(compileError("function f(a"))                         // expect: expected ')' or ','
p(compileError("function 1() {}"))                      // expect: expected 'IDENTIFIER'
p(compileError("local f = @(a)"))                       // expect: expression expected
p(compileError("class A {"))                            // expect: expected 'IDENTIFIER'
p(compileError("class A { x = 1"))                      // expect: expected 'IDENTIFIER'
p(compileError("enum E {"))                             // expect: expected 'IDENTIFIER'
p(compileError("enum E { A"))                           // expect: expected 'IDENTIFIER'
p(compileError("const X ="))                            // expect: scalar expected : integer,float or string
p(compileError("const X = 1 + 2"))                      // expect: end of statement expected (; or lf)
p(compileError("const X = null"))                       // expect: scalar expected : integer,float or string
p(compileError("const X = -\"s\""))                     // expect: scalar expected : integer,float
p(compileError("const X = __LINE__"))                   // expect: scalar expected : integer,float or string
p(compileError("local __LINE__ = 1"))                   // expect: expected 'IDENTIFIER'
p(compileError("print(delete)"))                        // expect: expression expected
p(compileError("delete f()"))                           // expect: can't delete an expression
p(compileError("local x = ]"))                          // expect: expression expected
p(compileError("}"))                                    // expect: expression expected
// A function has 256 registers; locals and temporaries beyond them are refused.
local many = ""
for (local i = 0; i < 260; i++) many += "local a" + i + " = " + i + "\n"
p(compileError(many))                                   // expect: internal compiler error: too many locals
