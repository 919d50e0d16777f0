// Heap objects, the string intern table, the open-addressing tables and the mark-and-sweep
// collector that frees cycles.
#include "sqobject.h"
#include "sqvm.h"

#include <cstdlib>
#include <new>

namespace cartrex {
namespace sq {

static SQHash hashBytes(const char *s, SQInteger len)
{
    // FNV-1a: keys are short and must spread well in power-of-two tables. Long strings are
    // sampled (at most ~64 bytes) so building them piece by piece does not hash every byte.
    uint32_t h = 2166136261u ^ uint32_t(len);
    SQInteger step = len <= 64 ? 1 : (len >> 6) + 1;
    for (SQInteger i = 0; i < len; i += step) {
        h ^= uint8_t(s[i]);
        h *= 16777619u;
    }
    if (step > 1) {
        for (SQInteger i = len - 16; i < len; ++i) { // the tail always counts: appends differ there
            h ^= uint8_t(s[i]);
            h *= 16777619u;
        }
    }
    return h;
}

// The main position of a string key. Only the first len/step bytes take part, the step growing
// with the length, and each byte enters as a sign-extended 16-bit value: iteration order depends on
// every detail here, so it must not be "improved".
SQHash computeKeyHash(const String *str)
{
    const char *s = str->data;
    SQInteger len = str->len;
    uint32_t h = uint32_t(len);
    SQInteger step = (len >> 5) | 1;
    SQInteger n = len / step;
    for (SQInteger i = 0; i < n; ++i)
        h ^= (h << 5) + (h >> 2) + uint16_t(int16_t(static_cast<signed char>(s[i])));
    str->keyHash = h;
    str->keyHashed = true;
    return h;
}

void String::destroy()
{
    this->~String();
    ::operator delete(this);
}

static void resizeStrtab(SharedState *ss, uint32_t newSize)
{
    auto **nt = static_cast<String **>(std::calloc(newSize, sizeof(String *)));
    for (uint32_t i = 0; i < ss->strtabSize; ++i) {
        String *s = ss->strtab[i];
        while (s) {
            String *next = s->hnext;
            uint32_t b = s->hash & (newSize - 1);
            s->hnext = nt[b];
            nt[b] = s;
            s = next;
        }
    }
    std::free(ss->strtab);
    ss->strtab = nt;
    ss->strtabSize = newSize;
}

String *newString(SharedState *ss, const char *s, SQInteger len)
{
    if (len < 0) len = SQInteger(std::strlen(s));
    SQHash h = hashBytes(s, len);
    if (!ss->strtab) resizeStrtab(ss, 256);
    for (String *p = ss->strtab[h & (ss->strtabSize - 1)]; p; p = p->hnext) {
        if (p->hash == h && p->len == len && std::memcmp(p->data, s, size_t(len)) == 0) {
            // A string found dead by a sweep in progress must not come back.
            return p;
        }
    }
    void *mem = ::operator new(sizeof(String) + size_t(len));
    auto *str = new (mem) String();
    str->hash = h;
    str->len = len;
    if (len) std::memcpy(str->data, s, size_t(len));
    str->data[len] = 0;
    uint32_t b = h & (ss->strtabSize - 1);
    str->hnext = ss->strtab[b];
    ss->strtab[b] = str;
    if (++ss->strcount > ss->strtabSize) resizeStrtab(ss, ss->strtabSize * 2);
    return track(ss, str);
}

Value strValue(SharedState *ss, const std::string &s)
{
    return Value::object(newString(ss, s.data(), SQInteger(s.size())));
}

static void unlinkString(SharedState *ss, String *s)
{
    String **pp = &ss->strtab[s->hash & (ss->strtabSize - 1)];
    while (*pp) {
        if (*pp == s) {
            *pp = s->hnext;
            --ss->strcount;
            return;
        }
        pp = &(*pp)->hnext;
    }
}

SQHash hashValue(const Value &v)
{
    switch (v.type) {
    case OT_STRING: return keyHashOf(v.s);
    case OT_INTEGER:
    case OT_BOOL: return uint32_t(v.i);
    case OT_FLOAT:
        // Truncated like the processor's conversion, which gives the integer minimum for NaN and
        // for values out of range.
        if (!(v.f >= -2147483648.0f && v.f < 2147483648.0f)) return 0x80000000u;
        return uint32_t(int32_t(v.f));
    case OT_NULL: return 0;
    default: {
        auto p = reinterpret_cast<uintptr_t>(v.up);
        return uint32_t((p >> 4) ^ (p >> 20)) * 2654435761u;
    }
    }
}

// ---- tables ----

// hashValue() with the common key types inline.
static inline SQHash keyHash(const Value &k)
{
    if (k.type == OT_INTEGER) return uint32_t(k.i);
    if (k.type == OT_STRING) return __builtin_expect(k.s->keyHashed, true) ? k.s->keyHash : computeKeyHash(k.s);
    return hashValue(k);
}

// A size hint beyond this is not honoured up front: the table grows to it as keys arrive.
static const uint32_t kMaxHintedNodes = 1u << 16;

Table::Table(uint32_t capacity) : GCObject(OT_TABLE)
{
    if (capacity > kMaxHintedNodes) capacity = kMaxHintedNodes;
    while (cap < capacity) cap <<= 1;
}

Table::~Table()
{
    delete[] nodes;
}

void Table::allocNodes(uint32_t n)
{
    nodes = new Node[n];
    cap = n;
    freePos = n - 1;
}

// The node count a rebuild moves to with `c` keys kept.
uint32_t Table::sizeFor(uint32_t c) const
{
    if (uint64_t(c) * 4 >= uint64_t(cap) * 3) return cap * 2;
    if (cap > 4 && c <= cap / 4) return cap / 2;
    return cap;
}

[[gnu::always_inline]] inline void Table::place(const Value &key, const Value &val)
{
    const uint32_t mask = cap - 1;
    Node *m = &nodes[keyHash(key) & mask];
    if (m->key.type != OT_NULL) {
        while (!isFree(freePos)) --freePos; // a rebuild leaves room, and set() keeps it free
        Node *f = &nodes[freePos];
        uint32_t mp = uint32_t(m - nodes);
        uint32_t other = keyHash(m->key) & mask;
        if (other != mp) {
            while (uint32_t(nodes[other].next) != mp) other = uint32_t(nodes[other].next);
            nodes[other].next = int32_t(freePos);
            *f = *m;
            m->next = -1;
        } else {
            f->next = m->next;
            m->next = int32_t(freePos);
            m = f;
        }
    }
    m->key = key;
    m->val = val;
}

void Table::resize(uint32_t newCap)
{
    Node *old = nodes;
    uint32_t oldCap = cap;
    allocNodes(newCap);
    for (uint32_t i = 0; i < oldCap; ++i)
        if (old[i].key.type != OT_NULL) place(old[i].key, old[i].val);
    while (freePos > 0 && !isFree(freePos)) --freePos;
    delete[] old;
}

// Shared by find() and findStr() so that both keep the loop inline.
static inline Value *lookupStr(Table::Node *nodes, uint32_t mask, const String *key)
{
    SQHash h = __builtin_expect(key->keyHashed, true) ? key->keyHash : computeKeyHash(key);
    int32_t i = int32_t(h & mask);
    do {
        Table::Node &n = nodes[i];
        if (n.key.s == key && n.key.type == OT_STRING) return &n.val;
        i = n.next;
    } while (i >= 0);
    return nullptr;
}

Value *Table::find(const Value &key) const
{
    if (!nodes) return nullptr;
    const uint32_t mask = cap - 1;
    switch (key.type) {
    case OT_STRING: return lookupStr(nodes, mask, key.s);
    case OT_INTEGER: {
        int32_t i = int32_t(uint32_t(key.i) & mask);
        do {
            Node &n = nodes[i];
            if (n.key.i == key.i && n.key.type == OT_INTEGER) return &n.val;
            i = n.next;
        } while (i >= 0);
        return nullptr;
    }
    case OT_NULL: return nullptr; // never a key: empty nodes hold null
    default:
        for (int32_t i = int32_t(hashValue(key) & mask); i >= 0; i = nodes[i].next)
            if (rawEqual(nodes[i].key, key)) return &nodes[i].val;
        return nullptr;
    }
}

Value *Table::findStr(const String *key) const
{
    return nodes ? lookupStr(nodes, cap - 1, key) : nullptr;
}

bool Table::set(const Value &key, const Value &val, bool addIfMissing)
{
    if (Value *v = find(key)) {
        *v = val;
        return true;
    }
    if (!addIfMissing) return false;
    if (!nodes) allocNodes(cap);
    place(key, val);
    ++live;
    // The cursor walks down to the next free node; past the bottom the array is rebuilt, sized by
    // the keys there were before this one.
    for (;;) {
        if (isFree(freePos)) break;
        if (freePos == 0) {
            resize(sizeFor(live - 1));
            break;
        }
        --freePos;
    }
    return false;
}

bool Table::remove(const Value &key)
{
    Value *v = find(key);
    if (!v) return false;
    Node *n = nodes + (reinterpret_cast<char *>(v) - reinterpret_cast<char *>(nodes)) / sizeof(Node);
    // The node stays linked: keys further down its chain are still found through it.
    n->key = Value();
    n->val = Value();
    --live;
    uint32_t want = sizeFor(live);
    if (want != cap) resize(want);
    return true;
}

void Table::clear()
{
    delete[] nodes;
    nodes = nullptr;
    live = 0;
    cap = sizeFor(0); // as if the keys had been deleted: it shrinks by half
}

int32_t Table::next(int32_t from) const
{
    if (!nodes) return -1;
    for (uint32_t i = uint32_t(from < 0 ? 0 : from); i < cap; ++i)
        if (nodes[i].key.type != OT_NULL) return int32_t(i);
    return -1;
}

void Table::copyFrom(const Table &src)
{
    delete[] nodes;
    nodes = nullptr;
    live = 0;
    cap = src.cap;
    for (int32_t i = src.next(0); i >= 0; i = src.next(i + 1)) set(src.nodes[i].key, src.nodes[i].val);
}

void Table::markChildren(GC &gc)
{
    if (nodes) {
        for (uint32_t i = 0; i < cap; ++i) {
            if (nodes[i].key.type == OT_NULL) continue;
            gc.mark(nodes[i].key);
            gc.mark(nodes[i].val);
        }
    }
    if (delegate) gc.markObject(delegate);
}

void Array::markChildren(GC &gc)
{
    for (const Value &v : items) gc.mark(v);
}

void FuncProto::markChildren(GC &gc)
{
    for (const Value &v : literals) gc.mark(v);
    for (FuncProto *f : functions) gc.markObject(f);
    for (const OuterInfo &o : outers) gc.markObject(o.name);
    for (const LocalVarInfo &l : locals) gc.markObject(l.name);
    for (String *p : paramNames) gc.markObject(p);
    gc.markObject(name);
    gc.markObject(source);
}

void Outer::markChildren(GC &gc)
{
    gc.mark(*valptr);
    gc.mark(closed);
    if (stackIdx >= 0) gc.markObject(owner);
}

void Closure::markChildren(GC &gc)
{
    gc.markObject(proto);
    for (Outer *o : outers) gc.markObject(o);
    for (const Value &v : defaults) gc.mark(v);
    gc.mark(env);
    gc.mark(root);
    gc.markObject(base);
}

void NativeClosure::markChildren(GC &gc)
{
    for (const Value &v : outers) gc.mark(v);
    gc.markObject(name);
    gc.mark(env);
}

void Class::markChildren(GC &gc)
{
    gc.markObject(members);
    for (const ClassMember &m : fields) {
        gc.mark(m.val);
        gc.mark(m.attrs);
    }
    for (const ClassMember &m : methods) {
        gc.mark(m.val);
        gc.mark(m.attrs);
    }
    for (const Value &v : mm) gc.mark(v);
    gc.mark(attrs);
    gc.mark(constructor);
    gc.markObject(base);
}

Instance::~Instance()
{
    if (hook) hook(up, udsize);
    std::free(udata);
}

void Instance::markChildren(GC &gc)
{
    gc.markObject(cls);
    for (const Value &v : values) gc.mark(v);
}

UserData::~UserData()
{
    if (hook) hook(data, size);
    std::free(data);
}

void UserData::markChildren(GC &gc)
{
    if (delegate) gc.markObject(delegate);
}

void Generator::markChildren(GC &gc)
{
    gc.markObject(closure);
    for (const Value &v : saved) gc.mark(v);
}

Table *newTable(SharedState *ss, uint32_t capacity)
{
    return track(ss, new Table(capacity));
}

Array *newArray(SharedState *ss, SQInteger size)
{
    Array *a = track(ss, new Array());
    if (size > 0) a->items.resize(size_t(size));
    return a;
}

WeakRef *getWeakRef(SharedState *ss, GCObject *o)
{
    if (o->weak) return o->weak;
    WeakRef *w = track(ss, new WeakRef());
    w->target = Value::object(o);
    o->weak = w;
    return w;
}

static const char *const kTypeNames[] = {"null", "integer", "float", "bool", "string", "table",
                                         "array", "userdata", "function", "function", "generator",
                                         "userpointer", "thread", "function", "class", "instance",
                                         "weakref", "outer"};

int typeIndex(SQObjectType t)
{
    uint32_t raw = _RAW_TYPE(uint32_t(t));
    int i = 0;
    while (raw > 1) {
        raw >>= 1;
        ++i;
    }
    return i;
}

const char *typeName(SQObjectType t)
{
    int i = typeIndex(t);
    return i < 18 ? kTypeNames[i] : "unknown";
}

// ---- collector ----

static void markRoots(SharedState *ss, GC &gc)
{
    gc.mark(ss->rootTable);
    gc.mark(ss->registry);
    gc.mark(ss->constTable);
    gc.mark(ss->errorHandler);
    gc.mark(ss->debugHook);
    if (ss->refs) gc.markObject(ss->refs);
    for (const Value &v : ss->metaNames) gc.mark(v);
    gc.markObject(ss->constructorName);
    for (Table *t : ss->defaultDelegates)
        if (t) gc.markObject(t);
    // Threads that are idle and unreferenced die with their objects; running or suspended
    // ones hold live frames.
    for (VM *vm : ss->threads)
        if (vm == ss->mainVM || !vm->frames.empty()) gc.markObject(vm);
}

SQInteger collectGarbage(SharedState *ss, Array *unreachable, bool report)
{
    if (ss->gcRunning) return 0;
    ss->gcRunning = true;
    GC gc;
    markRoots(ss, gc);
    gc.drain();
    std::vector<GCObject *> kept;
    if (report || unreachable) ss->countCycles = true;
    SQInteger count = ss->countCycles ? cycleGarbage(ss, unreachable, unreachable ? &kept : nullptr) : 0;
    if (unreachable) {
        count = SQInteger(kept.size());
        for (GCObject *o : kept) unreachable->items.push_back(Value::object(o));
        gc.markObject(unreachable);
        for (const Value &v : unreachable->items) gc.mark(v);
        gc.drain();
    }
    // Weak references to dying objects go null before anything is freed.
    for (GCObject *o = ss->objects; o; o = o->gcNext) {
        if (o->marked) continue;
        if (o->weak && o->weak->marked) o->weak->target = Value();
        if (o->otype == OT_WEAKREF) {
            auto *w = static_cast<WeakRef *>(o);
            if (w->target.isGC() && w->target.gc->marked) w->target.gc->weak = nullptr;
        }
    }
    GCObject **pp = &ss->objects;
    size_t survivors = 0;
    std::vector<GCObject *> dead;
    while (*pp) {
        GCObject *o = *pp;
        if (o->marked) {
            o->marked = false;
            survivors += o->footprint();
            pp = &o->gcNext;
        } else {
            *pp = o->gcNext;
            if (o->otype == OT_STRING) unlinkString(ss, static_cast<String *>(o));
            dead.push_back(o);
        }
    }
    for (GCObject *o : dead) {
        if (o->otype == OT_THREAD) {
            auto &ths = ss->threads;
            for (size_t i = 0; i < ths.size(); ++i)
                if (ths[i] == o) {
                    ths.erase(ths.begin() + long(i));
                    break;
                }
        }
        o->destroy();
    }
    ss->allocated = survivors;
    ss->gcThreshold = survivors * 2 > (1u << 20) ? survivors * 2 : (1u << 20);
    ss->gcRunning = false;
    if (unreachable) return count;
    ss->cyclesFreed += count;
    if (!report) return count;
    count = ss->cyclesFreed;
    ss->cyclesFreed = 0;
    return count;
}

void freeAll(SharedState *ss)
{
    GCObject *o = ss->objects;
    ss->objects = nullptr;
    while (o) {
        GCObject *next = o->gcNext;
        o->destroy();
        o = next;
    }
    std::free(ss->strtab);
    ss->strtab = nullptr;
    ss->strtabSize = 0;
}

} // namespace sq
} // namespace cartrex
