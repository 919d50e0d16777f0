// Sizes no script needs are refused with an error the script can catch, before any allocation
// (the published engine aborts or hangs on these).
foreach (f in [@() array(0x7FFFFFFF), @() array(0x7FFFFFFF, 0), @() array(0x4000001), @() array(-1), @() [].resize(0x7FFFFFFF),
               @() [1].resize(0x4000001, 0), @() [].resize(-1)]) {
    try { f(); print("made\n"); } catch (e) { print(e + "\n"); }
}
// expect: array size too large
// expect: array size too large
// expect: array size too large
// expect: array size cannot be negative
// expect: resizing to a too large size
// expect: resizing to a too large size
// expect: resizing to a negative size
print(array(1000, 7).len() + " " + ([].resize(100) == null) + "\n") // expect: 1000 true
