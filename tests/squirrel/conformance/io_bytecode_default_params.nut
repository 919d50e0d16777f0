// A function with default parameters written to a bytecode file and loaded back: the values of
// the defaults belonged to the function that made the closure, so the loaded one has them null.
function p(v) { print(v + "\n"); }
local scale = 10;
function withDefaults(a, b = 5, c = scale * 2) { return [a, b, c]; }
writeclosuretofile("defaults.cnut", withDefaults);
local loaded = loadfile("defaults.cnut");
function show(r) { p(r[0] + " " + (r[1] == null ? "null" : r[1]) + " " + (r[2] == null ? "null" : r[2])); }
show(loaded(1))
show(loaded(1, 2))
show(loaded(1, 2, 3))
// expect: 1 null null
// expect: 1 2 null
// expect: 1 2 3
p(withDefaults(1)[2]) // expect: 20
try { loaded(); p("ran") } catch (e) { p(e) } // expect: wrong number of parameters
try { dofile("defaults.cnut"); p("ran") } catch (e) { p(e) } // expect: wrong number of parameters
local d = loaded.getinfos().defparams;
p(d.len() + " " + (d[0] == null) + " " + (d[1] == null)) // expect: 2 true true
