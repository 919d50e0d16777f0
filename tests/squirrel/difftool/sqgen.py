#!/usr/bin/env python3
"""Random Squirrel 3.1 program generator for differential testing of the script engine.

Usage: sqgen.py [--seed N] [--blocks N] [--families a,b,...] [--list-families] [-o FILE]

Writes one program to stdout (or FILE). The same seed always gives the same program. Every
program is valid Squirrel 3.1, terminates quickly and prints a lot of observable state through a
small prelude: P(tag, value) prints "tag <value>" with a type-tagged rendering that never shows an
address (tables by sorted keys, arrays by element, other objects by type name). Each top-level block
runs inside try/catch and most probes are one-line try/catch statements, so an error ends one probe,
not the program, and its text is printed.

Layout rules the minimiser in sqfuzzdiff relies on: one statement per line; a line that opens a
block ends with "{" and the block ends on a line starting with "}"; every printed line starts with a
unique tag. Tags ending in "~" print something whose order may legitimately differ between engines
(table iteration order); sqfuzzdiff reports those apart.

The generator stays inside what the published engine handles without crashing: no modulo or
division by zero or by -1 on integers, no float-to-integer conversion out of range, no unbounded
recursion, no negative sizes (all of which are deliberate differences of ours).
"""

import argparse
import random
import re
import sys

PRELUDE = r'''
function KC(a, b) {
  local ta = typeof a, tb = typeof b
  if (ta != tb) return ta < tb ? -1 : 1
  if (ta == "bool") return (a ? 1 : 0) - (b ? 1 : 0)
  if (a < b) return -1
  return a > b ? 1 : 0
}
function F(v, d = 0) {
  local t = typeof v
  if (t == "string") return "s'" + v + "'"
  if (t == "integer") return "i" + v
  if (t == "float") return "f" + v
  if (t == "bool") return "b" + v
  if (t == "null") return "null"
  if (d > 4) return "<deep " + t + ">"
  if (v == getroottable()) return "<root>"
  if (t == "array") {
    local s = "["
    foreach (i, x in v) s += (i ? "," : "") + F(x, d + 1)
    return s + "]"
  }
  if (t == "table") {
    local ps = []
    foreach (k, x in v) ps.push([k, x])
    ps.sort(@(p, q) KC(p[0], q[0]))
    local s = "{"
    foreach (i, p in ps) s += (i ? "," : "") + F(p[0], d + 1) + "=" + F(p[1], d + 1)
    return s + "}"
  }
  return "<" + t + ">"
}
function P(tag, v) { print(tag + " " + F(v) + "\n") }
function FI(f) { return (f > -2.0e9 && f < 2.0e9) ? f.tointeger() : "big" }
'''.strip("\n").split("\n")

INT_POOL = ["0", "1", "-1", "2", "3", "5", "7", "10", "16", "31", "32", "100", "255", "256", "-256",
            "1000", "4096", "65535", "65536", "-65536", "0x7FFFFFFF", "(-0x7FFFFFFF - 1)", "0x7FFF",
            "-2147483647", "123456789", "-98765", "0xFF", "0x10", "0xDEAD", "'a'", "'Z'", "'0'",
            "1103515245", "12345", "-7", "-3", "99"]
FLOAT_POOL = ["0.0", "0.5", "1.0", "1.5", "-2.25", "3.0", "0.1", "0.2", "0.3", "1e3", "1e-3",
              "2.5e-2", "1234.5678", "1e-5", "100.0", "-0.5", "3.14159", "1e10", "6.02e23",
              "1e-10", "123456.0", "999999.0", "1000000.0", "0.333333", "2.0", "-1.0", "7.5",
              "1e30", "1.17549e-38", "16777216.0", "16777217.0", "0.05", "65536.0", "1e6"]
WORDS = ["", "a", "ab", "abc", "hello", "Hello World", "x1", "42", "-17", "3.5", "1e3", "0x1F",
         "  7", "12abc", "abc12", "-", ".", "a.b.c", "AbCdEf", "zzz", "tab\\there", "q\\\"q",
         "line\\nbreak", "\\x41\\x42", "1.5e2x", "-0", "+5", "ff", "0777", "key", "value"]
KEYS = ["\"a\"", "\"b\"", "\"c\"", "\"key\"", "\"x\"", "\"len\"", "\"10\"", "\"\"", "\"A\"", "0",
        "1", "2", "10", "-1", "100", "\"zz\"", "\"rawget\"", "\"1\""]


def sq_string(text):
    """A Squirrel double-quoted literal for arbitrary text."""
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\"":
            out.append("\\\"")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 32 or ord(ch) > 126:
            out.append("\\x%02X" % (ord(ch) & 0xFF))
        else:
            out.append(ch)
    return "\"" + "".join(out) + "\""


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.seed = seed
        self.ntag = 0
        self.nname = 0

    # ---- small helpers -------------------------------------------------------------------
    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def name(self, base):
        self.nname += 1
        return "%s%d" % (base, self.nname)

    def tag(self, fam, order=False):
        self.ntag += 1
        return "%s.%d%s" % (fam, self.ntag, "~" if order else "")

    def probe(self, fam, expr, order=False):
        t = self.tag(fam, order)
        return 'try { P("%s", %s) } catch (e) { P("%s!", e) }' % (t, expr, t)

    def some(self, options):
        """The texts of those (probability, make) entries that come up, made in order."""
        return [make() for p, make in options if self.chance(p)]

    def show(self, fam, expr):
        """A probe without a catch, for things that cannot fail."""
        return 'P("%s", %s)' % (self.tag(fam), expr)

    # ---- literals ------------------------------------------------------------------------
    def ilit(self):
        if self.chance(0.25):
            return str(self.r.randint(-300, 300))
        if self.chance(0.1):
            return str(self.r.randint(-2 ** 31 + 1, 2 ** 31 - 1))
        return self.pick(INT_POOL)

    def flit(self):
        if self.chance(0.3):
            m = self.r.randint(-99999, 99999)
            e = self.r.randint(-8, 8)
            return "%de%d" % (m, e) if self.chance(0.3) else repr(m / 10 ** self.r.randint(0, 5))
        return self.pick(FLOAT_POOL)

    def rand_text(self, maxlen=8):
        alphabet = "abcXYZ019 -.e+_xAF"
        n = self.r.randint(0, maxlen)
        return "".join(self.pick(alphabet) for _ in range(n))

    def slit(self):
        c = self.r.random()
        if c < 0.5:
            return "\"" + self.pick(WORDS) + "\""
        if c < 0.85:
            return sq_string(self.rand_text())
        if c < 0.93:
            return "\"h\\xE9\\xFFz\""
        return "@\"ver\"\"bat\\im\""

    def scalar(self):
        c = self.r.random()
        if c < 0.35:
            return self.ilit()
        if c < 0.6:
            return self.flit()
        if c < 0.85:
            return self.slit()
        return self.pick(["true", "false", "null"])

    def value(self, depth=0):
        c = self.r.random()
        if depth < 2 and c < 0.12:
            return "[" + ", ".join(self.value(depth + 1) for _ in range(self.r.randint(0, 4))) + "]"
        if depth < 2 and c < 0.2:
            items = []
            for _ in range(self.r.randint(0, 3)):
                k = self.pick(KEYS)
                items.append(("[%s] = %s" % (k, self.value(depth + 1))))
            return "{" + ", ".join(items) + "}"
        return self.scalar()

    # ---- expressions ---------------------------------------------------------------------
    def divisor(self, vars_, d):
        c = self.r.random()
        if c < 0.4:
            return self.pick(["2", "3", "7", "10", "-2", "-3", "16", "255", "-256", "1000", "0x7FFFFFFF",
                              "(-0x7FFFFFFF - 1)", "1"])
        if c < 0.7:
            return "(((%s) & 0xFF) + 1)" % self.iexpr(vars_, d)
        return "(-(((%s) & 0x7F) + 2))" % self.iexpr(vars_, d)

    def iexpr(self, vars_, d=3):
        if d <= 0 or self.chance(0.25):
            if vars_ and self.chance(0.6):
                return self.pick(vars_)
            return self.ilit()
        c = self.r.random()
        a = self.iexpr(vars_, d - 1)
        if c < 0.45:
            op = self.pick(["+", "-", "*", "&", "|", "^", "+", "-"])
            return "(%s %s %s)" % (a, op, self.iexpr(vars_, d - 1))
        if c < 0.6:
            op = self.pick(["/", "%"])
            return "(%s %s %s)" % (a, op, self.divisor(vars_, d - 1))
        if c < 0.72:
            op = self.pick(["<<", ">>", ">>>"])
            cnt = str(self.r.randint(0, 31)) if self.chance(0.6) else "((%s) & 31)" % self.iexpr(vars_, d - 1)
            return "(%s %s %s)" % (a, op, cnt)
        if c < 0.8:
            return "(%s(%s))" % (self.pick(["-", "~", "-"]), a)
        if c < 0.88:
            return "(%s ? %s : %s)" % (self.cond(vars_, d - 1), a, self.iexpr(vars_, d - 1))
        if c < 0.94:
            return "(%s).tointeger()" % a
        return "(%s <=> %s)" % (a, self.iexpr(vars_, d - 1))

    def fexpr(self, vars_, fvars, d=3):
        if d <= 0 or self.chance(0.25):
            c = self.r.random()
            if fvars and c < 0.5:
                return self.pick(fvars)
            if vars_ and c < 0.6:
                return self.pick(vars_)
            return self.flit()
        c = self.r.random()
        a = self.fexpr(vars_, fvars, d - 1)
        if c < 0.55:
            return "(%s %s %s)" % (a, self.pick(["+", "-", "*", "/", "*"]), self.fexpr(vars_, fvars, d - 1))
        if c < 0.65:
            return "(%s %% %s)" % (a, self.pick(["2.5", "3.0", "-1.5", "7", "0.1"]))
        if c < 0.75:
            return "(-(%s))" % a
        if c < 0.85:
            return "(%s).tofloat()" % self.iexpr(vars_, d - 1)
        return "(%s ? %s : %s)" % (self.cond(vars_, d - 1), a, self.fexpr(vars_, fvars, d - 1))

    def cond(self, vars_, d=2):
        c = self.r.random()
        if d <= 0 or c < 0.6:
            op = self.pick(["<", "<=", ">", ">=", "==", "!="])
            return "(%s %s %s)" % (self.iexpr(vars_, min(d, 1)), op, self.iexpr(vars_, min(d, 1)))
        if c < 0.8:
            return "(%s %s %s)" % (self.cond(vars_, d - 1), self.pick(["&&", "||"]), self.cond(vars_, d - 1))
        if c < 0.9:
            return "(!%s)" % self.cond(vars_, d - 1)
        return "(%s & %s)" % (self.iexpr(vars_, d - 1), self.pick(["1", "2", "4", "0x80"]))

    # ---- block families ------------------------------------------------------------------
    # Each returns the lines of one block body; the caller wraps it in try/catch.

    def fam_int(self):
        lines = []
        vs = []
        for _ in range(self.r.randint(2, 4)):
            v = self.name("i")
            lines.append("local %s = %s" % (v, self.ilit()))
            vs.append(v)
        for _ in range(self.r.randint(4, 10)):
            lines.append(self.probe("int", self.iexpr(vs, self.r.randint(1, 4))))
        for _ in range(self.r.randint(1, 3)):
            v = self.pick(vs)
            op = self.pick(["+=", "-=", "*=", "/=", "%="])
            rhs = self.divisor(vs, 2) if op in ("/=", "%=") else self.iexpr(vs, 2)
            lines.append("%s %s %s" % (v, op, rhs))
            lines.append(self.show("int", v))
        v = self.pick(vs)
        lines.append(self.probe("int", "[%s++, %s, ++%s, %s--, --%s]" % (v, v, v, v, v)))
        # constant operands, so any folding the compiler does is checked too
        lines.append(self.probe("int", self.iexpr([], 3)))
        return lines

    def fam_float(self):
        lines = []
        vs, fs = [], []
        for _ in range(2):
            v = self.name("i")
            lines.append("local %s = %s" % (v, self.ilit()))
            vs.append(v)
        for _ in range(self.r.randint(2, 3)):
            v = self.name("f")
            lines.append("local %s = %s" % (v, self.flit()))
            fs.append(v)
        for _ in range(self.r.randint(4, 10)):
            e = self.fexpr(vs, fs, self.r.randint(1, 4))
            c = self.r.random()
            if c < 0.6:
                lines.append(self.probe("flt", e))
            elif c < 0.75:
                lines.append(self.probe("flt", "(%s).tostring()" % e))
            elif c < 0.85:
                lines.append(self.probe("flt", "FI(%s)" % e))
            else:
                lines.append(self.probe("flt", "(%s) %s (%s)" % (e, self.pick(["<", ">", "==", "<=", "!=", "<=>"]),
                                                                 self.fexpr(vs, fs, 2))))
        f = self.pick(fs)
        lines.append(self.probe("flt", "[FI(%s), %s.tofloat(), typeof %s, %s + \"\", -%s]" % (f, f, f, f, f)))
        lines.append(self.probe("flt", "\"\" + %s + \",\" + %s" % (self.flit(), self.flit())))
        return lines

    def fam_compare(self):
        lines = []
        pool = [self.scalar() for _ in range(3)] + [self.value() for _ in range(2)]
        vs = []
        for p in pool:
            v = self.name("c")
            lines.append("local %s = %s" % (v, p))
            vs.append(v)
        for _ in range(self.r.randint(6, 12)):
            a, b = self.pick(vs), self.pick(vs)
            op = self.pick(["==", "!=", "<", "<=", ">", ">=", "<=>", "<=>", "<"])
            lines.append(self.probe("cmp", "%s %s %s" % (a, op, b)))
        a = self.pick(vs)
        lines.append(self.probe("cmp", "[%s == %s, %s <=> %s, typeof %s]" % (a, a, a, a, a)))
        lines.append(self.probe("cmp", "%s %s %s" % (self.scalar(), self.pick(["<", "==", "<=>", ">="]),
                                                     self.scalar())))
        lines.append(self.probe("cmp", "[%s ? 1 : 0, !%s, %s && %s, %s || %s]" % (
            a, a, a, self.pick(vs), a, self.pick(vs))))
        return lines

    def fam_string(self):
        lines = []
        s = self.name("s")
        lines.append("local %s = %s" % (s, self.slit()))
        for _ in range(self.r.randint(6, 14)):
            n = self.r.randint(-8, 10)
            m = self.r.randint(-8, 12)
            c = self.r.random()
            if c < 0.15:
                e = "%s.slice(%d, %d)" % (s, n, m) if self.chance(0.7) else "%s.slice(%d)" % (s, n)
            elif c < 0.25:
                e = "%s.find(%s%s)" % (s, self.slit(), ", %d" % n if self.chance(0.4) else "")
            elif c < 0.35:
                e = "%s.tointeger(%s)" % (s, self.pick(["", "", "10", "16", "8", "2", "36", "0", "1", "37"]))
            elif c < 0.42:
                e = "%s.tofloat()" % s
            elif c < 0.5:
                e = "%s[%d]" % (s, n)
            elif c < 0.56:
                e = "[%s.len(), %s.tostring(), typeof %s]" % (s, s, s)
            elif c < 0.64:
                args = self.pick(["", "", "%d" % n, "%d, %d" % (n, m)])
                e = "%s.%s(%s)" % (s, self.pick(["toupper", "tolower"]), args)
            elif c < 0.74:
                e = "%s + %s" % (s, self.scalar())
            elif c < 0.8:
                e = "%s + %s" % (self.scalar(), s)
            elif c < 0.86:
                e = "%s %s %s" % (s, self.pick(["<", ">", "==", "<=>", "!="]), self.slit())
            elif c < 0.9:
                e = "%s in %s" % (self.pick(["0", "1", "\"len\"", "-1"]), s)
            elif c < 0.95:
                e = "%s.slice(%d, %d).find(%s)" % (s, n, m, self.slit())
            else:
                v = self.scalar()
                code = self.pick(["65", "97", "48", "32", "126", "200", "255", "-1", "0x141"])
                e = "(%s).tostring() + (%s).tochar()" % (v, code)
            lines.append(self.probe("str", e))
        # the value itself as a number
        # no float text beyond the integer range: converting it is undefined in C
        w = self.pick(WORDS + ["12.5", "-3e2", "0x10", "1.e3", "7.", ".5", "00012", "2147483648", "99999999999"])
        lines.append(self.probe("str", "[\"%s\".tointeger(), \"%s\".tofloat()]" % (w, w)))
        t = self.name("t")
        lines.append("local %s = []" % t)
        lines.append("foreach (i, c in %s) %s.push([i, c, typeof c])" % (s, t))
        lines.append(self.show("str", t))
        return lines

    def fam_number_conv(self):
        lines = []
        for _ in range(self.r.randint(4, 10)):
            c = self.r.random()
            if c < 0.3:
                e = "(%s).%s()" % (self.ilit(), self.pick(["tostring", "tofloat", "tointeger", "tochar"]))
            elif c < 0.55:
                e = "(%s).%s()" % (self.flit(), self.pick(["tostring", "tofloat"]))
            elif c < 0.65:
                e = "FI(%s)" % self.flit()
            elif c < 0.75:
                e = "(%s).%s()" % (self.pick(["true", "false"]), self.pick(["tostring", "tofloat", "tointeger"]))
            elif c < 0.85:
                w = self.pick(WORDS + ["12.5", "-3e2", "1e", "0x", "-0x10", " 12", "12 ", "1_0", "1.5.5", "e5",
                                       "0b101", "4294967297", "-2147483649", "1e9", "nan", "inf"])
                e = "[\"%s\".tointeger(), \"%s\".tofloat(), \"%s\".tointeger(16)]" % (w, w, w)
            else:
                e = "typeof (%s)" % self.scalar()
            lines.append(self.probe("num", e))
        return lines

    def array_literal(self, n=None, small=False):
        n = self.r.randint(0, 7) if n is None else n
        if small:
            return "[" + ", ".join(str(self.r.randint(-20, 20)) for _ in range(n)) + "]"
        return "[" + ", ".join(self.pick([self.ilit(), str(self.r.randint(-50, 50))]) for _ in range(n)) + "]"

    def fam_array(self):
        lines = []
        a = self.name("a")
        lines.append("local %s = %s" % (a, self.array_literal(small=self.chance(0.5))))
        for _ in range(self.r.randint(6, 14)):
            n = self.r.randint(-3, 8)
            m = self.r.randint(-3, 9)
            v = self.r.randint(-20, 20)
            c = self.r.random()
            ops = None
            if c < 0.1:
                ops = "%s.%s(%d)" % (a, self.pick(["push", "append"]), v)
            elif c < 0.16:
                ops = "%s.pop()" % a
            elif c < 0.22:
                ops = "%s.insert(%d, %d)" % (a, n, v)
            elif c < 0.28:
                ops = "%s.remove(%d)" % (a, n)
            elif c < 0.36:
                ops = "%s.sort(%s)" % (a, self.pick(["", "@(x, y) x <=> y", "@(x, y) y <=> x",
                                                     "function(x, y) { return (x & 3) <=> (y & 3) }",
                                                     "@(x, y) x > y ? 1 : (x < y ? -1 : 0)"]))
            elif c < 0.42:
                ops = "%s.map(@(x) x * %d)" % (a, v)
            elif c < 0.47:
                ops = "%s.filter(@(i, x) x %s %d)" % (a, self.pick([">", "<", "!="]), v)
            elif c < 0.52:
                ops = "%s.reduce(@(p, x) p + x)" % a
            elif c < 0.56:
                ops = "%s.apply(@(x) x - %d)" % (a, v)
            elif c < 0.6:
                ops = "%s.reverse()" % a
            elif c < 0.67:
                ops = ("%s.slice(%d, %d)" % (a, n, m)) if self.chance(0.7) else "%s.slice(%d)" % (a, n)
            elif c < 0.71:
                ops = "%s.find(%d)" % (a, v)
            elif c < 0.75:
                ops = "[%s.len(), %s.top()]" % (a, a)
            elif c < 0.79:
                ops = "%s.resize(%d%s)" % (a, self.r.randint(0, 9), ", %d" % v if self.chance(0.5) else "")
            elif c < 0.83:
                ops = "%s.extend(%s)" % (a, self.array_literal(3))
            elif c < 0.87:
                ops = "%s[%d]" % (a, n)
            elif c < 0.9:
                ops = "%s[%d] = %d" % (a, n, v)
            elif c < 0.93:
                ops = "%d in %s" % (n, a)
            elif c < 0.96:
                ops = "typeof (%s.slice(0) == %s)" % (a, a)
            else:
                ops = "[clone %s, %s.clear(), %s]" % (a, a, a) if self.chance(0.3) else "(clone %s).len()" % a
            lines.append(self.probe("arr", ops))
            if self.chance(0.5):
                lines.append(self.show("arr", a))
        lines.append(self.probe("arr", "array(%d, %s)" % (self.r.randint(0, 5), self.scalar())))
        lines.append(self.probe("arr", "%s.reduce(@(p, x) p + x, %d)" % (a, self.r.randint(-5, 5))))
        lines.append(self.show("arr", a))
        return lines

    def fam_sortkeys(self):
        """Sorting records with equal keys: the permutation depends on the sorting algorithm."""
        lines = []
        a = self.name("a")
        recs = ", ".join("[%d, %d]" % (self.r.randint(0, 3), i) for i in range(self.r.randint(3, 12)))
        lines.append("local %s = [%s]" % (a, recs))
        lines.append("%s.sort(@(x, y) x[0] <=> y[0])" % a)
        lines.append(self.show("srt", a))
        return lines

    def fam_table(self):
        lines = []
        t = self.name("t")
        items = []
        for _ in range(self.r.randint(0, 5)):
            items.append("[%s] = %s" % (self.pick(KEYS), self.scalar()))
        lines.append("local %s = {%s}" % (t, ", ".join(items)))
        for _ in range(self.r.randint(6, 14)):
            k = self.pick(KEYS)
            c = self.r.random()
            if c < 0.2:
                e = "%s[%s] <- %s" % (t, k, self.scalar())
            elif c < 0.3:
                e = "%s[%s] = %s" % (t, k, self.scalar())
            elif c < 0.4:
                e = "delete %s[%s]" % (t, k)
            elif c < 0.48:
                e = "%s.rawget(%s)" % (t, k)
            elif c < 0.54:
                e = "%s.rawset(%s, %s)" % (t, k, self.scalar())
            elif c < 0.6:
                e = "%s.rawin(%s)" % (t, k)
            elif c < 0.66:
                e = "%s in %s" % (k, t)
            elif c < 0.72:
                e = "%s[%s]" % (t, k)
            elif c < 0.76:
                e = "%s.len()" % t
            elif c < 0.8:
                e = "%s.rawdelete(%s)" % (t, k)
            elif c < 0.84:
                e = "%s.%s" % (t, self.pick(["a", "b", "len", "x", "key"]))
            elif c < 0.87:
                e = "%s.%s <- %s" % (t, self.pick(["a", "b", "x", "key"]), self.scalar())
            elif c < 0.9:
                e = "(clone %s).len()" % t
            elif c < 0.93:
                e = "%s.%s()" % (t, self.pick(["clear", "keys", "values", "getdelegate", "tostring().len"]))
            elif c < 0.96:
                e = "%s.%s" % (t, self.pick(["getdelegate()", "len()", "weakref().ref() == %s" % t]))
            else:
                e = "%s[%s] <- %s[%s]" % (t, k, t, self.pick(KEYS))
            lines.append(self.probe("tab", e))
            if self.chance(0.4):
                lines.append(self.show("tab", t))
        # iteration: the set of keys and values must agree; their order is reported apart
        ks = self.name("k")
        lines.append("local %s = []" % ks)
        lines.append("foreach (k, v in %s) %s.push(k)" % (t, ks))
        lines.append(self.show("tab", t))
        lines.append('P("%s", %s)' % (self.tag("tab", order=True), ks))
        return lines

    def fam_delegate(self):
        lines = []
        d = self.name("d")
        t = self.name("t")
        members = self.some([
            (0.8, lambda: "_get = function(k) { return \"G\" + k }"),
            (0.5, lambda: "_set = function(k, v) { return null }"),
            (0.5, lambda: "len = function() { return %d }" % self.r.randint(0, 99)),
            (0.5, lambda: "extra = %s" % self.scalar()),
            (0.3, lambda: "_newslot = function(k, v) { rawset(k, [v]) }"),
            (0.3, lambda: "_delslot = function(k) { rawdelete(k) }"),
            (0.3, lambda: "_add = function(o) { return \"add\" }"),
            (0.3, lambda: "_tostring = function() { return \"TT\" }"),
            (0.3, lambda: "_cmp = function(o) { return %d }" % self.r.randint(-3, 3)),
        ])
        lines.append("local %s = {%s}" % (d, ", ".join(members)))
        lines.append("local %s = {[%s] = %s}" % (t, self.pick(KEYS), self.scalar()))
        lines.append(self.probe("dlg", "%s.setdelegate(%s) == %s" % (t, d, t)))
        for _ in range(self.r.randint(5, 10)):
            c = self.r.random()
            k = self.pick(KEYS)
            if c < 0.2:
                e = "%s.%s" % (t, self.pick(["foo", "len", "extra", "x", "a", "rawget", "weakref"]))
            elif c < 0.3:
                e = "%s.len()" % t
            elif c < 0.4:
                e = "%s[%s]" % (t, k)
            elif c < 0.5:
                e = "%s[%s] = %s" % (t, k, self.scalar())
            elif c < 0.6:
                e = "%s[%s] <- %s" % (t, k, self.scalar())
            elif c < 0.65:
                e = "delete %s[%s]" % (t, k)
            elif c < 0.7:
                e = "%s in %s" % (self.pick(["\"extra\"", "\"len\"", "\"foo\"", k]), t)
            elif c < 0.75:
                e = "%s + 1" % t
            elif c < 0.8:
                e = "%s.tostring()" % t
            elif c < 0.85:
                e = "[%s < %s, %s <=> {}]" % (t, t, t)
            elif c < 0.9:
                e = "%s.rawget(%s)" % (t, k)
            else:
                e = "%s.getdelegate() == %s" % (t, d)
            lines.append(self.probe("dlg", e))
        lines.append(self.show("dlg", t))
        return lines

    def fam_class(self):
        lines = []
        c1, c2 = self.name("C"), self.name("D")
        f1 = self.ilit()
        anon = self.chance(0.4)
        head1 = ("local %s = class {" % c1) if anon else ("class %s {" % c1)
        lines.append(head1)
        lines.append("  x = %s" % f1)
        lines.append("  y = null")
        lines.append("  static S = %s" % self.scalar())
        dflt = self.ilit()
        lines.append("  constructor(a, b = %s) { x = a; y = b }" % dflt)
        lines.append("  function m(k) { return x + k }")
        lines.append("  function g() { return [x, y] }")
        metas = self.some([
            (0.6, lambda: "  function _add(o) { return %s(x + (typeof o == \"instance\" ? o.x : o)) }" % c1),
            (0.5, lambda: "  function _sub(o) { return x - (typeof o == \"instance\" ? o.x : o) }"),
            (0.6, lambda: "  function _cmp(o) { return %s }" % self.pick(["x <=> o.x", "x - o.x", "o.x - x",
                                                                          "(x - o.x) * 1000"])),
            (0.6, lambda: "  function _tostring() { return %s }" % self.pick(["\"C(\" + x + \")\"", "\"obj\"", "x"])),
            (0.4, lambda: "  function _get(k) { if (k == \"virt\") return %s; throw null }" % self.scalar()),
            (0.4, lambda: "  function _set(k, v) { if (k == \"virt\") { x = v; return v } throw null }"),
            (0.4, lambda: "  function _call(env, a) { return [x, a] }"),
            (0.3, lambda: "  function _unm() { return -x }"),
            (0.3, lambda: "  function _mul(o) { return x * o }"),
            (0.2, lambda: "  function _typeof() { return \"Custom\" }"),
            (0.3, lambda: "  function _nexti(p) { if (p == null) return 0; return p < 2 ? p + 1 : null }"),
            (0.2, lambda: "  function _cloned(o) { x = o.x * 2 }"),
        ])
        lines += metas
        lines.append("}")
        anon2 = self.chance(0.4)
        head2 = ("local %s = class extends %s {" % (c2, c1)) if anon2 else ("class %s extends %s {" % (c2, c1))
        lines.append(head2)
        lines.append("  z = %s" % self.scalar())
        if self.chance(0.7):
            lines.append("  constructor(a) { base.constructor(a * 2, %s); z = a }" % self.ilit())
        lines.append("  function m(k) { return base.m(k) * 2 }")
        if self.chance(0.4):
            lines.append("  static S = %s" % self.scalar())
        lines.append("}")
        o1, o2, o3 = self.name("o"), self.name("o"), self.name("o")
        lines.append("local %s = %s(%s)" % (o1, c1, self.ilit()))
        lines.append("local %s = %s(%s, %s)" % (o2, c1, self.ilit(), self.scalar()))
        lines.append("local %s = %s(%d)" % (o3, c2, self.r.randint(-100, 100)))
        objs = [o1, o2, o3]
        for _ in range(self.r.randint(8, 16)):
            o = self.pick(objs)
            p = self.pick(objs)
            c = self.r.random()
            if c < 0.1:
                e = "%s.m(%s)" % (o, self.ilit())
            elif c < 0.16:
                e = "%s.g()" % o
            elif c < 0.24:
                e = "%s %s %s" % (o, self.pick(["+", "-", "*"]), self.pick([p, self.ilit()]))
            elif c < 0.34:
                e = "%s %s %s" % (o, self.pick(["<", ">", "<=", ">=", "==", "<=>"]), p)
            elif c < 0.4:
                e = "%s.tostring()" % o
            elif c < 0.45:
                e = "\"\" + %s" % o
            elif c < 0.5:
                e = "%s.%s" % (o, self.pick(["virt", "nope", "x", "z", "S", "y"]))
            elif c < 0.55:
                e = "%s.%s = %s" % (o, self.pick(["virt", "nope", "x", "S"]), self.ilit())
            elif c < 0.6:
                e = "%s(%s)" % (o, self.ilit())
            elif c < 0.64:
                e = "-%s" % o
            elif c < 0.68:
                e = "[typeof %s, %s instanceof %s, %s instanceof %s]" % (o, o, c1, o, c2)
            elif c < 0.72:
                e = "[%s.getclass() == %s, %s.getbase() == %s, %s.getbase()]" % (o, c2, c2, c1, c1)
            elif c < 0.76:
                k = self.name("r")
                lines.append("local %s = []" % k)
                lines.append("try { foreach (i, v in %s) %s.push([i, v]) } catch (e) { %s.push(e) }" % (o, k, k))
                e = k
            elif c < 0.8:
                e = "(clone %s).g()" % o
            elif c < 0.84:
                e = "%s.rawin(\"%s\")" % (self.pick([o, c1, c2]), self.pick(["x", "m", "S", "z", "virt"]))
            elif c < 0.88:
                e = "[%s.S, %s.S]" % (c1, c2)
            elif c < 0.92:
                e = "%s.%s <- %s" % (self.pick([c1, c2]), self.pick(["nm", "x", "S"]), self.ilit())
            elif c < 0.96:
                e = "%s.m.call(%s, %s)" % (c1, p, self.ilit())
            else:
                e = "%s.rawget(\"%s\")" % (self.pick([o, c1]), self.pick(["x", "S", "z"]))
            lines.append(self.probe("cls", e))
        return lines

    def fam_closure(self):
        lines = []
        mk = self.name("mk")
        lines.append("local %s = function(start) {" % mk)
        lines.append("  local n = start")
        lines.append("  return [function(d) { n += d; return n }, function() { return n }]")
        lines.append("}")
        c1 = self.name("c")
        lines.append("local %s = %s(%s)" % (c1, mk, self.ilit()))
        for _ in range(self.r.randint(1, 4)):
            lines.append(self.probe("clo", "%s[0](%s)" % (c1, self.r.randint(-10, 10))))
        lines.append(self.probe("clo", "%s[1]()" % c1))
        fs = self.name("fs")
        n = self.r.randint(1, 4)
        lines.append("local %s = []" % fs)
        kind = self.r.randint(0, 2)
        if kind == 0:
            lines.append("for (local i = 0; i < %d; i++) %s.push(function() { return i })" % (n, fs))
        elif kind == 1:
            lines.append("foreach (i, v in %s) %s.push(function() { return [i, v] })" % (
                self.array_literal(n, True), fs))
        else:
            lines.append("for (local i = 0; i < %d; i++) { local j = i * 10; %s.push(@() j) }" % (n, fs))
        lines.append(self.probe("clo", "%s.map(@(f) f())" % fs))
        v = self.name("v")
        lines.append("local %s = %s" % (v, self.ilit()))
        g = self.name("g")
        lines.append("local %s = function(a) { return function(b) { return function(c) { return [a, b, c, %s] } } }"
                     % (g, v))
        lines.append("%s = %s" % (v, self.ilit()))
        lines.append(self.probe("clo", "%s(1)(2)(3)" % g))
        env = self.name("env")
        lines.append("local %s = {q = %s}" % (env, self.scalar()))
        lines.append(self.probe("clo", "(function() { return this.q }).bindenv(%s)()" % env))
        if self.chance(0.1):
            # the environment table is referenced by nothing else
            lines.append(self.probe("clo", "(function() { return this.q }).bindenv({q = %s})()" % self.scalar()))
        lines.append(self.probe("clo", "(function(a) { return [this.q, a] }).call({q = %s}, %s)" % (
            self.scalar(), self.scalar())))
        lines.append(self.probe("clo", "(function(a, b) { return [this.q, a, b] }).acall([{q = 1}, %s, %s])" % (
            self.ilit(), self.ilit())))
        lines.append(self.probe("clo", "(function(a) { return a }).pcall({}, %s)" % self.ilit()))
        if self.chance(0.5):
            lines.append("local function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) }")
            lines.append(self.probe("clo", "fact(%d)" % self.r.randint(0, 12)))
        if self.chance(0.4):
            lines.append(self.probe("clo", "(function() { local x = %s; return (@() x)() })()" % self.scalar()))
        return lines

    def fam_params(self):
        lines = []
        f = self.name("f")
        nreq = self.r.randint(0, 2)
        nopt = self.r.randint(0, 3)
        params = ["p%d" % i for i in range(nreq)]
        params += ["q%d = %s" % (i, self.scalar()) for i in range(nopt)]
        names = ["p%d" % i for i in range(nreq)] + ["q%d" % i for i in range(nopt)]
        lines.append("local %s = function(%s) { return [%s] }" % (f, ", ".join(params), ", ".join(names)))
        for n in sorted(set(self.r.randint(0, nreq + nopt + 1) for _ in range(4))):
            args = ", ".join(self.ilit() for _ in range(n))
            lines.append(self.probe("par", "%s(%s)" % (f, args)))
        lines.append(self.probe("par", "%s.getinfos().parameters" % f))
        lines.append(self.probe("par", "%s.getinfos().defparams" % f))
        lines.append(self.probe("par", "[%s.getinfos().varargs, %s.getinfos().native]" % (f, f)))
        g = self.name("g")
        nreq2 = self.r.randint(0, 2)
        ps = ["a%d" % i for i in range(nreq2)]
        lines.append("local %s = function(%s) { return [%s vargv.len(), vargv] }" % (
            g, ", ".join(ps + ["..."]), "".join(p + ", " for p in ps)))
        for n in sorted(set(self.r.randint(0, nreq2 + 3) for _ in range(3))):
            args = ", ".join(self.scalar() for _ in range(n))
            lines.append(self.probe("par", "%s(%s)" % (g, args)))
        args = ", ".join(self.ilit() for _ in range(self.r.randint(nreq2, nreq2 + 2)))
        lines.append(self.probe("par", "%s.acall([this, %s])" % (g, args)))
        lines.append(self.probe("par", "[%s.getinfos().parameters, %s.getinfos().varargs]" % (g, g)))
        lines.append(self.probe("par", "(@(a, b = %s) [a, b])(%s)" % (self.ilit(), self.ilit())))
        return lines

    def fam_generator(self):
        lines = []
        gf = self.name("gen")
        n = self.r.randint(0, 4)
        k = self.ilit()
        body = self.pick([
            "for (local i = 0; i < n; i++) yield i * %s" % k,
            "local i = 0; while (i < n) { yield [i, %s]; i++ }" % k,
            "foreach (v in [%s]) { if (v > n) return v; yield v }" % ", ".join(
                str(self.r.randint(0, 6)) for _ in range(4)),
        ])
        ret = self.pick(["", "return \"done\"", "return n"])
        lines.append("local %s = function(n) { %s; %s }" % (gf, body, ret))
        g = self.name("g")
        lines.append("local %s = %s(%d)" % (g, gf, n))
        lines.append(self.probe("gen", "%s.getstatus()" % g))
        for _ in range(self.r.randint(1, n + 3)):
            lines.append(self.probe("gen", "resume %s" % g))
            if self.chance(0.3):
                lines.append(self.probe("gen", "%s.getstatus()" % g))
        r = self.name("r")
        lines.append("local %s = []" % r)
        lines.append("foreach (i, v in %s(%d)) %s.push([i, v])" % (gf, self.r.randint(0, 5), r))
        lines.append(self.show("gen", r))
        lines.append(self.probe("gen", "typeof %s" % g))
        return lines

    def fam_errors(self):
        lines = []
        exprs = [
            "null.x", "null()", "({}).nope", "[1, 2][5]", "[1, 2][-1]", "\"abc\"[10]", "undefined_name",
            "1 + null", "null + 1", "[] + 1", "{} + 1", "\"a\" - 1", "-\"a\"", "~1.5", "1 < \"a\"", "{} < {}",
            "[].pop()", "[].top()", "(1)()", "\"x\".nope()", "delete ({}).x", "1.5 & 1", "1 << 1.5",
            "(function(a) {})()", "(function() {})(1, 2)", "class extends 1 {}", "({}).setdelegate(1)",
            "[1].sort(@(a, b) \"x\")", "[3, 1, 2].sort(@(a, b) a < b)", "clone 1", "clone \"s\"",
            "clone null", "resume 1", "\"abc\".slice(2, 1)", "\"abc\".slice(5)", "[1, 2].slice(3)",
            "[1].insert(5, 1)", "[1].remove(5)", "array(3).resize(1, 2, 3)", "::nope",
            "(@() 1).bindenv(1)", "[1, 2, 3].map(1)", "[1, 2].reduce()", "[].reduce(@(a, b) a + b)",
            "{}.rawget(null)", "({a = 1}).rawdelete(\"b\")", "null in {}", "1 in 1", "null instanceof null",
            "1 instanceof 1", "({}) instanceof ({})", "typeof nope", "assert(false)", "assert(0, \"msg\")",
            "assert(1, \"m\", 2)", "\"x\" * 2", "[] * 2", "true + 1", "1.0 % 0", "1 / 0", "1.0 / 0",
            "\"abc\".find(1)", "\"abc\".tointeger(\"x\")", "(1).tochar(2)", "type(1)", "print()",
            "({}).len(1)", "getroottable().len() > 0", "array(\"x\")", "[1, 2, 3].find()",
            "\"%s\".slice()", "callee()", "compilestring(1)", "(1.0).tointeger(2)", "[].extend(1)",
            "[].resize(\"x\")", "error(\"boom\")", "newthread(1)", "getstackinfos(\"a\")",
            "this.nope", "(1).nope", "({}).x.y", "[null][0].z", "(class {})().m()", "(class { x = 1 }).x",
            "(class { static s = 1 }).s", "delete (class {}).x",
        ]
        for _ in range(self.r.randint(5, 12)):
            lines.append(self.probe("err", self.pick(exprs)))
        # thrown values and nesting
        for _ in range(self.r.randint(1, 3)):
            v = self.value()
            lines.append("try { throw %s } catch (e) { P(\"%s\", e) }" % (v, self.tag("err")))
        lines.append("try { try { throw %s } catch (e) { throw [e, %s] } } catch (e) { P(\"%s\", e) }" % (
            self.scalar(), self.scalar(), self.tag("err")))
        lines.append("try { try { null.x } catch (e) { P(\"%s\", e) } throw \"after\" } catch (e) { P(\"%s\", e) }" % (
            self.tag("err"), self.tag("err")))
        return lines

    def fam_gentry(self):
        """A generator yielding inside try: off by default, since the reference shell (a build with
        assertions) aborts when such a generator ends, which would hide the rest of the program."""
        lines = []
        gf = self.name("gen")
        lines.append("local %s = function(n) { try { for (local i = 0; i < n; i++) { yield i; if (i == 2) "
                     "throw \"gen\" + i } } catch (e) { yield e } return n }" % gf)
        r = self.name("r")
        lines.append("local %s = []" % r)
        lines.append("foreach (i, v in %s(%d)) %s.push([i, v])" % (gf, self.r.randint(0, 4), r))
        lines.append(self.show("gen", r))
        return lines

    def fam_switch(self):
        lines = []
        f = self.name("sw")
        lines.append("local %s = function(v) {" % f)
        lines.append("  local out = []")
        lines.append("  switch (v) {")
        cases = self.r.sample(["0", "1", "2", "3", "-1", "\"a\"", "\"b\"", "1.0", "null", "true", "100"],
                              self.r.randint(1, 5))
        for c in cases:
            lines.append("    case %s:" % c)
            lines.append("      out.push(%s)" % sq_string("c" + c))
            if self.chance(0.6):
                lines.append("      break")
        if self.chance(0.7):
            lines.append("    default:")
            lines.append("      out.push(\"d\")")
        lines.append("  }")
        lines.append("  return out")
        lines.append("}")
        for v in ["0", "1", "2", "3", "-1", "\"a\"", "\"b\"", "1.0", "null", "true", "100", "7"]:
            if self.chance(0.6):
                lines.append(self.probe("sw", "%s(%s)" % (f, v)))
        return lines

    def fam_loops(self):
        lines = []
        acc = self.name("acc")
        lines.append("local %s = []" % acc)
        n = self.r.randint(0, 6)
        m = self.r.randint(0, 5)
        b1, b2 = self.r.randint(0, 6), self.r.randint(0, 6)
        kind = self.r.randint(0, 4)
        if kind == 0:
            lines.append("for (local i = 0; i < %d; i++) {" % n)
            lines.append("  if (i == %d) continue" % b1)
            lines.append("  for (local j = %d; j > 0; j--) {" % m)
            lines.append("    if (j == %d) break" % b2)
            lines.append("    %s.push(i * 10 + j)" % acc)
            lines.append("  }")
            lines.append("}")
        elif kind == 1:
            lines.append("local i = 0")
            lines.append("while (i < %d) {" % n)
            lines.append("  i++")
            lines.append("  if (i %% 3 == %d) continue" % (b1 % 3))
            lines.append("  %s.push(i)" % acc)
            lines.append("  if (i == %d) break" % b2)
            lines.append("}")
        elif kind == 2:
            lines.append("local i = %d" % n)
            lines.append("do {")
            lines.append("  %s.push(i)" % acc)
            lines.append("  i -= %d" % self.r.randint(1, 3))
            lines.append("} while (i > 0)")
        elif kind == 3:
            lines.append("foreach (i, v in %s) {" % self.array_literal(small=True))
            lines.append("  if (v < %d) continue" % self.r.randint(-20, 20))
            lines.append("  %s.push([i, v])" % acc)
            lines.append("  if (%s.len() >= %d) break" % (acc, m))
            lines.append("}")
        else:
            lines.append("for (local i = 0, j = %d; i < j; i++, j--) %s.push(i - j)" % (n * 2, acc))
        lines.append(self.show("loop", acc))
        return lines

    def fam_misc(self):
        lines = []
        for _ in range(self.r.randint(4, 9)):
            c = self.r.random()
            if c < 0.15:
                e = "typeof %s" % self.value()
            elif c < 0.25:
                e = "clone %s" % self.value()
            elif c < 0.35:
                t = self.name("w")
                lines.append("local %s = %s" % (t, self.value()))
                e = "[typeof %s.weakref(), %s.weakref()%s]" % (t, t, self.pick([".ref()", ".tostring().len() > 0", ""]))
            elif c < 0.45:
                t = self.name("w")
                lines.append("local %s = {o = [1]}" % t)
                lines.append("local %s_w = %s.o.weakref()" % (t, t))
                lines.append("%s.o = null" % t)
                e = "[%s_w.ref(), typeof %s_w]" % (t, t)
            elif c < 0.55:
                t = self.name("w")
                lines.append("local %s = {}" % t)
                lines.append("%s.s <- (%s).weakref()" % (t, self.pick(["\"str\"", "[1]", "{}", "1", "1.5", "%s" % t])))
                e = "[typeof %s.s, typeof %s.rawget(\"s\")]" % (t, t)
            elif c < 0.65:
                e = "[%s].len()" % ", ".join(self.value() for _ in range(self.r.randint(0, 4)))
            elif c < 0.72:
                e = "compilestring(%s)()" % sq_string("return " + self.iexpr([], 2))
            elif c < 0.8:
                # only what the base and io libraries define: shells may register more
                e = "getroottable().rawin(%s)" % self.pick(["\"print\"", "\"P\"", "\"nope\"", "\"stream\"", "\"file\""])
            elif c < 0.86:
                e = "::P == P"
            elif c < 0.92:
                e = "[_intsize_, _floatsize_, _charsize_, typeof _version_, _versionnumber_]"
            else:
                e = "(%s).len()" % self.pick(["\"abc\"", "[1, 2]", "{a = 1}", "\"\""])
            lines.append(self.probe("misc", e))
        return lines

    def fam_thread(self):
        lines = []
        th = self.name("th")
        k = self.ilit()
        body = self.pick([
            "local x = suspend(a + b); local y = suspend(x * 2); return [x, y, %s]" % k,
            "local r = []; for (local i = 0; i < a; i++) r.push(suspend(i)); return r",
            "return a * b",
            "local x = suspend(); throw \"thr\" + x",
        ])
        lines.append("local %s = newthread(function(a, b) { %s })" % (th, body))
        lines.append(self.probe("thr", "%s.getstatus()" % th))
        lines.append(self.probe("thr", "%s.call(%d, %d)" % (th, self.r.randint(0, 4), self.r.randint(-5, 5))))
        for _ in range(self.r.randint(0, 4)):
            lines.append(self.probe("thr", "%s.getstatus()" % th))
            lines.append(self.probe("thr", "%s.wakeup(%s)" % (th, self.ilit())))
        lines.append(self.probe("thr", "[%s.getstatus(), typeof %s]" % (th, th)))
        return lines

    def fam_io(self):
        """A file in the current directory written, sought and read back."""
        lines = []
        f = self.name("fh")
        lines.append("local %s = file(\"%s.bin\", \"%s\")" % (f, f, self.pick(["wb+", "w+", "wb+"])))
        lines.append(self.probe("io", "typeof %s" % f))
        wrote = False
        for _ in range(self.r.randint(4, 12)):
            c = self.r.random()
            fmt = self.pick(["'i'", "'b'", "'s'", "'f'", "'c'", "'w'", "'l'", "'d'", "'x'"])
            if wrote and 0.3 <= c < 0.45:
                # C streams need a flush or a positioning call between a write and a read
                lines.append(self.probe("io", "%s.seek(0, 'c')" % f))
            if c < 0.3:
                wrote = True
            elif c < 0.6 or 0.7 <= c < 0.75 or c >= 0.85:
                wrote = False
            if c < 0.3:
                # floats only where they are written as floats: converting a big one is undefined in C
                v = self.flit() if fmt in ("'f'", "'d'") else self.ilit()
                e = "%s.writen(%s, %s)" % (f, v, fmt)
            elif c < 0.45:
                e = "%s.readn(%s)" % (f, fmt)
            elif c < 0.6:
                e = "%s.seek(%d%s)" % (f, self.r.randint(-4, 12), self.pick(["", ", 'b'", ", 'c'", ", 'e'"]))
            elif c < 0.7:
                e = "[%s.tell(), %s.len(), %s.eos()]" % (f, f, f)
            elif c < 0.75:
                e = "%s.flush()" % f
            elif c < 0.85:
                e = "%s instanceof stream" % f
            else:
                e = "[%s.seek(0), %s.readn('b'), %s.tell()]" % (f, f, f)
            lines.append(self.probe("io", e))
        lines.append(self.probe("io", "%s.close()" % f))
        lines.append(self.probe("io", "%s.len()" % f))
        if self.chance(0.3):
            lines.append(self.probe("io", "file(\"nonexistent/%s\", \"rb\")" % f))
        return lines

    def fam_lexer(self):
        """Number tokens and literals compiled at run time, so a refused token is a caught error."""
        toks = ["0x", "0x1G", "12abc", "1.5.3", "1e", "1e+", "1e5", "1.e3", "1..2", "0xFFFFFFFF",
                "0x80000000", "2147483647", "2147483648", "4294967296", "'\\xFF'", "'\\x7F'", "'ab'",
                "''", "'\\n'", "'\\0'", "0777", "09", "1_000", "0b11", ".5", "5.", "1e400", "1e-400",
                "0x7fffffff", "3.4028235e38", "1.0e-45", "\"\\xFF\"[0]", "\"\\u0041\"", "\"\\x4\"",
                "@\"a\"\"b\"", "1 .tostring()", "1.tostring()", "1e3.tointeger()", "- 5", "--5", "!1",
                "~0", "0x00000000001", "1.5e2", "12.", "0.", "00", "1e2e3", "0x1.5", "1.5f",
                "\"a\" \"b\"", "[1 2 3]", "{a = 1 b = 2}", "100000000000", "-2147483648", "'\\t'",
                "'\\''", "\"\\z\"", "\"a\\\nb\"", "$", "#", "`", "1 # comment", "1 // c", "1 /* c */ + 2"]
        lines = []
        for _ in range(self.r.randint(4, 10)):
            tok = self.pick(toks)
            src = "return " + tok
            lines.append(self.probe("lex", "compilestring(%s)()" % sq_string(src)))
        return lines

    SNIPPETS = [
        "local a = 1; local b = a + 2; return b * 3",
        "local t = {x = 1, y = 2}; t.z <- t.x + t.y; return t.z",
        "local s = 0; for (local i = 0; i < 4; i++) s += i; return s",
        "function f(a, b = 2) { return a + b } return f(1)",
        "local a = [1, 2, 3]; foreach (i, v in a) a[i] = v * 2; return a[2]",
        "class K { v = 1; function get() { return v } } return K().get()",
        "local x = 5; switch (x) { case 5: return \"five\"; default: return \"other\" }",
        "try { throw \"t\" } catch (e) { return e }",
        "local f = @(x) x * x; return f(7)",
        "local i = 0; while (i < 3) i++; return i",
        "local i = 0; do i++; while (i < 3); return i",
        "enum E { A, B = 5, C } return E.C",
        "const K = 10; return K * 2",
        "local g = function() { yield 1; yield 2 }; local r = g(); return resume r",
        "return (function(...) { return vargv.len() })(1, 2, 3)",
        "local a = 1, b = 2; a = b = 3; return a + b",
        "local t = {}; t[1] <- 2; delete t[1]; return t.len()",
        "if (1) return 1; else return 2",
        "return typeof this",
        "local x = 1; x = x++ + ++x; return x",
        "return 1 ? 2 : 3",
        "local a = [1, 2]; return a.len() > 1 && a[0] == 1",
        "local function f() { return typeof f } return f()",
        "return {a = 1}.a",
        "local c = class { constructor() {} }; return c() instanceof c",
    ]

    def mutate_tokens(self, src):
        # no "base" among the replacements: the reference shell crashes compiling "++base"
        toks = re.findall(r'"(?:[^"\\]|\\.)*"|\w+|<=>|==|!=|<=|>=|\+\+|--|<-|&&|\|\||[^\s\w]', src)
        c = self.r.random()
        i = self.r.randrange(len(toks))
        if c < 0.4:
            del toks[i]
        elif c < 0.6:
            toks.insert(i, toks[i])
        elif c < 0.8 and i + 1 < len(toks):
            toks[i], toks[i + 1] = toks[i + 1], toks[i]
        else:
            toks[i] = self.pick(["(", ")", "{", "}", ";", ",", "=", "local", "return", "1", "x",
                                 "function", "class", "[", "]", ".", ":", "::", "default", "case",
                                 "this", "++", "<-", "else", "while", "\n"])
        return " ".join(toks)

    def fam_compile(self):
        """Valid snippets run; damaged copies only compiled, since a damaged loop might not end."""
        lines = []
        for _ in range(self.r.randint(2, 6)):
            src = self.pick(self.SNIPPETS)
            if self.chance(0.35):
                lines.append(self.probe("cmpl", "compilestring(%s)()" % sq_string(src)))
            else:
                bad = self.mutate_tokens(src)
                lines.append(self.probe("cmpl", "typeof compilestring(%s)" % sq_string(bad)))
        return lines

    def fam_program(self):
        """A random function of locals, loops, branches and calls, run on a few arguments."""
        self.loop_depth = 0
        f = self.name("fn")
        helper = self.name("h")
        lines = ["local %s = function(u, w) { return (u * 3 + w) & 0xFFFF }" % helper]
        lines.append("local %s = function(a, b) {" % f)
        lines.append("  local out = []")
        body = self.stmts(["a", "b"], ["a", "b"], 1, self.r.randint(3, 8), helper)
        lines += body
        lines.append("  out.push(a)")
        lines.append("  return out")
        lines.append("}")
        for _ in range(self.r.randint(1, 3)):
            lines.append(self.probe("prog", "%s(%s, %s)" % (f, self.ilit(), self.ilit())))
        return lines

    def stmts(self, scope, mut, depth, count, helper):
        """Statements over readable names (scope) of which only mut may be assigned: loop counters
        are readable only, so every loop ends."""
        lines = []
        ind = "  " * depth
        scope, mut = scope[:], mut[:]
        for _ in range(count):
            c = self.r.random()
            if c < 0.2 or len(mut) < 3:
                v = self.name("v")
                lines.append(ind + "local %s = %s" % (v, self.iexpr(scope, 2)))
                scope.append(v)
                mut.append(v)
            elif c < 0.38:
                v = self.pick(mut)
                op = self.pick(["=", "+=", "-=", "*=", "=", "/=", "%="])
                rhs = self.divisor(scope, 1) if op in ("/=", "%=") else self.iexpr(scope, 2)
                lines.append(ind + "%s %s %s" % (v, op, rhs))
            elif c < 0.45:
                lines.append(ind + "out.push(%s)" % self.iexpr(scope, 2))
            elif c < 0.52:
                lines.append(ind + "%s%s" % (self.pick(mut), self.pick(["++", "--"])))
            elif c < 0.62 and depth < 4:
                lines.append(ind + "if (%s) {" % self.cond(scope, 2))
                lines += self.stmts(scope, mut, depth + 1, self.r.randint(1, 3), helper)
                if self.chance(0.5):
                    lines.append(ind + "} else {")
                    lines += self.stmts(scope, mut, depth + 1, self.r.randint(1, 3), helper)
                lines.append(ind + "}")
            elif c < 0.72 and depth < 3:
                iv = self.name("k")
                lines.append(ind + "for (local %s = 0; %s < %d; %s++) {" % (iv, iv, self.r.randint(0, 5), iv))
                self.loop_depth += 1
                lines += self.stmts(scope + [iv], mut, depth + 1, self.r.randint(1, 4), helper)
                self.loop_depth -= 1
                lines.append(ind + "}")
            elif c < 0.78 and depth < 3:
                cv = self.name("n")
                lines.append(ind + "local %s = 0" % cv)
                lines.append(ind + "while (%s < %d) {" % (cv, self.r.randint(0, 4)))
                lines.append(ind + "  %s++" % cv)
                self.loop_depth += 1
                lines += self.stmts(scope + [cv], mut, depth + 1, self.r.randint(1, 3), helper)
                self.loop_depth -= 1
                lines.append(ind + "}")
            elif c < 0.82 and self.loop_depth > 0:
                lines.append(ind + "if (%s) %s" % (self.cond(scope, 1), self.pick(["break", "continue"])))
            elif c < 0.87:
                lines.append(ind + "out.push(%s(%s, %s))" % (helper, self.iexpr(scope, 1), self.iexpr(scope, 1)))
            elif c < 0.91:
                lines.append(ind + "try { if (%s) throw %s; out.push(1) } catch (e) { out.push(e) }" % (
                    self.cond(scope, 1), self.iexpr(scope, 1)))
            elif c < 0.95 and depth < 3:
                sv = self.iexpr(scope, 1)
                lines.append(ind + "switch ((%s) & 3) {" % sv)
                for k in self.r.sample(range(4), self.r.randint(1, 3)):
                    lines.append(ind + "  case %d: out.push(%d)%s" % (k, k * 11, "; break" if self.chance(0.6) else ""))
                if self.chance(0.5):
                    lines.append(ind + "  default: out.push(-1)")
                lines.append(ind + "}")
            else:
                g = self.name("cl")
                lines.append(ind + "local %s = function(z) { return z + %s }" % (g, self.pick(scope)))
                lines.append(ind + "out.push(%s(%s))" % (g, self.iexpr(scope, 1)))
        return lines

    def families(self):
        return {name[4:]: getattr(self, name) for name in dir(self) if name.startswith("fam_")}

    # ---- program -------------------------------------------------------------------------
    def program(self, blocks=24, families=None, weights=None):
        fams = self.families()
        names = sorted(families or fams.keys())
        w = [(weights or {}).get(n, DEFAULT_WEIGHTS.get(n, 1.0)) for n in names]
        if families:
            # a family asked for by name runs even if the default mix leaves it out
            w = [x or 1.0 for x in w]
        out = ["// sqgen seed %d" % self.seed] + PRELUDE
        for b in range(blocks):
            fam = self.r.choices(names, w)[0]
            body = fams[fam]()
            out.append("// block %d: %s" % (b, fam))
            out.append("try {")
            out += ["  " + l for l in body]
            out.append("} catch (e) { P(\"blk%d!\", e) }" % b)
        out.append('print("end\\n")')
        return "\n".join(out) + "\n"


DEFAULT_WEIGHTS = {"program": 3.0, "int": 2.0, "float": 1.5, "string": 2.0, "array": 2.0, "table": 1.5,
                   "class": 2.0, "errors": 1.0, "sortkeys": 0.2, "gentry": 0.0, "lexer": 0.6, "compile": 0.8}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--blocks", type=int, default=24)
    ap.add_argument("--families", default="")
    ap.add_argument("--list-families", action="store_true")
    ap.add_argument("-o", "--output")
    a = ap.parse_args()
    g = Gen(a.seed)
    if a.list_families:
        print(" ".join(sorted(g.families())))
        return
    fams = [f for f in a.families.split(",") if f] or None
    text = g.program(a.blocks, fams)
    if a.output:
        with open(a.output, "w", encoding="latin-1") as fh:
            fh.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
