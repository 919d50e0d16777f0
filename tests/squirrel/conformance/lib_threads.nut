// The thread and generator default delegates: call, wakeup, wakeupthrow with and without passing
// the error on, getstatus and getstackinfos of a suspended thread.
function tryit(c) { try { local r = c(); return r == null ? "null" : typeof r + ":" + r; } catch (e) { return "error: " + e; } }
local th = newthread(function(a, b) { local z = suspend(a + b); return z * 2; })
foreach (i, c in [@() th.getstatus(), @() th.call(1, 2), @() th.getstatus(), @() th.wakeup(5), @() th.getstatus(), @() th.wakeup(),
                  @() th.getstatus(1), @() th.wakeupthrow(), @() th.wakeupthrow("e"), @() th.getstackinfos(0), @() th.getstackinfos(),
                  @() th.getstackinfos("a"), @() th.tostring(1)])
    print(i + " " + tryit(c) + "\n")
// expect: 0 string:idle
// expect: 1 integer:3
// expect: 2 string:suspended
// expect: 3 integer:10
// expect: 4 string:idle
// expect: 5 error: cannot wakeup a idle thread
// expect: 6 error: wrong number of parameters
// expect: 7 error: wrong number of parameters
// expect: 8 error: cannot wakeup a idle thread
// expect: 9 null
// expect: 10 error: wrong number of parameters
// expect: 11 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: 12 error: wrong number of parameters
function catching() { try { suspend("first"); } catch (e) { print("inside caught " + e + "\n"); return "after catch"; } return "normal"; }
function plain() { suspend("first"); return "never"; }
foreach (body in [catching, plain]) foreach (args in [["boom"], ["boom", true], ["boom", false]]) {
    local t = newthread(body)
    t.call()
    local call = [t]
    call.extend(args)
    print(args.len() + (args.len() > 1 ? " " + args[1] : "") + " " + tryit(@() t.wakeupthrow.acall(call)) + " " + t.getstatus() + "\n")
}
local t2 = newthread(plain)
t2.call()
print(tryit(@() t2.wakeupthrow("x", 1)) + "\n")
// expect: inside caught boom
// expect: 1 string:after catch idle
// expect: inside caught boom
// expect: 2 true string:after catch idle
// expect: inside caught boom
// expect: 2 false string:after catch idle
// expect: 1 error: boom idle
// expect: 2 true error: boom idle
// expect: 2 false null idle
// expect: error: parameter 2 has an invalid type 'integer' ; expected: 'bool'
// getstackinfos of a suspended thread: level 0 is the function that suspended
local worker = newthread(function(x) { local y = x * 2; suspend(y); return y; })
worker.call(21)
foreach (level in [-1, 0, 1]) {
    local info = worker.getstackinfos(level)
    if (info == null) { print(level + " null\n"); continue; }
    local names = []
    foreach (k, v in info.locals) names.append(k)
    names.sort()
    local s = level + " " + info.func + " " + info.src.slice(-4) + " " + (info.line > 0) + " "
    foreach (n in names) s += n + "=" + (n == "this" ? typeof info.locals[n] : info.locals[n]) + ","
    print(s + "\n")
}
print(tryit(@() newthread(plain).getstackinfos(0)) + "\n")
// expect: -1 unknown nown false 
// expect: 0 unknown .nut true this=table,x=21,y=42,
// expect: 1 null
// expect: null
local counter = newthread(function(...) { local x = suspend(vargv.len()); print("got " + x + "\n"); local y = suspend(2); return y; })
print(counter.call(1, 2, 3) + " " + counter.wakeup("a") + " " + tryit(@() counter.wakeup()) + " " + counter.getstatus() + "\n")
// expect: got a
// expect: 3 2 null idle
function gen() { yield 1; yield 2; }
local g = gen()
foreach (i, c in [@() g.getstatus(), @() g.getstatus(1), @() resume g, @() g.getstatus(), @() g.tostring(1), @() g.weakref(1)])
    print("g" + i + " " + tryit(c) + "\n")
// expect: g0 string:suspended
// expect: g1 error: wrong number of parameters
// expect: g2 integer:1
// expect: g3 string:suspended
// expect: g4 error: wrong number of parameters
// expect: g5 error: wrong number of parameters
// A thread that is not idle refuses call() with a null error; asked of itself, getstackinfos
// answers a level that exists with the level given.
local parked = newthread(function() { suspend(1); })
parked.call()
print(tryit(function() { try { parked.call(); } catch (e) { return e == null ? "null error" : e; } }) + "\n")
// expect: string:null error
local box = {}
box.th <- newthread(function() {
    local s = ""
    foreach (level in [0, 1, 10, -1, 0.5]) s += tryit(@() box.th.getstackinfos(level)) + " "
    print(s + "\n")
    try { box.th.call() } catch (e) { print((e == null) + " " + box.th.getstatus() + "\n") }
})
box.th.call()
// expect: integer:0 integer:1 null integer:-1 float:0.5 
// expect: true running
