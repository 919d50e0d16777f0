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
    case OT_STRING: return v.s->hash;
    case OT_INTEGER:
    case OT_BOOL: return uint32_t(v.i) * 2654435761u;
    case OT_FLOAT: {
        uint32_t bits;
        std::memcpy(&bits, &v.f, 4);
        return bits * 2654435761u;
    }
    case OT_NULL: return 0;
    default: {
        auto p = reinterpret_cast<uintptr_t>(v.up);
        return uint32_t((p >> 4) ^ (p >> 20)) * 2654435761u;
    }
    }
}

// ---- tables ----

Table::Table(uint32_t capacity) : GCObject(OT_TABLE)
{
    if (capacity) rehash(capacity);
}

Table::~Table()
{
    delete[] nodes;
    delete[] index;
}

void Table::rehash(uint32_t newCap)
{
    if (newCap < 4) newCap = 4;
    Node *old = nodes;
    uint32_t oldUsed = used;
    uint32_t isize = 8;
    while (isize < newCap * 2) isize <<= 1;
    nodes = new Node[newCap];
    delete[] index;
    index = new int32_t[isize];
    for (uint32_t i = 0; i < isize; ++i) index[i] = -1;
    mask = isize - 1;
    cap = newCap;
    used = 0;
    live = 0;
    for (uint32_t i = 0; i < oldUsed; ++i) {
        if (old[i].key.type == OT_NULL) continue;
        uint32_t h = hashValue(old[i].key) & mask;
        while (index[h] != -1) h = (h + 1) & mask;
        index[h] = int32_t(used);
        nodes[used++] = old[i];
        ++live;
    }
    delete[] old;
}

Value *Table::find(const Value &key) const
{
    if (!cap) return nullptr;
    if (key.type == OT_STRING) return findStr(key.s);
    uint32_t h = hashValue(key) & mask;
    for (;;) {
        int32_t n = index[h];
        if (n < 0) return nullptr;
        if (rawEqual(nodes[n].key, key)) return &nodes[n].val;
        h = (h + 1) & mask;
    }
}

Value *Table::findStr(const String *key) const
{
    if (!cap) return nullptr;
    uint32_t h = key->hash & mask;
    for (;;) {
        int32_t n = index[h];
        if (n < 0) return nullptr;
        const Node &nd = nodes[n];
        if (nd.key.type == OT_STRING && nd.key.s == key) return const_cast<Value *>(&nd.val);
        h = (h + 1) & mask;
    }
}

bool Table::set(const Value &key, const Value &val, bool addIfMissing)
{
    if (Value *v = find(key)) {
        *v = val;
        return true;
    }
    if (!addIfMissing) return false;
    if (used >= cap) rehash(live * 2 + 4 > cap ? live * 2 + 4 : cap);
    uint32_t h = hashValue(key) & mask;
    while (index[h] != -1) h = (h + 1) & mask;
    index[h] = int32_t(used);
    nodes[used].key = key;
    nodes[used].val = val;
    ++used;
    ++live;
    return false;
}

bool Table::remove(const Value &key)
{
    if (!cap) return false;
    uint32_t h = hashValue(key) & mask;
    for (;;) {
        int32_t n = index[h];
        if (n < 0) return false;
        if (rawEqual(nodes[n].key, key)) {
            // The index slot stays (pointing at a dead node) so probe chains are not broken.
            nodes[n].key = Value();
            nodes[n].val = Value();
            --live;
            return true;
        }
        h = (h + 1) & mask;
    }
}

void Table::clear()
{
    delete[] nodes;
    delete[] index;
    nodes = nullptr;
    index = nullptr;
    used = live = cap = mask = 0;
}

int32_t Table::next(int32_t from) const
{
    for (uint32_t i = uint32_t(from < 0 ? 0 : from); i < used; ++i)
        if (nodes[i].key.type != OT_NULL) return int32_t(i);
    return -1;
}

void Table::markChildren(GC &gc)
{
    for (uint32_t i = 0; i < used; ++i) {
        if (nodes[i].key.type == OT_NULL) continue;
        gc.mark(nodes[i].key);
        gc.mark(nodes[i].val);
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
