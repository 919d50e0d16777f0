// readn/writen in every number code ('l' is as wide as the script integer), seek answering with
// the C library's result, eos at the end position, flush, and the blob methods' checks.
function p(v) { print(v + "\n"); }
function T(f) { try { local r = f(); return r == null ? "null" : r; } catch (e) { return "ERR " + e; } }

local f = file("n.bin", "wb+")
local sizes = ""
foreach (c in [['i', 0x01020304], ['l', -2], ['s', 0x12345], ['w', -1], ['c', 0x1ff], ['b', -1], ['f', 1.5], ['d', 2.25], ['f', 3], ['i', 3.9]]) {
    local before = f.tell()
    p(T(@() f.writen(c[1], c[0])) + " " + (f.tell() - before))
}
// expect: null 4
// expect: null 4
// expect: null 2
// expect: null 2
// expect: null 1
// expect: null 1
// expect: null 4
// expect: null 8
// expect: null 4
// expect: null 4
p(f.len() + " " + f.seek(0))                  // expect: 34 0
foreach (c in ['i', 'l', 's', 'w', 'c', 'b', 'f', 'd', 'f', 'i']) {
    local r = f.readn(c)
    p(typeof r + " " + r)
}
// expect: integer 16909060
// expect: integer -2
// expect: integer 9029
// expect: integer 65535
// expect: integer -1
// expect: integer 255
// expect: float 1.5
// expect: float 2.25
// expect: float 3
// expect: integer 3
p(T(@() f.readn('i')))                        // expect: ERR io error
p(T(@() f.readn('z')) + " / " + T(@() f.writen(1, 'z'))) // expect: ERR invalid format / ERR invalid format
p(T(@() f.writen("a", 'i')))                  // expect: ERR parameter 1 has an invalid type 'string' ; expected: 'integer|float'
p(T(@() f.writen(1, "i")))                    // expect: ERR parameter 2 has an invalid type 'string' ; expected: 'integer|float'

p(f.seek(-4, 'c') + " " + f.tell())           // expect: 0 30
p(f.seek(-2, 'e') + " " + f.tell())           // expect: 0 32
p(f.seek(-100) + " " + f.tell())              // expect: -1 32
p(f.seek(-100, 'e') + " " + f.tell())         // expect: -1 32
p(f.seek(1000) + " " + f.tell())              // expect: 0 1000
p(f.seek(1.5) + " " + f.tell())               // expect: 0 1
p(f.seek(0, 'b', 5) + " " + f.seek(0, 99))    // expect: 0 0
p(T(@() f.seek(0, 'x')))                      // expect: ERR invalid origin
p(T(@() f.seek(0, "b")))                      // expect: ERR parameter 2 has an invalid type 'string' ; expected: 'integer|float'
p(T(@() f.seek()))                            // expect: ERR wrong number of parameters
p(f.flush() + " " + stdout.flush())           // expect: 1 1

f.seek(0)
p(T(@() f.eos()))                             // expect: null
f.seek(33)
p(T(@() f.eos()))                             // expect: null
f.readn('b')
p(T(@() f.eos()))                             // expect: 1
f.seek(0, 'e')
p(T(@() f.eos()) + " " + typeof f.eos())      // expect: 1 integer
f.seek(40)
p(T(@() f.eos()))                             // expect: null
local e = file("empty.bin", "wb+")
p(T(@() e.eos()) + " " + e.len())             // expect: 1 0

f.seek(30)
p(T(@() f.readblob(0)))                       // expect: ERR no data left to read
f.seek(0, 'e')
p(T(@() f.readblob(5)))                       // expect: ERR no data left to read
p(T(@() f.readblob(-1)))                      // expect: ERR no data left to read
p(T(@() f.readblob("x")))                     // expect: ERR parameter 1 has an invalid type 'string' ; expected: 'integer|float'
p(T(@() f.writeblob(1)))                      // expect: ERR parameter 1 has an invalid type 'integer' ; expected: 'instance'
p(T(@() f.writeblob(stdout)))                 // expect: ERR invalid parameter
f.close()
