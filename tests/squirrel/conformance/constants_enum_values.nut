// Enum members without a value count 0, 1, 2 ... among themselves, whatever values the others
// have; an enum is only ever named with one of its members.
function p(v) { print(v + "\n"); }
function run(src) {
    try { return compilestring(src)() } catch (e) { return "error: " + e }
}
enum E { A, B = 10, C, D = 20, F }
p(E.A + " " + E.B + " " + E.C + " " + E.D + " " + E.F)  // expect: 0 10 1 20 2
enum G { A = 5, B, C }
p(G.A + " " + G.B + " " + G.C)                        // expect: 5 0 1
enum H { A = -3, B, C = "x", D, F = 1.5, I }
p(H.B + " " + H.D + " " + H.I)                        // expect: 0 1 2
enum J { A B C }
p(J.C)                                                // expect: 2
p(run("enum K { A } return typeof K"))                // expect: error: expected '.'
p(run("enum K { } return typeof K"))                  // expect: error: expected '.'
p(run("enum K { A } local x = K"))                    // expect: error: expected '.'
p(run("enum K { A } return K[\"A\"]"))                // expect: error: expected '.'
p(run("enum K { A } return K.B"))                     // expect: error: invalid constant [K.B]
p(run("enum K { A = 1 } K.A = 2"))                    // expect: error: can't assign expression
p(run("enum K { A = 1 } return K.A++"))               // expect: error: can't '++' or '--' an expression
p(run("enum K { A; B }"))                             // expect: error: expected 'IDENTIFIER'
p(run("enum K { A,, B }"))                            // expect: error: expected 'IDENTIFIER'
p(run("enum K { A = null }"))                         // expect: error: scalar expected : integer,float or string
p(run("enum K { A = x }"))                            // expect: error: scalar expected : integer,float or string
p(run("enum K { A = -\"s\" }"))                       // expect: error: scalar expected : integer,float
p(run("enum K { A = 1, A = 2 } return K.A"))          // expect: 2
p(run("enum K { A = 3 } return getconsttable().K.A")) // expect: 3
// Constants exist from the compilation that defines them on, if it gets past their statement.
try { compilestring("const Q1 = 10 return 1") } catch (e) {}
try { compilestring("const Q2 = 20; return 1 +") } catch (e) {}
p(getconsttable().rawin("Q1") + " " + getconsttable().rawin("Q2"))  // expect: false true
