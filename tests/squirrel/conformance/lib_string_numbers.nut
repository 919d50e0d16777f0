// tointeger() and tofloat() of strings: the number at the start of the text counts and the rest
// is ignored, '.' or an exponent letter means a float, integers wrap to 32 bits, bases 2..36.
function conv(s, f) { try { return f(s); } catch (e) { return e; } }
function row(s) {
    return "[" + s + "] " + conv(s, @(x) x.tointeger()) + " " + typeof conv(s, @(x) x.tointeger())
        + " / " + conv(s, @(x) x.tofloat());
}
foreach (s in ["123", " 42", "42 ", "\t9", "12abc", "1 2", "-7", "+7", "00012", "1_000", "077", "0b101",
               "0x1F", "0X1F", "0x", "-0x1F", "0xg"])
    print(row(s) + "\n");
// expect: [123] 123 integer / 123
// expect: [ 42] 42 integer / 42
// expect: [42 ] 42 integer / 42
// expect: [	9] 9 integer / 9
// expect: [12abc] 12 integer / 12
// expect: [1 2] 1 integer / 1
// expect: [-7] -7 integer / -7
// expect: [+7] 7 integer / 7
// expect: [00012] 12 integer / 12
// expect: [1_000] 1 integer / 1
// expect: [077] 77 integer / 77
// expect: [0b101] 0 integer / 0
// expect: [0x1F] 0 integer / 0
// expect: [0X1F] 0 integer / 0
// expect: [0x] 0 integer / 0
// expect: [-0x1F] 0 integer / 0
// expect: [0xg] 0 integer / 0
foreach (s in ["1.5", "-3.9", ".5", "5.", "+.5", "-.5e1", "1e3", "1E3", "1e", "0e", "1e+2", "1e-2",
               "1.e5", "12.5.3", "1..2", "1.5e2x", "0x1e", "0x10.", "0x1.8p1", "1.#INF", " 1.5 "])
    print(row(s) + "\n");
// expect: [1.5] 1 integer / 1.5
// expect: [-3.9] -3 integer / -3.9
// expect: [.5] 0 integer / 0.5
// expect: [5.] 5 integer / 5
// expect: [+.5] 0 integer / 0.5
// expect: [-.5e1] -5 integer / -5
// expect: [1e3] 1000 integer / 1000
// expect: [1E3] 1000 integer / 1000
// expect: [1e] 1 integer / 1
// expect: [0e] 0 integer / 0
// expect: [1e+2] 100 integer / 100
// expect: [1e-2] 0 integer / 0.01
// expect: [1.e5] 100000 integer / 100000
// expect: [12.5.3] 12 integer / 12.5
// expect: [1..2] 1 integer / 1
// expect: [1.5e2x] 150 integer / 150
// expect: [0x1e] 30 integer / 30
// expect: [0x10.] 16 integer / 16
// expect: [0x1.8p1] 3 integer / 3
// expect: [1.#INF] 1 integer / 1
// expect: [ 1.5 ] 1 integer / 1.5
// no digits at all: an error, also for the words a C library might read as numbers
foreach (s in ["", " ", "abc", "e5", "  -  3", "- 1", "inf", "nan", "infinity", ".nan", "a."])
    print(row(s) + "\n");
// expect: [] cannot convert the string string / cannot convert the string
// expect: [ ] cannot convert the string string / cannot convert the string
// expect: [abc] cannot convert the string string / cannot convert the string
// expect: [e5] cannot convert the string string / cannot convert the string
// expect: [  -  3] cannot convert the string string / cannot convert the string
// expect: [- 1] cannot convert the string string / cannot convert the string
// expect: [inf] cannot convert the string string / cannot convert the string
// expect: [nan] cannot convert the string string / cannot convert the string
// expect: [infinity] cannot convert the string string / cannot convert the string
// expect: [.nan] cannot convert the string string / cannot convert the string
// expect: [a.] cannot convert the string string / cannot convert the string
// integers wrap to 32 bits; a float text keeps its float value
foreach (s in ["2147483647", "2147483648", "4294967296", "4294967297", "-2147483649", "99999999999999999999",
               "-99999999999999999999", "1e-50"])
    print(row(s) + "\n");
// expect: [2147483647] 2147483647 integer / 2.14748e+09
// expect: [2147483648] -2147483648 integer / -2.14748e+09
// expect: [4294967296] 0 integer / 0
// expect: [4294967297] 1 integer / 1
// expect: [-2147483649] 2147483647 integer / 2.14748e+09
// expect: [99999999999999999999] -1 integer / -1
// expect: [-99999999999999999999] 0 integer / 0
// expect: [1e-50] 0 integer / 0
// the text ends at an embedded NUL
print(conv("5\x00.5", @(x) x.tofloat()) + " " + conv("5\x00e2", @(x) x.tointeger()) + " " + conv("\x005", @(x) x.tointeger()) + "\n");
// expect: 5 5 cannot convert the string
foreach (b in [0, 1, 2, 8, 10, 13, 14, 15, 16, 36, 37, -1, 2.9]) {
    local line = b + ":";
    foreach (s in ["ff", "0x1F", "101", "zz", "12.5", "777", "-10", "1e2", "E1", "", "077"])
        line += " " + conv(s, @(x) x.tointeger(b));
    print(line + "\n");
}
// expect: 0: cannot convert the string 31 101 cannot convert the string 12 777 -10 100 cannot convert the string cannot convert the string 63
// expect: 1: 0 0 0 0 12 0 0 100 cannot convert the string 0 0
// expect: 2: cannot convert the string 0 5 cannot convert the string 12 cannot convert the string -2 100 cannot convert the string cannot convert the string 0
// expect: 8: cannot convert the string 0 65 cannot convert the string 12 511 -8 100 cannot convert the string cannot convert the string 63
// expect: 10: cannot convert the string 0 101 cannot convert the string 12 777 -10 100 cannot convert the string cannot convert the string 77
// expect: 13: cannot convert the string 0 170 cannot convert the string 12 1281 -13 100 cannot convert the string cannot convert the string 98
// expect: 14: cannot convert the string 0 197 cannot convert the string 12 1477 -14 1 cannot convert the string cannot convert the string 105
// expect: 15: cannot convert the string 0 226 cannot convert the string 12 1687 -15 437 211 cannot convert the string 112
// expect: 16: 255 31 257 cannot convert the string 12 1911 -16 482 225 cannot convert the string 119
// expect: 36: 555 42819 1297 1295 12 9331 -36 1802 505 cannot convert the string 259
// expect: 37: 0 0 0 0 12 0 0 0 0 0 0
// expect: -1: 0 0 0 0 12 0 0 100 cannot convert the string 0 0
// expect: 2.9: cannot convert the string 0 5 cannot convert the string 12 cannot convert the string -2 100 cannot convert the string cannot convert the string 0
// the base is an optional number; extra arguments go unchecked, tofloat takes none
print(conv("1", @(x) x.tointeger("a")) + "\n");
print(conv("11", @(x) x.tointeger(2, "unused")) + "\n");
print(conv("1", @(x) x.tofloat(1)) + "\n");
print(conv("1", @(x) x.tointeger(null)) + "\n");
// expect: parameter 1 has an invalid type 'string' ; expected: 'integer|float'
// expect: 3
// expect: wrong number of parameters
// expect: parameter 1 has an invalid type 'null' ; expected: 'integer|float'
