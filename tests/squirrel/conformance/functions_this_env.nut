// this of a call: the object a method is read from, call()/acall() arguments, or the env bound by
// bindenv, which holds it weakly (once collected, calls see null); closures, vargv, defaults.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local obj = { name = "obj", function who() { return this.name } }
local other = { name = "other" }
t("method", @() obj.who())
t("detached", function() { local f = obj.who; return f() })
t("call other", @() obj.who.call(other))
t("bindenv", @() obj.who.bindenv(other)())
t("bindenv method call", function() { local b = obj.who.bindenv(other); local o2 = { name = "o2", f = b }; return o2.f() })
t("bindenv gc", function() { local e = { name = "tmp" }; local b = obj.who.bindenv(e); e = null; collectgarbage(); return b() })
t("bindenv int", @() obj.who.bindenv(5))
t("bindenv arr", function() { local f = function() { return this.len() }; return f.bindenv([1,2])() })
t("bindenv class", function() { local C = class { static x = 5 }; local f = function() { return this.x }; return f.bindenv(C)() })
t("callee", function() { return typeof callee() })
t("default eval", function() { local n = 0; local f = function(a = n) { return a }; n = 5; return f() })
t("vargv", function() { local f = function(...) { local s = 0; foreach (v in vargv) s += v; return s + " " + vargv.len() }; return f(1, 2, 3) })
t("vargv in nested", function() { local f = function(...) { return (function() { return typeof vargv })() }; return f(1) })
t("this in lambda", function() { local o = { v = 3, f = @() this.v }; return o.f() })
t("env of native", @() print.bindenv({}) != null)
t("getinfos", function() { local f = function(a, b = 1) {}; local i = f.getinfos(); return i.name + " " + i.parameters.len() + " " + i.defparams.len() + " " + i.varargs })
t("nparams native", @() print.getinfos().paramscheck)
t("acall this", function() { local f = function(a) { return this.name + a }; return f.acall([other, "!"]) })
t("pcall ret", function() { local f = function(a) { return a * 2 }; return f.pcall(this, 4) })
t("call no this", function() { local f = function() { return 1 }; return f.call() })
t("acall empty", function() { local f = function() { return 1 }; return f.acall([]) })
t("closure counter", function() { local mk = function() { local c = 0; return function() { return ++c } }; local a = mk(), b = mk(); a(); a(); return a() + " " + b() })
t("loop closures", function() { local fs = []; for (local i = 0; i < 3; i++) fs.append(@() i); local s = ""; foreach (f in fs) s += f(); return s })
t("foreach closures", function() { local fs = []; foreach (i, v in [10, 20, 30]) fs.append(@() v); local s = ""; foreach (f in fs) s += f(); return s })
t("outer after return", function() { local f; { local x = 1; f = @() x; x = 2 }; return f() })
t("::", function() { ::gvar <- 10; return ::gvar + gvar })
t("root this", function() { return this == getroottable() })
t("setroottable ret", function() { local r = getroottable(); local old = setroottable(r); return old == r })
t("setconsttable", function() { local c = getconsttable(); return typeof c })
// expect: method: obj
// expect: detached: ERR the index 'name' does not exist
// expect: call other: other
// expect: bindenv: other
// expect: bindenv method call: other
// expect: bindenv gc: ERR the index 'name' does not exist
// expect: bindenv int: ERR parameter 1 has an invalid type 'integer' ; expected: 'table|class|instance'
// expect: bindenv arr: ERR parameter 1 has an invalid type 'array' ; expected: 'table|class|instance'
// expect: bindenv class: 5
// expect: callee: function
// expect: default eval: 0
// expect: vargv: 6 3
// expect: vargv in nested: array
// expect: this in lambda: 3
// expect: env of native: true
// expect: getinfos: (null : 0x(nil)) 3 1 0
// expect: nparams native: 2
// expect: acall this: other!
// expect: pcall ret: 8
// expect: call no this: ERR wrong number of parameters
// expect: acall empty: ERR wrong number of parameters
// expect: closure counter: 3 1
// expect: loop closures: 333
// expect: foreach closures: 303030
// expect: outer after return: 2
// expect: ::: 20
// expect: root this: true
// expect: setroottable ret: true
// expect: setconsttable: table
