// libFuzzer entry point for the bytecode loader, its verifier and the VM running what it takes.
// Byte-level mutation of a file mostly breaks its framing, so most mutations here edit the
// parsed file instead: one instruction field, one header field, an outer or local reference,
// an instruction copied, dropped or swapped. Values are drawn near the limits the verifier
// checks (frame size, code length, table sizes), where a gap between it and the VM would show.
#include "bytecodefile.h"
#include "fuzzharness.h"
#include "../src/sqopcodes.h"

#include <cstring>
#include <random>
#include <utility>

using namespace cartrex::sqfuzz;

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr int kOpCount = cartrex::sq::OP_COUNT + 2; // unknown opcodes are tried too

struct Mutator {
    std::minstd_rand rng;
    explicit Mutator(unsigned seed) : rng(seed) {}
    uint32_t below(uint32_t n) { return n ? uint32_t(rng() % n) : 0; }
    bool chance(uint32_t n) { return below(n) == 0; }

    // A value near something the verifier compares with.
    int32_t interesting(const FileFunction &f)
    {
        const int64_t limits[] = {0, 1, 2, 3, f.stackSize - int64_t(1), f.stackSize, f.stackSize + int64_t(1),
                                  int64_t(f.code.size()), int64_t(f.code.size()) - 1, int64_t(f.literals.size()),
                                  int64_t(f.functions.size()), int64_t(f.outers.size()), 255, 256, -1, -2, 0x7FFFFFFF,
                                  -0x80000000LL, 0xFFFF};
        int64_t v = limits[below(sizeof limits / sizeof limits[0])];
        if (chance(4)) v += int64_t(below(5)) - 2;
        return int32_t(uint32_t(v)); // wraps at the ends of the range, which is interesting too
    }

    FileFunction &pick(FileFunction &f)
    {
        FileFunction *at = &f;
        while (!at->functions.empty() && !chance(3)) at = &at->functions[below(uint32_t(at->functions.size()))];
        return *at;
    }

    void field(FileInstr &in, const FileFunction &f)
    {
        uint8_t small = uint8_t(chance(2) ? interesting(f) : int32_t(below(256)));
        switch (below(5)) {
        case 0: in.op = uint8_t(below(kOpCount)); break;
        case 1: in.a = small; break;
        case 2: in.b = small; break;
        case 3: in.c = small; break;
        default: in.arg = chance(2) ? interesting(f) : int32_t(rng()); break;
        }
    }

    void header(FileFunction &f)
    {
        int32_t v = interesting(f);
        switch (below(7)) {
        case 0: f.nparams = v; break;
        case 1: f.ndefaults = v; break;
        case 2: f.stackSize = v; break;
        case 3: f.varargs = !f.varargs; break;
        case 4: f.generator = !f.generator; break;
        case 5: f.paramNames.resize(size_t(f.nparams > 1 && f.nparams < 300 ? f.nparams - 1 : 0), std::string("p")); break;
        default: f.literals.push_back(chance(2) ? integerLiteral(v) : stringLiteral("k")); break;
        }
    }

    void references(FileFunction &f)
    {
        if (!f.outers.empty() && chance(2)) {
            FileOuter &o = f.outers[below(uint32_t(f.outers.size()))];
            if (chance(3)) o.fromLocal = !o.fromLocal;
            else o.index = uint32_t(interesting(f));
            return;
        }
        if (!f.locals.empty()) {
            FileLocal &l = f.locals[below(uint32_t(f.locals.size()))];
            l.reg = uint32_t(interesting(f));
            return;
        }
        f.outers.push_back(FileOuter{std::string("o"), chance(2), uint32_t(interesting(f))});
    }

    void code(FileFunction &f)
    {
        auto &c = f.code;
        if (c.empty()) return;
        uint32_t i = below(uint32_t(c.size())), j = below(uint32_t(c.size()));
        switch (below(5)) {
        case 0: c.insert(c.begin() + i, c[j]); break;
        case 1: c.erase(c.begin() + i); break;
        case 2: std::swap(c[i], c[j]); break;
        default: field(c[i], f); break;
        }
    }

    void edit(FileFunction &main)
    {
        FileFunction &f = pick(main);
        switch (below(8)) {
        case 0: header(f); break;
        case 1: references(f); break;
        default: code(f); break;
        }
    }
};

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned seed)
{
    Mutator m(seed);
    std::optional<FileFunction> f = m.chance(5) ? std::nullopt : parseFile(data, size);
    if (!f) return LLVMFuzzerMutate(data, size, maxSize);
    int edits = 1 + int(m.below(3));
    for (int i = 0; i < edits; ++i) m.edit(*f);
    std::string out = writeFile(*f);
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    runInput(data, size, Input::Bytecode);
    return 0;
}
