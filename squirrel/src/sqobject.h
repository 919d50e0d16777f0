// Engine value and heap object model: tagged values, the garbage-collected object kinds
// and the state that all threads of one VM share.
#pragma once

#include "squirrel.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cartrex {
namespace sq {

struct GCObject;
struct String;
struct Table;
struct Array;
struct FuncProto;
struct Closure;
struct NativeClosure;
struct Outer;
struct Class;
struct Instance;
struct Generator;
struct WeakRef;
struct UserData;
struct VM;
struct SharedState;
class GC;

struct Value {
    SQObjectType type;
    union {
        SQInteger i;
        SQFloat f;
        SQUserPointer up;
        GCObject *gc;
        String *s;
        Table *t;
        Array *a;
        FuncProto *fp;
        Closure *c;
        NativeClosure *nc;
        Class *cls;
        Instance *ins;
        Generator *gen;
        WeakRef *wr;
        UserData *ud;
        VM *th;
        Outer *out;
    };
    Value() : type(OT_NULL), gc(nullptr) {}
    static Value integer(SQInteger v) { Value r; r.type = OT_INTEGER; r.i = v; return r; }
    static Value number(SQFloat v) { Value r; r.type = OT_FLOAT; r.f = v; return r; }
    static Value boolean(bool v) { Value r; r.type = OT_BOOL; r.i = v ? 1 : 0; return r; }
    static Value userPointer(SQUserPointer p) { Value r; r.type = OT_USERPOINTER; r.up = p; return r; }
    static Value object(GCObject *o);
    bool isNull() const { return type == OT_NULL; }
    bool isGC() const { return (type & SQOBJECT_REF_COUNTED) != 0; }
    bool isNumeric() const { return (type & SQOBJECT_NUMERIC) != 0; }
    SQFloat toFloat() const { return type == OT_INTEGER ? SQFloat(i) : f; }
    SQInteger toInt() const;
};

// Truncates toward zero; a float outside the integer range (or NaN) has no integer value, so it
// saturates instead of reaching the undefined C conversion.
inline SQInteger floatToInt(SQFloat f)
{
    if (!(f == f)) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f < -2147483648.0f) return INT32_MIN;
    return SQInteger(f);
}

inline SQInteger Value::toInt() const { return type == OT_FLOAT ? floatToInt(f) : i; }

inline bool isFalse(const Value &v)
{
    switch (v.type) {
    case OT_NULL: return true;
    case OT_INTEGER:
    case OT_BOOL: return v.i == 0;
    case OT_FLOAT: return v.f == 0.0f;
    default: return false;
    }
}

// Same object or same scalar (1 and 1.0 are different keys); floats by their bits, so a NaN
// is a key like any other and 0.0 and -0.0 are two.
inline bool rawEqual(const Value &a, const Value &b)
{
    if (a.type != b.type) return false;
    switch (a.type) {
    case OT_NULL: return true;
    case OT_INTEGER:
    case OT_BOOL: return a.i == b.i;
    case OT_FLOAT: return std::memcmp(&a.f, &b.f, sizeof a.f) == 0;
    case OT_USERPOINTER: return a.up == b.up;
    default: return a.gc == b.gc;
    }
}

inline Value fromHandle(const HSQOBJECT &h)
{
    Value v;
    v.type = h._type;
    std::memcpy(static_cast<void *>(&v.gc), &h._unVal, sizeof(h._unVal));
    return v;
}

inline HSQOBJECT toHandle(const Value &v)
{
    HSQOBJECT h;
    h._type = v.type;
    std::memcpy(&h._unVal, static_cast<const void *>(&v.gc), sizeof(h._unVal));
    return h;
}

struct GCObject {
    GCObject *gcNext = nullptr;
    SQObjectType otype;
    bool marked = false;
    mutable bool keyHashed = false; // a string's: String::keyHash is worked out (kept here, in padding)
    WeakRef *weak = nullptr;
    explicit GCObject(SQObjectType t) : otype(t) {}
    GCObject(const GCObject &) = delete;
    GCObject &operator=(const GCObject &) = delete;
    virtual ~GCObject() = default;
    virtual void markChildren(GC &) {}
    virtual void destroy() { delete this; }
    virtual size_t footprint() const { return 64; }
};

inline Value Value::object(GCObject *o)
{
    Value r;
    if (!o) return r;
    r.type = o->otype;
    r.gc = o;
    return r;
}

struct String final : GCObject {
    String *hnext = nullptr;
    SQHash hash = 0; // for the intern table: spreads long strings that share a prefix
    // A table's main position for this key, which fixes the order tables iterate in. Worked out
    // the first time the string is used as a key: most strings never are.
    mutable SQHash keyHash = 0;
    SQInteger len = 0;
    char data[1];
    String() : GCObject(OT_STRING) {}
    void destroy() override;
    size_t footprint() const override { return sizeof(String) + size_t(len); }
};

SQHash computeKeyHash(const String *s);
inline SQHash keyHashOf(const String *s) { return s->keyHashed ? s->keyHash : computeKeyHash(s); }

// A chained scatter table over one power-of-two node array. The node a key lives in, and so the
// order in which foreach visits the keys, follows one fixed placement rule: a key goes to its main
// position; on a collision the newcomer takes the highest free node below the free cursor, unless
// the occupant is itself out of its main position, in which case the occupant moves there instead.
// Deleting leaves the node in its chain. The array is rebuilt (nodes re-placed in node order) when
// the cursor runs out of free nodes, and on a delete that leaves it over 3/4 or at most 1/4 full.
struct Table final : GCObject {
    struct Node {
        Value key;
        Value val;
        int32_t next = -1;
    };
    Node *nodes = nullptr; // allocated on the first insert
    uint32_t live = 0;
    uint32_t cap = 4;      // node count, a power of two
    uint32_t freePos = 0;  // nodes above it are never free for a collision
    Table *delegate = nullptr;

    explicit Table(uint32_t capacity = 0);
    ~Table() override;
    void markChildren(GC &gc) override;
    size_t footprint() const override { return sizeof(Table) + (nodes ? cap * sizeof(Node) : 0); }

    Value *find(const Value &key) const;
    Value *findStr(const String *key) const;
    // Returns false when the key is new (and was added).
    bool set(const Value &key, const Value &val, bool addIfMissing = true);
    bool remove(const Value &key);
    void clear();
    SQInteger length() const { return SQInteger(live); }
    // Iteration: the position at or after `from` holding a live node, or -1.
    int32_t next(int32_t from) const;
    // A copy as `clone` makes it: the same node count, the keys added in iteration order.
    void copyFrom(const Table &src);

private:
    void allocNodes(uint32_t n);
    uint32_t sizeFor(uint32_t c) const;
    void place(const Value &key, const Value &val);
    void resize(uint32_t newCap);
    bool isFree(uint32_t i) const { return nodes[i].key.type == OT_NULL && nodes[i].next < 0; }
};

struct Array final : GCObject {
    std::vector<Value> items;
    Array() : GCObject(OT_ARRAY) {}
    void markChildren(GC &gc) override;
    size_t footprint() const override { return sizeof(Array) + items.capacity() * sizeof(Value); }
};

struct Instr {
    uint8_t op;
    uint8_t a;
    uint8_t b;
    uint8_t c;
    int32_t arg;
};

struct LocalVarInfo {
    String *name;
    uint32_t startPc;
    uint32_t endPc;
    uint32_t reg;
};

struct OuterInfo {
    String *name;
    bool fromLocal; // captures a register of the enclosing function, else one of its outers
    uint32_t index;
};

struct FuncProto final : GCObject {
    std::vector<Instr> code;
    std::vector<int32_t> lines;
    std::vector<Value> literals;
    std::vector<FuncProto *> functions;
    std::vector<OuterInfo> outers;
    std::vector<LocalVarInfo> locals;
    std::vector<String *> paramNames;
    String *name = nullptr;
    String *source = nullptr;
    int32_t nparams = 1; // includes `this`
    int32_t ndefaults = 0;
    int32_t stackSize = 2;
    int32_t firstLine = 0;
    bool varargs = false;
    bool generator = false;
    FuncProto() : GCObject(OT_FUNCPROTO) {}
    void markChildren(GC &gc) override;
    size_t footprint() const override { return sizeof(FuncProto) + code.size() * 12 + literals.size() * 16; }
    int32_t lineAt(size_t pc) const { return pc < lines.size() ? lines[pc] : (lines.empty() ? 0 : lines.back()); }
};

struct Outer final : GCObject {
    Value *valptr;
    Value closed;
    Outer *nextOpen = nullptr;
    // While open: the slot it refers to, on the owner thread's stack. The owner stays alive as
    // long as this.
    int32_t stackIdx = -1;
    GCObject *owner = nullptr;
    Outer() : GCObject(OT_OUTER), valptr(&closed) {}
    void markChildren(GC &gc) override;
};

struct Closure final : GCObject {
    FuncProto *proto;
    std::vector<Outer *> outers;
    std::vector<Value> defaults;
    Value env;  // bound `this`, null when unbound
    Value root; // the root table identifier lookups fall back to
    Class *base = nullptr;
    explicit Closure(FuncProto *p) : GCObject(OT_CLOSURE), proto(p) {}
    void markChildren(GC &gc) override;
};

struct NativeClosure final : GCObject {
    SQFUNCTION fn;
    std::vector<Value> outers;
    std::vector<SQInteger> typecheck;
    SQInteger nparamscheck = 0;
    String *name = nullptr;
    Value env;
    explicit NativeClosure(SQFUNCTION f) : GCObject(OT_NATIVECLOSURE), fn(f) {}
    void markChildren(GC &gc) override;
};

struct ClassMember {
    Value val;
    Value attrs;
};

enum MetaMethod {
    MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO, MT_UNM, MT_TYPEOF, MT_GET, MT_SET, MT_NEWSLOT,
    MT_DELSLOT, MT_TOSTRING, MT_NEXTI, MT_CMP, MT_CALL, MT_CLONED, MT_INHERITED, MT_NEWMEMBER,
    MT_COUNT
};

struct Class final : GCObject {
    // Member name -> integer handle: (index << 1) | 1 for a field, (index << 1) for a method/static.
    Table *members;
    std::vector<ClassMember> fields;
    std::vector<ClassMember> methods;
    Value mm[MT_COUNT];
    Value attrs;
    Class *base = nullptr;
    Value constructor;
    SQUserPointer typetag = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger udsize = 0;
    bool locked = false;
    explicit Class(Table *m) : GCObject(OT_CLASS), members(m) {}
    void markChildren(GC &gc) override;
};

struct Instance final : GCObject {
    Class *cls;
    std::vector<Value> values;
    SQUserPointer up = nullptr;
    SQRELEASEHOOK hook = nullptr;
    void *udata = nullptr;
    SQInteger udsize = 0;
    explicit Instance(Class *c) : GCObject(OT_INSTANCE), cls(c) {}
    ~Instance() override;
    void markChildren(GC &gc) override;
};

struct UserData final : GCObject {
    Table *delegate = nullptr;
    SQUserPointer typetag = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger size = 0;
    void *data = nullptr;
    UserData() : GCObject(OT_USERDATA) {}
    ~UserData() override;
    void markChildren(GC &gc) override;
};

struct WeakRef final : GCObject {
    Value target; // null once the object is gone
    WeakRef() : GCObject(OT_WEAKREF) {}
};

struct Trap {
    int32_t frame;     // call frame index owning the try block
    int32_t catchPc;   // where the catch block starts
    int32_t catchReg;  // register (frame-relative) that receives the error
};

enum GeneratorState { GEN_SUSPENDED, GEN_RUNNING, GEN_DEAD };

struct Generator final : GCObject {
    Closure *closure;
    std::vector<Value> saved;
    std::vector<Trap> traps;
    int32_t pc = 0;
    GeneratorState state = GEN_SUSPENDED;
    explicit Generator(Closure *c) : GCObject(OT_GENERATOR), closure(c) {}
    void markChildren(GC &gc) override;
};

// Everything the threads of one VM share.
struct SharedState {
    GCObject *objects = nullptr;
    String **strtab = nullptr;
    uint32_t strtabSize = 0;
    uint32_t strcount = 0;
    size_t allocated = 0;
    size_t gcThreshold = 1 << 20;
    bool gcRunning = false;
    // Counting what cycles held costs every collection, so collections the script did not ask
    // for count only once a script that can ask has been loaded (or has asked); their count waits
    // for the next one it asks for.
    bool countCycles = false;
    SQInteger cyclesFreed = 0;
    // Budgets for untrusted scripts (the fuzz driver): backward jumps plus calls, and heap bytes; 0: none.
    uint64_t stepLimit = 0;
    uint64_t steps = 0;
    size_t memLimit = 0;

    VM *mainVM = nullptr;
    int32_t cDepth = 0; // runs of the interpreter loop nested on the C stack, all threads together
    Value rootTable;
    Value registry;
    Value constTable;
    Value errorHandler;
    Value debugHook;
    Table *refs = nullptr; // sq_addref counts
    Value metaNames[MT_COUNT];
    String *constructorName = nullptr;
    Table *defaultDelegates[20] = {};
    SQPRINTFUNCTION printfn = nullptr;
    SQPRINTFUNCTION errorfn = nullptr;
    SQCOMPILERERROR compilerErrorHandler = nullptr;
    bool debugInfo = false;
    bool notifyAll = false;
    std::vector<char> scratch;
    std::vector<VM *> threads; // every thread object, the main VM first
};

String *newString(SharedState *ss, const char *s, SQInteger len);
inline String *newString(SharedState *ss, const char *s) { return newString(ss, s, SQInteger(std::strlen(s))); }
inline Value strValue(SharedState *ss, const char *s, SQInteger len) { return Value::object(newString(ss, s, len)); }
inline Value strValue(SharedState *ss, const char *s) { return Value::object(newString(ss, s)); }
Value strValue(SharedState *ss, const std::string &s);

// Registers a freshly allocated object with the collector.
template <class T>
T *track(SharedState *ss, T *o)
{
    o->gcNext = ss->objects;
    ss->objects = o;
    ss->allocated += o->footprint();
    return o;
}

Table *newTable(SharedState *ss, uint32_t capacity = 0);
Array *newArray(SharedState *ss, SQInteger size = 0);
WeakRef *getWeakRef(SharedState *ss, GCObject *o);

SQHash hashValue(const Value &v);
const char *typeName(SQObjectType t);
int typeIndex(SQObjectType t);

class GC {
public:
    GC() = default;
    void mark(const Value &v)
    {
        if (v.isGC()) markObject(v.gc);
    }
    void markObject(GCObject *o)
    {
        if (o && !o->marked) {
            o->marked = true;
            gray_.push_back(o);
        }
    }
    void drain()
    {
        while (!gray_.empty()) {
            GCObject *o = gray_.back();
            gray_.pop_back();
            o->markChildren(*this);
        }
    }
    // Hands over the objects marked and not yet visited (after one markChildren, its children),
    // swapping buffers so that neither side allocates again.
    void takePending(std::vector<GCObject *> &out)
    {
        out.clear();
        out.swap(gray_);
    }

private:
    std::vector<GCObject *> gray_;
};

// Runs a full mark and sweep; with `unreachable` set, the unreachable objects cycles hold are
// collected into it (and kept alive) instead of being freed, and their number returned. Otherwise
// the result, with `report`, is the count a script's collectgarbage() shows: freed objects that
// cycles held, counted as the published collector counts them, with those of the runs made
// without `report` since the last report.
SQInteger collectGarbage(SharedState *ss, Array *unreachable = nullptr, bool report = false);
// After marking: of the unmarked objects (but `spared`), how many the published collector would
// report; with `kept`, the ones it would find at all (held by cycles) are listed there.
SQInteger cycleGarbage(SharedState *ss, const GCObject *spared, std::vector<GCObject *> *kept);
// Source that names collectgarbage or resurrectunreachable turns on counting in every collection.
void noteCountRequests(SharedState *ss, const char *src, size_t len);
void freeAll(SharedState *ss);

} // namespace sq
} // namespace cartrex
