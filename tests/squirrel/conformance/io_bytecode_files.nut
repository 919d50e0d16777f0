// Bytecode files: a function with default parameters written and loaded back (the values of the
// defaults belonged to the function that made the closure, so the loaded one has them null), and
// files cut short or damaged, refused with the texts a script sees for each.
function p(v) { print(v + "\n"); }
local scale = 10;
function withDefaults(a, b = 5, c = scale * 2) { return [a, b, c]; }
writeclosuretofile("defaults.cnut", withDefaults);
local loaded = loadfile("defaults.cnut");
function show(r) { p(r[0] + " " + (r[1] == null ? "null" : r[1]) + " " + (r[2] == null ? "null" : r[2])); }
show(loaded(1))
show(loaded(1, 2))
show(loaded(1, 2, 3))
// expect: 1 null null
// expect: 1 2 null
// expect: 1 2 3
p(withDefaults(1)[2]) // expect: 20
try { loaded(); p("ran") } catch (e) { p(e) } // expect: wrong number of parameters
try { dofile("defaults.cnut"); p("ran") } catch (e) { p(e) } // expect: wrong number of parameters
local d = loaded.getinfos().defparams;
p(d.len() + " " + (d[0] == null) + " " + (d[1] == null)) // expect: 2 true true
function bytesOf(path) {
  local f = file(path, "rb"), out = [];
  for (local i = 0, n = f.len(); i < n; i++) out.push(f.readn('b'));
  f.close();
  return out;
}
function writeBytes(path, bytes, count) {
  local f = file(path, "wb");
  for (local i = 0; i < count; i++) f.writen(bytes[i], 'b');
  f.close();
}
writeclosuretofile("good.cnut", function() { return "loaded"; });
local good = bytesOf("good.cnut");
p(loadfile("good.cnut")()) // expect: loaded
writeBytes("half.cnut", good, good.len() / 2);
writeBytes("tag.cnut", good, 2);
local bad = clone good;
bad[5] = bad[5] ^ 0xFF;
writeBytes("header.cnut", bad, bad.len());
foreach (name in ["half.cnut", "tag.cnut", "header.cnut"]) {
  try { loadfile(name); p("loaded " + name) } catch (e) { p(e) }
  try { dofile(name); p("ran " + name) } catch (e) { p(e) }
}
// expect: io error, read function failure, the origin stream could be corrupted/trucated
// expect: io error, read function failure, the origin stream could be corrupted/trucated
// expect: io error, read function failure, the origin stream could be corrupted/trucated
// expect: io error, read function failure, the origin stream could be corrupted/trucated
// expect: invalid or corrupted closure stream
// expect: invalid or corrupted closure stream
