// Hostile bytecode files built instruction by instruction: what the loader cannot prove safe it
// refuses, and what it takes fails as a script error when run, never as a crash. Also an
// allocation failure inside a native, which must reach the script as a catchable error.
#include "squirrel.h"
#include "sqopcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace cartrex::sq;

struct Ins {
    uint8_t op, a, b, c;
    int32_t arg;
};

struct Local {
    const char *name; // nullptr: written as a missing name
    uint32_t reg;
};

struct Proto {
    Proto(std::vector<Ins> c, std::vector<std::string> s = {}, std::vector<Local> l = {}, int32_t np = 1,
          int32_t nd = 0, int32_t pn = -1)
        : code(std::move(c)), strings(std::move(s)), locals(std::move(l)), nparams(np), ndefaults(nd), paramNames(pn)
    {
    }
    std::vector<Ins> code;
    std::vector<std::string> strings; // the literals
    std::vector<Local> locals;
    int32_t nparams;
    int32_t ndefaults;
    int32_t paramNames; // -1: one per parameter after this
    int32_t stackSize = 8;
};

// Our bytecode file: tag, magic, format, then one function (no nested functions, no outers).
class File {
public:
    explicit File(const Proto &p)
    {
        bytes_ = "\xFA\xFA";
        u32(0x52435153);
        u32(1);
        str("main");
        str("hostile.cnut");
        u32(uint32_t(p.nparams));
        u32(uint32_t(p.ndefaults));
        u32(uint32_t(p.stackSize));
        u32(1);
        u8(0); // varargs
        u8(0); // generator
        u32(uint32_t(p.code.size()));
        for (const Ins &in : p.code) {
            u8(in.op);
            u8(in.a);
            u8(in.b);
            u8(in.c);
            u32(uint32_t(in.arg));
            u32(1);
        }
        u32(uint32_t(p.strings.size()));
        for (const std::string &s : p.strings) {
            u8(3);
            str(s.c_str());
        }
        u32(0); // outers
        u32(uint32_t(p.locals.size()));
        for (const Local &l : p.locals) {
            str(l.name);
            u32(0);
            u32(uint32_t(p.code.size()));
            u32(l.reg);
        }
        int32_t names = p.paramNames >= 0 ? p.paramNames : p.nparams - 1;
        u32(uint32_t(names));
        for (int32_t i = 0; i < names; ++i) str("p");
        u32(0); // functions
    }
    const std::string &bytes() const { return bytes_; }

private:
    void u8(uint8_t v) { bytes_.push_back(char(v)); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    }
    void str(const char *s)
    {
        if (!s) {
            u32(0xFFFFFFFFu);
            return;
        }
        std::string t(s);
        u32(uint32_t(t.size()));
        bytes_ += t;
    }
    std::string bytes_;
};

struct Reader {
    const std::string *bytes;
    size_t pos = 0;
};

SQInteger readMem(SQUserPointer up, SQUserPointer dst, SQInteger n)
{
    auto *r = static_cast<Reader *>(up);
    size_t take = std::min(size_t(n), r->bytes->size() - r->pos);
    std::copy_n(r->bytes->data() + r->pos, take, static_cast<char *>(dst));
    r->pos += take;
    return SQInteger(take);
}

class SqBytecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = sq_open(1024);
        sq_pushroottable(v);
        sq_setprintfunc(v, nullptr, nullptr);
    }
    void TearDown() override { sq_close(v); }
    std::string lastError()
    {
        sq_getlasterror(v);
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        std::string r = s;
        sq_pop(v, 1);
        return r;
    }
    // "refused: <text>" when the loader refuses, "error: <text>" for a run-time error, or what
    // the function returned (an integer, or "null").
    std::string loadAndRun(const Proto &p)
    {
        SQInteger top = sq_gettop(v);
        File f(p);
        Reader r{&f.bytes()};
        if (SQ_FAILED(sq_readclosure(v, readMem, &r))) return "refused: " + lastError();
        sq_pushroottable(v);
        std::string out;
        if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) {
            out = "error: " + lastError();
        } else {
            SQInteger i = 0;
            out = SQ_SUCCEEDED(sq_getinteger(v, -1, &i)) ? std::to_string(i) : "null";
        }
        sq_settop(v, top);
        return out;
    }
    HSQUIRRELVM v = nullptr;
};

constexpr uint8_t RET1 = 1; // OP_RETURN b: return R[a]

TEST_F(SqBytecode, UnprovableOperandsAreRefusedAndTypeAssumptionsFailAsErrors)
{
    const std::string refused = "refused: invalid or damaged bytecode";
    struct Case {
        const char *what;
        Proto p;
        std::string expect;
    } cases[] = {
        {"array size hint no code could fill", {{{OP_NEWARRAY, 1, 0, 0, 0x7FFFFFFF}, {OP_RETURN, 1, RET1, 0, 0}}}, refused},
        {"negative table size hint", {{{OP_NEWTABLE, 1, 0, 0, -1}, {OP_RETURN, 1, RET1, 0, 0}}}, refused},
        {"comparison whose operand word is the last instruction",
         {{{OP_JCMPI, OP_EQ, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}},
         refused},
        // a loop without a backward OP_JMP would escape the step count
        {"backward conditional jump",
         {{{OP_LOADBOOL, 1, 1, 0, 0}, {OP_JNZ, 1, 0, 0, -1}, {OP_RETURN, 0, 0, 0, 0}}},
         refused},
        {"backward trap target",
         {{{OP_LOADNULL, 1, 1, 0, 0}, {OP_PUSHTRAP, 1, 0, 0, -2}, {OP_THROW, 1, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}},
         refused},
        {"register beyond the frame", {{{OP_MOVE, 8, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}}, refused},
        {"local variable without a name", {{{OP_RETURN, 0, 0, 0, 0}}, {}, {{nullptr, 0}}}, refused},
        {"fewer parameter names than parameters", {{{OP_RETURN, 0, 0, 0, 0}}, {}, {}, 2, 0, 0}, refused},
        {"append to an integer",
         {{{OP_LOADINT, 1, 0, 0, 5}, {OP_APPEND, 1, 1, 0, 0}, {OP_RETURN, 1, RET1, 0, 0}}},
         "error: appending to a integer"},
        // the iterator slot set to a position compiled code never writes: iteration starts over
        {"foreach over a string from a negative position",
         {{{OP_LOADK, 1, 0, 0, 0},
           {OP_LOADINT, 2, 0, 0, -1000000},
           {OP_LOADINT, 5, 0, 0, 0},
           {OP_FOREACH, 1, 0, 0, 2},
           {OP_ADDI, 5, 5, 0, 1},
           {OP_JMP, 0, 0, 0, -3},
           {OP_RETURN, 5, RET1, 0, 0}},
          {"abc"}},
         "3"},
        // a loaded function has no values for its defaults: they read as null
        {"missing argument with a default", {{{OP_RETURN, 1, RET1, 0, 0}}, {}, {}, 2, 1}, "null"},
    };
    for (const Case &c : cases) EXPECT_EQ(loadAndRun(c.p), c.expect) << c.what;
}

SQInteger failsToAllocate(HSQUIRRELVM) { throw std::bad_alloc(); }

TEST_F(SqBytecode, AllocationFailureInANativeIsACatchableError)
{
    sq_pushstring(v, "allocate", -1);
    sq_newclosure(v, failsToAllocate, 0);
    sq_newslot(v, -3, SQFalse);
    std::string src = "local r; try { allocate() } catch (e) { r = e } return r";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), SQInteger(src.size()), "t", SQFalse)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    const SQChar *s = "";
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, "out of memory");
    sq_pop(v, 2);
    // called directly by the host, the same failure is an error result
    sq_pushstring(v, "allocate", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(lastError(), "out of memory");
    sq_pop(v, 1);
}

} // namespace
