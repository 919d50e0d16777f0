// Our bytecode file format (sq_writeclosure / sq_readclosure). Loaded code is verified
// operand by operand, so a damaged or hostile file cannot make the interpreter misbehave.
#include "sqopcodes.h"
#include "sqvm.h"

#include <cstdint>
#include <new>

using namespace cartrex::sq;

namespace {

constexpr uint32_t kMagic = 0x52435153; // "SQCR"
constexpr uint32_t kFormat = 1;
constexpr uint32_t kMaxItems = 1u << 24;

struct Writer {
    SQWRITEFUNC fn;
    SQUserPointer up;
    bool ok = true;
    void bytes(const void *p, size_t n)
    {
        if (ok && n && fn(up, const_cast<void *>(p), SQInteger(n)) != SQInteger(n)) ok = false;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u32(uint32_t v)
    {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void str(const String *s)
    {
        if (!s) {
            u32(0xFFFFFFFFu);
            return;
        }
        u32(uint32_t(s->len));
        bytes(s->data, size_t(s->len));
    }
};

bool writeValue(Writer &w, const Value &v, int depth)
{
    switch (v.type) {
    case OT_NULL: w.u8(0); return true;
    case OT_INTEGER: w.u8(1); w.u32(uint32_t(v.i)); return true;
    case OT_FLOAT: {
        uint32_t bits;
        std::memcpy(&bits, &v.f, 4);
        w.u8(2);
        w.u32(bits);
        return true;
    }
    case OT_STRING: w.u8(3); w.str(v.s); return true;
    case OT_BOOL: w.u8(4); w.u8(uint8_t(v.i)); return true;
    case OT_TABLE: // enum tables compiled into the code
        if (depth > 4) return false;
        w.u8(5);
        w.u32(uint32_t(v.t->length()));
        for (int32_t i = v.t->next(0); i >= 0; i = v.t->next(i + 1)) {
            if (!writeValue(w, v.t->nodes[i].key, depth + 1) || !writeValue(w, v.t->nodes[i].val, depth + 1)) return false;
        }
        return true;
    default: return false;
    }
}

bool writeProto(Writer &w, const FuncProto *p)
{
    w.str(p->name);
    w.str(p->source);
    w.u32(uint32_t(p->nparams));
    w.u32(uint32_t(p->ndefaults));
    w.u32(uint32_t(p->stackSize));
    w.u32(uint32_t(p->firstLine));
    w.u8(p->varargs);
    w.u8(p->generator);
    w.u32(uint32_t(p->code.size()));
    for (size_t i = 0; i < p->code.size(); ++i) {
        const Instr &in = p->code[i];
        w.u8(in.op);
        w.u8(in.a);
        w.u8(in.b);
        w.u8(in.c);
        w.u32(uint32_t(in.arg));
        w.u32(uint32_t(p->lineAt(i)));
    }
    w.u32(uint32_t(p->literals.size()));
    for (const Value &v : p->literals)
        if (!writeValue(w, v, 0)) return false;
    w.u32(uint32_t(p->outers.size()));
    for (const OuterInfo &o : p->outers) {
        w.str(o.name);
        w.u8(o.fromLocal);
        w.u32(o.index);
    }
    w.u32(uint32_t(p->locals.size()));
    for (const LocalVarInfo &l : p->locals) {
        w.str(l.name);
        w.u32(l.startPc);
        w.u32(l.endPc);
        w.u32(l.reg);
    }
    w.u32(uint32_t(p->paramNames.size()));
    for (const String *s : p->paramNames) w.str(s);
    w.u32(uint32_t(p->functions.size()));
    for (const FuncProto *f : p->functions)
        if (!writeProto(w, f)) return false;
    return w.ok;
}

struct Reader {
    SQREADFUNC fn;
    SQUserPointer up;
    SharedState *ss;
    bool ok = true;   // false: reading stopped
    bool cut = false; // the stream ended early
    bool bytes(void *p, size_t n)
    {
        if (!ok) return false;
        if (n && fn(up, p, SQInteger(n)) != SQInteger(n)) ok = false, cut = true;
        return ok;
    }
    uint8_t u8()
    {
        uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    uint32_t u32()
    {
        uint8_t b[4] = {};
        bytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    uint32_t count()
    {
        uint32_t n = u32();
        if (n > kMaxItems) ok = false;
        return ok ? n : 0;
    }
    // Reads a counted list, calling readOne per item; false once readOne refuses an item.
    template <class F>
    bool each(F readOne)
    {
        uint32_t n = count();
        for (uint32_t i = 0; i < n && ok; ++i)
            if (!readOne()) return false;
        return true;
    }
    String *str()
    {
        uint32_t n = u32();
        if (!ok || n == 0xFFFFFFFFu) return nullptr;
        if (n > kMaxItems) {
            ok = false;
            return nullptr;
        }
        std::string s(n, '\0');
        if (!bytes(&s[0], n)) return nullptr;
        return newString(ss, s.data(), SQInteger(n));
    }
};

bool readValue(Reader &r, Value &out, int depth)
{
    switch (r.u8()) {
    case 0: out = Value(); break;
    case 1: out = Value::integer(SQInteger(r.u32())); break;
    case 2: {
        uint32_t bits = r.u32();
        SQFloat f;
        std::memcpy(&f, &bits, 4);
        out = Value::number(f);
        break;
    }
    case 3: {
        String *s = r.str();
        if (!s) return false;
        out = Value::object(s);
        break;
    }
    case 4: out = Value::boolean(r.u8() != 0); break;
    case 5: {
        if (depth > 4) return false;
        Table *t = newTable(r.ss);
        out = Value::object(t);
        if (!r.each([&] {
                Value k, v;
                if (!readValue(r, k, depth + 1) || !readValue(r, v, depth + 1) || k.isNull()) return false;
                t->set(k, v);
                return true;
            }))
            return false;
        break;
    }
    default: return false;
    }
    return r.ok;
}

// Operand checks per instruction: registers inside the frame, literals, functions and outers
// inside their tables, jump targets inside the code. Only OP_JMP may jump backwards, as the
// compiler's loops do, so every loop passes the interpreter's step count; size hints are
// bounded by the code that fills the container, so they cannot ask for absurd allocations.
// Names the debug interface hands out as C strings must exist.
bool verify(const FuncProto *p, const FuncProto *parent)
{
    int32_t ss = p->stackSize;
    int32_t n = int32_t(p->code.size());
    if (n == 0 || p->code.back().op != OP_RETURN) return false;
    if (p->nparams < 1 || p->nparams > 256 || p->ndefaults < 0 || p->ndefaults > p->nparams - 1) return false;
    if (ss < p->nparams + (p->varargs ? 1 : 0) || ss > 256) return false;
    if (p->paramNames.size() != size_t(p->nparams - 1)) return false;
    for (const String *s : p->paramNames)
        if (!s) return false;
    for (const OuterInfo &o : p->outers) {
        if (!parent || !o.name) return false;
        if (o.fromLocal ? o.index >= uint32_t(parent->stackSize) : o.index >= parent->outers.size()) return false;
    }
    for (const LocalVarInfo &l : p->locals)
        if (l.reg >= uint32_t(ss) || !l.name) return false;
    auto reg = [&](int r) { return r >= 0 && r < ss; };
    auto lit = [&](int32_t k) { return k >= 0 && size_t(k) < p->literals.size(); };
    auto strLit = [&](int32_t k) { return lit(k) && p->literals[size_t(k)].type == OT_STRING; };
    auto sizeHint = [&](int32_t k) { return k >= 0 && k <= n; };
    for (int32_t pc = 0; pc < n; ++pc) {
        const Instr &in = p->code[size_t(pc)];
        auto jump = [&](int32_t off) {
            int64_t t = int64_t(pc) + 1 + off;
            return t >= 0 && t < n;
        };
        auto forward = [&](int32_t off) { return off >= 0 && jump(off); };
        bool good;
        switch (in.op) {
        case OP_LOADK: good = reg(in.a) && lit(in.arg); break;
        case OP_LOADINT:
        case OP_LOADFLOAT:
        case OP_LOADBOOL:
        case OP_LOADROOT:
        case OP_GETBASE: good = reg(in.a); break;
        case OP_NEWTABLE:
        case OP_NEWARRAY: good = reg(in.a) && sizeHint(in.arg); break;
        case OP_LOADNULL: good = reg(in.a) && in.a + in.b <= ss; break;
        case OP_MOVE:
        case OP_APPEND:
        case OP_UNM:
        case OP_NOT:
        case OP_BNOT:
        case OP_TYPEOF:
        case OP_CLONE:
        case OP_RESUME:
        case OP_ADDI:
        case OP_BANDI: case OP_BORI: case OP_BXORI: case OP_SHLI: case OP_SHRI: case OP_USHRI:
            good = reg(in.a) && reg(in.b);
            break;
        case OP_GETOUTER:
        case OP_SETOUTER: good = reg(in.a) && in.arg >= 0 && size_t(in.arg) < p->outers.size(); break;
        case OP_NEWSLOT:
        case OP_GET:
        case OP_SET:
        case OP_DELETE:
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD:
        case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR:
        case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3:
        case OP_IN:
        case OP_INSTANCEOF: good = reg(in.a) && reg(in.b) && reg(in.c); break;
        case OP_NEWSLOTA:
            good = reg(in.a) && reg(in.b) && reg(in.c) && ((in.arg & 0xFF) == 0xFF || reg(in.arg & 0xFF)) && (in.arg & ~0x1FF) == 0;
            break;
        case OP_GETK: good = reg(in.a) && reg(in.b) && strLit(in.arg); break;
        case OP_SETK: good = reg(in.a) && reg(in.b) && strLit(in.arg); break;
        case OP_GETENV:
        case OP_SETENV:
        case OP_NEWSLOTENV: good = reg(in.a) && strLit(in.arg); break;
        case OP_PREPCALL: good = reg(in.a) && reg(in.a + 1) && reg(in.b) && reg(in.c); break;
        case OP_PREPCALLK: good = reg(in.a) && reg(in.a + 1) && reg(in.b) && strLit(in.arg); break;
        case OP_JCMP: good = in.a >= OP_EQ && in.a <= OP_GE && reg(in.b) && reg(in.c) && forward(in.arg); break;
        case OP_JMP: good = jump(in.arg); break;
        case OP_ARITHI: good = reg(in.a) && reg(in.b) && in.c >= OP_MUL && in.c <= OP_USHR; break;
        case OP_JCMPI: // the operand word follows; not jumping goes on after it
            good = in.a >= OP_EQ && in.a <= OP_GE && reg(in.b) && pc + 2 < n && in.arg < INT32_MAX && forward(in.arg + 1);
            break;
        case OP_JZ:
        case OP_JNZ: good = reg(in.a) && forward(in.arg); break;
        case OP_CALL:
        case OP_TAILCALL: good = reg(in.a) && reg(in.b) && in.c >= 1 && in.b + 1 + in.c <= ss; break;
        case OP_RETURN:
        case OP_YIELD: good = in.b == 0 || reg(in.a); break;
        case OP_CLOSURE:
            good = reg(in.a) && in.arg >= 0 && size_t(in.arg) < p->functions.size() &&
                   int64_t(in.b) + p->functions[size_t(in.arg)]->ndefaults <= ss;
            break;
        case OP_CLOSE: good = true; break;
        case OP_FOREACH: good = reg(in.a) && reg(in.a + 3) && forward(in.arg); break;
        case OP_PUSHTRAP: good = reg(in.a) && forward(in.arg); break;
        case OP_POPTRAP:
        case OP_LINE: good = true; break;
        case OP_THROW: good = reg(in.a); break;
        case OP_CLASS: good = reg(in.a) && (in.b == 0xFF || reg(in.b)) && (in.c == 0xFF || reg(in.c)); break;
        default: good = false; break;
        }
        if (!good) return false;
    }
    for (const FuncProto *f : p->functions)
        if (!verify(f, p)) return false;
    return true;
}

FuncProto *readProto(Reader &r, int depth)
{
    if (depth > 200) return nullptr;
    FuncProto *p = track(r.ss, new FuncProto());
    p->name = r.str();
    p->source = r.str();
    p->nparams = int32_t(r.u32());
    p->ndefaults = int32_t(r.u32());
    p->stackSize = int32_t(r.u32());
    p->firstLine = int32_t(r.u32());
    p->varargs = r.u8() != 0;
    p->generator = r.u8() != 0;
    r.each([&] {
        Instr in;
        in.op = r.u8();
        in.a = r.u8();
        in.b = r.u8();
        in.c = r.u8();
        in.arg = int32_t(r.u32());
        p->code.push_back(in);
        p->lines.push_back(int32_t(r.u32()));
        return true;
    });
    if (!r.each([&] {
            Value v;
            if (!readValue(r, v, 0)) return false;
            p->literals.push_back(v);
            return true;
        }))
        return nullptr;
    r.each([&] {
        OuterInfo o;
        o.name = r.str();
        o.fromLocal = r.u8() != 0;
        o.index = r.u32();
        p->outers.push_back(o);
        return true;
    });
    r.each([&] {
        LocalVarInfo l;
        l.name = r.str();
        l.startPc = r.u32();
        l.endPc = r.u32();
        l.reg = r.u32();
        if (l.reg >= 256) r.ok = false;
        p->locals.push_back(l);
        return true;
    });
    r.each([&] {
        p->paramNames.push_back(r.str());
        return true;
    });
    if (!r.each([&] {
            FuncProto *f = readProto(r, depth + 1);
            if (!f) return false;
            p->functions.push_back(f);
            return true;
        }))
        return nullptr;
    return r.ok ? p : nullptr;
}

} // namespace

extern "C" {

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up)
{
    VM *vm = vmOf(v);
    if (vm->top <= vm->stackbase) return sq_throwerror(v, "closure expected");
    const Value &c = vm->stack[vm->top - 1];
    if (c.type != OT_CLOSURE) {
        std::string msg = std::string("wrong argument type, expected 'function' got '") + typeName(c.type) + "'";
        return sq_throwerror(v, msg.c_str());
    }
    if (!c.c->proto->outers.empty()) return sq_throwerror(v, "a closure with free valiables bound it cannot be serialized");
    Writer w{writef, up};
    uint8_t tag[2] = {uint8_t(SQ_BYTECODE_STREAM_TAG & 0xFF), uint8_t(SQ_BYTECODE_STREAM_TAG >> 8)};
    w.bytes(tag, 2);
    w.u32(kMagic);
    w.u32(kFormat);
    if (!writeProto(w, c.c->proto)) return sq_throwerror(v, "cannot serialize the closure");
    return w.ok ? SQ_OK : sq_throwerror(v, "io error");
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up)
{
    // the texts scripts see for a file cut short and for one that is not sound
    static const char kTruncated[] = "io error, read function failure, the origin stream could be corrupted/trucated";
    static const char kDamaged[] = "invalid or corrupted closure stream";
    VM *vm = vmOf(v);
    Reader r{readf, up, vm->ss};
    uint8_t tag[2] = {};
    r.bytes(tag, 2);
    if (r.cut) return sq_throwerror(v, kTruncated);
    if (tag[0] != (SQ_BYTECODE_STREAM_TAG & 0xFF) || tag[1] != (SQ_BYTECODE_STREAM_TAG >> 8)) return sq_throwerror(v, kDamaged);
    bool header = r.u32() == kMagic && r.u32() == kFormat;
    if (r.cut) return sq_throwerror(v, kTruncated);
    if (!header) return sq_throwerror(v, kDamaged);
    FuncProto *p = nullptr;
    try {
        p = readProto(r, 0);
    } catch (const std::bad_alloc &) {
        return sq_throwerror(v, "out of memory");
    }
    if (r.cut) return sq_throwerror(v, kTruncated);
    if (!p || !verify(p, nullptr)) return sq_throwerror(v, kDamaged);
    Closure *c = track(vm->ss, new Closure(p));
    // Default values are run-time values of the enclosing function, which a file does not hold:
    // a loaded closure has them all null.
    c->defaults.assign(size_t(p->ndefaults), Value());
    c->root = vm->roottable;
    vm->push(Value::object(c));
    return SQ_OK;
}

} // extern "C"
