// The public C API for running code: calls, resuming, errors, references to raw objects,
// the collector, memory and debug hooks.
#include "sqapiutil.h"
#include "sqvm.h"

#include <algorithm>
#include <cstdlib>

using namespace cartrex::sq;
using namespace cartrex::sq::api;

extern "C" {

// ---- calls ----

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
    // The stack must hold the function followed by params values, and params counts the `this`
    // value too. For example, with f, this, a on top and params 2, base is top - 2 and fn sits at
    // base - 1.
    VM *vm = vmOf(v);
    if (params < 1 || vm->top - vm->stackbase < params + 1) return fail(vm, "not enough parameters on the stack");
    int32_t base = vm->top - params;
    Value fn = vm->stack[base - 1];
    Value out;
    bool ok = vm->call(fn, base, params, out, raiseerror != 0);
    // When the call suspended the VM with frames still open, the arguments stay on the stack for
    // sq_wakeupvm to continue from.
    if (vm->state == SQ_VMSTATE_SUSPENDED && !vm->frames.empty()) return SQ_OK;
    // Pops only the arguments, so the function stays on the stack and the result, if asked for, is
    // pushed above it.
    vm->pop(vm->top - base);
    if (ok && retval) vm->push(out);
    return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror)
{
    VM *vm = vmOf(v);
    // The generator stays on the stack whether the resume succeeds or fails.
    Value g = peek(vm, -1);
    if (g.type != OT_GENERATOR) return fail(vm, "only generators can be resumed");
    try {
        Value out;
        vm->resumeGenerator(g.gen, out);
        if (retval) vm->push(out);
        return SQ_OK;
    } catch (ScriptError &) {
        // The error handler runs only when raiseerror is set and the error has not already been
        // reported.
        if (raiseerror && !vm->errorReported) vm->callErrorHandler();
        return SQ_ERROR;
    }
}

// The locals live at the frame's instruction, newest (highest register) first; the compiler's
// hidden loop variables (named "@...") are not shown.
static std::vector<const LocalVarInfo *> localsAt(const CallInfo &ci)
{
    // A native frame has no closure and yields no locals.
    std::vector<const LocalVarInfo *> out;
    if (!ci.closure) return out;
    FuncProto *p = ci.closure->proto;
    // ip points past the running instruction, so pc is stepped back one to the instruction being
    // run; a local counts as live when pc falls in [startPc, endPc).
    uint32_t pc = uint32_t(ci.ip - p->code.data());
    if (pc > 0) --pc;
    for (const LocalVarInfo &l : p->locals)
        if (l.startPc <= pc && pc < l.endPc && l.name && l.name->data[0] != '@') out.push_back(&l);
    std::sort(out.begin(), out.end(), [](const LocalVarInfo *a, const LocalVarInfo *b) { return a->reg > b->reg; });
    return out;
}

// The function's free variables come first, in their order, then its locals, newest first.
const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx)
{
    // Level 0 is the newest frame. Out of range, it returns nullptr and pushes nothing.
    VM *vm = vmOf(v);
    if (level >= vm->frames.size()) return nullptr;
    const CallInfo &ci = vm->frames[vm->frames.size() - 1 - level];
    if (ci.closure) {
        const Closure *c = ci.closure;
        // The index must be within both the closure's free variables and the prototype's list,
        // which supplies the name.
        if (idx < c->outers.size() && idx < c->proto->outers.size()) {
            vm->push(*c->outers[idx]->valptr);
            return c->proto->outers[idx].name->data;
        }
        // With 2 free variables, idx 3 becomes 1, the second-newest live local.
        idx -= c->outers.size();
    }
    auto locals = localsAt(ci);
    if (idx >= locals.size()) return nullptr;
    // A local's value is read from the frame's base plus its register.
    vm->push(vm->stack[ci.base + int32_t(locals[idx]->reg)]);
    return locals[idx]->name->data;
}

SQRESULT sq_getcallee(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    // Pushes the closure or native closure of the newest frame; with no frames it fails.
    if (vm->frames.empty()) return fail(vm, "no closure in the calls stack");
    const CallInfo &ci = vm->frames.back();
    vm->push(ci.closure ? Value::object(ci.closure) : Value::object(ci.native));
    return SQ_OK;
}

const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
    VM *vm = vmOf(v);
    Value f = peek(vm, idx);
    // Pushes the value of free variable nval and returns its name, or returns nullptr and pushes
    // nothing when the index or type does not fit.
    if (f.type == OT_CLOSURE && nval < f.c->outers.size()) {
        Value val = *f.c->outers[nval]->valptr;
        vm->push(val);
        return f.c->proto->outers[nval].name->data;
    }
    if (f.type == OT_NATIVECLOSURE && nval < f.nc->outers.size()) {
        vm->push(f.nc->outers[nval]);
        // Native free variables have no names, so a fixed label is returned.
        return "@NATIVE";
    }
    return nullptr;
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err)
{
    VM *vm = vmOf(v);
    // A native function reports an error by returning this; a null message stores a null error.
    // errorReported is cleared so the error can be reported again.
    vm->lastError = err ? strValue(vm->ss, err) : Value();
    vm->errorReported = false;
    return SQ_ERROR;
}

SQRESULT sq_throwobject(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    // The top value becomes the error as it is, and is then popped.
    vm->lastError = peek(vm, -1);
    vm->errorReported = false;
    vm->pop(1);
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) { vmOf(v)->lastError = Value(); }
void sq_getlasterror(HSQUIRRELVM v) { vmOf(v)->push(vmOf(v)->lastError); }

// ---- raw objects ----

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po)
{
    VM *vm = vmOf(v);
    // Unlike most calls here, an invalid index fails here.
    if (!vm->validIndex(idx)) return fail(vm, "invalid stack index");
    *po = toHandle(stk(vm, idx));
    return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { vmOf(v)->push(fromHandle(obj)); }

void sq_addref(HSQUIRRELVM v, HSQOBJECT *po)
{
    // Counts references per object in the shared refs table: the first call stores 1, and each
    // later call adds one. Values that are not collectable are ignored.
    Value o = fromHandle(*po);
    if (!o.isGC()) return;
    Table *refs = vmOf(v)->ss->refs;
    Value *c = refs->find(o);
    if (c) ++c->i;
    else refs->set(o, Value::integer(1));
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po)
{
    // Returns SQTrue when no reference remains: for a value that is not collectable, an untracked
    // object, or a count that reaches 0, which removes the entry. Two sq_addref calls then give
    // SQFalse, then SQTrue.
    Value o = fromHandle(*po);
    if (!o.isGC()) return SQTrue;
    Table *refs = vmOf(v)->ss->refs;
    Value *c = refs->find(o);
    if (!c) return SQTrue;
    if (--c->i <= 0) {
        refs->remove(o);
        return SQTrue;
    }
    return SQFalse;
}

SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po)
{
    Value o = fromHandle(*po);
    Value *c = vmOf(v)->ss->refs->find(o);
    // An object that is not tracked reports 0.
    return c ? SQUnsignedInteger(c->i) : 0;
}

void sq_resetobject(HSQOBJECT *po) { *po = toHandle(Value()); }

const SQChar *sq_objtostring(const HSQOBJECT *o)
{
    Value v = fromHandle(*o);
    // A non-string gives nullptr.
    return v.type == OT_STRING ? v.s->data : nullptr;
}
SQBool sq_objtobool(const HSQOBJECT *o) { return isFalse(fromHandle(*o)) ? SQFalse : SQTrue; }
SQInteger sq_objtointeger(const HSQOBJECT *o)
{
    Value v = fromHandle(*o);
    // Values that are not numeric give 0, and floats are converted with toInt.
    return v.isNumeric() ? v.toInt() : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT *o)
{
    Value v = fromHandle(*o);
    return v.isNumeric() ? v.toFloat() : 0;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT *o)
{
    Value v = fromHandle(*o);
    return v.type == OT_USERPOINTER ? v.up : nullptr;
}
SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag)
{
    Value v = fromHandle(*o);
    // Like sq_gettypetag, but it works on a handle and fails without calling fail.
    if (v.type == OT_USERDATA) *typetag = v.ud->typetag;
    else if (v.type == OT_CLASS) *typetag = v.cls->typetag;
    else if (v.type == OT_INSTANCE) *typetag = v.ins->cls->typetag;
    else return SQ_ERROR;
    return SQ_OK;
}

// ---- GC ----

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return collectGarbage(vmOf(v)->ss, nullptr, true); }

SQRESULT sq_resurrectunreachable(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    Array *a = newArray(vm->ss);
    // Unreachable objects are collected into a; the array is pushed only when something was found,
    // and null otherwise.
    SQInteger n = collectGarbage(vm->ss, a);
    vm->push(n > 0 ? Value::object(a) : Value());
    return SQ_OK;
}

// ---- memory ----

void *sq_malloc(SQUnsignedInteger size) { return std::malloc(size); }
// The old size is ignored; this forwards to realloc.
void *sq_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger newsize) { return std::realloc(p, newsize); }
void sq_free(void *p, SQUnsignedInteger) { std::free(p); }

// ---- debug ----

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si)
{
    VM *vm = vmOf(v);
    SQInteger n = SQInteger(vm->frames.size());
    // Level 0 is the newest frame; a negative or too-large level returns SQ_ERROR.
    if (level < 0 || level >= n) return SQ_ERROR;
    const CallInfo &ci = vm->frames[size_t(n - 1 - level)];
    if (ci.closure) {
        FuncProto *p = ci.closure->proto;
        si->funcname = p->name ? p->name->data : "unknown";
        si->source = p->source ? p->source->data : "unknown";
        size_t pc = size_t(ci.ip - p->code.data());
        // The line comes from the instruction before ip, the one being run.
        si->line = p->lineAt(pc > 0 ? pc - 1 : 0);
    } else {
        si->funcname = ci.native->name ? ci.native->name->data : "unknown";
        si->source = "NATIVE";
        // Native frames have no source line and report -1.
        si->line = -1;
    }
    return SQ_OK;
}

void sq_setdebughook(HSQUIRRELVM v)
{
    // Always pops the top value; only a closure, a native closure or null is installed, and other
    // types are dropped without an error.
    VM *vm = vmOf(v);
    Value h = peek(vm, -1);
    if (h.type == OT_CLOSURE || h.type == OT_NATIVECLOSURE || h.type == OT_NULL) vm->setDebugHook(h, nullptr);
    vm->pop(1);
}

// Installs the native hook alongside a null script hook.
void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) { vmOf(v)->setDebugHook(Value(), hook); }

} // extern "C"
