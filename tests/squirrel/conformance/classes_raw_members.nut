// Class and instance default delegates: raw member access, newmember against rawnewmember,
// instance() skipping the constructor, and type() ignoring _typeof.
function p(v) { print(v + "\n"); }

class Shape </ tag = "shape" /> {
    </ kind = "field" /> label = "plain"
    sides = 0
    built = false
    constructor() { built = true; }
    function name() { return "shape"; }
}
p(Shape.rawin("sides") + " " + Shape.rawin("name") + " " + Shape.rawin("nope")) // expect: true true false
p(Shape.rawget("sides"))      // expect: 0
Shape.rawset("sides", 4)
p(Shape.rawget("sides"))      // expect: 4
p(Shape.setattributes("label", { kind = "text" }).kind) // expect: field
p(Shape.getattributes("label").kind) // expect: text
p(Shape.setattributes(null, { tag = "new" }).tag) // expect: shape

Shape.newmember("colour", "red", { note = "nm" })
p(Shape.rawget("colour") + " " + Shape.getattributes("colour").note) // expect: red nm
Shape.newmember("make", function() { return "made"; }, null, true)
p(Shape.make())               // expect: made
Shape.rawnewmember("depth", 3)
p(Shape().depth + Shape().sides) // expect: 7

local raw = Shape.instance()
p(typeof raw + " " + raw.built) // expect: instance false
p(raw.getclass() == Shape)    // expect: true
local s = Shape()
p(s.built)                    // expect: true
p(s.rawin("sides") + " " + s.rawin("nope")) // expect: true false
s.rawset("sides", 6)
p(s.rawget("sides") + " " + Shape.rawget("sides")) // expect: 6 4

class Watched {
    static seen = []
    function _newmember(index, value, attributes, isstatic) {
        seen.append(index + ":" + isstatic)
        this.rawnewmember(index, value, attributes, isstatic)
    }
}
Watched.newmember("a", 1)
Watched.newmember("b", 2, null, true)
Watched.rawnewmember("c", 3)
Watched.d <- 4
local line = ""
foreach (x in Watched.seen) line += x + " "
p(line)                       // expect: a:false b:true 
try { Shape.newmember("late", 1); p("added") } catch (e) { p("instantiated class refused") }
// expect: instantiated class refused
p(Watched.rawget("a") + Watched.rawget("b") + Watched.rawget("c") + Watched.rawget("d")) // expect: 10

class Sub extends Shape {}
p(Sub.getbase() == Shape && Shape.getbase() == null) // expect: true
p(Sub().name() + " " + (Sub().getclass() == Sub)) // expect: shape true
class Disguised { function _typeof() { return "disguise"; } }
local d = Disguised()
p(typeof d + " " + type(d))   // expect: disguise instance
p(type(Shape) + " " + type(print) + " " + type(null) + " " + type(1.5) + " " + type(true)) // expect: class function null float bool
