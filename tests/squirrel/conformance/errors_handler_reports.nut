// The error handler hears of every error that leaves a reporting call (call, acall, dofile, a
// thread's call and wakeup), even when a try further out catches it, once per such call it
// leaves; pcall, pacall, the library's callbacks and errors before the callee runs do not report.
seterrorhandler(function(e) { print("  handler: " + e + "\n") })
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": caught " + e + "\n") }
function bad(...) { throw "bad" }
local path = "handler_thrower.nut"
local out = file(path, "w")
foreach (ch in "throw \"from file\"") out.writen(ch, 'c')
out.close()
t("direct", bad)
t("call", @() bad.call(this))
t("acall", @() bad.acall([this]))
t("pcall", @() bad.pcall(this))
t("pacall", @() bad.pacall([this]))
t("native error", @() "x".slice.call("x", 5))
t("wrong parameters", @() (function(a) {}).call(this, 1, 2))
t("caught inside", @() (function() { try { bad() } catch (e) return "inner " + e }).call(this))
t("nested calls", @() (function() { return bad.call(this) }).call(this))
t("try around call", function() { try { bad.call(this) } catch (e) { return "c:" + e } })
t("bound env", @() bad.bindenv({}).call(this))
t("map", @() [1].map(bad))
t("sort", @() [2, 1].sort(bad))
t("metamethod", @() {}.setdelegate({ function _get(k) { throw "getter" } }).x)
t("generator", @() resume (function() { throw "gen"; yield 1 })())
t("thread", @() newthread(bad).call())
t("wakeup", function() { local th = newthread(function() { suspend(1); throw "after" }); th.call(); return th.wakeup() })
t("dofile", @() dofile(path))
t("throw null", @() (function() { throw null }).call(this))
// expect: direct: caught bad
// expect:   handler: bad
// expect: call: caught bad
// expect:   handler: bad
// expect: acall: caught bad
// expect: pcall: caught bad
// expect: pacall: caught bad
// expect: native error: caught wrong indexes
// expect: wrong parameters: caught wrong number of parameters
// expect: caught inside: inner bad
// expect:   handler: bad
// expect:   handler: bad
// expect: nested calls: caught bad
// expect:   handler: bad
// expect: try around call: c:bad
// expect:   handler: bad
// expect: bound env: caught bad
// expect: map: caught bad
// expect: sort: caught bad
// expect: metamethod: caught getter
// expect: generator: caught gen
// expect:   handler: bad
// expect: thread: caught bad
// expect:   handler: after
// expect: wakeup: caught after
// expect:   handler: from file
// expect: dofile: caught from file
// expect:   handler: (null : 0x(nil))
// expect: throw null: caught (null : 0x(nil))
