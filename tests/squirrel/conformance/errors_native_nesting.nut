// Calls that come back into scripts from native code (metamethods, library callbacks, call())
// nest at most 100 deep; deeper ones fail with "Native stack overflow".
local depth = 0
function t(name, f) { depth = 0; try { f(); print(name + ": no error\n") } catch (e) print(name + ": " + depth + " " + e + "\n") }
local mt = {}
mt.setdelegate({ function _get(k) { depth++; return mt[k] } })
t("_get", @() mt.x)
class C { function _get(k) { depth++; return this[k] } }
t("instance _get", @() C().x)
local at = {}
at.setdelegate({ function _add(o) { depth++; return this + o } })
t("_add", @() at + 1)
local ct = {}
ct.setdelegate({ function _call(self, n) { depth = n; return ct(n + 1) } })
t("_call", @() ct(0))
local ts = {}
ts.setdelegate({ function _tostring() { depth++; return "" + ts } })
t("_tostring", @() "" + ts)
function viacall(n) { depth = n; return viacall.call(this, n + 1) }
t("call", @() viacall(0))
function viasort(n) { depth = n; [2, 1].sort(function(a, b) { viasort(n + 1); return 0 }) }
t("sort", @() viasort(0))
function viapcall(n) { depth = n; return viapcall.pcall(this, n + 1) }
t("pcall", @() viapcall(0))
// expect: _get: 99 Native stack overflow
// expect: instance _get: 99 Native stack overflow
// expect: _add: 99 Native stack overflow
// expect: _call: 98 Native stack overflow
// expect: _tostring: 99 Native stack overflow
// expect: call: 49 Native stack overflow
// expect: sort: 49 Native stack overflow
// expect: pcall: 49 Native stack overflow
