// The engine's C API as an embedding host uses it: stack effects, natives and errors, the
// print/error functions, the file loader (byte-order marks, bytecode) and the error reports.
#include "squirrel.h"
#include "sqstdaux.h"
#include "sqstdio.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> g_out; // one entry per print/error call

void capture(HSQUIRRELVM, const SQChar *fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_out.push_back(buf);
}

class SqApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_out.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, capture, capture);
        sq_pushroottable(v);
        sqstd_seterrorhandlers(v);
        sqstd_register_iolib(v);
    }
    void TearDown() override
    {
        sq_pop(v, 1);
        sq_close(v);
        for (const std::string &f : files) ::unlink(f.c_str());
    }
    // Compiles and runs source with the root table as this; returns the call's result.
    SQRESULT run(const std::string &src)
    {
        SQInteger top = sq_gettop(v);
        SQRESULT r = sq_compilebuffer(v, src.c_str(), SQInteger(src.size()), "test.nut", SQTrue);
        if (SQ_SUCCEEDED(r)) {
            sq_pushroottable(v);
            r = sq_call(v, 1, SQFalse, SQTrue);
        }
        sq_settop(v, top);
        return r;
    }
    std::string tempFile(const std::string &bytes)
    {
        char name[] = "/tmp/sqapiXXXXXX";
        int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        files.push_back(name);
        return name;
    }
    void registerNative(const char *name, SQFUNCTION fn)
    {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        sq_newclosure(v, fn, 0);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
    HSQUIRRELVM v = nullptr;
    std::vector<std::string> files;
};

TEST_F(SqApi, StackIndexesAndEffects)
{
    SQInteger base = sq_gettop(v);
    sq_pushinteger(v, 10);
    sq_pushstring(v, "abc", -1);
    sq_pushfloat(v, 0.5f);
    EXPECT_EQ(sq_gettop(v), base + 3);
    EXPECT_EQ(sq_gettype(v, -3), OT_INTEGER);
    EXPECT_EQ(sq_gettype(v, base + 2), OT_STRING);
    sq_push(v, -3); // copies the integer to the top
    SQInteger i = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
    EXPECT_EQ(i, 10);
    sq_remove(v, -2); // the float
    EXPECT_EQ(sq_gettype(v, -2), OT_STRING);
    const SQChar *s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -2, &s)));
    EXPECT_STREQ(s, "abc");
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, -2, &i)));
    SQUserPointer up = nullptr;
    EXPECT_TRUE(SQ_FAILED(sq_getuserpointer(v, -1, &up)));
    sq_settop(v, base);
    EXPECT_EQ(sq_gettop(v), base);
}

SQInteger nativeAdd(HSQUIRRELVM v)
{
    if (sq_gettop(v) < 4) return sq_throwerror(v, "argument number error");
    SQInteger a, b;
    if (sq_gettype(v, 3) != OT_INTEGER || sq_gettype(v, 4) != OT_INTEGER) return sq_throwerror(v, "argument type error");
    SQUserPointer d = nullptr;
    if (SQ_FAILED(sq_getuserpointer(v, 2, &d))) return sq_throwerror(v, "1st argument must be d (userpointer)");
    sq_getinteger(v, 3, &a);
    sq_getinteger(v, 4, &b);
    *static_cast<SQInteger *>(d) = a + b;
    *static_cast<SQInteger *>(sq_getforeignptr(v)) += 1;
    return 0;
}

// The host's calling pattern: look the entry point up in the root table, call it with the
// root table as this, a user pointer and integers, no return value, errors raised.
SQRESULT callEntry(HSQUIRRELVM v, const char *name, void *d, std::vector<SQInteger> values)
{
    SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    if (SQ_FAILED(sq_get(v, -2))) {
        sq_settop(v, top);
        return -1;
    }
    sq_pushroottable(v);
    sq_pushuserpointer(v, d);
    for (SQInteger x : values) sq_pushinteger(v, x);
    SQRESULT r = sq_call(v, SQInteger(values.size()) + 2, SQFalse, SQTrue);
    sq_settop(v, top);
    return r;
}

TEST_F(SqApi, HostCallsEntryPointsAndNativesReportErrors)
{
    SQInteger calls = 0;
    sq_setforeignptr(v, &calls);
    registerNative("add", nativeAdd);
    ASSERT_TRUE(SQ_SUCCEEDED(run("function entry(d, a, b) { add(d, a, b); print(\"done \" + a); }\n"
                                 "function bad(d, a, b) { add(d, \"x\", b); }\n")));
    SQInteger result = 0;
    SQInteger top = sq_gettop(v);
    EXPECT_EQ(callEntry(v, "entry", &result, {40, 2}), SQ_OK);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sq_gettop(v), top);
    ASSERT_FALSE(g_out.empty());
    EXPECT_EQ(g_out.back(), "done 40");

    EXPECT_EQ(callEntry(v, "missing", &result, {1}), -1); // sq_get fails on a missing slot
    EXPECT_EQ(sq_gettop(v), top);

    g_out.clear();
    EXPECT_TRUE(SQ_FAILED(callEntry(v, "bad", &result, {1, 2})));
    EXPECT_EQ(sq_gettop(v), top);
    ASSERT_GE(g_out.size(), 4u);
    EXPECT_EQ(g_out[0], "\nAN ERROR HAS OCCURED [argument type error]\n");
    EXPECT_EQ(g_out[1], "\nCALLSTACK\n");
    EXPECT_EQ(g_out[2], "*FUNCTION [bad()] test.nut line [2]\n");
    auto locals = std::find(g_out.begin(), g_out.end(), "\nLOCALS\n");
    ASSERT_NE(locals, g_out.end());
    EXPECT_NE(std::find(locals, g_out.end(), "[a] 1\n"), g_out.end());
    EXPECT_NE(std::find(locals, g_out.end(), "[d] USERPOINTER\n"), g_out.end());
    sq_getlasterror(v);
    const SQChar *err = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &err)));
    EXPECT_STREQ(err, "argument type error");
    sq_pop(v, 1);
}

TEST_F(SqApi, ScriptErrorsAndTheirTexts)
{
    struct Case {
        const char *src;
        const char *error;
    } cases[] = {
        {"x = 1", "the index 'x' does not exist"},
        {"local a = 1 / 0", "division by zero"},
        {"local a = 1 % 0", "modulo by zero"},
        {"local m = -2147483647 - 1; local a = m / -1", "integer overflow in division"},
        {"local a = array(-1)", "array size cannot be negative"},
        {"local a = []; a.resize(-3)", "resizing to a negative size"},
        {"function f(n) { return 1 + f(n + 1); } f(0)", "stack overflow"},
        {"local t = {}; t.x.y = 1", "the index 'x' does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        g_out.clear();
        EXPECT_TRUE(SQ_FAILED(run(c.src)));
        ASSERT_FALSE(g_out.empty());
        EXPECT_EQ(g_out[0], std::string("\nAN ERROR HAS OCCURED [") + c.error + "]\n");
    }
    // a caught error never reaches the handler
    g_out.clear();
    EXPECT_TRUE(SQ_SUCCEEDED(run("try { throw \"x\" } catch (e) { print(\"caught \" + e) }")));
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0], "caught x");
}

// An error that ends a thread is reported there, and again by the caller that does not catch it;
// each level lists its free variables, then its locals newest first.
TEST_F(SqApi, ThreadErrorsAreReportedInTheThreadAndInTheCaller)
{
    EXPECT_TRUE(SQ_FAILED(run("local box = 1\n"
                              "local th = newthread(function(a) { local b = box + a; throw \"out\" })\n"
                              "th.call(2)\n")));
    std::vector<std::string> heads, locals;
    bool inLocals = false;
    for (const std::string &line : g_out) {
        if (line.rfind("\nAN ERROR", 0) == 0) {
            heads.push_back(line);
            inLocals = false;
        }
        if (heads.size() == 1 && inLocals) locals.push_back(line);
        if (line == "\nLOCALS\n") inLocals = true;
    }
    EXPECT_EQ(heads, (std::vector<std::string>(2, "\nAN ERROR HAS OCCURED [out]\n")));
    EXPECT_EQ(locals, (std::vector<std::string>{"[box] 1\n", "[b] 3\n", "[a] 2\n", "[this] TABLE\n"}));
}

TEST_F(SqApi, CompileErrorsReportSourceLineAndColumn)
{
    EXPECT_TRUE(SQ_FAILED(run("local a = 1\nlocal b = (2 + ;\n")));
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0], "test.nut line = (2) column = (17) : error expression expected\n");
}

std::string nestedParens(size_t n) { return "local x = " + std::string(n, '(') + "1" + std::string(n, ')'); }

// Nesting is bounded by the C stack of the thread that compiles, not by a count: what fits
// compiles, what would exhaust the stack is a compile error.
TEST_F(SqApi, NestingDepthFollowsTheThreadsStack)
{
    EXPECT_TRUE(SQ_SUCCEEDED(run(nestedParens(300))));
    std::string elseIfs = "local x = 5\n";
    for (int i = 0; i < 500; ++i) elseIfs += "if (x == " + std::to_string(i) + ") x = 0\nelse ";
    EXPECT_TRUE(SQ_SUCCEEDED(run(elseIfs + "x = 1\n")));
    g_out.clear();
    EXPECT_TRUE(SQ_FAILED(run(nestedParens(1000000))));
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_NE(g_out[0].find("error expression too complex"), std::string::npos) << g_out[0];

    // On a thread with a small stack the bound comes sooner, still as an error.
    struct Job {
        decltype(this) t;
        SQRESULT shallow, deep;
    } job{this, SQ_ERROR, SQ_OK};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t th;
    auto body = [](void *p) -> void * {
        Job *j = static_cast<Job *>(p);
        j->shallow = j->t->run(nestedParens(20));
        j->deep = j->t->run(nestedParens(100000));
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, body, &job), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(SQ_SUCCEEDED(job.shallow));
    EXPECT_TRUE(SQ_FAILED(job.deep));
}

TEST_F(SqApi, PrintFunctionReceivesFormattedText)
{
    EXPECT_TRUE(SQ_SUCCEEDED(run("print(1.0); print(0.5); print(7 / 2); print(\"a\" + 3 + null); print(-1 >>> 28)")));
    EXPECT_EQ(g_out, (std::vector<std::string>{"1", "0.5", "3", "a3(null : 0x(nil))", "15"}));
}

TEST_F(SqApi, DofileReadsEveryTextEncodingAndBytecode)
{
    std::string body = "r <- \"caf\xC3\xA9\" + 1\n";
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    // "r <- \"café\" + 2\n" in UTF-16, é = U+00E9
    std::u16string text = u"r <- \"caf\u00e9\" + 2\n";
    for (char16_t c : text) {
        utf16le.push_back(char(c & 0xFF));
        utf16le.push_back(char(c >> 8));
        utf16be.push_back(char(c >> 8));
        utf16be.push_back(char(c & 0xFF));
    }
    struct Case {
        std::string bytes;
        const char *expect;
    } cases[] = {{body, "caf\xC3\xA9" "1"}, {"\xEF\xBB\xBF" + body, "caf\xC3\xA9" "1"}, {utf16le, "caf\xC3\xA9" "2"}, {utf16be, "caf\xC3\xA9" "2"}};
    for (const Case &c : cases) {
        std::string path = tempFile(c.bytes);
        SQInteger top = sq_gettop(v);
        ASSERT_EQ(sqstd_dofile(v, path.c_str(), SQFalse, SQTrue), SQ_OK) << path;
        EXPECT_EQ(sq_gettop(v), top);
        sq_pushstring(v, "r", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        const SQChar *s = nullptr;
        sq_getstring(v, -1, &s);
        EXPECT_STREQ(s, c.expect);
        sq_pop(v, 1);
    }

    // write the compiled closure, load it back, run it
    std::string src = tempFile("class P { v = 0; constructor(x) { v = x } function twice() { return v * 2 } }\n"
                               "enum E { A = 4 }\n"
                               "function f(n = 3) { local s = 0; foreach (i in [1, 2, n]) s += i; return s }\n"
                               "function g(h) { return ((((h << 4) | 3) >>> 2) >> 1 & 0xF) ^ 1 }\n"
                               "q <- P(f()).twice() + E.A + g(0x35)\n");
    std::string bc = tempFile("");
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, src.c_str(), SQTrue)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(v, bc.c_str())));
    sq_pop(v, 1);
    ASSERT_EQ(sqstd_dofile(v, bc.c_str(), SQFalse, SQTrue), SQ_OK);
    sq_pushstring(v, "q", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger q = 0;
    sq_getinteger(v, -1, &q);
    EXPECT_EQ(q, 27);
    sq_pop(v, 1);

    // a damaged bytecode file is refused, not run
    std::ifstream in(bc, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 10; i < bytes.size(); i += 7) bytes[i] = char(bytes[i] ^ 0x5A);
    std::string bad = tempFile(bytes);
    EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, bad.c_str(), SQFalse, SQTrue)));
    EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, "/nonexistent/file.nut", SQFalse, SQTrue)));
}

TEST_F(SqApi, FileClassReadsBackWhatItWrote)
{
    std::string path = tempFile("");
    std::string src = "local f = file(\"" + path + "\", \"wb\"); f.writen(-2, 'i'); f.writen(513, 'w'); f.writen(1.5, 'f'); f.close();\n"
                      "local g = file(\"" + path + "\", \"rb\"); print(g.len()); print(g.readn('i')); print(g.readn('w'));"
                      " print(g.readn('f')); print(g.eos()); g.close()\n"
                      "try { file(\"" + path + "\", \"rb\").readblob(4) } catch (e) { print(e) }\n"
                      "try { file(\"" + path + "\", \"q\") } catch (e) { print(e) }\n";
    EXPECT_TRUE(SQ_SUCCEEDED(run(src)));
    EXPECT_EQ(g_out, (std::vector<std::string>{"10", "-2", "513", "1.5", "1", "the blob library is not registered",
                                               "cannot open file"}));
}

// Cycles through tables, closures and instances are freed by sq_close (LeakSanitizer checks
// this test) and by the collector while the VM lives.
TEST_F(SqApi, CyclesAreCollected)
{
    EXPECT_TRUE(SQ_SUCCEEDED(run("class N { other = null; f = null }\n"
                                 "for (local i = 0; i < 100; i++) {\n"
                                 "  local t = {}; t.me <- t;\n"
                                 "  local a = N(), b = N(); a.other = b; b.other = a; a.f = function() { return a }\n"
                                 "}\n"
                                 "print(collectgarbage() > 0)\n"
                                 "keep <- {}; keep.self <- keep\n")));
    EXPECT_EQ(g_out, (std::vector<std::string>{"true"}));
}

} // namespace

namespace {
std::vector<std::string> g_events;
void recordHook(HSQUIRRELVM, SQInteger type, const SQChar *src, SQInteger line, const SQChar *name)
{
    g_events.push_back(std::string(1, char(type)) + " " + src + ":" + std::to_string(line) + " " + name);
}
} // namespace

TEST_F(SqApi, NativeDebugHookSeesCallsReturnsAndLinesAndYieldsToAScriptHook)
{
    g_events.clear();
    sq_enabledebuginfo(v, SQTrue);
    ASSERT_TRUE(SQ_SUCCEEDED(run("calls <- 0\nfunction f(d) {\n  return d\n}\n"
                                 "function h(t, s, l, n) { if (t == 'c') ::calls++ }\n")));
    sq_enabledebuginfo(v, SQFalse);
    sq_setnativedebughook(v, recordHook);
    ASSERT_EQ(callEntry(v, "f", nullptr, {}), SQ_OK);
    sq_setnativedebughook(v, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c test.nut:3 f", "l test.nut:3 f", "r test.nut:3 f"}));

    // Setting a script hook replaces the native one; pushing null clears it.
    sq_setnativedebughook(v, recordHook);
    sq_pushroottable(v);
    sq_pushstring(v, "h", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_setdebughook(v);
    g_events.clear();
    ASSERT_EQ(callEntry(v, "f", nullptr, {}), SQ_OK);
    ASSERT_EQ(callEntry(v, "f", nullptr, {}), SQ_OK);
    sq_pushnull(v);
    sq_setdebughook(v);
    EXPECT_TRUE(g_events.empty());
    ASSERT_EQ(callEntry(v, "f", nullptr, {}), SQ_OK);
    sq_pushstring(v, "calls", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger calls = -1;
    sq_getinteger(v, -1, &calls);
    EXPECT_EQ(calls, 2); // the hook's own calls are not reported; the last call ran unhooked
    sq_pop(v, 2);
}

namespace {
SQInteger nativeSuspend(HSQUIRRELVM v) { return sq_suspendvm(v); }
} // namespace

TEST_F(SqApi, SuspendedVmWakesWithAValueOrAnErrorAndRestoresTheStack)
{
    registerNative("pause", nativeSuspend);
    ASSERT_TRUE(SQ_SUCCEEDED(run("function f(a) { local r = pause(); return a + r; }\n"
                                 "function g() { try { pause(); return \"no error\"; } catch (e) { return \"caught \" + e; } }\n"
                                 "function h() { pause(); return 1; }\n")));
    struct Case {
        const char *fn;
        bool throwing;
        SQRESULT status;
        const char *result;
    } cases[] = {
        {"f", false, SQ_OK, "42"},
        {"g", true, SQ_OK, "caught boom"},
        {"h", true, SQ_ERROR, nullptr}, // nothing catches it: the wakeup fails
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fn);
        SQInteger top = sq_gettop(v);
        sq_pushroottable(v);
        sq_pushstring(v, c.fn, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushroottable(v);
        bool withArg = c.fn[0] == 'f';
        if (withArg) sq_pushinteger(v, 40);
        ASSERT_EQ(sq_call(v, withArg ? 2 : 1, SQTrue, SQFalse), SQ_OK);
        EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
        if (c.throwing) {
            sq_throwerror(v, "boom");
            EXPECT_EQ(sq_wakeupvm(v, SQFalse, SQTrue, SQFalse, SQTrue), c.status);
        } else {
            sq_pushinteger(v, 2);
            EXPECT_EQ(sq_wakeupvm(v, SQTrue, SQTrue, SQFalse, SQFalse), c.status);
        }
        EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
        if (c.result) {
            ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -1)));
            const SQChar *s = nullptr;
            sq_getstring(v, -1, &s);
            EXPECT_STREQ(s, c.result);
            sq_pop(v, 2);
            EXPECT_EQ(sq_gettop(v), top + 2); // the root table and the function remain, as after sq_call
        } else {
            EXPECT_EQ(sq_gettop(v), top + 2);
        }
        sq_settop(v, top);
    }
}

// Class attributes through the API: a null key names the class, a member name its member;
// setting hands back the previous value, and an unknown member is refused without changes.
TEST_F(SqApi, ClassAndMemberAttributesReadAndReplace)
{
    ASSERT_TRUE(SQ_SUCCEEDED(run("class C </ tag = \"cls\" /> { </ tag = \"m\" /> x = 1; function f() {} }")));
    SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, "C", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    auto tagOf = [&](const char *member) {
        if (member) sq_pushstring(v, member, -1);
        else sq_pushnull(v);
        if (SQ_FAILED(sq_getattributes(v, -2))) return std::string("error");
        std::string r = "null";
        if (sq_gettype(v, -1) == OT_TABLE) {
            sq_pushstring(v, "tag", -1);
            const SQChar *s = nullptr;
            if (SQ_SUCCEEDED(sq_get(v, -2)) && SQ_SUCCEEDED(sq_getstring(v, -1, &s))) r = s;
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
        return r;
    };
    EXPECT_EQ(tagOf(nullptr), "cls");
    EXPECT_EQ(tagOf("x"), "m");
    EXPECT_EQ(tagOf("f"), "null");
    SQInteger before = sq_gettop(v);
    EXPECT_EQ(tagOf("nosuch"), "error");
    sq_settop(v, before);

    sq_pushstring(v, "f", -1);
    sq_newtable(v);
    sq_pushstring(v, "tag", -1);
    sq_pushstring(v, "new", -1);
    sq_newslot(v, -3, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setattributes(v, -3)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL); // f had no attributes
    sq_pop(v, 1);
    EXPECT_EQ(tagOf("f"), "new");
    EXPECT_EQ(tagOf("x"), "m");

    sq_pushstring(v, "nosuch", -1);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setattributes(v, -3)));
    sq_settop(v, top);
}
