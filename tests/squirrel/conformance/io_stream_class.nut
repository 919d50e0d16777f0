// The io library's classes: file derives from stream, whose methods have no names; the file
// constructor takes (path, mode) and hands the mode to the C library; stream methods refuse
// a stream that is closed or was never opened.
function p(v) { print(v + "\n"); }
function T(f) { try { local r = f(); return r == null ? "null" : r; } catch (e) { return "ERR " + e; } }
function sig(fn) {
    local i = fn.getinfos(), s = (i.name == null ? "-" : i.name) + " " + i.paramscheck;
    foreach (m in i.typecheck) s += " " + m;
    return s;
}

p(typeof stdout + " " + typeof file + " " + typeof stream)             // expect: file class class
p((file.getbase() == stream) + " " + (stream.getbase() == null))      // expect: true true
p((stdout instanceof file) + " " + (stdout instanceof stream))        // expect: true true
p(typeof file.instance() + " " + typeof stream())                     // expect: file instance
class MyFile extends file { function hi() { return "hi"; } }
local mf = MyFile("sub.txt", "w")
p(typeof mf + " " + mf.hi() + " " + mf.tell())                        // expect: file hi 0
mf.close()
class MyStream extends stream {}
p(typeof MyStream())                                                  // expect: instance

foreach (n in ["seek", "tell", "writen", "writeblob", "eos", "len", "flush", "readblob", "readn"])
    p(n + ": " + sig(stream[n]) + " " + (file[n] == stream[n]))
// expect: seek: - -2 32768 6 6 true
// expect: tell: - 1 32768 true
// expect: writen: - 3 32768 6 6 true
// expect: writeblob: - -2 32768 32768 true
// expect: eos: - 1 32768 true
// expect: len: - 1 32768 true
// expect: flush: - 1 32768 true
// expect: readblob: - 2 32768 6 true
// expect: readn: - 2 32768 6 true
p(sig(file.constructor) + " / " + sig(file.close))                   // expect: constructor 3 32768 / close 1 32768

p(T(@() file()))                              // expect: ERR wrong number of parameters
p(T(@() file("x.txt")))                       // expect: ERR wrong number of parameters
p(T(@() file("x.txt", "w", 1)))               // expect: ERR wrong number of parameters
p(T(@() file(1, "r")))                        // expect: ERR wrong parameter
p(T(@() file("x.txt", 1)))                    // expect: ERR wrong parameter
p(T(@() file("no/such/dir.txt", "r")))        // expect: ERR cannot open file
// Whatever the C library opens with, the file opens with.
foreach (m in ["w", "r", "a", "r+", "w+", "a+", "rb", "wb", "wt", "rt", "r+b", "rb+", "ww", "re", "wm", "rw", "x", "", "q", "b", "+"])
    p("[" + m + "] " + T(function() { local f = file("m.txt", m); f.close(); return "open"; }))
// expect: [w] open
// expect: [r] open
// expect: [a] open
// expect: [r+] open
// expect: [w+] open
// expect: [a+] open
// expect: [rb] open
// expect: [wb] open
// expect: [wt] open
// expect: [rt] open
// expect: [r+b] open
// expect: [rb+] open
// expect: [ww] open
// expect: [re] open
// expect: [wm] open
// expect: [rw] open
// expect: [x] ERR cannot open file
// expect: [] ERR cannot open file
// expect: [q] ERR cannot open file
// expect: [b] ERR cannot open file
// expect: [+] ERR cannot open file
p(T(@() file("m.txt", "wx")))                 // expect: ERR cannot open file

local f = file("closed.txt", "w")
p(T(@() f.close()) + " " + T(@() f.close()))  // expect: null null
foreach (n in ["tell", "eos", "len", "flush"]) p(n + " " + T(@() f[n]()))
// expect: tell ERR the stream is invalid
// expect: eos ERR the stream is invalid
// expect: len ERR the stream is invalid
// expect: flush ERR the stream is invalid
p(T(@() f.seek(0)))                           // expect: ERR the stream is invalid
p(T(@() f.readn('i')))                        // expect: ERR the stream is invalid
p(T(@() f.writen(1, 'i')))                    // expect: ERR the stream is invalid
p(T(@() f.readblob(1)))                       // expect: ERR the stream is invalid
p(T(@() stream().tell()))                     // expect: ERR the stream is invalid
p(T(@() file.instance().readn('b')))          // expect: ERR the stream is invalid
class Plain {}
p(T(@() file.tell.call(Plain())))             // expect: ERR invalid type tag
p(T(@() file.close.call(Plain())) + " " + T(@() file.close.call(stream()))) // expect: null null
p(T(@() stream.tell.call({})))                // expect: ERR parameter 0 has an invalid type 'table' ; expected: 'instance'
// Closing a stream the host lent leaves it open.
stdout.close()
stdout.writen('k', 'b')
stdout.writen('\n', 'b')                      // expect: k
// Constructing an open file again opens the new one in its place.
local twice = file("first.txt", "w")
twice.writen(1, 'i')
twice.constructor("second.txt", "w")
p(twice.tell())                               // expect: 0
twice.close()
