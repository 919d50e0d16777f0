// The default delegates of closures (script and native), generators and threads.
#include "sqlibutil.h"

namespace cartrex {
namespace sq {
namespace lib {
namespace {

// ---------- closures ----------

SQInteger fn_call(HSQUIRRELVM v)
{
    VM *vm = V(v);
    int32_t n = nargs(vm);
    // n counts the closure itself, so at least one more value, the `this` of the call, must
    // follow; f.call() with nothing passes the native's parameter check and is refused here.
    if (n < 2) vm->raise("wrong number of parameters");
    Value out;
    // this = argument 2, the arguments follow it: the frame from index 2 on is the call. An
    // error leaving it is reported to the error handler (pcall does not report).
    if (!vm->call(arg(vm, 1), vm->stackbase + 1, n - 1, out, true)) vm->rethrow();
    return ret(vm, out);
}

SQInteger fn_pcall(HSQUIRRELVM v)
{
    VM *vm = V(v);
    int32_t n = nargs(vm);
    if (n < 2) vm->raise("wrong number of parameters");
    Value out;
    // Returning SQ_ERROR hands the failure back to the native-call machinery instead of rethrowing
    // it as fn_call does.
    if (!vm->call(arg(vm, 1), vm->stackbase + 1, n - 1, out, false)) return SQ_ERROR;
    return ret(vm, out);
}

SQInteger fn_acall_impl(HSQUIRRELVM v, bool raise)
{
    VM *vm = V(v);
    // Argument 2 is the array whose first item becomes `this` and the rest the parameters:
    // f.acall([obj, 1, 2]) calls f with this = obj and the values 1 and 2.
    const Value &a = arg(vm, 2);
    if (a.a->items.empty()) vm->raise("wrong number of parameters");
    // The arguments go above the current top, so base is where the called frame starts.
    int32_t base = vm->top;
    // The items are copied out before ensure and the pushes, so the loop reads no element through
    // `a`, a reference into the stack being grown.
    std::vector<Value> items = a.a->items;
    vm->ensure(int32_t(items.size()) + 1);
    for (const Value &x : items) vm->push(x);
    Value out;
    bool ok = vm->call(arg(vm, 1), base, int32_t(items.size()), out, raise);
    // The top goes back to base on success and failure alike, dropping the pushed arguments before
    // the result is pushed or the error raised.
    vm->top = base;
    if (!ok) {
        // raise picks the flavour: acall rethrows, pacall returns SQ_ERROR like pcall.
        if (raise) vm->rethrow();
        return SQ_ERROR;
    }
    return ret(vm, out);
}
SQInteger fn_acall(HSQUIRRELVM v) { return fn_acall_impl(v, true); }
SQInteger fn_pacall(HSQUIRRELVM v) { return fn_acall_impl(v, false); }

SQInteger fn_bindenv(HSQUIRRELVM v)
{
    // sq_bindenv leaves the bound closure on the stack top, and returning 1 makes it the result;
    // the delegate's mask lets only a table, class or instance be bound.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}

SQInteger fn_getinfos(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &f = arg(vm, 1);
    SharedState *ss = vm->ss;
    Table *t = newTable(ss);
    // The table goes on the stack before it is filled, so it stays held while the later
    // allocations run and is the value the final return 1 hands back.
    vm->push(Value::object(t));
    // The delegate's "c" mask admits script and native closures, so anything that is not
    // OT_CLOSURE is taken as a native closure here.
    if (f.type == OT_CLOSURE) {
        FuncProto *p = f.c->proto;
        t->set(strValue(ss, "native"), Value::boolean(false));
        t->set(strValue(ss, "name"), Value::object(p->name));
        t->set(strValue(ss, "src"), Value::object(p->source));
        Array *params = newArray(ss);
        t->set(strValue(ss, "parameters"), Value::object(params));
        // `this` is always listed first, ahead of the named parameters.
        params->items.push_back(strValue(ss, "this"));
        for (String *s : p->paramNames) params->items.push_back(Value::object(s));
        // The variable arguments show as the parameter that holds them, then the ellipsis.
        if (p->varargs) {
            params->items.push_back(strValue(ss, "vargv"));
            params->items.push_back(strValue(ss, "..."));
        }
        Array *defs = newArray(ss);
        t->set(strValue(ss, "defparams"), Value::object(defs));
        // The closure's default values are copied into a new array, so the script cannot change
        // the closure's own vector through it.
        defs->items = f.c->defaults;
        t->set(strValue(ss, "varargs"), Value::integer(p->varargs ? 1 : 0));
    } else {
        NativeClosure *nc = f.nc;
        t->set(strValue(ss, "native"), Value::boolean(true));
        t->set(strValue(ss, "name"), Value::object(nc->name));
        t->set(strValue(ss, "paramscheck"), Value::integer(nc->nparamscheck));
        Value checks;
        // A native without a type mask reports typecheck as null rather than an empty array.
        if (!nc->typecheck.empty()) {
            Array *tc = newArray(ss);
            checks = Value::object(tc);
            for (SQInteger m : nc->typecheck) tc->items.push_back(Value::integer(m));
        }
        t->set(strValue(ss, "typecheck"), checks);
    }
    return 1;
}

SQInteger fn_setroot(HSQUIRRELVM v)
{
    VM *vm = V(v);
    if (arg(vm, 1).type != OT_CLOSURE) vm->raise("closure expected");
    // sq_setclosureroot takes the new root from the stack top, so it is pushed above the arguments
    // first; the closure itself, still argument 1, is the result.
    vm->push(arg(vm, 2));
    if (SQ_FAILED(sq_setclosureroot(v, 1))) return SQ_ERROR;
    return ret(vm, arg(vm, 1));
}
SQInteger fn_getroot(HSQUIRRELVM v)
{
    VM *vm = V(v);
    if (arg(vm, 1).type != OT_CLOSURE) vm->raise("closure expected");
    // sq_getclosureroot pushes the root, which return 1 hands back.
    if (SQ_FAILED(sq_getclosureroot(v, 1))) return SQ_ERROR;
    return 1;
}

// ---------- generators and threads ----------

SQInteger gen_getstatus(HSQUIRRELVM v)
{
    VM *vm = V(v);
    static const char *const st[] = {"suspended", "running", "dead"};
    // The names follow GeneratorState order: GEN_SUSPENDED is 0, GEN_RUNNING 1, GEN_DEAD 2.
    return ret(vm, strValue(vm->ss, st[arg(vm, 1).gen->state]));
}

// Argument 1 as a thread's VM; every thread delegate starts here, raising on any other type.
VM *selfThread(VM *vm)
{
    const Value &o = arg(vm, 1);
    if (o.type != OT_THREAD) vm->raise("thread expected");
    return o.th;
}

SQInteger thread_call(HSQUIRRELVM v)
{
    VM *vm = V(v);
    VM *th = selfThread(vm);
    // A thread that is not idle refuses the call with a null error.
    if (th->state != SQ_VMSTATE_IDLE || th->top < 1) vm->raiseValue(Value());
    // Slot 0 of the thread's stack holds the function to run; a thread with top below 1 has none
    // and was refused above the same way as a busy one.
    Value fn = th->stack[0];
    int32_t n = nargs(vm);
    th->top = 1;
    th->ensure(n + 1);
    // The root table is `this`, followed by the caller's arguments 2..n: th.call(1, 2) has n = 3
    // and pushes root, 1, 2 from base 1, a call of 3 values.
    th->push(th->roottable);
    for (int i = 2; i <= n; ++i) th->push(arg(vm, i));
    Value out;
    // Marked running before the call; the state afterwards tells a suspension from a return.
    th->state = SQ_VMSTATE_RUNNING;
    bool ok = th->call(fn, 1, n, out, true);
    // A thread that suspended keeps its stack and state for a later wakeup; the caller gets the
    // value it suspended with.
    if (th->state == SQ_VMSTATE_SUSPENDED) return ret(vm, th->suspendValue);
    // Otherwise it is idle again with only its function left in slot 0, ready for another call.
    th->state = SQ_VMSTATE_IDLE;
    th->top = 1;
    if (!ok) {
        // The thread's error is copied to the caller and marked unreported, so the caller's own
        // error path treats it as new.
        vm->lastError = th->lastError;
        vm->errorReported = false;
        vm->rethrow();
    }
    return ret(vm, out);
}

SQInteger thread_wakeup_impl(HSQUIRRELVM v, bool throwing)
{
    VM *vm = V(v);
    VM *th = selfThread(vm);
    if (th->state != SQ_VMSTATE_SUSPENDED)
        vm->raise(th->state == SQ_VMSTATE_IDLE ? "cannot wakeup a idle thread" : "cannot wakeup a running thread");
    // The value sent in is argument 2, or null for wakeup() with no argument.
    Value val = nargs(vm) > 1 ? arg(vm, 2) : Value();
    // wakeupthrow(error, false) ends the thread without passing its error on to the caller.
    bool propagate = !throwing || nargs(vm) < 3 || !isFalse(arg(vm, 3));
    // The result slot of the suspend() call, when there is one (a negative target means none),
    // gets the value sent in; for wakeupthrow it gets null, the value going to the error instead.
    if (th->suspendTarget >= 0) th->stack[th->suspendTarget] = throwing ? Value() : val;
    if (throwing) {
        // The error appears at the suspend() call inside the thread.
        th->lastError = val;
        th->errorReported = false;
        th->pendingThrow = true;
    }
    bool ok = th->wakeup(true);
    // Suspending again returns the new suspend value, as in thread_call.
    if (th->state == SQ_VMSTATE_SUSPENDED) return ret(vm, th->suspendValue);
    // The thread has finished: its stack is cut back to the function in slot 0.
    th->top = 1;
    if (!ok) {
        if (!propagate) return ret(vm, Value());
        vm->lastError = th->lastError;
        vm->errorReported = false;
        vm->rethrow();
    }
    // A return from the thread's function answers with its return value.
    return ret(vm, th->retval);
}
SQInteger thread_wakeup(HSQUIRRELVM v) { return thread_wakeup_impl(v, false); }
SQInteger thread_wakeupthrow(HSQUIRRELVM v) { return thread_wakeup_impl(v, true); }

SQInteger thread_getstatus(HSQUIRRELVM v)
{
    VM *vm = V(v);
    VM *th = selfThread(vm);
    static const char *const st[] = {"idle", "running", "suspended"};
    // SQ_VMSTATE_IDLE, RUNNING and SUSPENDED are 0, 1 and 2 in the Squirrel API, the order of
    // these names.
    return ret(vm, strValue(vm->ss, st[th->state]));
}

SQInteger thread_getstackinfos(HSQUIRRELVM v)
{
    VM *vm = V(v);
    VM *th = selfThread(vm);
    // intArg truncates a float level; pushStackInfos pushes a table or null, which return 1 hands
    // back.
    pushStackInfos(vm, th, intArg(vm, 2));
    // Asked of the running thread itself, a level that exists answers with the level given.
    if (th == vm && !vm->stack[vm->top - 1].isNull()) vm->stack[vm->top - 1] = arg(vm, 2);
    return 1;
}

} // namespace

void registerFunctionDelegates(VM *vm)
{
    SharedState *ss = vm->ss;
    // In each entry the count is the parameter check, negative meaning at least that many, and the
    // mask gives the types per parameter in Squirrel typemask letters: acall's "ca" is a closure
    // then an array.
    Table *fnd = makeDelegate(vm, {
        {"call", fn_call, -1, "c"},
        {"pcall", fn_pcall, -1, "c"},
        {"acall", fn_acall, 2, "ca"},
        {"pacall", fn_pacall, 2, "ca"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."},
        {"bindenv", fn_bindenv, 2, "c t|y|x"},
        {"getinfos", fn_getinfos, 1, "c"},
        {"getroot", fn_getroot, 1, "c"},
        {"setroot", fn_setroot, 2, "ct"}});
    // Script and native closures share one delegate table, which is why getinfos and call handle
    // both kinds.
    ss->defaultDelegates[typeIndex(OT_CLOSURE)] = fnd;
    ss->defaultDelegates[typeIndex(OT_NATIVECLOSURE)] = fnd;
    ss->defaultDelegates[typeIndex(OT_GENERATOR)] = makeDelegate(vm, {
        {"getstatus", gen_getstatus, 1, "g"},
        {"weakref", obj_weakref, 1, nullptr},
        {"tostring", obj_tostring, 1, "."}});
    // wakeupthrow's -2 with "v.b" requires the error value and allows an optional bool after it.
    ss->defaultDelegates[typeIndex(OT_THREAD)] = makeDelegate(vm, {
        {"call", thread_call, -1, "v"},
        {"wakeup", thread_wakeup, -1, "v"},
        {"wakeupthrow", thread_wakeupthrow, -2, "v.b"},
        {"getstatus", thread_getstatus, 1, "v"},
        {"weakref", obj_weakref, 1, nullptr},
        {"getstackinfos", thread_getstackinfos, 2, "vn"},
        {"tostring", obj_tostring, 1, "."}});
}

} // namespace lib
} // namespace sq
} // namespace cartrex
