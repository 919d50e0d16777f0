// The error values scripts catch: the texts of the engine's own errors, and thrown values unchanged.
function t(name, f) { try { f(); print(name + ": no error\n") } catch (e) print(name + ": " + e + "\n") }

local tb = {}, nothing = null, five = 5
t("missing slot", @() tb.x)                          // expect: missing slot: the index 'x' does not exist
t("missing global", @() nosuchthing)                 // expect: missing global: the index 'nosuchthing' does not exist
t("assign missing", function() { tb.y = 1 })         // expect: assign missing: the index 'y' does not exist
t("delete missing", function() { delete tb.z })      // expect: delete missing: the index 'z' does not exist
t("array index", @() [1, 2][5])                      // expect: array index: the index '5' does not exist
t("too few", @() (function(a, b) {})(1))             // expect: too few: wrong number of parameters
t("too many", @() (function(a) {})(1, 2, 3))         // expect: too many: wrong number of parameters
t("native", @() "abc".len(1))                        // expect: native: wrong number of parameters
t("arith", @() tb + 1)                               // expect: arith: arith op + on between 'table' and 'integer'
t("arith null", @() nothing * 2)                     // expect: arith null: arith op * on between 'null' and 'integer'
t("compare", @() 1 < "a")                            // expect: compare: comparison between '1' and 'a'
t("call integer", @() five())                        // expect: call integer: attempt to call 'integer'
t("call null", @() nothing())                        // expect: call null: attempt to call 'null'
t("div zero", @() 1 / 0)                             // expect: div zero: division by zero
t("mod zero", @() 1 % 0)                             // expect: mod zero: modulo by zero
t("dead generator", function() {
    local g = (function() { yield 1 })()
    resume g; resume g; resume g
})                                                   // expect: dead generator: resuming dead generator

// throw hands over any value as it is
foreach (v in [42, "text", 2.5, null, true]) {
    try { throw v } catch (e) print(typeof e + " " + e + "\n")
}
// expect: integer 42
// expect: string text
// expect: float 2.5
// expect: null (null : 0x(nil))
// expect: bool true
try { throw {code = 7} } catch (e) print(typeof e + " " + e.code + "\n") // expect: table 7
