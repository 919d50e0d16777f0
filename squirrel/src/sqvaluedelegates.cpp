// The default delegates of numbers, bools, strings, tables, arrays, classes, instances and
// weak references.
#include "sqlibutil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cartrex {
namespace sq {
namespace lib {
namespace {

// ---------- numbers and bools ----------

SQInteger num_tofloat(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &o = arg(vm, 1);
    return ret(vm, Value::number(o.type == OT_BOOL ? SQFloat(o.i) : o.toFloat()));
}

SQInteger num_tointeger(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &o = arg(vm, 1);
    return ret(vm, Value::integer(o.toInt()));
}

SQInteger num_tochar(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &o = arg(vm, 1);
    char c = char(o.toInt());
    return ret(vm, strValue(vm->ss, &c, 1));
}

// ---------- strings ----------

String *selfStr(VM *vm)
{
    const Value &o = arg(vm, 1);
    if (o.type != OT_STRING) vm->raise("string expected");
    return o.s;
}

SQInteger str_len(HSQUIRRELVM v) { return ret(V(v), Value::integer(selfStr(V(v))->len)); }

// The number at the start of the text; whatever follows it is ignored. A '.' anywhere, or an 'e'
// or 'E' anywhere in a base below 14, reads the text as a float. An integer wraps to 32 bits; a
// base outside 2..36 (0 picks the base from the text) converts nothing and gives 0.
bool parseNumber(const char *s, int base, Value &out)
{
    bool isFloat = false;
    for (const char *p = s; *p && !isFloat; ++p) isFloat = *p == '.' || ((*p == 'e' || *p == 'E') && base < 14);
    char *end = nullptr;
    if (isFloat) {
        double d = std::strtod(s, &end);
        if (end == s) return false;
        out = Value::number(SQFloat(d));
        return true;
    }
    if (base != 0 && (base < 2 || base > 36)) {
        out = Value::integer(0);
        return true;
    }
    long long r = std::strtoll(s, &end, base);
    if (end == s) return false;
    out = Value::integer(SQInteger(uint32_t(uint64_t(r))));
    return true;
}

Value strNumber(VM *vm, int base)
{
    Value n;
    if (!parseNumber(selfStr(vm)->data, base, n)) vm->raise("cannot convert the string");
    return n;
}

SQInteger str_tointeger(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value n = strNumber(vm, nargs(vm) > 1 ? int(intArg(vm, 2)) : 10);
    return ret(vm, Value::integer(n.toInt()));
}

SQInteger str_tofloat(HSQUIRRELVM v)
{
    VM *vm = V(v);
    return ret(vm, Value::number(strNumber(vm, 10).toFloat()));
}

// The optional start and end arguments (from argument 2 on) of a slice of len items: negative
// ones count from the end, the end defaults to len.
void sliceRange(VM *vm, SQInteger len, SQInteger &start, SQInteger &end)
{
    // n counts the receiver as argument 1, so n > 1 means a start was given. With len 5, slice(-3)
    // gives start 2 and end 5, and slice(1, -1) gives 1 to 4.
    int32_t n = nargs(vm);
    start = n > 1 ? intArg(vm, 2) : 0;
    end = n > 2 ? intArg(vm, 3) : len;
    if (start < 0) start += len;
    if (end < 0) end += len;
    // The order check comes before the range check, so slice(4, 2) reports "wrong indexes". A
    // start equal to len with the default end passes both checks and gives an empty slice.
    if (start > end) vm->raise("wrong indexes");
    if (start < 0 || end > len) vm->raise("slice out of range");
}

SQInteger str_slice(HSQUIRRELVM v)
{
    VM *vm = V(v);
    String *s = selfStr(vm);
    SQInteger start, end;
    sliceRange(vm, s->len, start, end);
    // The bytes in [start, end) are copied into a new string of end - start bytes, so an empty
    // range gives an empty string.
    return ret(vm, strValue(vm->ss, s->data + start, end - start));
}

// Both texts end at their first NUL byte, as C strings do.
SQInteger str_find(HSQUIRRELVM v)
{
    VM *vm = V(v);
    String *s = selfStr(vm);
    const Value &sub = arg(vm, 2);
    if (sub.type != OT_STRING) vm->raise("parameter 1 has an invalid type '%s' ; expected: 'string'", typeName(sub.type));
    // A start at or past the end gives null without searching. Searching an empty string therefore
    // always gives null, even for an empty needle.
    SQInteger start = nargs(vm) > 2 ? intArg(vm, 3) : 0;
    if (start < 0 || start >= s->len) return ret(vm, Value());
    // strstr returns a pointer into the whole text, so the index counts from the string's first
    // byte and not from start: "abcabc".find("c", 3) gives 5.
    const char *hit = std::strstr(s->data + start, sub.s->data);
    return ret(vm, hit ? Value::integer(SQInteger(hit - s->data)) : Value());
}

// Only ASCII letters change: the result must not depend on the host's locale.
SQInteger str_case(HSQUIRRELVM v, bool upper)
{
    VM *vm = V(v);
    String *s = selfStr(vm);
    SQInteger start, end;
    sliceRange(vm, s->len, start, end);
    // The whole string is copied but only bytes in [start, end) are changed, so "hello".toupper(1,
    // 3) gives "hELlo".
    std::string r(s->data, size_t(s->len));
    for (SQInteger i = start; i < end; ++i) {
        char &c = r[size_t(i)];
        if (upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return ret(vm, strValue(vm->ss, r));
}
SQInteger str_tolower(HSQUIRRELVM v) { return str_case(v, false); }
SQInteger str_toupper(HSQUIRRELVM v) { return str_case(v, true); }

// ---------- tables ----------

Table *selfTable(VM *vm)
{
    // Argument 1 is the receiver, checked as selfStr checks a string.
    const Value &o = arg(vm, 1);
    if (o.type != OT_TABLE) vm->raise("table expected");
    return o.t;
}

SQInteger tab_len(HSQUIRRELVM v) { return ret(V(v), Value::integer(selfTable(V(v))->length())); }

SQInteger obj_rawget(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value out;
    // GET_RAW looks at the object's own slots only, so delegates are not consulted. A key that is
    // absent is an error here, while rawin reports it as false.
    if (!vm->get(arg(vm, 1), arg(vm, 2), out, VM::GET_RAW)) vm->raise("the index doesn't exist");
    return ret(vm, out);
}

SQInteger obj_rawset(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value self = arg(vm, 1);
    // A null key is refused before the receiver's type is looked at, for tables, classes and
    // instances alike.
    if (arg(vm, 2).isNull()) vm->raise("null key");
    if (self.type == OT_TABLE) {
        self.t->set(arg(vm, 2), arg(vm, 3));
    } else if (self.type == OT_CLASS) {
        // A class that has instances takes no new fields: the raw store is refused without an error.
        const Value &val = arg(vm, 3);
        // Closures and native closures are still stored in a locked class, so methods can be added
        // after instances exist.
        bool method = val.type == OT_CLOSURE || val.type == OT_NATIVECLOSURE;
        if (!self.cls->locked || method) vm->classNewSlot(self.cls, arg(vm, 2), val, Value(), false, true);
    } else if (!vm->set(self, arg(vm, 2), arg(vm, 3), true)) {
        vm->raiseIndex(arg(vm, 2));
    }
    // Returning 0 makes the call's result null, because callNative stores a default Value when the
    // native returns no count.
    return 0;
}

SQInteger obj_rawin(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value out;
    // This is the same raw lookup as rawget, but the fetched value is dropped and only success or
    // failure is returned.
    return ret(vm, Value::boolean(vm->get(arg(vm, 1), arg(vm, 2), out, VM::GET_RAW)));
}

SQInteger tab_rawdelete(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Table *t = selfTable(vm);
    Value *cur = t->find(arg(vm, 2));
    // The old value is copied before remove, which may change what cur points to. A missing key
    // gives null and raises no error.
    Value old = cur ? *cur : Value();
    if (cur) t->remove(arg(vm, 2));
    return ret(vm, old);
}

SQInteger obj_clear(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value self = arg(vm, 1);
    // Tables are emptied through Table::clear, and arrays lose all their items. Every other
    // receiver raises.
    if (self.type == OT_TABLE) self.t->clear();
    else if (self.type == OT_ARRAY) self.a->items.clear();
    else vm->raise("clear only works on table and array");
    return 0;
}

SQInteger tab_setdelegate(HSQUIRRELVM v)
{
    VM *vm = V(v);
    if (arg(vm, 1).type != OT_TABLE) vm->raise("unexpected type %s", typeName(arg(vm, 1).type));
    Table *t = arg(vm, 1).t;
    const Value &d = arg(vm, 2);
    // The loop walks from the new delegate down its own chain. Finding t there means the chain
    // would loop: after b.setdelegate(a), a.setdelegate(b) reaches a from b. a.setdelegate(a) is
    // caught on the first step.
    for (Table *x = d.type == OT_TABLE ? d.t : nullptr; x; x = x->delegate)
        if (x == t) vm->raise("delagate cycle");
    // Any second argument that is not a table clears the delegate.
    t->delegate = d.type == OT_TABLE ? d.t : nullptr;
    // The table itself is returned, so calls can be chained.
    return ret(vm, arg(vm, 1));
}

SQInteger tab_getdelegate(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &self = arg(vm, 1);
    if (self.type != OT_TABLE) vm->raise("wrong type");
    return ret(vm, Value::object(self.t->delegate));
}

// ---------- arrays ----------

Array *selfArray(VM *vm)
{
    const Value &o = arg(vm, 1);
    if (o.type != OT_ARRAY) vm->raise("array expected");
    return o.a;
}

SQInteger arr_len(HSQUIRRELVM v) { return ret(V(v), Value::integer(SQInteger(selfArray(V(v))->items.size()))); }

SQInteger arr_append(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // push and append both map to this function. The item is added at the end with no size check.
    selfArray(vm)->items.push_back(arg(vm, 2));
    return 0;
}

SQInteger arr_extend(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    const Value &o = arg(vm, 2);
    if (o.type != OT_ARRAY) vm->raise("parameter 1 has an invalid type '%s' ; expected: 'array'", typeName(o.type));
    // The combined size is checked against kMaxArrayItems before anything is added.
    if (SQInteger(a->items.size() + o.a->items.size()) > kMaxArrayItems) vm->raise("array size too large");
    checkGrowth(vm, o.a->items.size());
    // The source is copied first because a and o may be the same array, as in a.extend(a).
    // std::vector::insert may not take a range from the vector it inserts into.
    std::vector<Value> copy = o.a->items;
    a->items.insert(a->items.end(), copy.begin(), copy.end());
    return 0;
}

SQInteger arr_pop(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    if (a->items.empty()) vm->raise("empty array");
    Value last = a->items.back();
    a->items.pop_back();
    return ret(vm, last);
}

SQInteger arr_top(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    if (a->items.empty()) vm->raise("top() on a empty array");
    return ret(vm, a->items.back());
}

SQInteger arr_insert(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    SQInteger i = intArg(vm, 2);
    // An index equal to the size is allowed and appends: [1, 2].insert(2, x) gives [1, 2, x].
    if (i < 0 || size_t(i) > a->items.size()) vm->raise("index out of range");
    a->items.insert(a->items.begin() + i, arg(vm, 3));
    return 0;
}

SQInteger arr_remove(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    SQInteger i = intArg(vm, 2);
    if (i < 0 || size_t(i) >= a->items.size()) vm->raise("idx out of range");
    // The removed value is copied before erase so it can be returned. The items after it shift
    // down by one.
    Value old = a->items[size_t(i)];
    a->items.erase(a->items.begin() + i);
    return ret(vm, old);
}

SQInteger arr_resize(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    SQInteger n = intArg(vm, 2);
    if (n < 0) vm->raise("resizing to a negative size");
    if (n > kMaxArrayItems) vm->raise("resizing to a too large size");
    // checkGrowth is told only the number of new items, and only when the array grows.
    if (size_t(n) > a->items.size()) checkGrowth(vm, size_t(n) - a->items.size());
    // New items take the optional third argument, null by default. A smaller size drops items from
    // the end.
    Value fill = nargs(vm) > 2 ? arg(vm, 3) : Value();
    a->items.resize(size_t(n), fill);
    return 0;
}

// The order the sort uses: the script's function, whose result counts as an integer, or the
// language's own comparison.
SQInteger sortCompare(VM *vm, const Value &fn, const Value &x, const Value &y)
{
    // With no comparison function, the language's own ordering from vm->compare decides.
    if (fn.isNull()) return vm->compare(x, y);
    Value r = callWith(vm, fn, vm->roottable, {x, y});
    if (!r.isNumeric()) vm->raise("numeric value expected as return value of the compare function");
    // The callback's result may be a float, but it is turned into an integer by toInt before its
    // sign is used.
    return r.toInt();
}

// An in-place heap sort whose children of i are 2i and 2i+1 (the root is its own first child):
// scripts see this order of comparisons and of the array's intermediate states. The comparison
// may run scripts that shrink the array; the sort then ends where it is, without an error.
struct HeapSort {
    // at() throws Shrunk when an index is past the array's current size, and run() catches it.
    struct Shrunk {};
    VM *vm;
    Array *a;
    // A null fn means the built-in comparison is used.
    Value fn;

    Value &at(SQInteger i)
    {
        // Every access is bounds-checked, because a comparison callback may have removed items
        // since the last access.
        if (size_t(i) >= a->items.size()) throw Shrunk();
        return a->items[size_t(i)];
    }
    SQInteger cmp(SQInteger i, SQInteger j)
    {
        // The values are copied out, so they stay valid even if the callback moves the array's
        // storage.
        Value x = at(i), y = at(j);
        // Two integers with no callback are compared directly, without going through the VM.
        if (fn.isNull() && x.type == OT_INTEGER && y.type == OT_INTEGER) return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
        return sortCompare(vm, fn, x, y);
    }
    void siftDown(SQInteger root, SQInteger bottom)
    {
        // bottom is the last index still in the heap. For root 0 the "children" are 0 and 1: child
        // starts at 0, moves to 1 unless cmp(0, 1) > 0, and cmp(0, 0) then normally ends the loop.
        while (root * 2 <= bottom) {
            SQInteger child = root * 2;
            // The larger child is taken. Testing child != bottom ensures child + 1 is still inside
            // the heap.
            if (child != bottom && cmp(child, child + 1) <= 0) ++child;
            // A root at least as large as its larger child means the heap order already holds
            // below it.
            if (cmp(root, child) >= 0) return;
            // Reaching here means the root compared below itself, since cmp(root, root) returned
            // less than 0. Only a callback that contradicts itself gets this far.
            if (root == child) vm->raise("inconsistent compare function");
            std::swap(at(root), at(child));
            root = child;
        }
    }
    void run()
    {
        // Fewer than 2 items are already in order, so no comparison runs.
        SQInteger n = SQInteger(a->items.size());
        if (n < 2) return;
        // First a max-heap is built from index n / 2 down to 0; with n = 5, i runs 2, 1, 0 with
        // bottom 4. Then the maximum is moved to the end and the heap shrinks by one each turn,
        // which gives ascending order. A Shrunk exception ends the sort quietly, while a
        // ScriptError from the callback propagates.
        try {
            for (SQInteger i = n / 2; i >= 0; --i) siftDown(i, n - 1);
            for (SQInteger i = n - 1; i >= 1; --i) {
                std::swap(at(0), at(i));
                siftDown(0, i - 1);
            }
        } catch (Shrunk &) {
        }
    }
};

SQInteger arr_sort(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // The comparison function is the optional second argument, null when absent.
    HeapSort sort{vm, selfArray(vm), nargs(vm) > 1 ? arg(vm, 2) : Value()};
    sort.run();
    return 0;
}

SQInteger arr_reverse(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    std::reverse(a->items.begin(), a->items.end());
    return 0;
}

SQInteger arr_slice(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    SQInteger start, end;
    sliceRange(vm, SQInteger(a->items.size()), start, end);
    Array *r = newArray(vm->ss);
    // The result is a new array holding a copy of the items in [start, end).
    r->items.assign(a->items.begin() + start, a->items.begin() + end);
    return ret(vm, Value::object(r));
}

// The callbacks of map, apply, filter and reduce run once for each item the array had when the
// call began, with the array as this. An item the callback has removed meanwhile is not read:
// the callback gets the last item that was, held in a stack slot so the collector sees it.
struct ItemWalk {
    VM *vm;
    Array *a;
    // count is fixed when the call begins. Items appended by the callback are never visited, and
    // removed ones are replaced by the last item read.
    size_t count;
    // slot is kept as an index, because the stack may be reallocated during a callback.
    int32_t slot;

    // The pushed null slot is the one item() fills. It lies above the native's arguments, so it
    // stays in place for the whole call.
    explicit ItemWalk(VM *m) : vm(m), a(selfArray(m)), count(a->items.size()), slot(m->top)
    {
        vm->push(Value());
    }
    Value item(size_t i)
    {
        // The slot is refreshed only while index i still exists. Otherwise the value read last is
        // returned again.
        if (i < a->items.size()) vm->stack[slot] = a->items[i];
        return vm->stack[slot];
    }
    // The callback is argument 2. It is called with the array, argument 1, as this.
    Value call(std::initializer_list<Value> args) { return callWith(vm, arg(vm, 2), arg(vm, 1), args); }
};

SQInteger arr_map(HSQUIRRELVM v)
{
    VM *vm = V(v);
    ItemWalk w(vm);
    // The result array is created at full size and pushed, which keeps it reachable. Returning 1
    // then makes this top value the result.
    Array *r = newArray(vm->ss, SQInteger(w.count));
    vm->push(Value::object(r));
    for (size_t i = 0; i < w.count; ++i) r->items[i] = w.call({w.item(i)});
    return 1;
}

SQInteger arr_apply(HSQUIRRELVM v)
{
    VM *vm = V(v);
    ItemWalk w(vm);
    for (size_t i = 0; i < w.count; ++i) {
        Value r = w.call({w.item(i)});
        // A result is written back only if the array still has index i after the callback ran.
        if (i < w.a->items.size()) w.a->items[i] = r;
    }
    return 0;
}

SQInteger arr_reduce(HSQUIRRELVM v)
{
    VM *vm = V(v);
    ItemWalk w(vm);
    // An empty array gives null. A one-item array returns that item without calling the callback.
    if (w.count == 0) return ret(vm, Value());
    vm->push(w.item(0));
    // The accumulator lives in a stack slot, addressed by index, so the collector sees it and a
    // stack that moves cannot leave it dangling. [1, 2, 3].reduce(f) computes f(f(1, 2), 3).
    int32_t acc = vm->top - 1;
    for (size_t i = 1; i < w.count; ++i) vm->stack[acc] = w.call({vm->stack[acc], w.item(i)});
    return 1;
}

SQInteger arr_filter(HSQUIRRELVM v)
{
    VM *vm = V(v);
    ItemWalk w(vm);
    Array *r = newArray(vm->ss);
    vm->push(Value::object(r));
    for (size_t i = 0; i < w.count; ++i) {
        Value item = w.item(i);
        // The filter callback gets the index first and then the item. An item is kept when the
        // result is anything isFalse rejects as false.
        if (!isFalse(w.call({Value::integer(SQInteger(i)), item}))) r->items.push_back(item);
    }
    return 1;
}

SQInteger arr_find(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = selfArray(vm);
    for (size_t i = 0; i < a->items.size(); ++i)
        if (VM::equals(a->items[i], arg(vm, 2))) return ret(vm, Value::integer(SQInteger(i)));
    return ret(vm, Value());
}

// ---------- classes, instances, weak references ----------

SQInteger cls_instance(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // A new instance is made with createInstance alone; no constructor is called.
    return ret(vm, Value::object(vm->createInstance(arg(vm, 1).cls)));
}

SQInteger cls_getattributes(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // The member key is pushed, and sq_getattributes works on the class at stack index 1.
    // Returning 1 makes the value left on top the result.
    vm->push(arg(vm, 2));
    if (SQ_FAILED(sq_getattributes(v, 1))) vm->raise("wrong index");
    return 1;
}

SQInteger cls_setattributes(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // The key and the new attributes are pushed, in that order, for sq_setattributes on the class
    // at index 1.
    vm->push(arg(vm, 2));
    vm->push(arg(vm, 3));
    if (SQ_FAILED(sq_setattributes(v, 1))) vm->raise("wrong index");
    return 1;
}

// (key, value [, attributes [, static]]); the result is the attributes given, or null.
SQInteger cls_newmember_impl(HSQUIRRELVM v, bool raw)
{
    VM *vm = V(v);
    int32_t n = nargs(vm);
    // The receiver plus key, value, attributes and static flag make at most 5 arguments.
    if (n > 5) vm->raise("new member only works with classes");
    if (arg(vm, 2).isNull()) vm->raise("null key");
    Value attrs = n > 3 ? arg(vm, 4) : Value();
    // The static flag is the fifth argument, taken as true unless isFalse says it is false.
    bool isStatic = n > 4 && !isFalse(arg(vm, 5));
    vm->classNewSlot(arg(vm, 1).cls, arg(vm, 2), arg(vm, 3), attrs, isStatic, raw);
    // The result echoes the attributes that were passed, or null if none were.
    return ret(vm, attrs);
}
SQInteger cls_newmember(HSQUIRRELVM v) { return cls_newmember_impl(v, false); }
SQInteger cls_rawnewmember(HSQUIRRELVM v) { return cls_newmember_impl(v, true); }

SQInteger cls_getbase(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Class *b = arg(vm, 1).cls->base;
    // A class with no base gives null.
    return ret(vm, b ? Value::object(b) : Value());
}

SQInteger ins_getclass(HSQUIRRELVM v)
{
    VM *vm = V(v);
    return ret(vm, Value::object(arg(vm, 1).ins->cls));
}

SQInteger weak_ref(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // The result is whatever derefWeak gives for the reference.
    return ret(vm, vm->derefWeak(arg(vm, 1).wr));
}

} // namespace

void registerValueDelegates(VM *vm)
{
    SharedState *ss = vm->ss;
    // Each entry gives a name, the native, the argument count callNative checks, and a type mask
    // string. The count includes this; a positive count must match exactly and a negative one is a
    // minimum. Integers, floats and bools share this one table.
    auto num = makeDelegate(vm, {{"tofloat", num_tofloat, 1, "n|b"},
                                 {"tostring", obj_tostring, 1, "."},
                                 {"tointeger", num_tointeger, 1, "n|b"},
                                 {"tochar", num_tochar, 1, "n|b"},
                                 {"weakref", obj_weakref, 1, nullptr}});
    ss->defaultDelegates[typeIndex(OT_INTEGER)] = num;
    ss->defaultDelegates[typeIndex(OT_FLOAT)] = num;
    ss->defaultDelegates[typeIndex(OT_BOOL)] = num;
    // find has -2, so the needle is required. slice, tolower and toupper have -1, so their range
    // arguments are optional.
    ss->defaultDelegates[typeIndex(OT_STRING)] = makeDelegate(vm, {
        {"len", str_len, 1, "s"},
        {"tointeger", str_tointeger, -1, "sn"},
        {"tofloat", str_tofloat, 1, "s"},
        {"tostring", obj_tostring, 1, "."},
        {"slice", str_slice, -1, "snn"},
        {"find", str_find, -2, "ssn"},
        {"tolower", str_tolower, -1, "snn"},
        {"toupper", str_toupper, -1, "snn"},
        {"weakref", obj_weakref, 1, nullptr}});
    ss->defaultDelegates[typeIndex(OT_TABLE)] = makeDelegate(vm, {
        {"len", tab_len, 1, "t"},
        {"rawget", obj_rawget, 2, "t"},
        {"rawset", obj_rawset, 3, "t"},
        {"rawdelete", tab_rawdelete, 2, "t"},
        {"rawin", obj_rawin, 2, "t"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."},
        {"clear", obj_clear, 1, "."},
        {"setdelegate", tab_setdelegate, 2, ".t|o"},
        {"getdelegate", tab_getdelegate, 1, "."}});
    // push is bound to the same native as append. resize has -2, so a size is required and the
    // fill value is optional.
    ss->defaultDelegates[typeIndex(OT_ARRAY)] = makeDelegate(vm, {
        {"len", arr_len, 1, "a"},
        {"append", arr_append, 2, "a"},
        {"extend", arr_extend, 2, "aa"},
        {"push", arr_append, 2, "a"},
        {"pop", arr_pop, 1, "a"},
        {"top", arr_top, 1, "a"},
        {"insert", arr_insert, 3, "an"},
        {"remove", arr_remove, 2, "an"},
        {"resize", arr_resize, -2, "an"},
        {"reverse", arr_reverse, 1, "a"},
        {"sort", arr_sort, -1, "ac"},
        {"slice", arr_slice, -1, "ann"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."},
        {"clear", obj_clear, 1, "."},
        {"map", arr_map, 2, "ac"},
        {"apply", arr_apply, 2, "ac"},
        {"reduce", arr_reduce, 2, "ac"},
        {"filter", arr_filter, 2, "ac"},
        {"find", arr_find, 2, "a."}});
    // newmember and rawnewmember require at least a key and a value after the class.
    ss->defaultDelegates[typeIndex(OT_CLASS)] = makeDelegate(vm, {
        {"getattributes", cls_getattributes, 2, "y."},
        {"setattributes", cls_setattributes, 3, "y.."},
        {"rawget", obj_rawget, 2, "y"},
        {"rawset", obj_rawset, 3, "y"},
        {"rawin", obj_rawin, 2, "y"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."},
        {"instance", cls_instance, 1, "y"},
        {"getbase", cls_getbase, 1, "y"},
        {"newmember", cls_newmember, -3, "y"},
        {"rawnewmember", cls_rawnewmember, -3, "y"}});
    // rawget, rawset and rawin on instances share the table natives. obj_rawset sends instances to
    // the VM's raw set.
    ss->defaultDelegates[typeIndex(OT_INSTANCE)] = makeDelegate(vm, {
        {"getclass", ins_getclass, 1, "x"},
        {"rawget", obj_rawget, 2, "x"},
        {"rawset", obj_rawset, 3, "x"},
        {"rawin", obj_rawin, 2, "x"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."}});
    // A weak reference has only ref, weakref and tostring.
    ss->defaultDelegates[typeIndex(OT_WEAKREF)] = makeDelegate(vm, {
        {"ref", weak_ref, 1, "r"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."}});
}

} // namespace lib
} // namespace sq
} // namespace cartrex
