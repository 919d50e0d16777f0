// Unbounded recursion, directly or through a native call, is a script error, never a host crash.
function p(v) { print(v + "\n"); }

local deepest = 0
function down(n) { deepest = n; return 1 + down(n + 1); }
try { down(0); p("returned") } catch (e) { p("caught script recursion") } // expect: caught script recursion
// millions of levels, then the catchable error
try { down(0) } catch (e) { p(e + " " + (deepest > 1990000)) }              // expect: stack overflow true
function viaNative(n) { return [n].map(@(v) viaNative(v + 1)); }
try { viaNative(0); p("returned") } catch (e) { p("caught native recursion") } // expect: caught native recursion
function viaSort(n) { local a = [2, 1]; a.sort(function(x, y) { viaSort(n + 1); return x <=> y; }); }
try { viaSort(0); p("returned") } catch (e) { p("caught comparator recursion") } // expect: caught comparator recursion
// the VM is still usable afterwards
local s = 0
for (local i = 0; i < 10; i++) s += i
p(s)                                        // expect: 45
