// The methods each type's default delegate offers, out of every name some type has (and a few no
// 3.1 type has), with each native's name, parameter count and type masks.
local names = ["len", "tointeger", "tofloat", "tostring", "tochar", "weakref", "slice", "find", "tolower", "toupper",
               "rawget", "rawset", "rawdelete", "rawin", "clear", "setdelegate", "getdelegate", "append", "push",
               "extend", "pop", "top", "insert", "remove", "resize", "sort", "reverse", "map", "apply", "reduce",
               "filter", "call", "pcall", "acall", "pacall", "bindenv", "getinfos", "setroot", "getroot",
               "getattributes", "setattributes", "instance", "getbase", "newmember", "rawnewmember", "getclass",
               "getstatus", "wakeup", "wakeupthrow", "getstackinfos", "ref", "keys", "values", "each", "join",
               "hash", "contains", "indexof", "copy", "clone", "size", "startswith", "strip", "split"]
class C { x = 1; function m() {} }
function gen() { yield 1; }
local keep = {}
local objs = [["integer", 1], ["float", 1.5], ["bool", true], ["string", "s"], ["table", {}], ["array", []],
              ["closure", function() {}], ["native", print], ["class", C], ["instance", C()], ["generator", gen()],
              ["thread", newthread(function() {})], ["weakref", keep.weakref()], ["weakref to int", (5).weakref()]]
foreach (o in objs) {
    local s = o[0] + ":"
    foreach (n in names) {
        local f
        try { f = o[1][n] } catch (e) { continue }
        local i = f.getinfos()
        s += " " + n + "(" + i.name + " " + i.paramscheck
        if (i.typecheck) { s += "/"; foreach (m in i.typecheck) s += m + ","; }
        s += ")"
    }
    print(s + "\n")
}
// expect: integer: tointeger(tointeger 1/14,) tofloat(tofloat 1/14,) tostring(tostring 1/-1,) tochar(tochar 1/14,) weakref(weakref 1)
// expect: float: tointeger(tointeger 1/14,) tofloat(tofloat 1/14,) tostring(tostring 1/-1,) tochar(tochar 1/14,) weakref(weakref 1)
// expect: bool: tointeger(tointeger 1/14,) tofloat(tofloat 1/14,) tostring(tostring 1/-1,) tochar(tochar 1/14,) weakref(weakref 1)
// expect: string: len(len 1/16,) tointeger(tointeger -1/16,6,) tofloat(tofloat 1/16,) tostring(tostring 1/-1,) weakref(weakref 1) slice(slice -1/16,6,6,) find(find -2/16,16,6,) tolower(tolower -1/16,6,6,) toupper(toupper -1/16,6,6,)
// expect: table: len(len 1/32,) tostring(tostring 1/-1,) weakref(weakref 1) rawget(rawget 2/32,) rawset(rawset 3/32,) rawdelete(rawdelete 2/32,) rawin(rawin 2/32,) clear(clear 1/-1,) setdelegate(setdelegate 2/-1,33,) getdelegate(getdelegate 1/-1,)
// expect: array: len(len 1/64,) tostring(tostring 1/-1,) weakref(weakref 1) slice(slice -1/64,6,6,) find(find 2/64,-1,) clear(clear 1/-1,) append(append 2/64,) push(push 2/64,) extend(extend 2/64,64,) pop(pop 1/64,) top(top 1/64,) insert(insert 3/64,6,) remove(remove 2/64,6,) resize(resize -2/64,6,) sort(sort -1/64,768,) reverse(reverse 1/64,) map(map 2/64,768,) apply(apply 2/64,768,) reduce(reduce 2/64,768,) filter(filter 2/64,768,)
// expect: closure: tostring(tostring 1/-1,) weakref(weakref 1) call(call -1/768,) pcall(pcall -1/768,) acall(acall 2/768,64,) pacall(pacall 2/768,64,) bindenv(bindenv 2/768,49184,) getinfos(getinfos 1/768,) setroot(setroot 2/768,32,) getroot(getroot 1/768,)
// expect: native: tostring(tostring 1/-1,) weakref(weakref 1) call(call -1/768,) pcall(pcall -1/768,) acall(acall 2/768,64,) pacall(pacall 2/768,64,) bindenv(bindenv 2/768,49184,) getinfos(getinfos 1/768,) setroot(setroot 2/768,32,) getroot(getroot 1/768,)
// expect: class: tostring(tostring 1/-1,) weakref(weakref 1) rawget(rawget 2/16384,) rawset(rawset 3/16384,) rawin(rawin 2/16384,) getattributes(getattributes 2/16384,-1,) setattributes(setattributes 3/16384,-1,-1,) instance(instance 1/16384,) getbase(getbase 1/16384,) newmember(newmember -3/16384,) rawnewmember(rawnewmember -3/16384,)
// expect: instance: tostring(tostring 1/-1,) weakref(weakref 1) rawget(rawget 2/32768,) rawset(rawset 3/32768,) rawin(rawin 2/32768,) getclass(getclass 1/32768,)
// expect: generator: tostring(tostring 1/-1,) weakref(weakref 1) getstatus(getstatus 1/1024,)
// expect: thread: tostring(tostring 1/-1,) weakref(weakref 1) call(call -1/4096,) getstatus(getstatus 1/4096,) wakeup(wakeup -1/4096,) wakeupthrow(wakeupthrow -2/4096,-1,8,) getstackinfos(getstackinfos 2/4096,6,)
// expect: weakref: len(len 1/32,) tostring(tostring 1/-1,) weakref(weakref 1) rawget(rawget 2/32,) rawset(rawset 3/32,) rawdelete(rawdelete 2/32,) rawin(rawin 2/32,) clear(clear 1/-1,) setdelegate(setdelegate 2/-1,33,) getdelegate(getdelegate 1/-1,)
// expect: weakref to int: tointeger(tointeger 1/14,) tofloat(tofloat 1/14,) tostring(tostring 1/-1,) tochar(tochar 1/14,) weakref(weakref 1)
