// The bytecode file model: little-endian fields in the order the engine's writer puts them.
#include "bytecodefile.h"

namespace cartrex {
namespace sqfuzz {
namespace {

constexpr uint32_t kMagic = 0x52435153;
constexpr uint32_t kFormat = 1;
constexpr uint32_t kMissing = 0xFFFFFFFFu;

struct Out {
    std::string b;
    void u8(uint8_t v) { b.push_back(char(v)); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    }
    void str(const FileString &s)
    {
        if (!s) return u32(kMissing);
        u32(uint32_t(s->size()));
        b += *s;
    }
    void function(const FileFunction &f)
    {
        str(f.name);
        str(f.source);
        u32(uint32_t(f.nparams));
        u32(uint32_t(f.ndefaults));
        u32(uint32_t(f.stackSize));
        u32(uint32_t(f.firstLine));
        u8(f.varargs);
        u8(f.generator);
        u32(uint32_t(f.code.size()));
        for (const FileInstr &in : f.code) {
            u8(in.op);
            u8(in.a);
            u8(in.b);
            u8(in.c);
            u32(uint32_t(in.arg));
            u32(uint32_t(in.line));
        }
        u32(uint32_t(f.literals.size()));
        for (const std::string &l : f.literals) b += l;
        u32(uint32_t(f.outers.size()));
        for (const FileOuter &o : f.outers) {
            str(o.name);
            u8(o.fromLocal);
            u32(o.index);
        }
        u32(uint32_t(f.locals.size()));
        for (const FileLocal &l : f.locals) {
            str(l.name);
            u32(l.startPc);
            u32(l.endPc);
            u32(l.reg);
        }
        u32(uint32_t(f.paramNames.size()));
        for (const FileString &s : f.paramNames) str(s);
        u32(uint32_t(f.functions.size()));
        for (const FileFunction &g : f.functions) function(g);
    }
};

// Reads what the writer wrote; any shortfall or absurd count fails the whole parse.
struct In {
    const uint8_t *p;
    size_t n;
    size_t pos = 0;
    bool ok = true;
    bool take(size_t k)
    {
        if (!ok || n - pos < k) ok = false;
        return ok;
    }
    uint8_t u8()
    {
        if (!take(1)) return 0;
        return p[pos++];
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
        return v;
    }
    // A count of items at least `least` bytes each, so a damaged count cannot ask for much.
    uint32_t count(size_t least)
    {
        uint32_t k = u32();
        if (ok && size_t(k) * least > n - pos) ok = false;
        return ok ? k : 0;
    }
    FileString str()
    {
        uint32_t k = u32();
        if (!ok || k == kMissing || !take(k)) return std::nullopt;
        std::string s(reinterpret_cast<const char *>(p + pos), k);
        pos += k;
        return s;
    }
    // The bytes of one encoded value, kept as they are.
    void skipValue(int depth)
    {
        switch (u8()) {
        case 0: break;
        case 1:
        case 2: u32(); break;
        case 3: str(); break;
        case 4: u8(); break;
        case 5: {
            if (depth > 8) ok = false;
            uint32_t k = count(2);
            for (uint32_t i = 0; i < k && ok; ++i) {
                skipValue(depth + 1);
                skipValue(depth + 1);
            }
            break;
        }
        default: ok = false;
        }
    }
    void function(FileFunction &f, int depth)
    {
        if (depth > 64) ok = false;
        f.name = str();
        f.source = str();
        f.nparams = int32_t(u32());
        f.ndefaults = int32_t(u32());
        f.stackSize = int32_t(u32());
        f.firstLine = int32_t(u32());
        f.varargs = u8() != 0;
        f.generator = u8() != 0;
        f.code.resize(count(12));
        for (FileInstr &in : f.code) {
            in.op = u8();
            in.a = u8();
            in.b = u8();
            in.c = u8();
            in.arg = int32_t(u32());
            in.line = int32_t(u32());
        }
        f.literals.resize(count(1));
        for (std::string &l : f.literals) {
            size_t from = pos;
            skipValue(0);
            if (ok) l.assign(reinterpret_cast<const char *>(p + from), pos - from);
        }
        f.outers.resize(count(9));
        for (FileOuter &o : f.outers) {
            o.name = str();
            o.fromLocal = u8() != 0;
            o.index = u32();
        }
        f.locals.resize(count(16));
        for (FileLocal &l : f.locals) {
            l.name = str();
            l.startPc = u32();
            l.endPc = u32();
            l.reg = u32();
        }
        f.paramNames.resize(count(4));
        for (FileString &s : f.paramNames) s = str();
        f.functions.resize(count(40));
        for (FileFunction &g : f.functions)
            if (ok) function(g, depth + 1);
    }
};

} // namespace

std::string integerLiteral(int32_t v)
{
    Out o;
    o.u8(1);
    o.u32(uint32_t(v));
    return o.b;
}

std::string stringLiteral(const std::string &s)
{
    Out o;
    o.u8(3);
    o.str(s);
    return o.b;
}

std::string writeFile(const FileFunction &main)
{
    Out o;
    o.u8(0xFA);
    o.u8(0xFA);
    o.u32(kMagic);
    o.u32(kFormat);
    o.function(main);
    return o.b;
}

std::optional<FileFunction> parseFile(const uint8_t *data, size_t size)
{
    In in{data, size};
    if (in.u8() != 0xFA || in.u8() != 0xFA || in.u32() != kMagic || in.u32() != kFormat) return std::nullopt;
    FileFunction f;
    in.function(f, 0);
    if (!in.ok) return std::nullopt;
    return f;
}

} // namespace sqfuzz
} // namespace cartrex
