// getinfos() of script and native functions, and the closure methods call, pcall, acall, pacall,
// bindenv, setroot and getroot.
function str(v) {
    if (v == null) return "null";
    if (typeof v != "array") return "" + v;
    local s = "[";
    foreach (i, x in v) s += (i ? "," : "") + str(x);
    return s + "]";
}
function script(f) {
    local i = f.getinfos();
    return "native=" + i.native + " name=" + str(i.name) + " params=" + str(i.parameters) + " defaults=" + str(i.defparams)
        + " varargs=" + i.varargs + " src=*" + i.src.slice(-4);
}
function f(a, b = 5, c = "x") { return this + ":" + a + b + c; }
function g(a, ...) { return vargv.len(); }
function h() {}
class C { function meth(p) {} constructor() {} }
local holder = { m = function() {} }
foreach (fn in [f, g, h, @(x) x, function(...) {}, holder.m, C.meth, C.constructor]) print(script(fn) + "\n")
// expect: native=false name=f params=[this,a,b,c] defaults=[5,x] varargs=0 src=*.nut
// expect: native=false name=g params=[this,a,vargv,...] defaults=[] varargs=1 src=*.nut
// expect: native=false name=h params=[this] defaults=[] varargs=0 src=*.nut
// expect: native=false name=null params=[this,x] defaults=[] varargs=0 src=*.nut
// expect: native=false name=null params=[this,vargv,...] defaults=[] varargs=1 src=*.nut
// expect: native=false name=null params=[this] defaults=[] varargs=0 src=*.nut
// expect: native=false name=meth params=[this,p] defaults=[] varargs=0 src=*.nut
// expect: native=false name=constructor params=[this] defaults=[] varargs=0 src=*.nut
// natives: their name, parameter count and type masks (null when there is no mask)
function native(owner, name, fn) {
    local i = fn.getinfos();
    print(owner + "." + name + " native=" + i.native + " n=" + i.name + " p=" + i.paramscheck + " t=" + str(i.typecheck) + "\n");
}
foreach (name in ["print", "error", "array", "type", "assert", "getroottable", "setroottable", "getconsttable", "setconsttable",
                  "compilestring", "collectgarbage", "resurrectunreachable", "newthread", "seterrorhandler", "setdebughook",
                  "enabledebuginfo", "getstackinfos", "callee", "suspend", "dummy"])
    native("root", name, getroottable()[name])
local samples = [["integer", 1], ["float", 1.5], ["bool", true], ["string", "s"], ["table", {}], ["array", []],
                 ["closure", h], ["generator", (function() { yield 1; })()], ["thread", newthread(h)], ["class", C],
                 ["instance", C()], ["weakref", {}.weakref()]]
local methods = ["len", "tofloat", "tointeger", "tostring", "tochar", "weakref", "slice", "find", "tolower", "toupper",
                 "rawget", "rawset", "rawdelete", "rawin", "clear", "setdelegate", "getdelegate", "append", "push", "extend",
                 "pop", "top", "insert", "remove", "resize", "sort", "reverse", "map", "apply", "reduce", "filter", "call",
                 "pcall", "acall", "pacall", "bindenv", "getinfos", "setroot", "getroot", "getstatus", "wakeup", "wakeupthrow",
                 "getstackinfos", "instance", "getattributes", "setattributes", "newmember", "rawnewmember", "getbase",
                 "getclass", "ref", "keys", "values", "split", "hash"]
foreach (s in samples) foreach (m in methods) {
    local fn
    try { fn = s[1][m]; } catch (e) { continue; }
    native(s[0], m, fn)
}
// expect: root.print native=true n=print p=2 t=null
// expect: root.error native=true n=error p=2 t=null
// expect: root.array native=true n=array p=-2 t=[-1,6]
// expect: root.type native=true n=type p=2 t=null
// expect: root.assert native=true n=assert p=2 t=null
// expect: root.getroottable native=true n=getroottable p=1 t=null
// expect: root.setroottable native=true n=setroottable p=2 t=null
// expect: root.getconsttable native=true n=getconsttable p=1 t=null
// expect: root.setconsttable native=true n=setconsttable p=2 t=null
// expect: root.compilestring native=true n=compilestring p=-2 t=[-1,16,16]
// expect: root.collectgarbage native=true n=collectgarbage p=0 t=null
// expect: root.resurrectunreachable native=true n=resurrectunreachable p=0 t=null
// expect: root.newthread native=true n=newthread p=2 t=[-1,768]
// expect: root.seterrorhandler native=true n=seterrorhandler p=2 t=null
// expect: root.setdebughook native=true n=setdebughook p=2 t=null
// expect: root.enabledebuginfo native=true n=enabledebuginfo p=2 t=null
// expect: root.getstackinfos native=true n=getstackinfos p=2 t=[-1,6]
// expect: root.callee native=true n=callee p=0 t=null
// expect: root.suspend native=true n=suspend p=-1 t=null
// expect: root.dummy native=true n=dummy p=0 t=null
// expect: integer.tofloat native=true n=tofloat p=1 t=[14]
// expect: integer.tointeger native=true n=tointeger p=1 t=[14]
// expect: integer.tostring native=true n=tostring p=1 t=[-1]
// expect: integer.tochar native=true n=tochar p=1 t=[14]
// expect: integer.weakref native=true n=weakref p=1 t=null
// expect: float.tofloat native=true n=tofloat p=1 t=[14]
// expect: float.tointeger native=true n=tointeger p=1 t=[14]
// expect: float.tostring native=true n=tostring p=1 t=[-1]
// expect: float.tochar native=true n=tochar p=1 t=[14]
// expect: float.weakref native=true n=weakref p=1 t=null
// expect: bool.tofloat native=true n=tofloat p=1 t=[14]
// expect: bool.tointeger native=true n=tointeger p=1 t=[14]
// expect: bool.tostring native=true n=tostring p=1 t=[-1]
// expect: bool.tochar native=true n=tochar p=1 t=[14]
// expect: bool.weakref native=true n=weakref p=1 t=null
// expect: string.len native=true n=len p=1 t=[16]
// expect: string.tofloat native=true n=tofloat p=1 t=[16]
// expect: string.tointeger native=true n=tointeger p=-1 t=[16,6]
// expect: string.tostring native=true n=tostring p=1 t=[-1]
// expect: string.weakref native=true n=weakref p=1 t=null
// expect: string.slice native=true n=slice p=-1 t=[16,6,6]
// expect: string.find native=true n=find p=-2 t=[16,16,6]
// expect: string.tolower native=true n=tolower p=-1 t=[16,6,6]
// expect: string.toupper native=true n=toupper p=-1 t=[16,6,6]
// expect: table.len native=true n=len p=1 t=[32]
// expect: table.tostring native=true n=tostring p=1 t=[-1]
// expect: table.weakref native=true n=weakref p=1 t=null
// expect: table.rawget native=true n=rawget p=2 t=[32]
// expect: table.rawset native=true n=rawset p=3 t=[32]
// expect: table.rawdelete native=true n=rawdelete p=2 t=[32]
// expect: table.rawin native=true n=rawin p=2 t=[32]
// expect: table.clear native=true n=clear p=1 t=[-1]
// expect: table.setdelegate native=true n=setdelegate p=2 t=[-1,33]
// expect: table.getdelegate native=true n=getdelegate p=1 t=[-1]
// expect: array.len native=true n=len p=1 t=[64]
// expect: array.tostring native=true n=tostring p=1 t=[-1]
// expect: array.weakref native=true n=weakref p=1 t=null
// expect: array.slice native=true n=slice p=-1 t=[64,6,6]
// expect: array.find native=true n=find p=2 t=[64,-1]
// expect: array.clear native=true n=clear p=1 t=[-1]
// expect: array.append native=true n=append p=2 t=[64]
// expect: array.push native=true n=push p=2 t=[64]
// expect: array.extend native=true n=extend p=2 t=[64,64]
// expect: array.pop native=true n=pop p=1 t=[64]
// expect: array.top native=true n=top p=1 t=[64]
// expect: array.insert native=true n=insert p=3 t=[64,6]
// expect: array.remove native=true n=remove p=2 t=[64,6]
// expect: array.resize native=true n=resize p=-2 t=[64,6]
// expect: array.sort native=true n=sort p=-1 t=[64,768]
// expect: array.reverse native=true n=reverse p=1 t=[64]
// expect: array.map native=true n=map p=2 t=[64,768]
// expect: array.apply native=true n=apply p=2 t=[64,768]
// expect: array.reduce native=true n=reduce p=2 t=[64,768]
// expect: array.filter native=true n=filter p=2 t=[64,768]
// expect: closure.tostring native=true n=tostring p=1 t=[-1]
// expect: closure.weakref native=true n=weakref p=1 t=null
// expect: closure.call native=true n=call p=-1 t=[768]
// expect: closure.pcall native=true n=pcall p=-1 t=[768]
// expect: closure.acall native=true n=acall p=2 t=[768,64]
// expect: closure.pacall native=true n=pacall p=2 t=[768,64]
// expect: closure.bindenv native=true n=bindenv p=2 t=[768,49184]
// expect: closure.getinfos native=true n=getinfos p=1 t=[768]
// expect: closure.setroot native=true n=setroot p=2 t=[768,32]
// expect: closure.getroot native=true n=getroot p=1 t=[768]
// expect: generator.tostring native=true n=tostring p=1 t=[-1]
// expect: generator.weakref native=true n=weakref p=1 t=null
// expect: generator.getstatus native=true n=getstatus p=1 t=[1024]
// expect: thread.tostring native=true n=tostring p=1 t=[-1]
// expect: thread.weakref native=true n=weakref p=1 t=null
// expect: thread.call native=true n=call p=-1 t=[4096]
// expect: thread.getstatus native=true n=getstatus p=1 t=[4096]
// expect: thread.wakeup native=true n=wakeup p=-1 t=[4096]
// expect: thread.wakeupthrow native=true n=wakeupthrow p=-2 t=[4096,-1,8]
// expect: thread.getstackinfos native=true n=getstackinfos p=2 t=[4096,6]
// expect: class.tostring native=true n=tostring p=1 t=[-1]
// expect: class.weakref native=true n=weakref p=1 t=null
// expect: class.rawget native=true n=rawget p=2 t=[16384]
// expect: class.rawset native=true n=rawset p=3 t=[16384]
// expect: class.rawin native=true n=rawin p=2 t=[16384]
// expect: class.instance native=true n=instance p=1 t=[16384]
// expect: class.getattributes native=true n=getattributes p=2 t=[16384,-1]
// expect: class.setattributes native=true n=setattributes p=3 t=[16384,-1,-1]
// expect: class.newmember native=true n=newmember p=-3 t=[16384]
// expect: class.rawnewmember native=true n=rawnewmember p=-3 t=[16384]
// expect: class.getbase native=true n=getbase p=1 t=[16384]
// expect: instance.tostring native=true n=tostring p=1 t=[-1]
// expect: instance.weakref native=true n=weakref p=1 t=null
// expect: instance.rawget native=true n=rawget p=2 t=[32768]
// expect: instance.rawset native=true n=rawset p=3 t=[32768]
// expect: instance.rawin native=true n=rawin p=2 t=[32768]
// expect: instance.getclass native=true n=getclass p=1 t=[32768]
function tryit(c) { try { local r = c(); return r == null ? "null" : typeof r + ":" + (typeof r == "function" ? "fn" : r); } catch (e) { return "error: " + e; } }
foreach (i, c in [@() f.call(1, 2), @() f.call(), @() f.call(1), @() f.call(1, 2, 3, 4), @() f.call(1, 2, 3, 4, 5), @() f.pcall(1, 2),
                  @() f.pcall(), @() f.acall([1, 2]), @() f.acall([]), @() f.acall(1), @() f.acall([1, 2], 3), @() f.pacall([1, 2]),
                  @() f.pacall([]), @() g.acall([null, 1, 2, 3]), @() (function() { throw "inner"; }).pcall(1),
                  @() (function() { throw "inner"; }).pacall([1]), @() f.call.call(f, 1, 2)])
    print("call" + i + " " + tryit(c) + "\n")
// expect: call0 string:1:25x
// expect: call1 error: wrong number of parameters
// expect: call2 error: wrong number of parameters
// expect: call3 string:1:234
// expect: call4 error: wrong number of parameters
// expect: call5 string:1:25x
// expect: call6 error: wrong number of parameters
// expect: call7 string:1:25x
// expect: call8 error: wrong number of parameters
// expect: call9 error: parameter 1 has an invalid type 'integer' ; expected: 'array'
// expect: call10 error: wrong number of parameters
// expect: call11 string:1:25x
// expect: call12 error: wrong number of parameters
// expect: call13 integer:2
// expect: call14 error: inner
// expect: call15 error: inner
// expect: call16 string:1:25x
local env = { tag = "env" }
function whoami() { return this.tag; }
local bound = whoami.bindenv(env)
print((bound == whoami) + " " + bound() + " " + bound.call({ tag = "other" }) + "\n")
foreach (i, c in [@() f.bindenv(1), @() f.bindenv(null), @() f.bindenv([]), @() f.bindenv("s"), @() f.bindenv(), @() print.bindenv({}),
                  @() f.setroot({}) == f, @() f.setroot(1), @() f.setroot(null), @() print.getroot(), @() print.setroot({}),
                  @() f.getinfos(1), @() f.tostring(1)])
    print("env" + i + " " + tryit(c) + "\n")
// expect: false env env
// expect: env0 error: parameter 1 has an invalid type 'integer' ; expected: 'table|class|instance'
// expect: env1 error: parameter 1 has an invalid type 'null' ; expected: 'table|class|instance'
// expect: env2 error: parameter 1 has an invalid type 'array' ; expected: 'table|class|instance'
// expect: env3 error: parameter 1 has an invalid type 'string' ; expected: 'table|class|instance'
// expect: env4 error: wrong number of parameters
// expect: env5 function:fn
// expect: env6 bool:true
// expect: env7 error: parameter 1 has an invalid type 'integer' ; expected: 'table'
// expect: env8 error: parameter 1 has an invalid type 'null' ; expected: 'table'
// expect: env9 error: closure expected
// expect: env10 error: closure expected
// expect: env11 error: wrong number of parameters
// expect: env12 error: wrong number of parameters
// setroot: the closure then reads its globals from the new root
function readglobal() { return marker; }
local r1 = { marker = "first" }
readglobal.setroot(r1)
print(readglobal() + " " + (readglobal.getroot() == r1) + "\n")
// expect: first true
// a function without a name reaches a debug hook with null for its name
enabledebuginfo(true)
local traced = compilestring("local anon = @() 1; anon(); function named() {} named();")
local calls = []
setdebughook(function(type, source, line, name) { if (type == 'c') calls.append(name == null ? "null" : name); })
traced()
setdebughook(null)
enabledebuginfo(false)
print(str(calls) + "\n")
// expect: [main,null,named]
