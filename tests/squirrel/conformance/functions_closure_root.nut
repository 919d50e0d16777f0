// A closure takes the root table current where it is made, so identifiers it does not find in
// this resolve there; setroot changes it later.
local oldroot = getroottable()
x <- "old"
local newroot = { x = "new", print = print }
local e = {}
function before() { return x }
local maker = function() { return function() { return x } }
local made_before = maker()
setroottable(newroot)
::print("before: " + before.call(e) + "\n")
::print("made before: " + made_before.call(e) + "\n")
local made_after = maker()
::print("made after: " + made_after.call(e) + "\n")
local made_after2 = maker.call(e)
::print("made after2: " + made_after2.call(e) + "\n")
function after() { return x }
::print("after: " + after.call(e) + "\n")
local l = @() x
::print("lambda: " + l.call(e) + "\n")
before.setroot(newroot)
::print("setroot: " + before.call(e) + "\n")
local c2 = compilestring("return x")
::print("compiled: " + c2.call(e) + "\n")
setroottable(oldroot)
::print("back: " + made_after.call(e) + " " + after.call(e) + " " + c2.call(e) + "\n")
local gen = (function() { yield (function() { return x }); })()
setroottable(newroot)
local fn = resume gen
::print("from gen: " + fn.call(e) + "\n")
setroottable(oldroot)
local r2 = { print = print }
setroottable(r2)
local lam = @() 1
function named() {}
setroottable(oldroot)
::print("getroot: " + (lam.getroot() == r2) + " " + (named.getroot() == r2) + " " + (fn.getroot() == newroot) + "\n")
// expect: before: old
// expect: made before: old
// expect: made after: new
// expect: made after2: new
// expect: after: new
// expect: lambda: new
// expect: setroot: new
// expect: compiled: new
// expect: back: new new new
// expect: from gen: new
// expect: getroot: true true true
