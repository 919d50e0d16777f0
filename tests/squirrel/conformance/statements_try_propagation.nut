// Errors propagate through nested try/catch, deep calls, native callbacks and generators, with
// the thrown value unchanged; traps of returned, broken and continued blocks are dropped.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
t("nested", function() { try { try { throw "in" } catch (e) { throw e + "+out" } } catch (e2) { return e2 } })
t("rethrow", function() { try { try { throw [1,2] } catch (e) { throw e } } catch (e2) { return typeof e2 + e2.len() } })
t("throw table", function() { try { throw { code = 3 } } catch (e) { return e.code } })
t("throw instance", function() { class E { msg = "m" } try { throw E() } catch (e) { return e.msg + " " + (e instanceof E) } })
t("catch var scope", function() { local e = "outer"; try { throw "inner" } catch (e) {} return e })
t("loop break in try", function() { local s = ""; for (local i = 0; i < 5; i++) { try { if (i == 3) break; s += i } catch (e) {} } return s })
t("loop continue in try", function() { local s = ""; for (local i = 0; i < 5; i++) { try { if (i % 2) continue; s += i } catch (e) {} } return s })
t("return in try", function() { try { return "r" } catch (e) {} return "after" })
t("error after try", function() { try { } catch (e) {} throw "after" })
t("throw in catch caught outside", function() { try { try { throw 1 } catch (e) { throw 2 } } catch (e) { return e } })
t("deep unwind", function() { local f; f = function(n) { if (n == 0) throw "bottom"; return f(n - 1) }; try { f(100) } catch (e) { return e } })
t("unwind native", function() { try { [1,2].map(function(x) { throw "inmap" }) } catch (e) { return e } })
t("try in native callback", function() { return [1,2].map(function(x) { try { throw x } catch (e) { return e * 10 } }).len() })
t("error in try in generator", function() { local g = (function() { try { yield 1; throw "g" } catch (e) { yield "c:" + e } yield "end" })(); return resume g + " " + resume g + " " + resume g })
t("throw from generator to foreach", function() { local s = ""; try { foreach (v in (function() { yield 1; throw "gx" })()) s += v } catch (e) { s += e } return s })
t("catch then use", function() { local r = 0; for (local i = 0; i < 100; i++) try { if (i % 2) throw i; } catch (e) { r += e } return r })
t("switch in try", function() { try { switch (1) { case 1: throw "sw" } } catch (e) { return e } })
t("throw no value", function() { try { throw null } catch (e) { return typeof e } })
t("error value of runtime", function() { try { local x = null; x.y } catch (e) { return typeof e } })
t("try in ctor", function() { class K { v = 0; constructor() { try { throw 5 } catch (e) { v = e } } } return K().v })
t("outer closure in catch", function() { local fs = []; try { throw "q" } catch (e) { fs.append(@() e) } return fs[0]() })
t("many traps", function() { local n = 0; local f; f = function(d) { try { if (d > 0) return f(d - 1); throw d } catch (e) { n++; throw e } }; try { f(50) } catch (e) {} return n })
// expect: nested: in+out
// expect: rethrow: array2
// expect: throw table: 3
// expect: throw instance: m true
// expect: catch var scope: outer
// expect: loop break in try: 012
// expect: loop continue in try: 024
// expect: return in try: r
// expect: error after try: ERR after
// expect: throw in catch caught outside: 2
// expect: deep unwind: bottom
// expect: unwind native: inmap
// expect: try in native callback: 2
// expect: error in try in generator: 1 c:g end
// expect: throw from generator to foreach: 1gx
// expect: catch then use: 2500
// expect: switch in try: sw
// expect: throw no value: null
// expect: error value of runtime: string
// expect: try in ctor: 5
// expect: outer closure in catch: q
// expect: many traps: 51
