// Array construction, indexing and the array default delegate's element functions.
function p(v) { print(v + "\n"); }

local a = [1, "two", [3], {}]
p(a.len())                    // expect: 4
p(a[1])                       // expect: two
p(a[2][0])                    // expect: 3
local b = array(3)
p(b.len() + " " + (b[0] == null)) // expect: 3 true
local c = array(2, "x")
p(c[0] + c[1])                // expect: xx
local d = []
p(d.append(1) == null)        // expect: true
d.push(2)
d.append(3)
p(d.len())                    // expect: 3
p(d.extend([4, 5]) == null)   // expect: true
p(d.len())                    // expect: 5
p(d.top())                    // expect: 5
p(d.pop())                    // expect: 5
p(d.len())                    // expect: 4
p(d.insert(0, 0) == null)     // expect: true
p(d[0] + "," + d[1])          // expect: 0,1
p(d.remove(1))                // expect: 1
p(d.len() + ":" + d[0] + d[1] + d[2] + d[3]) // expect: 4:0234
p(d.resize(6, 9) == null)     // expect: true
p(d[5] + " " + d.len())       // expect: 9 6
d.resize(2)
p(d.len() + ":" + d[1])       // expect: 2:2
d.resize(3)
p(d[2] == null)               // expect: true

local s = [0, 1, 2, 3, 4]
local sl = s.slice(1, 3)
p(sl.len() + ":" + sl[0] + sl[1]) // expect: 2:12
sl = s.slice(-2)
p(sl[0] + "" + sl[1])         // expect: 34
sl = s.slice(1, -1)
p(sl.len())                   // expect: 3
p(s.reverse() == null)        // expect: true
p(s[0] + "" + s[4])           // expect: 40
p(s.find(3))                  // expect: 1
p(s.find(99) == null)         // expect: true
s.clear()
p(s.len())                    // expect: 0

try { local x = [1][1]; p("read") } catch (e) { p("index out of range") } // expect: index out of range
try { local x = [1][-1]; p("read") } catch (e) { p("negative index refused") } // expect: negative index refused
local empty = []
try { empty.pop(); p("popped") } catch (e) { p("pop empty refused") } // expect: pop empty refused
try { empty.top(); p("topped") } catch (e) { p("top empty refused") } // expect: top empty refused
local ref = [1]
local alias = ref
alias.append(2)
p(ref.len())                  // expect: 2
local copy = clone ref
copy.append(3)
p(ref.len() + " " + copy.len()) // expect: 2 3
