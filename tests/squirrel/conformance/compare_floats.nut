// Float equality compares the bits within the float type (a NaN equals the same NaN, 0.0 and
// -0.0 differ) and values across integer and float; an unequal pair is "greater" unless less.
function t(name, f) { try { print(name + ": " + f() + "\n") } catch (e) print(name + ": ERR " + e + "\n") }
local nan = 0.0 / 0.0, nan2 = -nan, z = 0.0, nz = -0.0
t("nan==nan", @() (nan == nan) + " " + (nan != nan) + " " + (nan == nan2))
t("nan order", @() (nan < 1) + " " + (nan > 1) + " " + (nan <= 1) + " " + (nan >= 1))
t("nan <=>", @() (nan <=> 1) + " " + (1 <=> nan) + " " + (nan <=> nan) + " " + (nan2 <=> nan))
t("nan==1", @() (nan == 1) + " " + (nan != 1))
t("zeros", @() (z == nz) + " " + (z <=> nz) + " " + (nz <=> z) + " " + (z < nz) + " " + (z > nz))
t("int zero", @() (0 == nz) + " " + (0 <=> nz) + " " + (nz <=> 0))
t("rounding", @() (0.1 + 0.2 == 0.3) + " " + (16777217 == 16777216.0) + " " + (2147483647 == 2147483648.0))
t("across types", @() (1.0 == 1) + " " + (1 == true) + " " + (0 == null) + " " + (null == false) + " " + ("1" == 1))
// expect: nan==nan: true false false
// expect: nan order: false true false true
// expect: nan <=>: 1 1 0 1
// expect: nan==1: false true
// expect: zeros: false 1 1 false true
// expect: int zero: true 0 0
// expect: rounding: true true true
// expect: across types: true false false false false
