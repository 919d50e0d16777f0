// The public C API over objects: closures and their infos, classes, instances and member
// handles, slots of tables, arrays and classes, delegates, iteration and clearing.
#include "sqapiutil.h"
#include "sqvm.h"

using namespace cartrex::sq;
using namespace cartrex::sq::api;

namespace {

// Pops a key and pushes the slot it names in the object at idx.
SQRESULT getSlot(HSQUIRRELVM v, SQInteger idx, bool raw)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value key = peek(vm, -1);
    vm->pop(1);
    return pushResult(vm, [&] {
        Value out;
        if (!vm->get(self, key, out, raw ? VM::GET_RAW : 0)) {
            if (raw) vm->raise("the index doesn't exist");
            vm->raiseIndex(key);
        }
        return out;
    });
}

// The attributes the key at keyIdx names in the class at idx: a null key names the class's own,
// any other key a member's. Null, with the error set, when there are none to name.
Value *attributesAt(VM *vm, SQInteger idx, SQInteger keyIdx)
{
    Value c = peek(vm, idx);
    if (c.type != OT_CLASS) {
        fail(vm, "the object is not a class");
        return nullptr;
    }
    const Value &key = peek(vm, keyIdx);
    if (key.isNull()) return &c.cls->attrs;
    Value *h = c.cls->members->find(key);
    if (!h) {
        fail(vm, "wrong index");
        return nullptr;
    }
    ClassMember &m = (h->i & 1) ? c.cls->fields[size_t(h->i >> 1)] : c.cls->methods[size_t(h->i >> 1)];
    return &m.attrs;
}

} // namespace

extern "C" {

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi)
{
    VM *vm = vmOf(v);
    SQInteger n = SQInteger(vm->frames.size());
    if (level < 0 || level >= n) return fail(vm, "the level doesn't exist");
    const CallInfo &ci = vm->frames[size_t(n - 1 - level)];
    if (!ci.closure) return fail(vm, "the object is not a closure");
    FuncProto *p = ci.closure->proto;
    fi->funcid = p;
    fi->name = p->name ? p->name->data : "unknown";
    fi->source = p->source ? p->source->data : "unknown";
    fi->line = p->firstLine;
    return SQ_OK;
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type == OT_CLOSURE) {
        *nparams = SQUnsignedInteger(o.c->proto->nparams);
        *nfreevars = SQUnsignedInteger(o.c->outers.size());
        return SQ_OK;
    }
    if (o.type == OT_NATIVECLOSURE) {
        *nparams = SQUnsignedInteger(o.nc->nparamscheck);
        *nfreevars = SQUnsignedInteger(o.nc->outers.size());
        return SQ_OK;
    }
    return fail(vmOf(v), "the object is not a closure");
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    if (o.type == OT_CLOSURE) vm->push(Value::object(o.c->proto->name));
    else if (o.type == OT_NATIVECLOSURE) vm->push(Value::object(o.nc->name));
    else return fail(vm, "the target is not a closure");
    return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name)
{
    VM *vm = vmOf(v);
    const Value &o = peek(vm, idx);
    if (o.type != OT_NATIVECLOSURE) return fail(vm, "the object is not a nativeclosure");
    o.nc->name = newString(vm->ss, name);
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type != OT_INSTANCE) return fail(vmOf(v), "the object is not a class instance");
    o.ins->up = p;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag)
{
    VM *vm = vmOf(v);
    const Value &o = peek(vm, idx);
    if (o.type != OT_INSTANCE) return fail(vm, "the object is not a class instance");
    if (typetag) {
        Class *c = o.ins->cls;
        while (c && c->typetag != typetag) c = c->base;
        if (!c) return fail(vm, "invalid type tag");
    }
    *p = o.ins->up;
    return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type != OT_CLASS) return fail(vmOf(v), "the object is not a class");
    if (o.cls->locked) return fail(vmOf(v), "the class is locked");
    o.cls->udsize = udsize;
    return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase)
{
    VM *vm = vmOf(v);
    Class *base = nullptr;
    if (hasbase) {
        Value b = peek(vm, -1);
        if (b.type != OT_CLASS) return fail(vm, "invalid base type");
        base = b.cls;
        vm->pop(1);
    }
    vm->push(Value::object(vm->newClass(base, Value())));
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value c = peek(vm, idx);
    if (c.type != OT_CLASS) return fail(vm, "the object is not a class");
    vm->push(Value::object(vm->createInstance(c.cls)));
    return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value *attrs = attributesAt(vm, idx, -2);
    if (!attrs) return SQ_ERROR;
    Value old = *attrs;
    *attrs = peek(vm, -1);
    vm->pop(2);
    vm->push(old);
    return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value *attrs = attributesAt(vm, idx, -1);
    if (!attrs) return SQ_ERROR;
    Value out = *attrs;
    vm->pop(1);
    vm->push(out);
    return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    if (o.type != OT_INSTANCE) return fail(vm, "the object is not a class instance");
    vm->push(Value::object(o.ins->cls));
    return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    if (o.isGC()) vm->push(Value::object(getWeakRef(vm->ss, o.gc)));
    else vm->push(o);
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t)
{
    VM *vm = vmOf(v);
    Table *d = vm->defaultDelegate(t);
    if (!d) return fail(vm, "the type doesn't have a default delegate");
    vm->push(Value::object(d));
    return SQ_OK;
}

SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle)
{
    VM *vm = vmOf(v);
    Value c = peek(vm, idx);
    if (c.type != OT_CLASS) return fail(vm, "the object is not a class");
    Value *h = c.cls->members->find(peek(vm, -1));
    vm->pop(1);
    if (!h) return fail(vm, "wrong index");
    handle->_static = (h->i & 1) ? SQFalse : SQTrue;
    handle->_index = h->i >> 1;
    return SQ_OK;
}

static Value *memberByHandle(VM *vm, SQInteger idx, const HSQMEMBERHANDLE *h)
{
    const Value &o = peek(vm, idx);
    Class *c = o.type == OT_INSTANCE ? o.ins->cls : o.type == OT_CLASS ? o.cls : nullptr;
    if (!c) return nullptr;
    if (h->_static) return size_t(h->_index) < c->methods.size() ? &c->methods[size_t(h->_index)].val : nullptr;
    if (o.type == OT_INSTANCE) return size_t(h->_index) < o.ins->values.size() ? &o.ins->values[size_t(h->_index)] : nullptr;
    return size_t(h->_index) < c->fields.size() ? &c->fields[size_t(h->_index)].val : nullptr;
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle)
{
    VM *vm = vmOf(v);
    Value *m = memberByHandle(vm, idx, handle);
    if (!m) return fail(vm, "wrong handle");
    Value copy = *m;
    vm->push(copy);
    return SQ_OK;
}

SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle)
{
    VM *vm = vmOf(v);
    Value *m = memberByHandle(vm, idx, handle);
    if (!m) return fail(vm, "wrong handle");
    *m = peek(vm, -1);
    vm->pop(1);
    return SQ_OK;
}

// ---- object manipulation ----

void sq_pushroottable(HSQUIRRELVM v) { vmOf(v)->push(vmOf(v)->roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { vmOf(v)->push(vmOf(v)->ss->registry); }
void sq_pushconsttable(HSQUIRRELVM v) { vmOf(v)->push(vmOf(v)->ss->constTable); }

SQRESULT sq_setroottable(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, -1);
    if (o.type != OT_TABLE && o.type != OT_NULL) return fail(vm, "invalid type");
    vm->roottable = o;
    if (vm == vm->ss->mainVM) vm->ss->rootTable = o;
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_setconsttable(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, -1);
    if (o.type != OT_TABLE) return fail(vm, "invalid type, expected table");
    vm->ss->constTable = o;
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    VM *vm = vmOf(v);
    if (vm->top - vm->stackbase < 3) return fail(vm, "not enough params in the stack");
    Value self = peek(vm, idx);
    Value key = peek(vm, -2), val = peek(vm, -1);
    if (self.type != OT_TABLE && self.type != OT_CLASS) return fail(vm, "invalid type");
    API_TRY
    vm->newSlot(self, key, val, bstatic != 0);
    vm->pop(2);
    return SQ_OK;
    }
    catch (ScriptError &) {
        vm->pop(2);
        return SQ_ERROR;
    }
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value key = peek(vm, -1);
    vm->pop(1);
    API_TRY
    Value old = vm->deleteSlot(self, key);
    if (pushval) vm->push(old);
    return SQ_OK;
    API_CATCH
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value key = peek(vm, -1);
    vm->pop(1);
    if (self.type != OT_TABLE) return fail(vm, "invalid type");
    Value *cur = self.t->find(key);
    Value old = cur ? *cur : Value();
    if (cur) self.t->remove(key);
    if (pushval) vm->push(old);
    return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value key = peek(vm, -2), val = peek(vm, -1);
    vm->pop(2);
    API_TRY
    vm->setOrRaise(self, key, val);
    return SQ_OK;
    API_CATCH
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value key = peek(vm, -2), val = peek(vm, -1);
    vm->pop(2);
    API_TRY
    switch (self.type) {
    case OT_TABLE:
        if (key.isNull()) return fail(vm, "null key");
        self.t->set(key, val);
        return SQ_OK;
    case OT_CLASS: vm->classNewSlot(self.cls, key, val, Value(), false, true); return SQ_OK;
    case OT_INSTANCE:
    case OT_ARRAY:
        if (vm->set(self, key, val, true)) return SQ_OK;
        return fail(vm, "rawset failed");
    default: return fail(vm, "rawset works only on array/table/class and instance");
    }
    API_CATCH
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) { return getSlot(v, idx, false); }
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) { return getSlot(v, idx, true); }

static SQRESULT newMember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic, bool raw)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    if (self.type != OT_CLASS) return fail(vm, "new member only works with classes");
    Value key = peek(vm, -3), val = peek(vm, -2), attrs = peek(vm, -1);
    vm->pop(3);
    API_TRY
    vm->classNewSlot(self.cls, key, val, attrs, bstatic != 0, raw);
    return SQ_OK;
    API_CATCH
}

SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) { return newMember(v, idx, bstatic, false); }
SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) { return newMember(v, idx, bstatic, true); }

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    a.a->items.push_back(peek(vm, -1));
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    if (a.a->items.empty()) return fail(vm, "empty array");
    Value last = a.a->items.back();
    a.a->items.pop_back();
    if (pushval) vm->push(last);
    return SQ_OK;
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    if (newsize < 0) return fail(vm, "negative size");
    a.a->items.resize(size_t(newsize));
    return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    std::vector<Value> &it = a.a->items;
    for (size_t i = 0, j = it.size(); i + 1 < j; ++i, --j) std::swap(it[i], it[j - 1]);
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    if (itemidx < 0 || size_t(itemidx) >= a.a->items.size()) return fail(vm, "index out of range");
    a.a->items.erase(a.a->items.begin() + itemidx);
    return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos)
{
    VM *vm = vmOf(v);
    Value a = peek(vm, idx);
    if (a.type != OT_ARRAY) return fail(vm, "the object is not an array");
    if (destpos < 0 || size_t(destpos) > a.a->items.size()) return fail(vm, "index out of range");
    a.a->items.insert(a.a->items.begin() + destpos, peek(vm, -1));
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    Value d = peek(vm, -1);
    if (d.type != OT_TABLE && d.type != OT_NULL) return fail(vm, "invalid type");
    Table *dt = d.type == OT_TABLE ? d.t : nullptr;
    if (self.type == OT_TABLE) {
        for (Table *t = dt; t; t = t->delegate)
            if (t == self.t) return fail(vm, "delegate cycle");
        self.t->delegate = dt;
    } else if (self.type == OT_USERDATA) {
        self.ud->delegate = dt;
    } else {
        return fail(vm, "invalid type");
    }
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value self = peek(vm, idx);
    if (self.type == OT_TABLE) vm->push(Value::object(self.t->delegate));
    else if (self.type == OT_USERDATA) vm->push(Value::object(self.ud->delegate));
    else return fail(vm, "wrong type");
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    return pushResult(vm, [&] {
        Value out;
        vm->cloneValue(peek(vm, idx), out);
        return out;
    });
}

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
    VM *vm = vmOf(v);
    Value f = peek(vm, idx);
    Value val = peek(vm, -1);
    if (f.type == OT_CLOSURE && nval < f.c->outers.size()) *f.c->outers[nval]->valptr = val;
    else if (f.type == OT_NATIVECLOSURE && nval < f.nc->outers.size()) f.nc->outers[nval] = val;
    else return fail(vm, "invalid free var index");
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    Value &it = stk(vm, -1);
    SQInteger pos = it.type == OT_INTEGER ? it.i : 0;
    Value key, val;
    switch (o.type) {
    case OT_ARRAY:
        if (size_t(pos) >= o.a->items.size()) return SQ_ERROR;
        key = Value::integer(pos);
        val = o.a->items[size_t(pos)];
        it = Value::integer(pos + 1);
        break;
    case OT_TABLE: {
        int32_t n = o.t->next(pos);
        if (n < 0) return SQ_ERROR;
        key = o.t->nodes[n].key;
        val = o.t->nodes[n].val;
        it = Value::integer(n + 1);
        break;
    }
    case OT_CLASS:
    case OT_INSTANCE: {
        Class *c = o.type == OT_CLASS ? o.cls : o.ins->cls;
        int32_t n = c->members->next(pos);
        if (n < 0) return SQ_ERROR;
        key = c->members->nodes[n].key;
        SQInteger h = c->members->nodes[n].val.i;
        if (h & 1) val = o.type == OT_INSTANCE ? o.ins->values[size_t(h >> 1)] : c->fields[size_t(h >> 1)].val;
        else val = c->methods[size_t(h >> 1)].val;
        it = Value::integer(n + 1);
        break;
    }
    case OT_STRING:
        if (pos >= o.s->len) return SQ_ERROR;
        key = Value::integer(pos);
        val = Value::integer(SQInteger((unsigned char)o.s->data[pos]));
        it = Value::integer(pos + 1);
        break;
    default: return fail(vm, "cannot iterate");
    }
    vm->push(key);
    vm->push(val);
    return SQ_OK;
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value w = peek(vm, idx);
    if (w.type != OT_WEAKREF) return fail(vm, "the object must be a weakref");
    vm->push(w.wr->target);
    return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    if (o.type == OT_TABLE) o.t->clear();
    else if (o.type == OT_ARRAY) o.a->items.clear();
    else return fail(vm, "clear only works on table and array");
    return SQ_OK;
}

} // extern "C"
