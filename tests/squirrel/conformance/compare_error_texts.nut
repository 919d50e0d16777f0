// A failed comparison names numbers and strings by value (strings up to 50 bytes or a NUL)
// and other operands by type.
function t(f) { try { f(); print("no error\n") } catch (e) print(e + "\n") }
t(@() 1 < "a")
t(@() "a" < 1)
t(@() true < 1)
t(@() 1.5 < "a")
t(@() -1.5e20 < "x")
t(@() 0.00001 < "x")
t(@() -5 <=> [])
t(@() {} < [])
t(@() "hello" < {})
t(@() "hello" >= true)
t(@() print < 1)
t(@() (class {}) < 1)
t(@() 1 > (class {})())
t(@() (function() { yield 1 })() < 1)
t(@() "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" < 1)
t(@() "a\x00b" < 1)
// expect: comparison between '1' and 'a'
// expect: comparison between 'a' and '1'
// expect: comparison between 'bool' and '1'
// expect: comparison between '1.5' and 'a'
// expect: comparison between '-1.5000000300613e+20' and 'x'
// expect: comparison between '9.9999997473788e-06' and 'x'
// expect: comparison between '-5' and 'array'
// expect: comparison between 'table' and 'array'
// expect: comparison between 'hello' and 'table'
// expect: comparison between 'hello' and 'bool'
// expect: comparison between 'function' and '1'
// expect: comparison between 'class' and '1'
// expect: comparison between '1' and 'instance'
// expect: comparison between 'generator' and '1'
// expect: comparison between 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' and '1'
// expect: comparison between 'a' and '1'
