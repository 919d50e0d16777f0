// Conversions between numbers, bools and strings, and the text a float prints as ("%g").
function show(v) { print(v); print(" " + v + " " + v.tostring() + "\n"); }

// print, concatenation and tostring() all give the same text
show(0.1)         // expect: 0.1 0.1 0.1
show(1e20)        // expect: 1e+20 1e+20 1e+20
show(1.0)         // expect: 1 1 1
show(3.0 / 2)     // expect: 1.5 1.5 1.5
show(1.0 / 3)     // expect: 0.333333 0.333333 0.333333
show(1e-5)        // expect: 1e-05 1e-05 1e-05
show(123456.0)    // expect: 123456 123456 123456
show(1234567.0)   // expect: 1.23457e+06 1.23457e+06 1.23457e+06
show(-2.5e-10)    // expect: -2.5e-10 -2.5e-10 -2.5e-10
show(-7)          // expect: -7 -7 -7
show(true)        // expect: true true true
show(false)       // expect: false false false
print("n=" + null + "\n")                       // expect: n=(null : 0x(nil))
print((12).tostring().len() + "\n")            // expect: 2

// strings to numbers: base 10 (no hexadecimal prefix), signs, exponents, surrounding blanks
foreach (s in ["42", "-5", "+5", "0x1F", "-0x10", "0xFFFFFFFF", "010", "1e3", "3.5", "-3.5", " 12", "12 ", " 2.5 "])
    print("[" + s + "] " + s.tointeger() + " " + s.tofloat() + "\n")
// expect: [42] 42 42
// expect: [-5] -5 -5
// expect: [+5] 5 5
// expect: [0x1F] 0 0
// expect: [-0x10] 0 0
// expect: [0xFFFFFFFF] 0 0
// expect: [010] 10 10
// expect: [1e3] 1000 1000
// expect: [3.5] 3 3.5
// expect: [-3.5] -3 -3.5
// expect: [ 12] 12 12
// expect: [12 ] 12 12
// expect: [ 2.5 ] 2 2.5
print("ff".tointeger(16) + " " + "777".tointeger(8) + " " + "z".tointeger(36) + "\n") // expect: 255 511 35

foreach (s in ["", "abc", "12abc", "0x", "1.5.5", "--1"]) {
    local a, b
    try { a = s.tointeger() } catch (e) { a = e }
    try { b = s.tofloat() } catch (e) { b = e }
    print("[" + s + "] " + a + " / " + b + "\n")
}
// expect: [] cannot convert the string / cannot convert the string
// expect: [abc] cannot convert the string / cannot convert the string
// expect: [12abc] 12 / 12
// expect: [0x] 0 / 0
// expect: [1.5.5] 1 / 1.5
// expect: [--1] cannot convert the string / cannot convert the string

// floats truncate toward zero; out-of-range floats saturate; bools are 1 and 0
print((3.9).tointeger() + " " + (-3.9).tointeger() + " " + (0.5).tointeger() + "\n")  // expect: 3 -3 0
print((1e20).tointeger() + " " + (-1e20).tointeger() + "\n")                         // expect: 2147483647 -2147483648
print(true.tointeger() + " " + false.tointeger() + " " + true.tofloat() + " " + typeof false.tofloat() + "\n") // expect: 1 0 1 float
print((7).tofloat() / 2 + " " + typeof (7).tointeger() + " " + (2.5).tofloat() + "\n") // expect: 3.5 integer 2.5

// tochar takes the integer part, as a one-character string
print((65).tochar() + (66.7).tochar() + " " + typeof (97).tochar() + " " + (97).tochar().len() + "\n") // expect: AB string 1
