// What the loader makes of a file's first bytes, and writeclosuretofile's result and refusals.
function p(v) { print(v + "\n"); }
function T(f) { try { local r = f(); return r == null ? "null" : r; } catch (e) { return "ERR " + e; } }
function bytes(path, list, text) {
    local f = file(path, "wb")
    foreach (b in list) f.writen(b, 'b')
    foreach (c in text) f.writen(c, 'b')
    f.close()
}

bytes("bom_ok.nut", [0xEF, 0xBB, 0xBF], "return 7")
bytes("bom_cut.nut", [0xEF, 0xBB], "")
bytes("bom_bad.nut", [0xEF, 0xBB, 0x41], "")
bytes("be16.nut", [0xFE, 0xFF, 0, 'r', 0, 'e', 0, 't', 0, 'u', 0, 'r', 0, 'n', 0, ' ', 0, '9'], "")
bytes("be16_empty.nut", [0xFE, 0xFF], "")
bytes("empty.nut", [], "")
foreach (n in ["bom_ok", "bom_cut", "bom_bad", "be16", "be16_empty", "empty"])
    p(n + ": " + T(@() loadfile(n + ".nut")()))
// expect: bom_ok: 7
// expect: bom_cut: ERR io error
// expect: bom_bad: ERR Unrecognozed ecoding
// expect: be16: 9
// expect: be16_empty: null
// expect: empty: null
p(T(@() dofile("bom_cut.nut", true)))         // expect: ERR io error

local fn = function(a) { return a * 3; }
local back = writeclosuretofile("fn.cnut", fn)
p((back == fn) + " " + loadfile("fn.cnut")(5)) // expect: true 15
p(typeof writeclosuretofile("gen.cnut", function() { yield 1; })) // expect: function
local q = 1
p(T(@() writeclosuretofile("outer.cnut", function() { return q; }))) // expect: ERR a closure with free valiables bound it cannot be serialized
p(T(@() writeclosuretofile("native.cnut", print))) // expect: ERR wrong argument type, expected 'function' got 'function'
p(T(@() writeclosuretofile("no/such/dir.cnut", fn))) // expect: ERR cannot open the file
p(T(@() writeclosuretofile("x.cnut", "s"))) // expect: ERR parameter 2 has an invalid type 'string' ; expected: 'function|function'
p(T(@() writeclosuretofile("x.cnut")))     // expect: ERR wrong number of parameters
p(T(@() dofile("fn.cnut")))                // expect: ERR wrong number of parameters
p(T(@() loadfile("missing.nut")))          // expect: ERR cannot open the file
p(T(@() dofile("bom_ok.nut", 1)))          // expect: ERR parameter 2 has an invalid type 'integer' ; expected: 'bool'
p(T(@() dofile("bom_ok.nut", true, 1)))    // expect: 7
