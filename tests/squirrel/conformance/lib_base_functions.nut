// The base library's functions: their argument counts and checks, assert, the root and const
// table swaps, getstackinfos and callee.
function tryit(c) {
    try {
        local r = c();
        if (r == null) return "null";
        local t = typeof r;
        return t == "table" || t == "array" || t == "function" || t == "thread" || t == "class" ? t : t + ":" + r;
    } catch (e) { return "error: " + e; }
}
local calls = [
    @() print(), @() print(1, 2), @() error(), @() error(1, 2), @() array(), @() array(3).len(), @() array(2, 7)[1], @() array("a"),
    @() array(1.5).len(), @() array(2, 1, 2), @() array(0).len(), @() array(null), @() type(), @() type(1), @() type(1, 2),
    @() type(null), @() type(print), @() type(@() 1), @() type(class {}), @() type(array(1)), @() assert(true), @() assert(),
    @() assert(false), @() assert(0), @() assert(0, "msg"), @() assert(1, "x"), @() compilestring("return 5")(), @() compilestring(),
    @() compilestring(1), @() compilestring("return 1", "name", 3), @() compilestring("return ;;;+", "buffer"),
    @() compilestring("x=", 5), @() typeof collectgarbage(), @() typeof collectgarbage(1, 2), @() callee(1), @() dummy(1, 2),
    @() getroottable(1), @() getconsttable(1), @() setroottable(), @() setroottable(1), @() setroottable("t"), @() setconsttable(1),
    @() setconsttable(null), @() setconsttable({}, 1), @() seterrorhandler(), @() seterrorhandler(1, 2), @() setdebughook(),
    @() enabledebuginfo(), @() enabledebuginfo(1, 2), @() getstackinfos(), @() getstackinfos("a"), @() getstackinfos(1, 2),
    @() newthread(), @() newthread(1, 2), @() newthread("x"), @() newthread(print), @() newthread(@() 1),
]
foreach (i, c in calls) print(i + " " + tryit(c) + "\n")
// expect: 0 error: wrong number of parameters
// expect: 1 error: wrong number of parameters
// expect: 2 error: wrong number of parameters
// expect: 3 error: wrong number of parameters
// expect: 4 error: wrong number of parameters
// expect: 5 integer:3
// expect: 6 integer:7
// expect: 7 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: 8 integer:1
// expect: 9 array
// expect: 10 integer:0
// expect: 11 error: parameter 1 has an invalid type 'null' ; expected: 'integer|float'
// expect: 12 error: wrong number of parameters
// expect: 13 string:integer
// expect: 14 error: wrong number of parameters
// expect: 15 string:null
// expect: 16 string:function
// expect: 17 string:function
// expect: 18 string:class
// expect: 19 string:array
// expect: 20 null
// expect: 21 error: wrong number of parameters
// expect: 22 error: assertion failed
// expect: 23 error: assertion failed
// expect: 24 error: wrong number of parameters
// expect: 25 error: wrong number of parameters
// expect: 26 integer:5
// expect: 27 error: wrong number of parameters
// expect: 28 error: parameter 1 has an invalid type 'integer' ; expected: 'string'
// expect: 29 function
// expect: 30 error: expression expected
// expect: 31 error: parameter 2 has an invalid type 'integer' ; expected: 'string'
// expect: 32 string:integer
// expect: 33 string:integer
// expect: 34 function
// expect: 35 null
// expect: 36 error: wrong number of parameters
// expect: 37 error: wrong number of parameters
// expect: 38 error: wrong number of parameters
// expect: 39 error: ivalid type
// expect: 40 error: ivalid type
// expect: 41 error: ivalid type, expected table
// expect: 42 error: ivalid type, expected table
// expect: 43 error: wrong number of parameters
// expect: 44 error: wrong number of parameters
// expect: 45 error: wrong number of parameters
// expect: 46 error: wrong number of parameters
// expect: 47 error: wrong number of parameters
// expect: 48 error: wrong number of parameters
// expect: 49 error: wrong number of parameters
// expect: 50 error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: 51 error: wrong number of parameters
// expect: 52 error: wrong number of parameters
// expect: 53 error: wrong number of parameters
// expect: 54 error: parameter 1 has an invalid type 'string' ; expected: 'function|function'
// expect: 55 thread
// expect: 56 thread
local root = getroottable()
local other = { marker = "other", print = print }
print((setroottable(other) == root) + "\n")
print(getroottable().marker + "\n")
print((setroottable(root) == other) + "\n")
local consts = getconsttable()
print((setconsttable({ K = 1 }) == consts) + " " + compilestring("return K")() + "\n")
setconsttable(consts)
// expect: true
// expect: other
// expect: true
// expect: true 1
// getstackinfos(level): 0 is getstackinfos itself, 1 its caller; negative levels give an unknown frame
// script lines are shown relative to the line of inspect's call to getstackinfos
function describe(t, origin) {
    if (t == null) return "null";
    local names = []
    foreach (k, v in t.locals) names.append(k)
    names.sort()
    local s = t.func + " " + t.src.slice(-4) + " " + (t.line > 0 ? "+" + (t.line - origin) : t.line) + " {"
    foreach (n in names) {
        local v = t.locals[n]
        s += n + "=" + (typeof v == "integer" ? v : typeof v) + ","
    }
    return s + "}"
}
function inspect(a, b) {
    local c = a + b
    local seen = []
    local level = -2
    while (level < 5) { seen.append(getstackinfos(level)); level++; }
    return seen
}
local frames = inspect(1, 2)
foreach (i, t in frames) print((i - 2) + " " + describe(t, frames[3].line) + "\n")
local lambda = @() getstackinfos(1)
print(describe(lambda(), frames[3].line) + "\n")
// expect: -2 unknown nown 0 {}
// expect: -1 unknown nown 0 {}
// expect: 0 getstackinfos TIVE -1 {}
// expect: 1 inspect .nut +0 {a=1,b=2,c=3,level=1,seen=array,this=table,}
// expect: 2 main .nut +3 {calls=array,consts=table,other=table,root=table,this=table,vargv=array,}
// expect: 3 null
// expect: 4 null
// expect: unknown .nut +5 {this=table,}
function outer() { return callee(); }
print((outer() == outer) + " " + (typeof callee()) + "\n")
// expect: true function
// a local of an inner block with the name of an outer one: the table holds the outer one's value
function shadowed() {
    local x = "outer"
    { local x = "inner"; local y = "only inner"; return getstackinfos(1).locals; }
}
local sl = shadowed()
print(sl.x + " " + sl.y + " " + sl.len() + "\n")
// expect: outer only inner 3
// getstackinfos lists a function's free variables with its locals; a local beats a free
// variable of its name, and an outer block's local an inner one's.
local up = 7
function stackNames(a) {
    local b = up
    {
        local b = 9
        local l = getstackinfos(1).locals, ks = []
        foreach (k, v in l) if (k != "this") ks.append(k + "=" + v)
        ks.sort()
        local s = ""
        foreach (k in ks) s += k + " "
        return s
    }
}
print(stackNames(1) + "\n")   // expect: a=1 b=7 up=7 
