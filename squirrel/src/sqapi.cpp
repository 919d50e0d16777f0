// The public C API over the VM, part one: opening and closing VMs, compiling, the stack,
// and pushing and reading plain values. Script errors end here as SQ_ERROR.
#include "sqapiutil.h"
#include "sqcompiler.h"
#include "sqvm.h"

#include <algorithm>
#include <cstdlib>

using namespace cartrex::sq;
using namespace cartrex::sq::api;

namespace {

// Fills the shared state that every thread of this VM uses: the metamethod names, the constructor
// name, the root, registry and constant tables, and the refs table that sq_addref counts in. It
// runs once from sq_open, before the base library is registered.
void initState(VM *vm)
{
    SharedState *ss = vm->ss;
    // The array is sized by MT_COUNT, and each name is stored in metaNames at the same index as
    // its position here, so the order of this list sets which slot each name fills.
    static const char *const names[MT_COUNT] = {"_add", "_sub", "_mul", "_div", "_modulo", "_unm",
                                                "_typeof", "_get", "_set", "_newslot", "_delslot",
                                                "_tostring", "_nexti", "_cmp", "_call", "_cloned",
                                                "_inherited", "_newmember"};
    for (int i = 0; i < MT_COUNT; ++i) ss->metaNames[i] = strValue(ss, names[i]);
    ss->constructorName = newString(ss, "constructor");
    ss->rootTable = Value::object(newTable(ss));
    ss->registry = Value::object(newTable(ss));
    ss->constTable = Value::object(newTable(ss));
    // Unlike the three tables above, refs is kept as a bare Table pointer rather than a Value;
    // sq_addref, sq_release and sq_getrefcount read it through ss->refs.
    ss->refs = newTable(ss);
    // The main VM starts with the shared root table; sq_newthread copies this field from its
    // friend, and compileSource binds each new closure to it.
    vm->roottable = ss->rootTable;
}

} // namespace

namespace cartrex {
namespace sq {

// Compiles the source into a prototype and, on success, pushes one new closure for it and returns
// true. On failure nothing is pushed: the message goes to lastError, and also to the compiler
// error handler when raiseerror is set and a handler exists. A null sourceName becomes
// "unnamedbuffer" both for the compiler and for the handler.
bool compileSource(VM *vm, const char *src, size_t len, const char *sourceName, bool raiseerror)
{
    noteCountRequests(vm->ss, src, len);
    CompileFailure err;
    FuncProto *p = nullptr;
    try {
        p = compileProgram(vm, src, len, sourceName ? sourceName : "unnamedbuffer", err);
    } catch (const std::bad_alloc &) {
        err.msg = "out of memory";
    }
    // p is still null here both when compileProgram returned null and when it threw bad_alloc, so
    // both cases take this path.
    if (!p) {
        if (raiseerror && vm->ss->compilerErrorHandler)
            vm->ss->compilerErrorHandler(handleOf(vm), err.msg.c_str(), sourceName ? sourceName : "unnamedbuffer",
                                         err.line, err.column);
        // lastError is set even when raiseerror is false, so a caller that got SQ_ERROR can still
        // read the message with sq_getlasterror.
        vm->lastError = strValue(vm->ss, err.msg);
        return false;
    }
    Closure *c = track(vm->ss, new Closure(p));
    // The closure is bound to this VM's root table as it is at compile time; sq_setclosureroot can
    // change it later.
    c->root = vm->roottable;
    vm->push(Value::object(c));
    return true;
}

} // namespace sq
} // namespace cartrex

extern "C" {

// Builds a new shared state and its main VM. track registers the VM with the shared state, and
// sq_close later frees it through freeAll. A size of zero or less skips the explicit stack growth.
HSQUIRRELVM sq_open(SQInteger initialstacksize)
{
    SharedState *ss = new SharedState();
    VM *vm = track(ss, new VM(ss));
    if (initialstacksize > 0) vm->growStack(initialstacksize);
    ss->mainVM = vm;
    ss->threads.push_back(vm);
    initState(vm);
    registerBaseLib(vm);
    // Sets top back to 0, so the caller starts with an empty stack whatever the setup steps
    // pushed.
    vm->top = 0;
    return handleOf(vm);
}

// Makes a thread that shares the friend's shared state. It copies the friend's root table, error
// handler and foreign pointer as they are now. The new thread object is pushed onto the friend's
// stack, and the handle of the new thread is returned.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize)
{
    VM *f = vmOf(friendvm);
    VM *th = track(f->ss, new VM(f->ss));
    if (initialstacksize > 0) th->growStack(initialstacksize);
    th->roottable = f->roottable;
    th->errorHandler = f->errorHandler;
    th->foreignptr = f->foreignptr;
    f->ss->threads.push_back(th);
    f->push(Value::object(th));
    return handleOf(th);
}

// Always pops the top value. Only a closure, a native closure or null becomes the handler; a value
// of any other type is dropped without an error.
void sq_seterrorhandler(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    Value h = peek(vm, -1);
    if (h.type == OT_CLOSURE || h.type == OT_NATIVECLOSURE || h.type == OT_NULL) vm->errorHandler = h;
    vm->pop(1);
}

// Any thread's handle closes everything: freeAll releases all objects of the shared state,
// including every VM, so no handle of this state may be used afterwards.
void sq_close(HSQUIRRELVM v)
{
    SharedState *ss = vmOf(v)->ss;
    freeAll(ss);
    delete ss;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { vmOf(v)->foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return vmOf(v)->foreignptr; }

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc)
{
    // Both functions are kept in the shared state, so every thread of the VM prints through them.
    vmOf(v)->ss->printfn = printfunc;
    vmOf(v)->ss->errorfn = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return vmOf(v)->ss->printfn; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return vmOf(v)->ss->errorfn; }

SQRESULT sq_suspendvm(HSQUIRRELVM v) { return vmOf(v)->suspend(Value()); }

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror)
{
    VM *vm = vmOf(v);
    // Only a VM in the suspended state can be woken; any other state fails without touching the
    // stack.
    if (vm->state != SQ_VMSTATE_SUSPENDED) return fail(vm, "cannot resume a vm that is not running any code");
    Value r;
    // With resumedret, the top value is the result of the suspended call. For example, with 5 on
    // top, 5 is popped and written into the slot at suspendTarget.
    if (resumedret) {
        r = peek(vm, -1);
        vm->pop(1);
    }
    // When throwerror is set, the suspended call's slot gets null instead of the popped value.
    if (vm->suspendTarget >= 0) vm->stack[vm->suspendTarget] = throwerror ? Value() : r;
    if (throwerror) {
        // The payload is the error set beforehand (sq_throwerror/sq_throwobject); it is raised
        // where the VM was suspended.
        vm->errorReported = false;
        vm->pendingThrow = true;
    }
    bool ok = vm->wakeup(raiseerror != 0);
    // The VM's retval is pushed only when the wakeup succeeded and the caller asked for it.
    if (ok && retval) vm->push(vm->retval);
    return ok ? SQ_OK : SQ_ERROR;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) { return vmOf(v)->state; }
SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// Pulls characters from read one at a time until it returns 0, then compiles the collected buffer.
// A 0 from read therefore always ends the input, and each value is cut to a char.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror)
{
    std::string src;
    for (;;) {
        SQInteger c = read(p);
        if (c == 0) break;
        src.push_back(char(c));
    }
    return compileSource(vmOf(v), src.data(), src.size(), sourcename, raiseerror != 0) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror)
{
    // A negative size means s ends with a NUL and is measured with strlen.
    if (size < 0) size = SQInteger(std::strlen(s));
    return compileSource(vmOf(v), s, size_t(size), sourcename, raiseerror != 0) ? SQ_OK : SQ_ERROR;
}

// These three settings live in the shared state, so they apply to all threads of the VM.
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { vmOf(v)->ss->debugInfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { vmOf(v)->ss->notifyAll = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { vmOf(v)->ss->compilerErrorHandler = f; }

// ---- stack ----

void sq_push(HSQUIRRELVM v, SQInteger idx)
{
    // idx is resolved by peek, the same way the other calls here read -1 as the top; the value
    // found there is pushed again, and the original stays in place.
    VM *vm = vmOf(v);
    Value o = peek(vm, idx);
    vm->push(o);
}

void sq_pop(HSQUIRRELVM v, SQInteger n) { vmOf(v)->pop(n); }
void sq_poptop(HSQUIRRELVM v) { vmOf(v)->pop(1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    // An invalid index is ignored without an error.
    if (!vm->validIndex(idx)) return;
    int32_t a = vm->absIndex(idx);
    // Shifts every slot above the removed one down by one. For example, [a, b, c] with b removed
    // becomes [a, c], and top drops by one.
    for (int32_t i = a; i < vm->top - 1; ++i) vm->stack[i] = vm->stack[i + 1];
    // The vacated top slot is reset to null so it no longer holds the moved value.
    vm->stack[--vm->top] = Value();
}

SQInteger sq_gettop(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    // The count is relative to stackbase, so inside a native call it counts only that call's
    // slots.
    return vm->top - vm->stackbase;
}

void sq_settop(HSQUIRRELVM v, SQInteger newtop)
{
    VM *vm = vmOf(v);
    // A negative newtop is treated as 0, which empties the current frame.
    if (newtop < 0) newtop = 0;
    int32_t want = vm->stackbase + newtop;
    if (want > vm->top) {
        // Growing fills the new slots with nulls. For example, with stackbase 10, top 12 and
        // newtop 5, want is 15, so room for 3 slots is ensured and 3 nulls are added.
        vm->ensure(want - vm->top);
        while (vm->top < want) vm->stack[vm->top++] = Value();
    } else {
        vm->pop(vm->top - want);
    }
}

SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize)
{
    // Always reports SQ_OK; ensure's own outcome is not checked here.
    vmOf(v)->ensure(nsize);
    return SQ_OK;
}

SQInteger sq_cmp(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    try {
        // Compares the value at -2 against the one at -1 and leaves both on the stack.
        return vm->compare(peek(vm, -2), peek(vm, -1));
    } catch (ScriptError &) {
        // A script error during the comparison also yields 0, so the caller cannot tell it apart
        // from equal values.
        return 0;
    }
}

// Copies a value across threads: it reads from src at idx and pushes onto dest, and src's stack is
// unchanged.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) { vmOf(dest)->push(peek(vmOf(src), idx)); }

// ---- creation ----

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
    // Pushes the new userdata and returns its zeroed block.
    VM *vm = vmOf(v);
    UserData *ud = track(vm->ss, new UserData());
    ud->size = SQInteger(size);
    // calloc zeroes the block, and a size of 0 still gets 1 byte, while size keeps the requested
    // 0.
    ud->data = std::calloc(1, size ? size : 1);
    vm->push(Value::object(ud));
    return ud->data;
}

void sq_newtable(HSQUIRRELVM v) { vmOf(v)->push(Value::object(newTable(vmOf(v)->ss))); }
// A negative capacity is passed on as 0.
void sq_newtableex(HSQUIRRELVM v, SQInteger cap) { vmOf(v)->push(Value::object(newTable(vmOf(v)->ss, uint32_t(cap > 0 ? cap : 0)))); }

void sq_newarray(HSQUIRRELVM v, SQInteger size)
{
    // A negative size gives an empty array.
    vmOf(v)->push(Value::object(newArray(vmOf(v)->ss, size > 0 ? size : 0)));
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars)
{
    // Takes the top nfreevars values as the closure's free variables in stack order, pops them,
    // then pushes the closure.
    VM *vm = vmOf(v);
    NativeClosure *nc = track(vm->ss, new NativeClosure(func));
    // Index i reads peek(-nfreevars + i). With nfreevars 2 and the stack ending in x, y, this
    // gives outers [x, y].
    for (SQUnsignedInteger i = 0; i < nfreevars; ++i) nc->outers.push_back(peek(vm, -SQInteger(nfreevars) + SQInteger(i)));
    vm->pop(SQInteger(nfreevars));
    vm->push(Value::object(nc));
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask)
{
    // Sets the argument count and the per-argument type masks on the native closure at the top,
    // which stays on the stack.
    VM *vm = vmOf(v);
    Value o = peek(vm, -1);
    if (o.type != OT_NATIVECLOSURE) return fail(vm, "native closure expected");
    NativeClosure *nc = o.nc;
    nc->nparamscheck = nparamscheck;
    // Each new call replaces the earlier mask list instead of adding to it.
    nc->typecheck.clear();
    if (typemask) {
        SQInteger mask = 0;
        bool pending = false;
        // Each letter starts a new argument slot, and spaces are skipped. A letter directly after
        // '|' is merged into the previous slot. For example, "s|n i" gives two slots: string or
        // number, then integer.
        for (const char *p = typemask; *p; ++p) {
            SQInteger m = 0;
            switch (*p) {
            case ' ': continue;
            case '|': continue;
            case 'o': m = _RT_NULL; break;
            case 'i': m = _RT_INTEGER; break;
            case 'f': m = _RT_FLOAT; break;
            case 'n': m = _RT_INTEGER | _RT_FLOAT; break;
            case 's': m = _RT_STRING; break;
            case 't': m = _RT_TABLE; break;
            case 'a': m = _RT_ARRAY; break;
            case 'u': m = _RT_USERDATA; break;
            case 'c': m = _RT_CLOSURE | _RT_NATIVECLOSURE; break;
            case 'g': m = _RT_GENERATOR; break;
            case 'p': m = _RT_USERPOINTER; break;
            case 'v': m = _RT_THREAD; break;
            case 'x': m = _RT_INSTANCE; break;
            case 'y': m = _RT_CLASS; break;
            case 'b': m = _RT_BOOL; break;
            case 'r': m = _RT_WEAKREF; break;
            // '.' accepts any type; its mask is -1.
            case '.': m = -1; break;
            // An unknown letter stops parsing with an error. The count and the slots parsed so far
            // stay set.
            default: return fail(vm, "invalid type mask");
            }
            // pending is false until the first letter, and the p > typemask test guards the p[-1]
            // read, so a leading '|' cannot merge into a slot that does not exist.
            if (pending && p > typemask && p[-1] == '|') {
                // Merging with '.' keeps the slot at -1 (any type) instead of OR-ing real bits
                // into it.
                mask = (mask == -1 || m == -1) ? -1 : (mask | m);
                nc->typecheck.back() = mask;
            } else {
                mask = m;
                nc->typecheck.push_back(mask);
            }
            pending = true;
        }
        // SQ_MATCHTYPEMASKSTRING makes the count equal to the number of slots; "s|n i" sets it to
        // 2.
        if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->nparamscheck = SQInteger(nc->typecheck.size());
    }
    return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx)
{
    // Leaves the original closure at idx unchanged: it builds a copy whose environment is the
    // value on top, pops that value, and pushes the copy.
    VM *vm = vmOf(v);
    Value f = peek(vm, idx);
    Value env = peek(vm, -1);
    // Any other environment type fails before anything is popped.
    if (env.type != OT_TABLE && env.type != OT_CLASS && env.type != OT_INSTANCE && env.type != OT_ARRAY &&
        env.type != OT_USERDATA)
        return fail(vm, "invalid environment");
    // The bound `this` is held weakly: it does not keep the object alive (calls see null then).
    Value weakEnv = Value::object(getWeakRef(vm->ss, env.gc));
    Value out;
    if (f.type == OT_CLOSURE) {
        // The copy shares the prototype, and copies the free variables, default arguments, root
        // and base from the source closure.
        Closure *c = track(vm->ss, new Closure(f.c->proto));
        c->outers = f.c->outers;
        c->defaults = f.c->defaults;
        c->root = f.c->root;
        c->base = f.c->base;
        c->env = weakEnv;
        out = Value::object(c);
    } else if (f.type == OT_NATIVECLOSURE) {
        // A native copy keeps the function, free variables, type checks, argument count and name.
        NativeClosure *c = track(vm->ss, new NativeClosure(f.nc->fn));
        c->outers = f.nc->outers;
        c->typecheck = f.nc->typecheck;
        c->nparamscheck = f.nc->nparamscheck;
        c->name = f.nc->name;
        c->env = weakEnv;
        out = Value::object(c);
    } else {
        return fail(vm, "the target is not a closure");
    }
    vm->pop(1);
    vm->push(out);
    return SQ_OK;
}

SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx)
{
    // Sets the root of the script closure at idx to the table on top, then pops the table. On a
    // type mismatch it fails and pops nothing.
    VM *vm = vmOf(v);
    Value c = peek(vm, idx);
    Value r = peek(vm, -1);
    if (c.type != OT_CLOSURE || r.type != OT_TABLE) return fail(vm, "invalid type");
    c.c->root = r;
    vm->pop(1);
    return SQ_OK;
}

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    Value c = peek(vm, idx);
    if (c.type != OT_CLOSURE) return fail(vm, "invalid type");
    // Pushes what rootOf gives for the closure; the closure at idx stays in place.
    vm->push(vm->rootOf(c.c));
    return SQ_OK;
}

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len)
{
    VM *vm = vmOf(v);
    // A null pointer pushes null rather than a string.
    if (!s) {
        vm->push(Value());
        return;
    }
    // A negative len means s ends with a NUL and is measured with strlen.
    vm->push(strValue(vm->ss, s, len < 0 ? SQInteger(std::strlen(s)) : len));
}

void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { vmOf(v)->push(Value::number(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { vmOf(v)->push(Value::integer(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { vmOf(v)->push(Value::boolean(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { vmOf(v)->push(Value::userPointer(p)); }
void sq_pushnull(HSQUIRRELVM v) { vmOf(v)->push(Value()); }
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread) { vmOf(v)->push(Value::object(vmOf(thread))); }

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return peek(vmOf(v), idx).type; }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    // Hands pushResult a lambda that computes the value; typeOf runs inside it.
    return pushResult(vm, [&] { return vm->typeOf(peek(vm, idx)); });
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx)
{
    // Returns the length for strings, tables and arrays, and the stored size for userdata,
    // instances and classes.
    const Value &o = peek(vmOf(v), idx);
    switch (o.type) {
    case OT_STRING: return o.s->len;
    case OT_TABLE: return o.t->length();
    case OT_ARRAY: return SQInteger(o.a->items.size());
    case OT_USERDATA: return o.ud->size;
    case OT_INSTANCE: return o.ins->udsize;
    case OT_CLASS: return o.cls->udsize;
    // Any other type goes through fail, and fail's result is returned as the size.
    default: return fail(vmOf(v), "type not supported");
    }
}

SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) { return hashValue(peek(vmOf(v), idx)); }

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    // Pushes the base class of the class at idx, or null when it has none.
    Value c = peek(vm, idx);
    if (c.type != OT_CLASS) return fail(vm, "invalid type tag");
    vm->push(c.cls->base ? Value::object(c.cls->base) : Value());
    return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v)
{
    VM *vm = vmOf(v);
    try {
        // Tests whether the value at -2 is an instance of the one at -1; both stay on the stack.
        return vm->instanceOf(peek(vm, -2), peek(vm, -1)) ? SQTrue : SQFalse;
    } catch (ScriptError &) {
        // A script error during the test counts as false.
        return SQFalse;
    }
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx)
{
    VM *vm = vmOf(v);
    // toString writes into s, which the lambda then hands to pushResult.
    return pushResult(vm, [&] {
        Value s;
        vm->toString(peek(vm, idx), s);
        return s;
    });
}

// Accepts any type and never fails; it maps isFalse onto SQFalse and SQTrue.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = isFalse(peek(vmOf(v), idx)) ? SQFalse : SQTrue; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c)
{
    // Hands out the string's own data pointer without copying it. Like the getters below it, a
    // type mismatch returns SQ_ERROR without calling fail.
    const Value &o = peek(vmOf(v), idx);
    if (o.type != OT_STRING) return SQ_ERROR;
    *c = o.s->data;
    return SQ_OK;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i)
{
    const Value &o = peek(vmOf(v), idx);
    // A float is converted with toInt, and a bool gives its stored i. No other type converts.
    if (o.type == OT_INTEGER) *i = o.i;
    else if (o.type == OT_FLOAT) *i = o.toInt();
    else if (o.type == OT_BOOL) *i = o.i;
    else return SQ_ERROR;
    return SQ_OK;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f)
{
    const Value &o = peek(vmOf(v), idx);
    // Accepts any numeric value and converts it with toFloat.
    if (!o.isNumeric()) return SQ_ERROR;
    *f = o.toFloat();
    return SQ_OK;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b)
{
    const Value &o = peek(vmOf(v), idx);
    // Only a real bool is accepted; other types are not converted to a truth value.
    if (o.type != OT_BOOL) return SQ_ERROR;
    *b = o.i ? SQTrue : SQFalse;
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type != OT_THREAD) return SQ_ERROR;
    *thread = handleOf(o.th);
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type != OT_USERPOINTER) return SQ_ERROR;
    *p = o.up;
    return SQ_OK;
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag)
{
    const Value &o = peek(vmOf(v), idx);
    // typetag is optional; a null pointer skips it.
    if (o.type != OT_USERDATA) return SQ_ERROR;
    *p = o.ud->data;
    if (typetag) *typetag = o.ud->typetag;
    return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
    const Value &o = peek(vmOf(v), idx);
    // Only userdata and classes hold a tag of their own; instances are rejected here, though
    // sq_gettypetag reads an instance's class tag.
    if (o.type == OT_USERDATA) o.ud->typetag = typetag;
    else if (o.type == OT_CLASS) o.cls->typetag = typetag;
    else return fail(vmOf(v), "invalid object type");
    return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type == OT_USERDATA) *typetag = o.ud->typetag;
    else if (o.type == OT_CLASS) *typetag = o.cls->typetag;
    else if (o.type == OT_INSTANCE) *typetag = o.ins->cls->typetag;
    else return fail(vmOf(v), "invalid object type");
    return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook)
{
    const Value &o = peek(vmOf(v), idx);
    // Values of other types are ignored without an error.
    if (o.type == OT_USERDATA) o.ud->hook = hook;
    else if (o.type == OT_INSTANCE) o.ins->hook = hook;
    else if (o.type == OT_CLASS) o.cls->hook = hook;
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx)
{
    const Value &o = peek(vmOf(v), idx);
    if (o.type == OT_USERDATA) return o.ud->hook;
    if (o.type == OT_INSTANCE) return o.ins->hook;
    if (o.type == OT_CLASS) return o.cls->hook;
    // Types that cannot hold a hook give nullptr.
    return nullptr;
}

SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize)
{
    // A single buffer is shared by all threads of the VM, and it only grows, to minsize + 1
    // characters. A later, larger request resizes the same buffer, so keep the pointer only until
    // then.
    auto &sp = vmOf(v)->ss->scratch;
    if (minsize < 0) minsize = 0;
    if (sp.size() < size_t(minsize) + 1) sp.resize(size_t(minsize) + 1);
    return sp.data();
}

} // extern "C"
