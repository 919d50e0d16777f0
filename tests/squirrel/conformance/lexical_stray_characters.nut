// A character the grammar has no use for is a token of its own, refused where the parser meets
// it; a control character other than tab, CR and LF is refused by the lexer itself.
function p(v) { print(v + "\n"); }
function compileError(src) {
    try { compilestring(src); return "compiles" } catch (e) { return e }
}
p(compileError("local x = 5 $ 3"))      // expect: end of statement expected (; or lf)
p(compileError("$"))                    // expect: expression expected
p(compileError("local x = `"))          // expect: expression expected
p(compileError("print(1) \\"))          // expect: end of statement expected (; or lf)
p(compileError("local \xC3\xA9 = 1"))   // expect: expected 'IDENTIFIER'
p(compileError("local x = [1 \x80]"))   // expect: expression expected
p(compileError("print(1)\x01"))         // expect: unexpected character(control)
p(compileError("print(1)\x7F"))         // expect: unexpected character(control)
p(compileError("print(1)\f"))           // expect: unexpected character(control)
p(compileError("print(1)\v"))           // expect: unexpected character(control)
p(compileError("print(1)\r\n\tprint(2)"))  // expect: compiles
