// A class takes members only through <-: = on a class is refused, for existing members too.
// Once it has instances it takes new functions only; rawset then ignores anything else.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
class C { x = 1; static s = 2; function m() { return "m" } }
t("set field", function() { C.x = 10 })
t("set static", function() { C.s = 20 })
t("set method", function() { C.m = function() { return "m2" } })
t("set new", function() { C.y = 1 })
t("newslot new field", function() { C.y <- 5; return C.y })
t("newslot existing field", function() { C.x <- 11; return C.x })
t("rawset existing", function() { C.rawset("x", 12); return C.x })
t("rawset new", function() { C.rawset("q", 5); return C.q })
local i = C()
t("instance default", @() i.x)
t("set field after", function() { C.x = 100 })
t("newslot field after", function() { C.z <- 1 })
t("newslot existing field after", function() { C.x <- 13 })
t("newslot static after", function() { C.s <- 3 })
t("newslot null after", function() { C.n <- null })
t("newslot method after", function() { C.mm <- function() { return "mm" }; return i.mm() })
t("newslot native after", function() { C.p <- print; return typeof i.p })
t("replace method after", function() { C.m <- function() { return "m4" }; return i.m() })
t("replace field by function after", function() { C.x <- function() {}; return typeof C.x })
t("rawset existing after", function() { C.rawset("s", 6); return C.s })
t("rawset new after", function() { C.rawset("r", 5); return C.r })
t("rawset method after", function() { C.rawset("n", function() { return 4 }); return i.n() })
t("instance set method", function() { i.m = 1 })
t("instance set static", function() { i.s = 1 })
t("instance set field", function() { i.y = 7; return i.y + " " + C.y })
// expect: set field: ERR trying to set 'class'
// expect: set static: ERR trying to set 'class'
// expect: set method: ERR trying to set 'class'
// expect: set new: ERR trying to set 'class'
// expect: newslot new field: 5
// expect: newslot existing field: 11
// expect: rawset existing: 12
// expect: rawset new: 5
// expect: instance default: 12
// expect: set field after: ERR trying to set 'class'
// expect: newslot field after: ERR trying to modify a class that has already been instantiated
// expect: newslot existing field after: ERR trying to modify a class that has already been instantiated
// expect: newslot static after: ERR trying to modify a class that has already been instantiated
// expect: newslot null after: ERR trying to modify a class that has already been instantiated
// expect: newslot method after: mm
// expect: newslot native after: function
// expect: replace method after: m4
// expect: replace field by function after: function
// expect: rawset existing after: 2
// expect: rawset new after: ERR the index 'r' does not exist
// expect: rawset method after: 4
// expect: instance set method: ERR the index 'm' does not exist
// expect: instance set static: ERR the index 's' does not exist
// expect: instance set field: 7 5
