// Fuzz harness: source text or our bytecode format is compiled or loaded and run without the
// io library, so inputs cannot touch files. A loaded closure must also survive being written
// and loaded again: the writer and the verifier have to agree on every file the verifier takes.
#include "fuzzharness.h"

#include "squirrel.h"
#include "sqstdaux.h"
#include "../src/sqvm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cartrex {
namespace sqfuzz {
namespace {

void quiet(HSQUIRRELVM, const SQChar *, ...) {}

struct Bytes {
    const uint8_t *p;
    size_t n;
    size_t pos;
};

SQInteger readBytes(SQUserPointer up, SQUserPointer dst, SQInteger n)
{
    auto *b = static_cast<Bytes *>(up);
    size_t take = b->n - b->pos < size_t(n) ? b->n - b->pos : size_t(n);
    std::memcpy(dst, b->p + b->pos, take);
    b->pos += take;
    return SQInteger(take);
}

SQInteger writeBytes(SQUserPointer up, SQUserPointer src, SQInteger n)
{
    auto *out = static_cast<std::vector<uint8_t> *>(up);
    const auto *p = static_cast<const uint8_t *>(src);
    out->insert(out->end(), p, p + n);
    return n;
}

// The closure on top of the stack, written out and loaded back, replaces itself.
void roundTrip(HSQUIRRELVM v)
{
    std::vector<uint8_t> file;
    if (SQ_FAILED(sq_writeclosure(v, writeBytes, &file))) {
        std::fprintf(stderr, "a verified closure could not be written\n");
        std::abort();
    }
    Bytes b{file.data(), file.size(), 0};
    if (SQ_FAILED(sq_readclosure(v, readBytes, &b))) {
        std::fprintf(stderr, "a closure written by the engine did not load back\n");
        std::abort();
    }
    sq_remove(v, -2);
}

} // namespace

void runInput(const uint8_t *data, size_t size, Input kind)
{
    bool bytecode = kind == Input::Bytecode || (size >= 2 && data[0] == 0xFA && data[1] == 0xFA);
    HSQUIRRELVM v = sq_open(1024);
    sq::SharedState *ss = sq::vmOf(v)->ss;
    // Mutated bytecode keeps the long loops of its seeds; a smaller budget keeps the fuzzer fast.
    ss->stepLimit = bytecode ? 20000 : 50000;
    ss->memLimit = 64u << 20;
    sq_setprintfunc(v, quiet, quiet);
    sqstd_seterrorhandlers(v);
    sq_pushroottable(v);
    SQRESULT r;
    if (bytecode) {
        Bytes b{data, size, 0};
        r = sq_readclosure(v, readBytes, &b);
        if (SQ_SUCCEEDED(r)) roundTrip(v);
    } else {
        r = sq_compilebuffer(v, reinterpret_cast<const SQChar *>(data), SQInteger(size), "fuzz", SQTrue);
    }
    if (SQ_SUCCEEDED(r)) {
        // a loaded main function may declare parameters: give it all of them
        SQUnsignedInteger nparams = 1, nfree = 0;
        sq_getclosureinfo(v, -1, &nparams, &nfree);
        sq_pushroottable(v);
        for (SQUnsignedInteger i = 1; i < nparams; ++i) sq_pushnull(v);
        sq_call(v, SQInteger(nparams), SQFalse, SQTrue);
    }
    sq_close(v);
}

} // namespace sqfuzz
} // namespace cartrex
