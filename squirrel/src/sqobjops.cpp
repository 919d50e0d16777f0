// Object semantics shared by the interpreter and the API: indexing with delegates and
// metamethods, slots, classes, arithmetic, comparison, conversion to text, cloning.
#include "sqopcodes.h"
#include "sqvm.h"

#include <cmath>
#include <cstdio>

namespace cartrex {
namespace sq {

Table *VM::defaultDelegate(SQObjectType t)
{
    int i = typeIndex(t);
    return i < 20 ? ss->defaultDelegates[i] : nullptr;
}

// A table's (or userdata's) metamethods are slots of its delegate itself, not of the delegate's
// own delegates.
bool VM::getMeta(const Value &obj, MetaMethod mm, Value &fn)
{
    Table *d = nullptr;
    switch (obj.type) {
    case OT_TABLE: d = obj.t->delegate; break;
    case OT_USERDATA: d = obj.ud->delegate; break;
    case OT_INSTANCE:
        fn = obj.ins->cls->mm[mm];
        return !fn.isNull();
    default: return false;
    }
    if (!d) return false;
    if (Value *v = d->find(ss->metaNames[mm])) {
        fn = *v;
        return true;
    }
    return false;
}

// Reading through a delegate reads the delegate as an object of its own: first the slots along
// the whole chain, then the built-in table methods, then the _get of each level from the
// innermost out.
bool VM::delegatedGet(Value self, Table *first, const Value &key, Value &out, int flags)
{
    int depth = 0;
    for (Table *t = first; t; t = t->delegate, ++depth) {
        if (Value *v = t->find(key)) {
            out = *v;
            return true;
        }
    }
    if (!(flags & GET_NODEFAULT)) {
        if (Value *v = ss->defaultDelegates[typeIndex(OT_TABLE)]->find(key)) {
            out = *v;
            return true;
        }
    }
    if (flags & GET_NOMETA) return false;
    return chainMeta(MT_GET, self, first, depth, key, Value(), out);
}

// Calls the metamethod of each level of a delegate chain from the innermost out, until one
// answers: a level's metamethod is a slot of its delegate and sees that level as `this`
// (level 0 is `self`, whose delegate is `first`). `throw null` means "no such slot" and passes
// the question outwards.
bool VM::chainMeta(MetaMethod m, Value self, Table *first, int depth, const Value &key, const Value &val, Value &out)
{
    const Value &name = ss->metaNames[m];
    for (int level = depth - 1; level >= 0; --level) {
        // Levels are found again each time: a metamethod may have changed the chain.
        Value holder = self;
        Table *d = first;
        for (int i = 0; i < level && d; ++i) {
            holder = Value::object(d);
            d = d->delegate;
        }
        Value *mm = d ? d->find(name) : nullptr;
        if (!mm) continue;
        try {
            out = m == MT_SET ? callMeta(*mm, holder, 2, key, val) : callMeta(*mm, holder, 1, key);
            return true;
        } catch (ScriptError &) {
            if (!lastError.isNull()) throw;
        }
    }
    return false;
}

static bool classMember(Class *c, const Value &key, Value &out, Instance *ins)
{
    Value *h = c->members->find(key);
    if (!h) return false;
    if (h->i & 1) out = ins ? ins->values[size_t(h->i >> 1)] : c->fields[size_t(h->i >> 1)].val;
    else out = c->methods[size_t(h->i >> 1)].val;
    return true;
}

bool VM::get(Value self, Value key, Value &out, int flags)
{
    // A slot holding a weak reference reads as its object, raw reads too.
    if (!getImpl(self, key, out, flags)) return false;
    if (out.type == OT_WEAKREF) out = derefWeak(out.wr);
    return true;
}

bool VM::getImpl(Value self, Value key, Value &out, int flags)
{
    switch (self.type) {
    case OT_TABLE:
        if (Value *v = self.t->find(key)) {
            out = *v;
            return true;
        }
        if (flags & GET_RAW) return false;
        if (self.t->delegate) return delegatedGet(self, self.t->delegate, key, out, flags);
        break;
    case OT_ARRAY:
        if (key.isNumeric()) {
            SQInteger i = key.toInt();
            if (i >= 0 && size_t(i) < self.a->items.size()) {
                out = self.a->items[size_t(i)];
                return true;
            }
            return false;
        }
        break;
    case OT_STRING:
        // Bytes read as signed chars; a negative index counts from the end.
        if (key.isNumeric()) {
            SQInteger i = key.toInt();
            if (i < 0) i += self.s->len;
            if (i >= 0 && i < self.s->len) {
                out = Value::integer(SQInteger(static_cast<signed char>(self.s->data[i])));
                return true;
            }
            return false;
        }
        break;
    case OT_INSTANCE:
        if (classMember(self.ins->cls, key, out, self.ins)) return true;
        if (flags & GET_RAW) return false;
        if (!(flags & GET_NOMETA) && !self.ins->cls->mm[MT_GET].isNull()) {
            try {
                out = callMeta(self.ins->cls->mm[MT_GET], self, 1, key);
                return true;
            } catch (ScriptError &) {
                if (lastError.isNull()) return false;
                throw;
            }
        }
        break;
    case OT_CLASS:
        if (classMember(self.cls, key, out, nullptr)) return true;
        if (flags & GET_RAW) return false;
        break;
    case OT_USERDATA:
        if (flags & GET_RAW) return false;
        if (self.ud->delegate) return delegatedGet(self, self.ud->delegate, key, out, flags);
        break;
    default: break;
    }
    if (flags & (GET_RAW | GET_NODEFAULT)) return false;
    if (Table *d = defaultDelegate(self.type)) {
        if (Value *v = d->find(key)) {
            out = *v;
            return true;
        }
    }
    return false;
}

void VM::getOrRaise(Value self, Value key, Value &out)
{
    if (!get(self, key, out)) {
        if ((self.type == OT_ARRAY || self.type == OT_STRING) && key.isNumeric()) raise("the index '%d' does not exist", key.toInt());
        raiseIndex(key);
    }
}

bool VM::set(Value self, Value key, Value val, bool rawOnly)
{
    switch (self.type) {
    case OT_TABLE: {
        // The slot of the table or of a delegate along its chain that has the key takes the
        // value; else the _set of each level from the innermost out, as reading does.
        if (key.isNull()) return true; // no slot can have it: assigning to it does nothing
        if (self.t->set(key, val, false)) return true;
        if (rawOnly || !self.t->delegate) return false;
        int depth = 0;
        for (Table *t = self.t->delegate; t; t = t->delegate, ++depth)
            if (t->set(key, val, false)) return true;
        Value dummy;
        return chainMeta(MT_SET, self, self.t->delegate, depth, key, val, dummy);
    }
    case OT_ARRAY:
        if (!key.isNumeric()) raise("indexing %s with %s", typeName(self.type), typeName(key.type));
        {
            SQInteger i = key.toInt();
            if (i < 0 || size_t(i) >= self.a->items.size()) raise("the index '%d' does not exist", i);
            self.a->items[size_t(i)] = val;
        }
        return true;
    case OT_INSTANCE: {
        Value *h = self.ins->cls->members->find(key);
        if (h && (h->i & 1)) {
            self.ins->values[size_t(h->i >> 1)] = val;
            return true;
        }
        if (!rawOnly && !self.ins->cls->mm[MT_SET].isNull()) return callSetMeta(self.ins->cls->mm[MT_SET], self, key, val);
        return false;
    }
    case OT_USERDATA: {
        Value mm;
        if (!rawOnly && getMeta(self, MT_SET, mm)) return callSetMeta(mm, self, key, val);
        return false;
    }
    default: return false;
    }
}

// `throw null` in a _set means "no such slot".
bool VM::callSetMeta(const Value &mm, const Value &self, const Value &key, const Value &val)
{
    try {
        callMeta(mm, self, 2, key, val);
        return true;
    } catch (ScriptError &) {
        if (!lastError.isNull()) throw;
        return false;
    }
}

void VM::setOrRaise(Value self, Value key, Value val)
{
    if (!set(self, key, val)) {
        if (!assignable(self.type)) raise("trying to set '%s'", typeName(self.type));
        raiseIndex(key);
    }
}

void VM::newSlot(Value self, Value key, Value val, bool isStatic, bool raw)
{
    if (key.isNull()) raise("null cannot be used as index");
    switch (self.type) {
    case OT_TABLE: {
        if (!raw && self.t->delegate && !self.t->find(key)) {
            Value mm;
            if (getMeta(self, MT_NEWSLOT, mm)) {
                callMeta(mm, self, 2, key, val);
                return;
            }
        }
        self.t->set(key, val);
        return;
    }
    case OT_CLASS: classNewSlot(self.cls, key, val, Value(), isStatic, true); return; // _newmember: class bodies only
    case OT_INSTANCE: {
        Value mm;
        if (!raw && getMeta(self, MT_NEWSLOT, mm)) {
            callMeta(mm, self, 2, key, val);
            return;
        }
        raise("class instances do not support the new slot operator");
    }
    default: raise("indexing %s with %s", typeName(self.type), typeName(key.type));
    }
}

void VM::classNewSlot(Class *c, Value key, Value val, Value attrs, bool isStatic, bool raw)
{
    // Instances hold the fields, so a class with instances takes new methods and statics only.
    bool method = val.type == OT_CLOSURE || val.type == OT_NATIVECLOSURE;
    if (c->locked && !isStatic && !method) raise("trying to modify a class that has already been instantiated");
    if (key.isNull()) raise("null cannot be used as index");
    if (!raw && !c->mm[MT_NEWMEMBER].isNull()) {
        // _newmember decides itself; it receives key, value, attributes and the static flag.
        int32_t base = top;
        push(Value::object(c));
        push(key);
        push(val);
        push(attrs);
        push(Value::boolean(isStatic));
        Value out;
        bool ok = call(c->mm[MT_NEWMEMBER], base, 5, out, false);
        top = base;
        if (!ok) rethrow();
        return;
    }
    bool isMethod = isStatic || val.type == OT_CLOSURE || val.type == OT_NATIVECLOSURE;
    Value *h = c->members->find(key);
    // A member declared again keeps its attributes unless new ones are given.
    if (h && attrs.isNull()) {
        const auto &list = (h->i & 1) ? c->fields : c->methods;
        attrs = list[size_t(h->i >> 1)].attrs;
    }
    if (h && ((h->i & 1) == 0) == isMethod) {
        auto &list = isMethod ? c->methods : c->fields;
        list[size_t(h->i >> 1)] = ClassMember{val, attrs};
    } else if (h && c->locked) {
        // The member keeps its kind: a field of a class with instances takes only a new default.
        auto &list = (h->i & 1) ? c->fields : c->methods;
        list[size_t(h->i >> 1)] = ClassMember{val, attrs};
    } else {
        auto &list = isMethod ? c->methods : c->fields;
        list.push_back(ClassMember{val, attrs});
        SQInteger handle = SQInteger((list.size() - 1) << 1) | (isMethod ? 0 : 1);
        c->members->set(key, Value::integer(handle));
    }
    if (val.type == OT_CLOSURE && !val.c->base) val.c->base = c;
    if (key.type == OT_STRING) {
        if (key.s == ss->constructorName) c->constructor = val;
        for (int i = 0; i < MT_COUNT; ++i)
            if (ss->metaNames[i].s == key.s) c->mm[i] = val;
    }
}

Class *VM::newClass(Class *base, Value attrs)
{
    Class *c = track(ss, new Class(newTable(ss)));
    c->attrs = attrs;
    if (base) {
        c->base = base;
        c->members->copyFrom(*base->members);
        c->fields = base->fields;
        c->methods = base->methods;
        for (int i = 0; i < MT_COUNT; ++i) c->mm[i] = base->mm[i];
        c->constructor = base->constructor;
        c->typetag = base->typetag;
        c->udsize = base->udsize;
        c->hook = base->hook;
    }
    return c;
}

Instance *VM::createInstance(Class *c)
{
    c->locked = true;
    Instance *ins = track(ss, new Instance(c));
    ins->values.reserve(c->fields.size());
    for (const ClassMember &m : c->fields) ins->values.push_back(m.val);
    if (c->udsize > 0) {
        ins->udata = std::calloc(1, size_t(c->udsize));
        ins->udsize = c->udsize;
        ins->up = ins->udata;
    }
    ins->hook = c->hook;
    return ins;
}

Value VM::deleteSlot(Value self, Value key, bool raw)
{
    switch (self.type) {
    case OT_TABLE: {
        Value mm;
        if (!raw && getMeta(self, MT_DELSLOT, mm)) return callMeta(mm, self, 1, key);
        if (Value *v = self.t->find(key)) {
            Value old = *v;
            self.t->remove(key);
            return old;
        }
        raiseIndex(key);
    }
    case OT_INSTANCE: {
        Value mm;
        if (!raw && getMeta(self, MT_DELSLOT, mm)) return callMeta(mm, self, 1, key);
        raise("cannot delete a slot from instance");
    }
    case OT_USERDATA: {
        Value mm;
        if (!raw && getMeta(self, MT_DELSLOT, mm)) return callMeta(mm, self, 1, key);
        break;
    }
    default: break;
    }
    raise("attempt to delete a slot from a %s", typeName(self.type));
}

// Lengths are SQInteger (32-bit): longer results are refused rather than wrapped.
constexpr int64_t kMaxStringLen = 0x7FFFFFF0;

static const MetaMethod kArithMeta[] = {MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO};

void VM::arith(int op, Value a, Value b, Value &out)
{
    if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
        SQInteger x = a.i, y = b.i;
        switch (op) {
        case OP_ADD: out = Value::integer(SQInteger(uint32_t(x) + uint32_t(y))); return;
        case OP_SUB: out = Value::integer(SQInteger(uint32_t(x) - uint32_t(y))); return;
        case OP_MUL: out = Value::integer(SQInteger(uint32_t(x) * uint32_t(y))); return;
        case OP_DIV:
            if (y == 0) raise("division by zero");
            if (x == INT32_MIN && y == -1) raise("integer overflow in division");
            out = Value::integer(x / y);
            return;
        case OP_MOD:
            if (y == 0) raise("modulo by zero");
            out = Value::integer(y == -1 ? 0 : x % y);
            return;
        case OP_BAND: out = Value::integer(x & y); return;
        case OP_BOR: out = Value::integer(x | y); return;
        case OP_BXOR: out = Value::integer(x ^ y); return;
        case OP_SHL: out = Value::integer(SQInteger(uint32_t(x) << (uint32_t(y) & 31))); return;
        case OP_SHR: out = Value::integer(x >> (uint32_t(y) & 31)); return;
        case OP_USHR: out = Value::integer(SQInteger(uint32_t(x) >> (uint32_t(y) & 31))); return;
        default: break;
        }
    }
    bool bitwise = op >= OP_BAND && op <= OP_USHR;
    if (a.isNumeric() && b.isNumeric()) {
        if (bitwise) raise("bitwise op between '%s' and '%s'", typeName(a.type), typeName(b.type));
        SQFloat x = a.toFloat(), y = b.toFloat();
        switch (op) {
        case OP_ADD: out = Value::number(x + y); return;
        case OP_SUB: out = Value::number(x - y); return;
        case OP_MUL: out = Value::number(x * y); return;
        case OP_DIV: out = Value::number(x / y); return;
        case OP_MOD: out = Value::number(std::fmod(x, y)); return;
        default: break;
        }
    }
    if (op == OP_ADD && (a.type == OT_STRING || b.type == OT_STRING)) {
        char ba[64], bb[64];
        const char *ta, *tb;
        size_t la, lb;
        Value ka, kb;
        // One operand is a string the caller holds, so at most one _tostring runs, before the
        // other text is taken: no collection frees what is being joined.
        concatText(a, ba, ta, la, ka);
        concatText(b, bb, tb, lb, kb);
        if (int64_t(la) + int64_t(lb) > kMaxStringLen) raise("string too long");
        if (ss->stepLimit) ss->steps += uint64_t(la + lb) >> 8; // copying is work too
        char small[256];
        std::string large;
        char *r = small;
        if (la + lb > sizeof small) {
            large.resize(la + lb);
            r = &large[0];
        }
        std::memcpy(r, ta, la);
        std::memcpy(r + la, tb, lb);
        out = strValue(ss, r, SQInteger(la + lb));
        return;
    }
    if (!bitwise) {
        Value mm;
        if (getMeta(a, kArithMeta[op - OP_ADD], mm)) {
            out = callMeta(mm, a, 1, b);
            return;
        }
    }
    if (bitwise) raise("bitwise op between '%s' and '%s'", typeName(a.type), typeName(b.type));
    if (op == OP_MOD) {
        out = a; // % without numbers or a _modulo leaves its left operand, as the published engine does
        return;
    }
    static const char opChars[] = "+-*/%";
    raise("arith op %c on between '%s' and '%s'", opChars[op - OP_ADD], typeName(a.type), typeName(b.type));
}

bool VM::equals(const Value &a, const Value &b)
{
    // Same type: the same bits (a NaN equals itself, 0.0 and -0.0 differ); mixed numbers: as floats.
    if (a.type == b.type) return rawEqual(a, b);
    if (a.isNumeric() && b.isNumeric()) return a.toFloat() == b.toFloat();
    return false;
}

// How error messages show a value: numbers and strings by value (strings up to 50 bytes or a
// NUL), others by type.
std::string VM::errorText(const Value &v)
{
    char buf[64];
    switch (v.type) {
    case OT_INTEGER: std::snprintf(buf, sizeof buf, "%d", v.i); return buf;
    case OT_FLOAT: std::snprintf(buf, sizeof buf, "%.14g", double(v.f)); return buf;
    case OT_STRING: return std::string(v.s->data, strnlen(v.s->data, 50));
    default: return typeName(v.type);
    }
}

// What the C library's strcmp gives here: the difference of the first unequal bytes (unsigned),
// stopping at a NUL. Computed here, as the library only promises the sign.
static SQInteger byteDifference(const char *a, const char *b)
{
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return SQInteger(*x) - SQInteger(*y);
}

// The three-way order: for numbers -1/0/1, for strings the byte difference where they first
// differ (as C compares them, up to a NUL), for a _cmp metamethod its integer as it is. Objects
// without one order by identity; null orders below everything.
SQInteger VM::compare(Value a, Value b)
{
    if (a.type == b.type) {
        switch (a.type) {
        case OT_INTEGER:
        case OT_BOOL: return a.i == b.i ? 0 : (a.i < b.i ? -1 : 1);
        case OT_FLOAT: return equals(a, b) ? 0 : (a.f < b.f ? -1 : 1);
        case OT_STRING: return a.s == b.s ? 0 : byteDifference(a.s->data, b.s->data);
        case OT_NULL: return 0;
        case OT_USERPOINTER: return a.up == b.up ? 0 : (a.up < b.up ? -1 : 1);
        default: break;
        }
        if (a.gc == b.gc) return 0;
        Value mm;
        if ((a.type == OT_TABLE || a.type == OT_INSTANCE || a.type == OT_USERDATA) && getMeta(a, MT_CMP, mm)) {
            Value r = callMeta(mm, a, 1, b);
            if (r.type != OT_INTEGER) raise("_cmp must return an integer");
            return r.i;
        }
        return a.gc < b.gc ? -1 : 1;
    }
    if (a.isNumeric() && b.isNumeric()) {
        SQFloat x = a.toFloat(), y = b.toFloat();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (a.isNull()) return -1;
    if (b.isNull()) return 1;
    raise("comparison between '%s' and '%s'", errorText(a).c_str(), errorText(b).c_str());
}

bool VM::compareOp(int op, Value a, Value b)
{
    SQInteger c = compare(a, b);
    switch (op) {
    case OP_LT: return c < 0;
    case OP_LE: return c <= 0;
    case OP_GT: return c > 0;
    case OP_GE: return c >= 0;
    case OP_EQ: return c == 0;
    default: return c != 0;
    }
}

// Decimal digits of an integer, without going through printf.
static size_t intText(SQInteger i, char *buf)
{
    char digits[12];
    size_t n = 0;
    uint32_t u = i < 0 ? 0u - uint32_t(i) : uint32_t(i);
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    size_t len = 0;
    if (i < 0) buf[len++] = '-';
    while (n) buf[len++] = digits[--n];
    buf[len] = 0;
    return len;
}

// The text of a number or a bool, written into buf; false for other values. Floats print as C's
// "%g" does, in print, tostring() and concatenation alike.
static bool scalarText(const Value &v, char (&buf)[64], size_t &len)
{
    switch (v.type) {
    case OT_INTEGER: len = intText(v.i, buf); return true;
    case OT_FLOAT: len = size_t(std::snprintf(buf, sizeof buf, "%g", double(v.f))); return true;
    case OT_BOOL:
        len = v.i ? 4 : 5;
        std::memcpy(buf, v.i ? "true" : "false", len + 1);
        return true;
    default: return false;
    }
}

std::string formatFloat(SQFloat f)
{
    char buf[64];
    size_t len;
    scalarText(Value::number(f), buf, len);
    return std::string(buf, len);
}

void VM::toString(Value v, Value &out)
{
    char buf[64];
    size_t len;
    if (v.type == OT_STRING) {
        out = v;
        return;
    }
    if (scalarText(v, buf, len)) {
        out = strValue(ss, buf, SQInteger(len));
        return;
    }
    if (v.type == OT_TABLE || v.type == OT_INSTANCE || v.type == OT_USERDATA) {
        // A _tostring that gives anything but a string leaves the default text.
        Value mm;
        if (getMeta(v, MT_TOSTRING, mm)) {
            Value r = callMeta(mm, v, 0);
            if (r.type == OT_STRING) {
                out = r;
                return;
            }
        }
    }
    std::snprintf(buf, sizeof buf, "(%s : 0x%p)", typeName(v.type), v.up);
    out = strValue(ss, buf);
}

// The text a value brings to a concatenation: a string's own bytes, a number's or bool's written
// into buf (no string is made for them), anything else's through toString, kept in `keep`.
void VM::concatText(const Value &v, char (&buf)[64], const char *&text, size_t &len, Value &keep)
{
    if (v.type == OT_STRING) {
        keep = v;
    } else if (scalarText(v, buf, len)) {
        text = buf;
        return;
    } else {
        toString(v, keep);
    }
    text = keep.s->data;
    len = size_t(keep.s->len);
}

std::string VM::toStdString(Value v)
{
    Value s;
    toString(v, s);
    return std::string(s.s->data, size_t(s.s->len));
}

Value VM::typeOf(Value v)
{
    Value mm;
    if ((v.type == OT_TABLE || v.type == OT_INSTANCE || v.type == OT_USERDATA) && getMeta(v, MT_TYPEOF, mm)) return callMeta(mm, v, 0);
    return strValue(ss, typeName(v.type));
}

void VM::cloneValue(Value v, Value &out)
{
    switch (v.type) {
    case OT_TABLE: {
        Table *t = newTable(ss);
        t->copyFrom(*v.t);
        t->delegate = v.t->delegate;
        out = Value::object(t);
        Value mm;
        if (getMeta(out, MT_CLONED, mm)) {
            Value copy = out;
            callMeta(mm, copy, 1, v);
            out = copy;
        }
        return;
    }
    case OT_ARRAY: {
        Array *a = newArray(ss);
        a->items = v.a->items;
        out = Value::object(a);
        return;
    }
    case OT_INSTANCE: {
        Instance *ins = track(ss, new Instance(v.ins->cls));
        ins->values = v.ins->values;
        ins->hook = nullptr;
        out = Value::object(ins);
        if (!ins->cls->mm[MT_CLONED].isNull()) {
            Value copy = out;
            callMeta(ins->cls->mm[MT_CLONED], copy, 1, v);
            out = copy;
        }
        return;
    }
    default: raise("cloning a %s", typeName(v.type));
    }
}

bool VM::instanceOf(Value obj, Value cls)
{
    if (cls.type != OT_CLASS) raise("cannot apply instanceof between a %s and a %s", typeName(cls.type), typeName(obj.type));
    if (obj.type != OT_INSTANCE) return false;
    for (Class *c = obj.ins->cls; c; c = c->base)
        if (c == cls.cls) return true;
    return false;
}

} // namespace sq
} // namespace cartrex
