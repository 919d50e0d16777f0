// Hostile bytecode files built instruction by instruction: what the loader cannot prove safe it
// refuses, and what it takes fails as a script error when run, never as a crash. Also an
// allocation failure inside a native, which must reach the script as a catchable error.
#include "bytecodefile.h"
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

using cartrex::sqfuzz::FileFunction;
using cartrex::sqfuzz::FileInstr;
using cartrex::sqfuzz::FileLocal;

// A main function of the given code; np parameters (this included), nd of them with defaults.
FileFunction function(std::vector<FileInstr> code, std::vector<std::string> strings = {},
                      std::vector<FileLocal> locals = {}, int32_t np = 1, int32_t nd = 0)
{
    FileFunction f;
    f.code = std::move(code);
    for (const std::string &s : strings) f.literals.push_back(cartrex::sqfuzz::stringLiteral(s));
    f.locals = std::move(locals);
    f.nparams = np;
    f.ndefaults = nd;
    f.paramNames.assign(size_t(np - 1), std::string("p"));
    return f;
}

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
    std::string loadAndRun(const FileFunction &f)
    {
        SQInteger top = sq_gettop(v);
        std::string bytes = cartrex::sqfuzz::writeFile(f);
        Reader r{&bytes};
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
    const std::string refused = "refused: invalid or corrupted closure stream";
    FileFunction fewerNames = function({{OP_RETURN, 0, 0, 0, 0}}, {}, {}, 2);
    fewerNames.paramNames.clear();
    FileFunction hugeParams = function({{OP_RETURN, 0, 0, 0, 0}});
    hugeParams.nparams = 0x7FFFFFFF; // plus the varargs slot overflowed the frame size check
    hugeParams.varargs = true;
    // a closure of a nested function whose free variable is the given register or outer
    auto capturing = [&](bool fromLocal, uint32_t index) {
        FileFunction f = function({{OP_CLOSURE, 1, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}});
        FileFunction inner = function({{OP_GETOUTER, 1, 0, 0, 0}, {OP_RETURN, 1, RET1, 0, 0}});
        inner.outers.push_back({std::string("x"), fromLocal, index});
        f.functions.push_back(inner);
        return f;
    };
    struct Case {
        const char *what;
        FileFunction f;
        std::string expect;
    } cases[] = {
        {"array size hint no code could fill", function({{OP_NEWARRAY, 1, 0, 0, 0x7FFFFFFF}, {OP_RETURN, 1, RET1, 0, 0}}), refused},
        {"negative table size hint", function({{OP_NEWTABLE, 1, 0, 0, -1}, {OP_RETURN, 1, RET1, 0, 0}}), refused},
        {"comparison whose operand word is the last instruction",
         function({{OP_JCMPI, OP_EQ, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}),
         refused},
        // a loop without a backward OP_JMP would escape the step count
        {"backward conditional jump",
         function({{OP_LOADBOOL, 1, 1, 0, 0}, {OP_JNZ, 1, 0, 0, -1}, {OP_RETURN, 0, 0, 0, 0}}),
         refused},
        {"backward trap target",
         function({{OP_LOADNULL, 1, 1, 0, 0}, {OP_PUSHTRAP, 1, 0, 0, -2}, {OP_THROW, 1, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}),
         refused},
        {"free variable in a register far past the frame (negative as a signed index)", capturing(true, 0xC1000002u), refused},
        {"free variable of an outer the enclosing function lacks", capturing(false, 0), refused},
        {"free variable in a register of the enclosing frame", capturing(true, 7), "null"},
        {"register beyond the frame", function({{OP_MOVE, 8, 0, 0, 0}, {OP_RETURN, 0, 0, 0, 0}}), refused},
        {"local variable without a name", function({{OP_RETURN, 0, 0, 0, 0}}, {}, {FileLocal{std::nullopt, 0, 1, 0}}), refused},
        {"fewer parameter names than parameters", fewerNames, refused},
        {"parameter count at the top of the range", hugeParams, refused},
        {"append to an integer",
         function({{OP_LOADINT, 1, 0, 0, 5}, {OP_APPEND, 1, 1, 0, 0}, {OP_RETURN, 1, RET1, 0, 0}}),
         "error: appending to a integer"},
        // the iterator slot set to a position compiled code never writes: iteration starts over
        {"foreach over a string from a negative position",
         function({{OP_LOADK, 1, 0, 0, 0},
           {OP_LOADINT, 2, 0, 0, -1000000},
           {OP_LOADINT, 5, 0, 0, 0},
           {OP_FOREACH, 1, 0, 0, 2},
           {OP_ADDI, 5, 5, 0, 1},
           {OP_JMP, 0, 0, 0, -3},
           {OP_RETURN, 5, RET1, 0, 0}},
                  {"abc"}),
         "3"},
        // a loaded function has no values for its defaults: they read as null
        {"missing argument with a default", function({{OP_RETURN, 1, RET1, 0, 0}}, {}, {}, 2, 1), "null"},
    };
    for (const Case &c : cases) EXPECT_EQ(loadAndRun(c.f), c.expect) << c.what;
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
