// The bytecode interpreter, calls and frames, error unwinding to try/catch traps, generators
// and thread suspension.
#include "sqvm.h"

#include "sqopcodes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace cartrex {
namespace sq {

namespace {
// Script calls run in the interpreter loop, so recursion is bounded by memory only: these bounds
// end it in a catchable "stack overflow" near 2,000,000 levels (frames) or 512 MB of values.
constexpr int32_t kMaxFrames = 2000000;
// 1 << 25 is 33,554,432 value slots.
constexpr int32_t kMaxStack = 1 << 25;
// Calls that re-enter the interpreter from native code (metamethods, library callbacks, call())
// nest on the C stack: at most this many per thread, and kMaxCDepth natives and nested runs of the
// loop over all threads together.
constexpr int32_t kMaxNested = 100;
constexpr int32_t kMaxCDepth = 300;
constexpr int32_t kNativeSlack = 32; // slots a native may push without reserving
// The error handler runs even after a stack overflow, in a little room past the bounds.
constexpr int32_t kHandlerFrames = 64;
constexpr int32_t kHandlerStack = 4096;
} // namespace

// growStack starts from 64 slots and doubles until it covers 1024 + 16, so a new thread starts
// with 2048 slots.
VM::VM(SharedState *s) : GCObject(OT_THREAD), ss(s)
{
    growStack(1024);
}

VM::~VM()
{
    // The stack block comes from realloc, so it is released with free.
    std::free(stack);
}

void VM::markChildren(GC &gc)
{
    // A native frame starts below its caller's register window; those caller slots come back
    // into view when the native returns, so what they hold must survive a collection made
    // meanwhile.
    int32_t live = top;
    // live is the highest of top and every frame's top. With top 30 and a frame whose top is 40,
    // slots 0 to 39 are marked.
    for (const CallInfo &ci : frames)
        if (ci.top > live) live = ci.top;
    // The count is clamped so marking never reads past the allocated slots.
    if (live > stackCap) live = stackCap;
    for (int32_t i = 0; i < live; ++i) gc.mark(stack[i]);
    for (const CallInfo &ci : frames) {
        if (ci.closure) gc.markObject(ci.closure);
        if (ci.native) gc.markObject(ci.native);
        if (ci.gen) gc.markObject(ci.gen);
    }
    // Open outers still point into the stack. They are marked so a closure's captured variable
    // survives as long as the outer does.
    for (Outer *o = openOuters; o; o = o->nextOpen) gc.markObject(o);
    gc.mark(lastError);
    gc.mark(retval);
    gc.mark(roottable);
    gc.mark(errorHandler);
    gc.mark(debugHook);
    gc.mark(suspendValue);
}

void VM::reserveStackSlow(int32_t needed)
{
    // While the error handler runs, the bound is raised by kHandlerStack, so the handler can run
    // after an overflow.
    if (needed > kMaxStack + (inErrorHandler ? kHandlerStack : 0)) raise("stack overflow");
    growStack(needed);
}

void VM::checkFrameLimit()
{
    // This is only called once the caller's quick test has seen the frame count reach kMaxFrames.
    // The full bound here adds kHandlerFrames while the error handler runs.
    if (int32_t(frames.size()) >= kMaxFrames + (inErrorHandler ? kHandlerFrames : 0)) raise("stack overflow");
}

void VM::growStack(int32_t needed)
{
    // The capacity doubles until it exceeds needed by at least 16. For example, 2048 slots with
    // 3000 needed become 4096.
    int64_t cap = stackCap ? stackCap : 64;
    while (cap < int64_t(needed) + 16) cap *= 2;
    // Doubling stops at the bound (plus what natives may push there) rather than past it.
    const int64_t ceiling = int64_t(kMaxStack) + kHandlerStack + 2 * kNativeSlack + 16;
    // The capacity is capped at the ceiling (33,554,432 + 4096 + 64 + 16 slots), but never below
    // needed + 16.
    if (cap > ceiling) cap = ceiling > int64_t(needed) + 16 ? ceiling : int64_t(needed) + 16;
    // realloc may move the block. Every raw Value pointer into the stack is stale after this,
    // which is why run() re-derives R through SQ_SYNC.
    auto *ns = static_cast<Value *>(std::realloc(stack, sizeof(Value) * size_t(cap)));
    if (!ns) std::abort();
    // realloc gives raw memory, so each new slot is constructed as null with placement new.
    for (int64_t i = stackCap; i < cap; ++i) new (&ns[i]) Value();
    stack = ns;
    stackCap = int32_t(cap);
    // Open outers point into the stack and are re-aimed at their slots in the new block.
    for (Outer *o = openOuters; o; o = o->nextOpen) o->valptr = &stack[o->stackIdx];
}

// ---------- errors ----------

void VM::raise(const char *fmt, ...)
{
    // The message is formatted into 512 bytes, and longer text is cut off.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    lastError = strValue(ss, buf);
    // errorReported is cleared so that execute() reports this error once. The C++ exception then
    // unwinds to the nearest catch in call, callNative or execute.
    errorReported = false;
    throw ScriptError();
}

// Used for throw statements: the thrown value itself, of any type, becomes lastError.
void VM::raiseValue(const Value &v)
{
    lastError = v;
    errorReported = false;
    throw ScriptError();
}

void VM::raiseIndex(const Value &key)
{
    raise("the index '%s' does not exist", errorText(key).c_str());
}

void VM::callErrorHandler()
{
    errorReported = true;
    // errorReported is already set, so with no callable handler the error still counts as
    // reported.
    if (errorHandler.type != OT_CLOSURE && errorHandler.type != OT_NATIVECLOSURE) return;
    Value err = lastError;
    // The handler gets the root table as this and the error as its one argument, both pushed above
    // the current top.
    int32_t base = top;
    push(roottable);
    push(err);
    Value out;
    Value handler = errorHandler;
    bool was = inErrorHandler;
    inErrorHandler = true; // the handler must run even when the error was a stack overflow
    // raiseerror is false, so an error inside the handler is not reported again. The failure
    // result of call is ignored.
    call(handler, base, 2, out, false);
    inErrorHandler = was;
    top = base;
    // lastError is restored after the handler runs, because the handler's own call may have
    // replaced it.
    lastError = err;
    errorReported = true;
}

// ---------- outers ----------

Outer *VM::findOuter(int32_t stackIdx)
{
    // openOuters is sorted by stack index, highest first. The walk stops at the first outer below
    // stackIdx. From 9, 5, 2, asking for 5 returns the existing outer and asking for 7 inserts one
    // between 9 and 5.
    Outer **pp = &openOuters;
    while (*pp && (*pp)->stackIdx >= stackIdx) {
        if ((*pp)->stackIdx == stackIdx) return *pp;
        pp = &(*pp)->nextOpen;
    }
    // A new outer is made only when none exists for the slot, so every closure capturing the same
    // local shares one outer.
    Outer *o = track(ss, new Outer());
    o->stackIdx = stackIdx;
    o->valptr = &stack[stackIdx];
    o->owner = this;
    // The new outer is linked in at the position the walk reached, which keeps the list in
    // descending order.
    o->nextOpen = *pp;
    *pp = o;
    return o;
}

void VM::closeOuters(int32_t fromIdx)
{
    // The list is in descending order, so every outer at or above fromIdx is at its head.
    while (openOuters && openOuters->stackIdx >= fromIdx) {
        Outer *o = openOuters;
        // The current value is copied into the outer, and valptr now points there. Closures keep
        // reading and writing this copy after the slot is reused.
        o->closed = *o->valptr;
        o->valptr = &o->closed;
        o->stackIdx = -1;
        // A stack index of -1 marks the outer as closed.
        openOuters = o->nextOpen;
        o->nextOpen = nullptr;
    }
}

Value VM::derefEnv(const Value &env) const
{
    // An environment held as a weak reference gives its target, so binding a closure to an object
    // does not keep that object alive.
    if (env.type == OT_WEAKREF) return env.wr->target;
    return env;
}

// An identifier that is no local: a slot of `this` as indexing finds it (delegates, _get and
// the type's built-in methods included), else the same lookup in the root table.
bool VM::getEnv(const Closure *c, Value self, Value key, Value &out)
{
    return get(self, key, out) || get(rootOf(c), key, out);
}

// An assignment to a name that is no local: to a slot of `this` as assignment to it does
// (values that take no slots refuse), else to an existing slot of the root table.
void VM::setEnv(const Closure *c, Value self, Value key, Value val)
{
    if (set(self, key, val)) return;
    // A set that fails on a value which can take slots falls through to the root table. Only for a
    // this that cannot take slots does the error name the type.
    if (!assignable(self.type)) raise("trying to set '%s'", typeName(self.type));
    Value root = rootOf(c);
    // The false argument keeps the root table from gaining a new slot: only existing ones are
    // assigned, and anything else raises with the key.
    if (root.type == OT_TABLE && root.t->set(key, val, false)) return;
    raiseIndex(key);
}

// ---------- calls ----------

// The line a call event reports: where the body's first line event is (code compiled with
// debug info), else where the function starts.
static SQInteger callLine(const FuncProto *p)
{
    for (const Instr &i : p->code)
        if (i.op == OP_LINE) return i.arg;
    return p->firstLine > 0 ? p->firstLine : p->lineAt(0);
}

bool VM::enterClosure(Closure *c, int32_t base, int32_t nargs, int32_t target, uint8_t flags)
{
    FuncProto *p = c->proto;
    // The cheap comparison runs on every call, and checkFrameLimit applies the full bound only
    // past kMaxFrames.
    if (int32_t(frames.size()) >= kMaxFrames) checkFrameLimit();
    int32_t np = p->nparams;
    // Room is reserved for the function's registers plus kNativeSlack, so a native called from it
    // can push a few values without reserving.
    reserveStack(base + p->stackSize + kNativeSlack);
    if (nargs != np) {
        if (nargs < np) {
            int32_t missing = np - nargs;
            // Only the last ndefaults parameters have defaults. A call short by more than that
            // raises.
            if (missing > p->ndefaults) raise("wrong number of parameters");
            for (int32_t i = 0; i < missing; ++i)
                stack[base + nargs + i] = c->defaults[size_t(p->ndefaults - missing + i)];
            nargs = np;
        } else if (!p->varargs) {
            raise("wrong number of parameters");
        }
    }
    int32_t used = np;
    if (p->varargs) {
        // Arguments past nparams are gathered into a new array stored in slot base + np. With np 2
        // and 5 arguments, slots 2 to 4 become a 3-item array in slot 2. A call with too few
        // arguments gets an empty array.
        Array *va = newArray(ss, nargs - np);
        for (int32_t i = np; i < nargs; ++i) va->items[size_t(i - np)] = stack[base + i];
        stack[base + np] = Value::object(va);
        used = np + 1;
    }
    // All registers above the parameters start as null, so stale values from earlier calls are not
    // seen.
    for (int32_t i = used; i < p->stackSize; ++i) stack[base + i] = Value();
    // A closure with a bound environment gets that environment as this, replacing what the caller
    // passed.
    if (!c->env.isNull()) stack[base] = derefEnv(c->env);
    // Calling a generator function runs none of its code. The prepared registers are saved in a
    // new Generator, which is the call's result, and false tells the caller that no frame was
    // pushed.
    if (p->generator) {
        Generator *g = track(ss, new Generator(c));
        g->saved.assign(stack + base, stack + base + p->stackSize);
        storeResult(target, Value::object(g));
        return false;
    }
    // The frame's top is base + stackSize. Its ip starts at the function's first instruction.
    frames.push_back(CallInfo{c, nullptr, p->code.data(), base, base + p->stackSize, target, 0, flags, nullptr});
    stackbase = base;
    top = base + p->stackSize;
    // The call event goes to the hook only while hooked is set.
    if (hooked) debugEvent('c', p, callLine(p));
    return true;
}

void VM::debugEvent(SQInteger type, const FuncProto *p, SQInteger line)
{
    // inHook keeps the hook's own code from raising further events.
    if (inHook) return;
    const char *src = p->source ? p->source->data : "unknown";
    const char *name = p->name ? p->name->data : "unknown";
    int32_t savedTop = top, savedBase = stackbase;
    inHook = true;
    // A native hook gets plain strings. top and stackbase are restored after it, in case it pushed
    // values.
    if (nativeDebugHook) {
        nativeDebugHook(handleOf(this), type, src, line, name);
        top = savedTop;
        stackbase = savedBase;
        inHook = false;
        return;
    }
    Value fn = debugHook;
    int32_t base = top;
    // The script hook is called with the root table as this, plus the event type, source, line and
    // name.
    ensure(5 + kNativeSlack);
    push(roottable);
    push(Value::integer(type));
    push(strValue(ss, src));
    push(Value::integer(line));
    push(Value::object(p->name)); // null for a function without a name
    Value out;
    // An error inside the hook, or a hook that cannot be called, is dropped: the traced code goes on.
    call(fn, base, 5, out, false);
    top = savedTop;
    stackbase = savedBase;
    inHook = false;
}

// Every type the mask allows, by its typeof name, as "integer|float".
static std::string typemaskText(SQInteger mask)
{
    std::string out;
    // Each set bit among the low 18 names the type whose raw value is that bit, matching how
    // callNative tests a mask with _RAW_TYPE.
    for (int bit = 0; bit < 18; ++bit) {
        if (!(mask & (SQInteger(1) << bit))) continue;
        if (!out.empty()) out += '|';
        out += typeName(SQObjectType(1u << bit));
    }
    return out;
}

void VM::callNative(NativeClosure *nc, int32_t base, int32_t nargs, int32_t target, bool &suspended)
{
    // The nesting bound gets 8 extra levels while the error handler runs. The count over all
    // threads is kept in the shared state.
    if (nestedCalls >= kMaxNested + (inErrorHandler ? 8 : 0) || ss->cDepth >= kMaxCDepth) raise("Native stack overflow");
    if (int32_t(frames.size()) >= kMaxFrames) checkFrameLimit();
    if (nc->nparamscheck != 0) {
        // A positive check needs exactly that many arguments, counting this. A negative one is a
        // minimum: -2 requires at least 2.
        if ((nc->nparamscheck > 0 && nargs != nc->nparamscheck) || (nc->nparamscheck < 0 && nargs < -nc->nparamscheck))
            raise("wrong number of parameters");
    }
    // Only arguments that were passed are type-checked. Parameter 0 is this, so in error messages
    // "parameter 1" is the first argument after it.
    for (size_t i = 0; i < nc->typecheck.size() && int32_t(i) < nargs; ++i) {
        SQInteger mask = nc->typecheck[i];
        // A mask of -1 lets any type through.
        if (mask == -1) continue;
        const Value &a = stack[base + int32_t(i)];
        if (!(mask & SQInteger(_RAW_TYPE(uint32_t(a.type)))))
            raise("parameter %d has an invalid type '%s' ; expected: '%s'", int(i), typeName(a.type), typemaskText(mask).c_str());
    }
    // This is checked before the environment replaces this, so the receiver's type is tested as
    // the caller passed it.
    if (!nc->env.isNull()) stack[base] = derefEnv(nc->env);
    int32_t nouters = int32_t(nc->outers.size());
    // The native's outer values are copied above its arguments, and the frame's top covers both.
    reserveStack(base + nargs + nouters + kNativeSlack);
    for (int32_t i = 0; i < nouters; ++i) stack[base + nargs + i] = nc->outers[size_t(i)];
    int32_t savedTop = top, savedBase = stackbase;
    frames.push_back(CallInfo{nullptr, nc, nullptr, base, base + nargs + nouters, target, 0, 0, nullptr});
    // The frame is remembered by position, because the native may push and pop frames of its own.
    size_t myFrame = frames.size() - 1;
    stackbase = base;
    top = base + nargs + nouters;
    ++nestedCalls;
    ++ss->cDepth;
    SQInteger r;
    // The counters, frames and registers are restored on every exit. Otherwise an error would
    // leave nestedCalls and cDepth raised for the rest of the thread.
    try {
        try {
            r = nc->fn(handleOf(this));
        } catch (const std::bad_alloc &) {
            raise("out of memory");
        }
    } catch (ScriptError &) {
        --nestedCalls;
        --ss->cDepth;
        frames.resize(myFrame);
        stackbase = savedBase;
        top = savedTop;
        throw;
    }
    --nestedCalls;
    --ss->cDepth;
    Value result;
    // The result is read before top is restored: a positive return takes the native's last pushed
    // value.
    if (r > 0 && top > base) result = stack[top - 1];
    frames.resize(myFrame);
    stackbase = savedBase;
    top = savedTop;
    if (r == SQ_SUSPEND_FLAG) {
        // Suspension is only allowed when this native was called from the single outermost run of
        // the interpreter, because wakeup can resume only those frames.
        if (executeDepth != 1) raise("cannot suspend through native calls/metamethods");
        suspendTarget = target;
        suspended = true;
        return;
    }
    // A negative return is a failure whose message the native has already placed in lastError. It
    // is not marked reported, so execute() can report it.
    if (r < 0) {
        errorReported = false;
        throw ScriptError();
    }
    // A native that returns 0 stores null as its result.
    storeResult(target, result);
}

void VM::callOther(const Value &fnIn, int32_t base, int32_t nargs, int32_t target, bool &suspended)
{
    Value fn = fnIn;
    switch (fn.type) {
    case OT_NATIVECLOSURE: callNative(fn.nc, base, nargs, target, suspended); return;
    case OT_CLASS: {
        // The new instance replaces the class in the this slot, so the constructor runs with the
        // instance as this.
        Instance *ins = createInstance(fn.cls);
        Value iv = Value::object(ins);
        stack[base] = iv;
        Value ctor = fn.cls->constructor;
        if (ctor.type == OT_CLOSURE || ctor.type == OT_NATIVECLOSURE) {
            Value dummy;
            callThrow(ctor, base, nargs, dummy);
        }
        // The result is always the instance, whatever the constructor returns.
        storeResult(target, iv);
        return;
    }
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
        Value mm;
        if (getMeta(fn, MT_CALL, mm)) {
            // _call receives the original `this` and the arguments after the object itself.
            reserveStack(base + nargs + 1 + kNativeSlack);
            // The arguments move up one slot and the object goes under them: obj(a, b), with this,
            // a and b, becomes obj, this, a, b, making 4 arguments.
            for (int32_t i = nargs; i > 0; --i) stack[base + i] = stack[base + i - 1];
            stack[base] = fn;
            int32_t savedTop = top;
            // top is raised to cover the shifted last argument, so nothing pushed afterwards
            // overwrites it.
            if (top < base + nargs + 1) top = base + nargs + 1;
            Value out;
            callThrow(mm, base, nargs + 1, out);
            top = savedTop;
            storeResult(target, out);
            return;
        }
        break;
    }
    default: break;
    }
    raise("attempt to call '%s'", typeName(fn.type));
}

bool VM::call(const Value &fnIn, int32_t base, int32_t nargs, Value &out, bool raiseerror)
{
    // The function is copied, because fnIn may refer to a stack slot that the call overwrites or
    // moves.
    Value fn = fnIn;
    int32_t savedTop = top, savedBase = stackbase;
    // The frame and trap counts are saved so an error can cut both back to what they were before
    // the call.
    size_t nframes = frames.size();
    size_t ntraps = traps.size();
    // top is raised to cover the arguments, so values pushed during the call land above them.
    if (top < base + nargs) top = base + nargs;
    bool ok = true;
    bool suspended = false;
    ++nestedCalls;
    try {
        // an allocation that cannot be satisfied fails the call like any script error
        try {
            // The check runs after the increment, so with kMaxNested at 100, the 101st nested call
            // fails.
            if (nestedCalls > kMaxNested + (inErrorHandler ? 8 : 0)) raise("Native stack overflow");
            if (fn.type == OT_CLOSURE) {
                // FRAME_BOUNDARY makes the callee's return or yield leave run() here, instead of
                // going on into the native caller's frame.
                if (enterClosure(fn.c, base, nargs, -1, FRAME_BOUNDARY)) {
                    RunResult r = execute(frames.size() - 1, raiseerror, ok);
                    suspended = r == RunResult::Suspended;
                }
                // With target -1 the result comes back through retval. This is also where a
                // generator function delivers its new generator.
                out = retval;
            } else {
                callOther(fn, base, nargs, -1, suspended);
                out = retval;
            }
        } catch (const std::bad_alloc &) {
            raise("out of memory");
        }
    } catch (ScriptError &) {
        // An error before the callee ran (its arguments, a native's own error) is not reported:
        // only script code that fails reports, in execute().
        ok = false;
        while (frames.size() > nframes) frames.pop_back();
        traps.resize(ntraps);
    }
    --nestedCalls;
    if (suspended) {
        // On suspension, top and stackbase are not restored. They are kept for wakeup, which
        // restores them when the suspended code finishes.
        suspendHostTop = base;
        suspendHostBase = savedBase;
        out = suspendValue;
        return true;
    }
    top = savedTop;
    stackbase = savedBase;
    return ok;
}

void VM::callThrow(const Value &fn, int32_t base, int32_t nargs, Value &out)
{
    // A failure raises again, through rethrow, with the error left in lastError.
    if (!call(fn, base, nargs, out, false)) rethrow();
}

Value VM::callMeta(Value fn, Value self, int nargs, Value a1, Value a2, Value a3)
{
    // The metamethod's arguments go above the current top: self first, then up to three values, so
    // nargs counts the values after self.
    int32_t base = top;
    ensure(nargs + 1 + kNativeSlack);
    push(self);
    if (nargs > 0) push(a1);
    if (nargs > 1) push(a2);
    if (nargs > 2) push(a3);
    Value out;
    bool ok = call(fn, base, nargs + 1, out, false);
    // top is cut back before a failure is raised again, so the pushed arguments never stay on the
    // stack.
    top = base;
    if (!ok) rethrow();
    return out;
}

// Puts a suspended generator's frame back on top of the stack, its traps in place; `target`
// receives what it yields or returns (see FRAME_FOREACH for foreach).
void VM::enterGenerator(Generator *g, int32_t target, uint8_t flags)
{
    // Only a suspended generator can be entered. A generator that is running or finished raises.
    if (g->state == GEN_DEAD) raise("resuming dead generator");
    if (g->state == GEN_RUNNING) raise("resuming active generator");
    if (int32_t(frames.size()) >= kMaxFrames) checkFrameLimit();
    // The saved registers are copied to the current top, so a generator may resume at a different
    // stack position each time.
    int32_t base = top;
    int32_t size = int32_t(g->saved.size());
    reserveStack(base + size + kNativeSlack);
    for (int32_t i = 0; i < size; ++i) stack[base + i] = g->saved[size_t(i)];
    FuncProto *p = g->closure->proto;
    // The frame continues at the saved pc, and ntraps counts the traps that are restored just
    // below.
    frames.push_back(CallInfo{g->closure, nullptr, p->code.data() + g->pc, base, base + size, target,
                              int32_t(g->traps.size()), uint8_t(flags | FRAME_GENERATOR), g});
    int32_t fi = int32_t(frames.size()) - 1;
    // The saved traps are pointed at the new frame's index, which differs from where they were
    // saved.
    for (Trap t : g->traps) {
        t.frame = fi;
        traps.push_back(t);
    }
    g->traps.clear();
    g->state = GEN_RUNNING;
    stackbase = base;
    top = base + size;
}

// Resumes a generator from native code: the interpreter loop runs it until it yields or ends.
bool VM::resumeGenerator(Generator *g, Value &out)
{
    // The bound is checked before any frame is pushed, so a resume that is refused leaves the
    // stack unchanged.
    if (nestedCalls >= kMaxNested) raise("Native stack overflow");
    int32_t savedTop = top, savedBase = stackbase;
    enterGenerator(g, -1, FRAME_BOUNDARY);
    bool ok = true;
    ++nestedCalls;
    // FRAME_BOUNDARY makes the generator's yield or return end this run of the loop.
    execute(frames.size() - 1, false, ok);
    --nestedCalls;
    top = savedTop;
    stackbase = savedBase;
    // A failure raises as ScriptError with the generator's error still in lastError, so a native
    // resuming it fails in turn.
    if (!ok) throw ScriptError();
    out = retval;
    return true;
}

SQInteger VM::suspend(const Value &v)
{
    // The native returns SQ_SUSPEND_FLAG, and callNative turns that into a suspension of the
    // thread.
    suspendValue = v;
    return SQ_SUSPEND_FLAG;
}

RunResult VM::execute(size_t boundary, bool raiseerror, bool &ok)
{
    // The check comes before the counters are raised, so a run refused here changes nothing except
    // the frames it unwinds.
    if (ss->cDepth >= kMaxCDepth) {
        // Each nested run of the loop costs C stack, on whichever thread: the callee fails
        // before it starts.
        lastError = strValue(ss, "Native stack overflow");
        errorReported = false;
        unwindFrames(boundary);
        ok = false;
        return RunResult::Returned;
    }
    ++executeDepth;
    ++ss->cDepth;
    for (;;) {
        try {
            // A pending error is thrown inside the try, so it takes the same report, catch and
            // unwind path as one raised by run.
            if (pendingThrow) {
                pendingThrow = false;
                throw ScriptError();
            }
            RunResult r = run(boundary);
            --executeDepth;
            --ss->cDepth;
            ok = true;
            // A suspended run saves its boundary and raiseerror so that wakeup can continue it the
            // same way.
            if (r == RunResult::Suspended) {
                state = SQ_VMSTATE_SUSPENDED;
                suspendBoundary = int32_t(boundary);
                suspendRaiseError = raiseerror;
            }
            return r;
        } catch (ScriptError &) {
            // Every error leaving a reporting call is reported there, also when a try further out
            // catches it (so nested reporting calls each report it); with notifyAll, every error
            // once, where it is raised, caught or not.
            if (raiseerror && ss->notifyAll && !errorReported) callErrorHandler();
            // A trap was found within this run, and run() starts again at its catch code.
            if (unwindToTrap(boundary)) continue;
            // Without notifyAll, an error is reported only once no try in this run catches it.
            if (raiseerror && !ss->notifyAll) callErrorHandler();
            // Frames above the boundary are removed; the frame at the boundary index and those
            // below it stay for the caller.
            unwindFrames(boundary);
            --executeDepth;
            --ss->cDepth;
            ok = false;
            return RunResult::Returned;
        }
    }
}

bool VM::wakeup(bool raiseerror)
{
    bool ok = true;
    state = SQ_VMSTATE_RUNNING;
    // The boundary saved at suspension marks which frames this resumed run owns.
    size_t boundary = size_t(suspendBoundary);
    ++nestedCalls;
    RunResult r = execute(boundary, raiseerror, ok);
    --nestedCalls;
    if (r == RunResult::Suspended) {
        retval = suspendValue;
        return true;
    }
    // The host's stack top and base, kept by call() at suspension, are restored once the resumed
    // code has finished.
    state = SQ_VMSTATE_IDLE;
    top = suspendHostTop;
    stackbase = suspendHostBase;
    return ok;
}

bool VM::unwindToTrap(size_t boundary)
{
    if (traps.empty()) return false;
    // A spent step budget ends the run: a script must not catch its way past it. Catching is
    // costly work, so it draws on the budget like a stretch of instructions.
    if (ss->stepLimit && (ss->steps += 64) > ss->stepLimit) return false;
    Trap t = traps.back();
    // A trap in a frame below the boundary belongs to an outer run of the loop, so the error
    // leaves this run and is caught there.
    if (t.frame < int32_t(boundary)) return false;
    // The frames above the trap's frame are popped with their outers closed and generators killed.
    // They hold no traps, since the last trap belongs to t.frame.
    while (int32_t(frames.size()) - 1 > t.frame) {
        CallInfo &ci = frames.back();
        closeOuters(ci.base);
        if (ci.gen) ci.gen->state = GEN_DEAD;
        frames.pop_back();
    }
    traps.pop_back();
    CallInfo &ci = frames.back();
    --ci.ntraps;
    // Outers over the try block's locals, from the catch register up, are closed before the catch
    // register is overwritten.
    closeOuters(ci.base + t.catchReg);
    stack[ci.base + t.catchReg] = lastError;
    // The catch code starts at the trap's saved pc, and registers are restored to the frame's full
    // window.
    ci.ip = ci.closure->proto->code.data() + t.catchPc;
    stackbase = ci.base;
    top = ci.top;
    return true;
}

void VM::unwindFrames(size_t boundary)
{
    while (frames.size() > boundary) {
        CallInfo &ci = frames.back();
        closeOuters(ci.base);
        if (ci.gen) ci.gen->state = GEN_DEAD;
        // Each frame's own traps are dropped together with it, which keeps the trap stack matched
        // to the frames.
        traps.resize(traps.size() - size_t(ci.ntraps));
        frames.pop_back();
    }
}

// ---------- foreach ----------

void VM::doForeach(Value *r, const Instr &ins, const Instr *&ip)
{
    // The loop's registers: a holds the container, a + 1 the position, a + 2 the key and a + 3 the
    // value. ins.arg jumps past the loop when it is done.
    Value cont = r[ins.a];
    Value it = r[ins.a + 1];
    // Compiled code keeps a position it wrote itself here; anything else (loaded bytecode can
    // store any value in the slot) starts from the beginning.
    SQInteger pos = it.type == OT_INTEGER && it.i > 0 ? it.i : 0;
    switch (cont.type) {
    case OT_ARRAY: {
        SQInteger idx = pos;
        // The array's size is read afresh on every step, so items removed during the loop end it
        // early.
        if (size_t(idx) >= cont.a->items.size()) {
            ip += ins.arg;
            return;
        }
        // The position is the next index, so the key is idx and the stored position is idx + 1.
        r[ins.a + 2] = Value::integer(idx);
        r[ins.a + 3] = cont.a->items[size_t(idx)];
        r[ins.a + 1] = Value::integer(idx + 1);
        if (r[ins.a + 3].type == OT_WEAKREF) r[ins.a + 3] = derefWeak(r[ins.a + 3].wr);
        return;
    }
    case OT_TABLE: {
        // next gives a node index, or a negative value when no node is left. Storing n + 1
        // continues after that node.
        int32_t n = cont.t->next(int32_t(pos));
        if (n < 0) {
            ip += ins.arg;
            return;
        }
        r[ins.a + 2] = cont.t->nodes[n].key;
        r[ins.a + 3] = cont.t->nodes[n].val;
        r[ins.a + 1] = Value::integer(n + 1);
        if (r[ins.a + 3].type == OT_WEAKREF) r[ins.a + 3] = derefWeak(r[ins.a + 3].wr);
        return;
    }
    case OT_STRING: {
        SQInteger idx = pos;
        // The string loop ends once the position reaches the length in bytes.
        if (idx >= cont.s->len) {
            ip += ins.arg;
            return;
        }
        r[ins.a + 2] = Value::integer(idx);
        // Each byte is read as a signed char, so a byte of 0xE9 gives -23 on the usual 8-bit char.
        r[ins.a + 3] = Value::integer(SQInteger(static_cast<signed char>(cont.s->data[idx])));
        r[ins.a + 1] = Value::integer(idx + 1);
        return;
    }
    case OT_CLASS:
    case OT_INSTANCE: {
        Class *c = cont.type == OT_CLASS ? cont.cls : cont.ins->cls;
        if (cont.type == OT_INSTANCE) {
            if (c->mm[MT_NEXTI].isNull()) raise("_nexti failed"); // an instance iterates only by its _nexti
            // _nexti gets the previous key, which is the position register. It is null on the
            // first step, and a null result ends the loop.
            Value nk = callMeta(c->mm[MT_NEXTI], cont, 1, it);
            Value *rr = stack + frames.back().base;
            if (nk.isNull()) {
                ip += ins.arg;
                return;
            }
            Value v;
            getOrRaise(cont, nk, v);
            // Registers are re-derived from the stack, because the _nexti call and the lookup may
            // have moved the stack.
            rr = stack + frames.back().base;
            // For an instance, the key returned by _nexti doubles as the position.
            rr[ins.a + 1] = nk;
            rr[ins.a + 2] = nk;
            rr[ins.a + 3] = v;
            return;
        }
        int32_t n = c->members->next(int32_t(pos));
        if (n < 0) {
            ip += ins.arg;
            return;
        }
        const Table::Node &nd = c->members->nodes[n];
        // Each member value is a handle. An odd handle indexes fields and an even one indexes
        // methods, both at h >> 1: 5 is fields[2] and 4 is methods[2].
        SQInteger h = nd.val.i;
        Value v;
        if (h & 1) v = c->fields[size_t(h >> 1)].val;
        else v = c->methods[size_t(h >> 1)].val;
        r[ins.a + 2] = nd.key;
        r[ins.a + 3] = v;
        r[ins.a + 1] = Value::integer(n + 1);
        return;
    }
    default: raise("cannot iterate %s", typeName(cont.type));
    }
}

// ---------- the interpreter ----------

static inline SQInteger wrapAdd(SQInteger a, SQInteger b) { return SQInteger(uint32_t(a) + uint32_t(b)); }
// Like wrapAdd, the arithmetic is done in uint32_t, so overflow wraps modulo 2^32 instead of being
// undefined, and the result is converted back.
static inline SQInteger wrapSub(SQInteger a, SQInteger b) { return SQInteger(uint32_t(a) - uint32_t(b)); }
static inline SQInteger wrapMul(SQInteger a, SQInteger b) { return SQInteger(uint32_t(a) * uint32_t(b)); }

// The integer operators that cannot fail; false for division and modulo, which check for zero.
static inline bool intArith(int op, SQInteger x, SQInteger y, SQInteger &v)
{
    // DIV and MOD have no case here, so callers always send them down the slow arithmetic path.
    switch (op) {
    case OP_ADD: v = wrapAdd(x, y); return true;
    case OP_SUB: v = wrapSub(x, y); return true;
    case OP_MUL: v = wrapMul(x, y); return true;
    case OP_BAND: v = x & y; return true;
    case OP_BOR: v = x | y; return true;
    case OP_BXOR: v = x ^ y; return true;
    // The shift count is masked to 0..31, so a shift by 33 shifts by 1, and a negative count is
    // masked in the same way.
    case OP_SHL: v = SQInteger(uint32_t(x) << (uint32_t(y) & 31)); return true;
    // >> on the signed value keeps the sign for SHR, while USHR shifts the unsigned bits in zeros.
    case OP_SHR: v = x >> (uint32_t(y) & 31); return true;
    case OP_USHR: v = SQInteger(uint32_t(x) >> (uint32_t(y) & 31)); return true;
    default: return false;
    }
}

// A class member handle (see Class::members) read from an instance.
static inline const Value &memberOf(const Instance *ins, SQInteger h)
{
    // An odd handle reads the instance's own value at h >> 1. An even handle reads the class's
    // method at h >> 1, which all instances share.
    return (h & 1) ? ins->values[size_t(h >> 1)] : ins->cls->methods[size_t(h >> 1)].val;
}

static inline bool intCompare(int op, SQInteger x, SQInteger y)
{
    switch (op) {
    case OP_LT: return x < y;
    case OP_LE: return x <= y;
    case OP_GT: return x > y;
    case OP_GE: return x >= y;
    case OP_EQ: return x == y;
    // Every opcode other than the first five, in practice OP_NE, falls to inequality.
    default: return x != y;
    }
}

// The top frames are executed until a FRAME_BOUNDARY frame returns or yields or a call suspends.
// An error leaves as ScriptError after the failing ip is stored. boundary itself is only used by
// execute.
RunResult VM::run(size_t boundary)
{
    CallInfo *ci;
    Closure *cl;
    const Value *K;
    Value *R;
    const Instr *ip;
// SQ_RELOAD re-reads the frame, closure, literals, registers and ip after the top frame changes
// through a call, return, resume or yield.
#define SQ_RELOAD()                                                                                        \
    do {                                                                                                   \
        ci = &frames.back();                                                                               \
        cl = ci->closure;                                                                                  \
        K = cl->proto->literals.data();                                                                    \
        R = stack + ci->base;                                                                              \
        ip = ci->ip;                                                                                       \
    } while (0)
    // After anything that can run script code or grow the stack.
#define SQ_SYNC()                                                                                          \
    do {                                                                                                   \
        ci = &frames.back();                                                                               \
        R = stack + ci->base;                                                                              \
    } while (0)
    // Slots holding weak references read as the referenced object.
#define SQ_DEREF(v)                                                                                        \
    do {                                                                                                   \
        if ((v).type == OT_WEAKREF) {                                                                      \
            ci->ip = ip;                                                                                   \
            (v) = derefWeak((v).wr);                                                                       \
        }                                                                                                  \
    } while (0)
    // Loads a slot's value into R[a], a weak reference read as its object.
#define SQ_LOADREF(val)                                                                                    \
    do {                                                                                                   \
        R[ins.a] = (val);                                                                                  \
        SQ_DEREF(R[ins.a]);                                                                                \
    } while (0)
    // Any lookup the fast paths do not cover: delegates, metamethods, default delegates, errors.
#define SQ_GET_SLOW(o, k)                                                                                  \
    do {                                                                                                   \
        ci->ip = ip;                                                                                       \
        Value tmp_;                                                                                        \
        getOrRaise((o), (k), tmp_);                                                                        \
        SQ_SYNC();                                                                                         \
        R[ins.a] = tmp_;                                                                                   \
    } while (0)
    // Integer result into R[a], computed before the slot is touched (an operand may be R[a]).
#define SQ_SET_INT(expr)                                                                                   \
    do {                                                                                                   \
        SQInteger v_ = (expr);                                                                             \
        R[ins.a].type = OT_INTEGER;                                                                        \
        R[ins.a].i = v_;                                                                                   \
    } while (0)
    // Operands that are not both numbers: metamethods, string concatenation and the errors.
#define SQ_ARITH_SLOW(op, a, b)                                                                            \
    do {                                                                                                   \
        ci->ip = ip;                                                                                       \
        Value tmp_;                                                                                        \
        arith((op), (a), (b), tmp_);                                                                       \
        SQ_SYNC();                                                                                         \
        R[ins.a] = tmp_;                                                                                   \
    } while (0)
// Two integers use the wrapping integer operation. Any mix of numbers uses float arithmetic, so 1
// + 0.5 gives 1.5. Anything else goes to arith.
#define SQ_ARITH_CASE(opc, intop, fop)                                                                     \
    case opc: {                                                                                            \
        const Value &a = R[ins.b];                                                                         \
        const Value &b = R[ins.c];                                                                         \
        if (a.type == OT_INTEGER && b.type == OT_INTEGER) SQ_SET_INT(intop(a.i, b.i));                     \
        else if (a.isNumeric() && b.isNumeric()) R[ins.a] = Value::number(a.toFloat() fop b.toFloat());    \
        else SQ_ARITH_SLOW(opc, a, b);                                                                     \
        break;                                                                                             \
    }
    // The bitwise operators, each its own case: a shared case switching on the operator again
    // costs bit-twiddling loops a second indirect jump per instruction.
#define SQ_BIT_CASE(opc, expr)                                                                             \
    case opc: {                                                                                            \
        const Value &a = R[ins.b];                                                                         \
        const Value &b = R[ins.c];                                                                         \
        if (a.type == OT_INTEGER && b.type == OT_INTEGER) {                                                \
            SQInteger x = a.i, y = b.i;                                                                    \
            SQ_SET_INT(expr);                                                                              \
        } else {                                                                                           \
            SQ_ARITH_SLOW(opc, a, b);                                                                      \
        }                                                                                                  \
        break;                                                                                             \
    }
    // The same with an immediate operand; the slow path maps back to the register form.
#define SQ_BITI_CASE(opc, expr)                                                                            \
    case opc: {                                                                                            \
        const Value &a = R[ins.b];                                                                         \
        if (a.type == OT_INTEGER) {                                                                        \
            SQInteger x = a.i, y = ins.arg;                                                                \
            SQ_SET_INT(expr);                                                                              \
        } else {                                                                                           \
            SQ_ARITH_SLOW(OP_BAND + (opc - OP_BANDI), a, Value::integer(ins.arg));                         \
        }                                                                                                  \
        break;                                                                                             \
    }
    // ci, cl, K, R and ip are kept in locals for speed, so they must be reloaded whenever the
    // frame or the stack changes.
    SQ_RELOAD();
    try {
        for (;;) {
            // The instruction is copied and ip advanced before it runs. Jumps are therefore
            // relative to the next instruction, and a saved ci->ip resumes after the current one.
            const Instr ins = *ip++;
            switch (ins.op) {
            case OP_LOADK: R[ins.a] = K[ins.arg]; break;
            case OP_LOADINT:
                R[ins.a].type = OT_INTEGER;
                R[ins.a].i = ins.arg;
                break;
            case OP_LOADFLOAT: {
                SQFloat f;
                // The argument's first 4 bytes hold the float's bit pattern, and memcpy reads them
                // without an aliasing cast.
                std::memcpy(&f, &ins.arg, 4);
                R[ins.a] = Value::number(f);
                break;
            }
            case OP_LOADNULL:
                // b consecutive registers, starting at a, are cleared.
                for (int i = 0; i < ins.b; ++i) R[ins.a + i] = Value();
                break;
            case OP_LOADBOOL: R[ins.a] = Value::boolean(ins.b != 0); break;
            case OP_LOADROOT: R[ins.a] = rootOf(cl); break;
            case OP_MOVE: R[ins.a] = R[ins.b]; break;
            // valptr points at the stack slot while the outer is open and at its own copy once it
            // is closed, so both cases read the same way.
            case OP_GETOUTER: R[ins.a] = *cl->outers[size_t(ins.arg)]->valptr; break;
            case OP_SETOUTER: *cl->outers[size_t(ins.arg)]->valptr = R[ins.a]; break;
            case OP_NEWTABLE: R[ins.a] = Value::object(newTable(ss, uint32_t(ins.arg))); break;
            case OP_NEWARRAY: {
                Array *a = newArray(ss);
                // arg is only a capacity hint; the array starts empty and OP_APPEND fills it.
                if (ins.arg > 0) a->items.reserve(size_t(ins.arg));
                R[ins.a] = Value::object(a);
                break;
            }
            case OP_APPEND:
                // loaded bytecode may aim it at anything
                if (R[ins.a].type != OT_ARRAY) {
                    ci->ip = ip;
                    raise("appending to a %s", typeName(R[ins.a].type));
                }
                R[ins.a].a->items.push_back(R[ins.b]);
                break;
            case OP_NEWSLOT:
                ci->ip = ip;
                newSlot(R[ins.a], R[ins.b], R[ins.c], false);
                SQ_SYNC();
                break;
            case OP_NEWSLOTA: {
                ci->ip = ip;
                // The low 8 bits give the attribute register, with 0xFF meaning none, and bit 8
                // marks a static member: 0x103 takes its attributes from R[3] and is static.
                int ar = ins.arg & 0xFF;
                Value attrs = ar == 0xFF ? Value() : R[ar];
                bool isStatic = (ins.arg & 0x100) != 0;
                // Classes go through classNewSlot so attributes and the static flag are kept.
                // Other targets ignore the attributes.
                if (R[ins.a].type == OT_CLASS) classNewSlot(R[ins.a].cls, R[ins.b], R[ins.c], attrs, isStatic);
                else newSlot(R[ins.a], R[ins.b], R[ins.c], isStatic);
                SQ_SYNC();
                break;
            }
            case OP_GET: {
                const Value &o = R[ins.b];
                const Value &k = R[ins.c];
                // The size_t cast turns a negative index into a huge one, so -1 fails the bound
                // and takes the slow path.
                if (o.type == OT_ARRAY && k.type == OT_INTEGER && size_t(k.i) < o.a->items.size()) {
                    SQ_LOADREF(o.a->items[size_t(k.i)]);
                    break;
                }
                if (o.type == OT_TABLE) {
                    // A table hit is read directly. A miss goes to the slow path, which may still
                    // find the key through a delegate.
                    if (Value *v = o.t->find(k)) {
                        SQ_LOADREF(*v);
                        break;
                    }
                }
                SQ_GET_SLOW(o, k);
                break;
            }
            case OP_GETK: {
                const Value &o = R[ins.b];
                const Value &k = K[ins.arg];
                if (o.type == OT_TABLE) {
                    // Literal keys of GETK are strings, which lets findStr skip general hashing.
                    if (Value *v = o.t->findStr(k.s)) {
                        SQ_LOADREF(*v);
                        break;
                    }
                } else if (o.type == OT_INSTANCE) {
                    // An instance's named members are found through its class's member table, and
                    // memberOf picks the field or the method.
                    if (Value *h = o.ins->cls->members->findStr(k.s)) {
                        SQ_LOADREF(memberOf(o.ins, h->i));
                        break;
                    }
                }
                SQ_GET_SLOW(o, k);
                break;
            }
            case OP_GETENV: {
                const Value &k = K[ins.arg];
                // R[0] is the frame's this.
                const Value &self = R[0];
                if (self.type == OT_TABLE) {
                    if (Value *v = self.t->findStr(k.s)) {
                        SQ_LOADREF(*v);
                        break;
                    }
                } else if (self.type == OT_INSTANCE) {
                    if (Value *h = self.ins->cls->members->findStr(k.s)) {
                        SQ_LOADREF(memberOf(self.ins, h->i));
                        break;
                    }
                }
                ci->ip = ip;
                Value tmp;
                // A name found neither on this nor in the root table raises with the name.
                if (!getEnv(cl, self, k, tmp)) raiseIndex(k);
                SQ_SYNC();
                R[ins.a] = tmp;
                break;
            }
            case OP_SET: {
                const Value &o = R[ins.a];
                const Value &k = R[ins.b];
                // Only an array index already inside the array, or an existing table key, is
                // written in place. Every other store goes through setOrRaise.
                if (o.type == OT_ARRAY && k.type == OT_INTEGER && size_t(k.i) < o.a->items.size()) {
                    o.a->items[size_t(k.i)] = R[ins.c];
                    break;
                }
                if (o.type == OT_TABLE) {
                    if (Value *v = o.t->find(k)) {
                        *v = R[ins.c];
                        break;
                    }
                }
                ci->ip = ip;
                setOrRaise(o, k, R[ins.c]);
                SQ_SYNC();
                break;
            }
            case OP_SETK: {
                const Value &o = R[ins.a];
                const Value &k = K[ins.arg];
                if (o.type == OT_TABLE) {
                    if (Value *v = o.t->findStr(k.s)) {
                        *v = R[ins.b];
                        break;
                    }
                } else if (o.type == OT_INSTANCE) {
                    Value *h = o.ins->cls->members->findStr(k.s);
                    // Only field handles, which are odd, are stored in the instance directly. A
                    // store to a method name takes the slow path.
                    if (h && (h->i & 1)) {
                        o.ins->values[size_t(h->i >> 1)] = R[ins.b];
                        break;
                    }
                }
                ci->ip = ip;
                setOrRaise(o, k, R[ins.b]);
                SQ_SYNC();
                break;
            }
            case OP_SETENV: {
                const Value &k = K[ins.arg];
                // As in SETK, only an existing instance field of this is stored directly.
                if (R[0].type == OT_INSTANCE) {
                    Value *h = R[0].ins->cls->members->findStr(k.s);
                    if (h && (h->i & 1)) {
                        R[0].ins->values[size_t(h->i >> 1)] = R[ins.a];
                        break;
                    }
                }
                ci->ip = ip;
                setEnv(cl, R[0], k, R[ins.a]);
                SQ_SYNC();
                break;
            }
            // The local slot is created on this.
            case OP_NEWSLOTENV:
                ci->ip = ip;
                newSlot(R[0], K[ins.arg], R[ins.a], false);
                SQ_SYNC();
                break;
            case OP_DELETE: {
                ci->ip = ip;
                // The deleted value is kept in a local until the registers have been re-derived.
                Value v = deleteSlot(R[ins.b], R[ins.c]);
                SQ_SYNC();
                R[ins.a] = v;
                break;
            }
            case OP_PREPCALL:
            case OP_PREPCALLK: {
                // Both operands are copied, because the slow lookup may move the stack while R
                // still points at the old one.
                Value o = R[ins.b];
                Value k = ins.op == OP_PREPCALLK ? K[ins.arg] : R[ins.c];
                Value fn;
                bool found = false;
                if (o.type == OT_TABLE && k.type == OT_STRING) {
                    if (Value *v = o.t->findStr(k.s)) {
                        fn = *v;
                        found = true;
                    }
                } else if (o.type == OT_INSTANCE && k.type == OT_STRING) {
                    if (Value *h = o.ins->cls->members->findStr(k.s)) {
                        fn = memberOf(o.ins, h->i);
                        found = true;
                    }
                }
                if (!found) {
                    ci->ip = ip;
                    // PREPCALLK with c equal to 1 is a call to a bare name, so it looks it up as
                    // an identifier, falling back to the root table.
                    if (ins.op == OP_PREPCALLK && ins.c == 1) {
                        if (!getEnv(cl, o, k, fn)) raiseIndex(k);
                    } else {
                        getOrRaise(o, k, fn);
                    }
                    SQ_SYNC();
                }
                // A method held as a weak reference is called through its target.
                SQ_DEREF(fn);
                // The receiver goes in the register after the function, which is where OP_CALL
                // takes this.
                R[ins.a + 1] = o;
                R[ins.a] = fn;
                break;
            }
            SQ_ARITH_CASE(OP_ADD, wrapAdd, +)
            SQ_ARITH_CASE(OP_SUB, wrapSub, -)
            SQ_ARITH_CASE(OP_MUL, wrapMul, *)
            SQ_BIT_CASE(OP_BAND, x & y)
            SQ_BIT_CASE(OP_BOR, x | y)
            SQ_BIT_CASE(OP_BXOR, x ^ y)
            SQ_BIT_CASE(OP_SHL, SQInteger(uint32_t(x) << (uint32_t(y) & 31)))
            SQ_BIT_CASE(OP_SHR, x >> (uint32_t(y) & 31))
            SQ_BIT_CASE(OP_USHR, SQInteger(uint32_t(x) >> (uint32_t(y) & 31)))
            case OP_DIV:
            case OP_MOD: {
                const Value &a = R[ins.b];
                const Value &b = R[ins.c];
                SQInteger v;
                // intArith has no case for OP_DIV or OP_MOD, so both always go through arith,
                // whatever the operand types.
                if (a.type == OT_INTEGER && b.type == OT_INTEGER && intArith(ins.op, a.i, b.i, v)) SQ_SET_INT(v);
                else SQ_ARITH_SLOW(ins.op, a, b);
                break;
            }
            // c marks an immediate that came from a subtraction. Its slow path presents a
            // subtraction of the negated immediate, so x - 3 reaches _sub with 3.
            case OP_ADDI: {
                const Value &a = R[ins.b];
                if (a.type == OT_INTEGER) SQ_SET_INT(wrapAdd(a.i, ins.arg));
                else if (a.type == OT_FLOAT) R[ins.a] = Value::number(a.f + SQFloat(ins.arg));
                else if (ins.c) SQ_ARITH_SLOW(OP_SUB, a, Value::integer(SQInteger(0u - uint32_t(ins.arg))));
                else SQ_ARITH_SLOW(OP_ADD, a, Value::integer(ins.arg));
                break;
            }
            // Equality does no lookups that could fail, so no ip is saved and no sync is needed.
            case OP_EQ: R[ins.a] = Value::boolean(equals(R[ins.b], R[ins.c])); break;
            case OP_NE: R[ins.a] = Value::boolean(!equals(R[ins.b], R[ins.c])); break;
            case OP_LT:
            case OP_LE:
            case OP_GT:
            case OP_GE: {
                // Ordering may call metamethods, so the ip is saved and the registers are
                // re-derived afterwards.
                ci->ip = ip;
                bool r = compareOp(ins.op, R[ins.b], R[ins.c]);
                SQ_SYNC();
                R[ins.a] = Value::boolean(r);
                break;
            }
            case OP_CMP3: {
                ci->ip = ip;
                SQInteger r = compare(R[ins.b], R[ins.c]);
                SQ_SYNC();
                R[ins.a] = Value::integer(r);
                break;
            }
            // ins.a holds the comparison opcode, and the jump is taken when the comparison is
            // false.
            case OP_JCMP: {
                const Value &a = R[ins.b];
                const Value &b = R[ins.c];
                bool r;
                if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
                    r = intCompare(ins.a, a.i, b.i);
                } else if (ins.a == OP_EQ || ins.a == OP_NE) {
                    r = equals(a, b) == (ins.a == OP_EQ);
                } else {
                    ci->ip = ip;
                    r = compareOp(ins.a, a, b);
                    SQ_SYNC();
                }
                if (!r) ip += ins.arg;
                break;
            }
            case OP_UNM: {
                const Value &a = R[ins.b];
                if (a.type == OT_INTEGER) {
                    // Negation is done in unsigned arithmetic, so the most negative integer wraps
                    // to itself instead of being undefined.
                    R[ins.a] = Value::integer(SQInteger(0u - uint32_t(a.i)));
                } else if (a.type == OT_FLOAT) {
                    R[ins.a] = Value::number(-a.f);
                } else {
                    ci->ip = ip;
                    Value mm;
                    if (!getMeta(a, MT_UNM, mm)) raise("attempt to negate a %s", typeName(a.type));
                    Value v = callMeta(mm, a, 0);
                    SQ_SYNC();
                    R[ins.a] = v;
                }
                break;
            }
            case OP_NOT: R[ins.a] = Value::boolean(isFalse(R[ins.b])); break;
            case OP_BNOT:
                if (R[ins.b].type != OT_INTEGER) {
                    ci->ip = ip;
                    raise("attempt to perform a bitwise op on a %s", typeName(R[ins.b].type));
                }
                // ~ needs an integer; any other type raised just above.
                R[ins.a] = Value::integer(~R[ins.b].i);
                break;
            case OP_TYPEOF: {
                ci->ip = ip;
                Value v = typeOf(R[ins.b]);
                SQ_SYNC();
                R[ins.a] = v;
                break;
            }
            case OP_CLONE: {
                ci->ip = ip;
                Value v;
                cloneValue(R[ins.b], v);
                SQ_SYNC();
                R[ins.a] = v;
                break;
            }
            case OP_IN: {
                ci->ip = ip;
                Value dummy;
                bool r = get(R[ins.c], R[ins.b], dummy, GET_RAW); // own slots only
                SQ_SYNC();
                R[ins.a] = Value::boolean(r);
                break;
            }
            case OP_INSTANCEOF: {
                ci->ip = ip;
                // instanceOf runs no script code, so no sync follows.
                bool r = instanceOf(R[ins.b], R[ins.c]);
                R[ins.a] = Value::boolean(r);
                break;
            }
            case OP_JMP:
                // Only backward jumps, the ends of loops, check for garbage collection and the
                // step limit, so straight-line code pays nothing.
                ip += ins.arg;
                if (ins.arg < 0) {
                    // The frame's ip is stored before the collection runs.
                    if (ss->allocated > ss->gcThreshold) {
                        ci->ip = ip;
                        collectIfDue();
                    }
                    // Each loop turn counts as one step. Exceeding the limit raises an error that
                    // unwindToTrap will not let a try catch.
                    if (ss->stepLimit && ++ss->steps > ss->stepLimit) {
                        ci->ip = ip;
                        raise("step limit reached");
                    }
                }
                break;
            case OP_ARITHI: {
                const Value &a = R[ins.b];
                SQInteger v;
                // c holds the operator's opcode, and the immediate is in arg.
                if (a.type == OT_INTEGER && intArith(ins.c, a.i, ins.arg, v)) SQ_SET_INT(v);
                else SQ_ARITH_SLOW(ins.c, a, Value::integer(ins.arg));
                break;
            }
            SQ_BITI_CASE(OP_BANDI, x & y)
            SQ_BITI_CASE(OP_BORI, x | y)
            SQ_BITI_CASE(OP_BXORI, x ^ y)
            SQ_BITI_CASE(OP_SHLI, SQInteger(uint32_t(x) << (uint32_t(y) & 31)))
            SQ_BITI_CASE(OP_SHRI, x >> (uint32_t(y) & 31))
            SQ_BITI_CASE(OP_USHRI, SQInteger(uint32_t(x) >> (uint32_t(y) & 31)))
            case OP_JCMPI: {
                // The immediate sits in the next instruction's arg, and that instruction is
                // skipped. ins.arg therefore jumps from after the pair.
                SQInteger imm = ip->arg;
                ++ip;
                const Value &a = R[ins.b];
                bool r;
                if (a.type == OT_INTEGER) {
                    r = intCompare(ins.a, a.i, imm);
                } else if (ins.a == OP_EQ || ins.a == OP_NE) {
                    r = equals(a, Value::integer(imm)) == (ins.a == OP_EQ);
                } else {
                    ci->ip = ip;
                    r = compareOp(ins.a, a, Value::integer(imm));
                    SQ_SYNC();
                }
                if (!r) ip += ins.arg;
                break;
            }
            case OP_JZ:
                // A false value jumps; a true value falls through to the next instruction.
                if (isFalse(R[ins.a])) ip += ins.arg;
                break;
            case OP_JNZ:
                if (!isFalse(R[ins.a])) ip += ins.arg;
                break;
            case OP_TAILCALL: {
                // Tail calls are refused for a constructor frame, which must return this, for a
                // generator frame, while a try is active, and for a callee that is a generator
                // function. Those cases fall through to an ordinary call.
                Value fn = R[ins.b];
                // A hook sees every frame, so under one the call is an ordinary call and return.
                if (fn.type == OT_CLOSURE && !(ci->flags & (FRAME_CTOR | FRAME_GENERATOR)) && ci->ntraps == 0 &&
                    !fn.c->proto->generator && !hooked) {
                    FuncProto *fp = fn.c->proto;
                    int32_t n = ins.c;
                    // The call counts a step, as OP_CALL does, because it skips OP_CALL's own
                    // check.
                    if (ss->stepLimit && ++ss->steps > ss->stepLimit) {
                        ci->ip = ip;
                        raise("step limit reached");
                    }
                    // The argument count is checked against the bounds enterClosure uses, before
                    // the frame is dropped, so the error is raised in the caller.
                    if (n < fp->nparams - fp->ndefaults || (n > fp->nparams && !fp->varargs)) {
                        ci->ip = ip;
                        raise("wrong number of parameters");
                    }
                    int32_t base = ci->base;
                    // Outers over this frame's locals are closed before the arguments overwrite
                    // those slots.
                    if (openOuters && openOuters->stackIdx >= base) closeOuters(base);
                    // Each source slot lies at or above its destination, so copying in ascending
                    // order never overwrites an argument before it is read.
                    for (int32_t i = 0; i < n; ++i) stack[base + i] = R[ins.b + 1 + i];
                    int32_t target = ci->target;
                    uint8_t flags = ci->flags;
                    // The new frame reuses the old frame's base, target and flags, so tail
                    // recursion runs in a constant number of frames.
                    frames.pop_back();
                    enterClosure(fn.c, base, n, target, flags);
                    SQ_RELOAD();
                    break;
                }
            }
                /* fallthrough */
            case OP_CALL: {
                ci->ip = ip;
                // Garbage collection and the step limit are checked on every call, as on backward
                // jumps.
                if (ss->allocated > ss->gcThreshold) collectIfDue();
                if (ss->stepLimit && ++ss->steps > ss->stepLimit) raise("step limit reached");
                Value fn = R[ins.b];
                // The arguments start at the register after the function, which holds this, and
                // ins.c counts this among them.
                int32_t base = ci->base + ins.b + 1;
                int32_t target = ci->base + ins.a;
                if (fn.type == OT_CLOSURE) {
                    // enterClosure returns false for a generator function. Its generator is
                    // already stored at the target, so only the registers are re-derived.
                    if (enterClosure(fn.c, base, ins.c, target, 0)) {
                        SQ_RELOAD();
                        break;
                    }
                    SQ_SYNC();
                    break;
                }
                // A class whose constructor is a script function gets that constructor run in this
                // loop, as a FRAME_CTOR frame.
                if (fn.type == OT_CLASS && fn.cls->constructor.type == OT_CLOSURE) {
                    Instance *inst = createInstance(fn.cls);
                    stack[base] = Value::object(inst);
                    Closure *ctor = fn.cls->constructor.c;
                    if (!ctor->proto->generator && enterClosure(ctor, base, ins.c, target, FRAME_CTOR)) {
                        frames.back().gen = nullptr;
                        SQ_RELOAD();
                        // the constructor's own `this` slot may have been replaced by a bound env
                        break;
                    }
                    SQ_SYNC();
                    // A constructor that is a generator is not run at all: the new instance is the
                    // result at once.
                    R[ins.a] = Value::object(inst);
                    break;
                }
                bool suspended = false;
                // Natives, classes with native constructors, and objects with _call go through
                // callOther.
                callOther(fn, base, ins.c, target, suspended);
                if (suspended) {
                    // The frames stay as they are, so wakeup can continue this loop where the
                    // native suspended.
                    return RunResult::Suspended;
                }
                SQ_SYNC();
                break;
            }
            case OP_RETURN: {
                // Generator frames report no return event.
                if (hooked && !(ci->flags & FRAME_GENERATOR)) {
                    ci->ip = ip;
                    debugEvent('r', cl->proto, cl->proto->lineAt(size_t(ip - cl->proto->code.data() - 1)));
                    SQ_SYNC();
                }
                Value rv = ins.b ? R[ins.a] : Value();
                // A constructor frame always returns this, whatever its return statement gives.
                if (ci->flags & FRAME_CTOR) rv = R[0];
                if (openOuters && openOuters->stackIdx >= ci->base) closeOuters(ci->base);
                // This frame's traps are the last ntraps entries of the trap stack.
                if (ci->ntraps) traps.resize(traps.size() - size_t(ci->ntraps));
                // A generator that reaches its return is dead.
                if (ci->gen) ci->gen->state = GEN_DEAD;
                int32_t target = ci->target;
                uint8_t flags = ci->flags;
                frames.pop_back();
                storeResult(target, rv);
                // A FRAME_BOUNDARY frame was entered from native code, so the return leaves run()
                // and goes back to that code.
                if (flags & FRAME_BOUNDARY) return RunResult::Returned;
                SQ_RELOAD();
                stackbase = ci->base;
                top = ci->top;
                // The caller's ip is just past its OP_FOREACH, so ip[-1] is that instruction, and
                // its arg leaves the loop.
                if (flags & FRAME_FOREACH) ip += ip[-1].arg; // the generator ended: leave the loop
                break;
            }
            case OP_CLOSURE: {
                FuncProto *fp = cl->proto->functions[size_t(ins.arg)];
                Closure *nc = track(ss, new Closure(fp));
                // Closures are bound to the root table that is current when they are made.
                nc->root = roottable; // the root table current where the closure is made
                nc->outers.reserve(fp->outers.size());
                for (const OuterInfo &oi : fp->outers)
                    nc->outers.push_back(oi.fromLocal ? findOuter(ci->base + int32_t(oi.index)) : cl->outers[oi.index]);
                // The default values come from the registers starting at b, one per default.
                for (int32_t i = 0; i < fp->ndefaults; ++i) nc->defaults.push_back(R[ins.b + i]);
                R[ins.a] = Value::object(nc);
                break;
            }
            case OP_CLOSE:
                // Outers at or above register a are closed, for example at the end of a block
                // whose locals were captured.
                if (openOuters && openOuters->stackIdx >= ci->base + ins.a) closeOuters(ci->base + ins.a);
                break;
            case OP_FOREACH:
                ci->ip = ip;
                // A generator is resumed right here, as a FRAME_FOREACH frame. ip is saved past
                // the FOREACH, which is what OP_YIELD and OP_RETURN read back as ip[-1].
                if (R[ins.a].type == OT_GENERATOR) {
                    // The generator runs in this loop; its yield or end continues the foreach.
                    Generator *g = R[ins.a].gen;
                    // A dead generator ends the loop at once.
                    if (g->state == GEN_DEAD) {
                        ip += ins.arg;
                        break;
                    }
                    enterGenerator(g, -1, FRAME_FOREACH);
                    SQ_RELOAD();
                    break;
                }
                doForeach(R, ins, ip);
                SQ_SYNC();
                break;
            case OP_PUSHTRAP:
                // A trap records its frame, the catch pc (relative to the next instruction), and
                // the register that receives the error.
                traps.push_back(Trap{int32_t(frames.size()) - 1, int32_t(ip - cl->proto->code.data()) + ins.arg, ins.a});
                ++ci->ntraps;
                break;
            case OP_POPTRAP:
                // At most b traps are popped, and never more than this frame pushed.
                for (int i = 0; i < ins.b && ci->ntraps > 0; ++i) {
                    traps.pop_back();
                    --ci->ntraps;
                }
                break;
            case OP_THROW:
                ci->ip = ip;
                // raiseValue throws, so control never falls into OP_YIELD below.
                raiseValue(R[ins.a]);
            case OP_YIELD: {
                Value v = ins.b ? R[ins.a] : Value();
                Generator *g = ci->gen;
                // Only frames entered through enterGenerator carry a generator.
                if (!g) raise("cannot yield outside a generator");
                // The registers from base to top are saved, and enterGenerator will later restore
                // this many.
                g->saved.assign(stack + ci->base, stack + ci->top);
                // pc points after the yield, so resuming continues with the next instruction.
                g->pc = int32_t(ip - cl->proto->code.data());
                size_t nt = size_t(ci->ntraps);
                // This frame's traps are moved into the generator and dropped from the thread.
                g->traps.assign(traps.end() - long(nt), traps.end());
                traps.resize(traps.size() - nt);
                // The suspended generator keeps its locals to itself: closures made in it that
                // still share one lose it, closed over null.
                if (openOuters && openOuters->stackIdx >= ci->base) {
                    for (Outer *o = openOuters; o && o->stackIdx >= ci->base; o = o->nextOpen) *o->valptr = Value();
                    closeOuters(ci->base);
                }
                // The generator is suspended before its frame is popped, so it can be resumed
                // again.
                g->state = GEN_SUSPENDED;
                int32_t target = ci->target;
                uint8_t flags = ci->flags;
                frames.pop_back();
                // A generator resumed from native code returns its yielded value to that code
                // through storeResult.
                if (flags & FRAME_BOUNDARY) {
                    storeResult(target, v);
                    return RunResult::Returned;
                }
                SQ_RELOAD();
                stackbase = ci->base;
                top = ci->top;
                if (flags & FRAME_FOREACH) {
                    // The loop's key is the count of values the generator gave so far.
                    const Instr &fe = ip[-1];
                    // The position register is null before the first yield, so the first key is 0,
                    // then 1, and so on.
                    SQInteger idx = R[fe.a + 1].isNull() ? 0 : R[fe.a + 1].i;
                    R[fe.a + 2] = Value::integer(idx);
                    R[fe.a + 3] = v;
                    R[fe.a + 1] = Value::integer(idx + 1);
                } else {
                    // For OP_RESUME, target is an absolute stack index, so the yielded value goes
                    // straight into the resumer's register.
                    stack[target] = v;
                }
                break;
            }
            case OP_RESUME: {
                ci->ip = ip;
                // The value is copied, because enterGenerator may move the stack.
                Value g = R[ins.b];
                if (g.type != OT_GENERATOR) raise("trying to resume a '%s',only genenerator can be resumed", typeName(g.type));
                // The resumed generator's yield or return writes into register a of this frame.
                enterGenerator(g.gen, ci->base + ins.a, 0);
                SQ_RELOAD();
                break;
            }
            case OP_CLASS: {
                ci->ip = ip;
                Class *base = nullptr;
                if (ins.b != 0xFF) {
                    // b set to 0xFF means there is no base. Any base that is not a class raises.
                    if (R[ins.b].type != OT_CLASS) raise("trying to inherit from a %s", typeName(R[ins.b].type));
                    base = R[ins.b].cls;
                }
                // c set to 0xFF means no attributes; otherwise the class's attributes come from
                // register c.
                Value attrs = ins.c != 0xFF ? R[ins.c] : Value();
                Class *c = newClass(base, attrs);
                R[ins.a] = Value::object(c);
                // The new class is stored before _inherited runs, so it stays in its register
                // while the base's metamethod runs.
                if (base && !base->mm[MT_INHERITED].isNull()) {
                    // The base hears of the new class (as `this`) and of its attributes.
                    callMeta(base->mm[MT_INHERITED], Value::object(c), 1, attrs);
                    SQ_SYNC();
                }
                break;
            }
            case OP_LINE:
                if (hooked) {
                    ci->ip = ip;
                    debugEvent('l', cl->proto, ins.arg);
                    SQ_SYNC();
                }
                break;
            case OP_GETBASE:
                // The result is the base of cl->base, or null when either link is missing.
                R[ins.a] = cl->base && cl->base->base ? Value::object(cl->base->base) : Value();
                break;
            // An unknown opcode raises an error rather than ending the process.
            default: raise("invalid opcode");
            }
        }
    } catch (ScriptError &) {
        // The failing ip is stored in the top frame, so the report and the catch see where the
        // error happened.
        frames.back().ip = ip;
        throw;
    } catch (const std::bad_alloc &) {
        // a catchable error, so a script (or a damaged file) asking for too much cannot end the process
        frames.back().ip = ip;
        // raise stores the message and throws ScriptError, which execute() handles like any script
        // error.
        raise("out of memory");
    }
#undef SQ_LOADREF
#undef SQ_GET_SLOW
#undef SQ_ARITH_CASE
#undef SQ_BIT_CASE
#undef SQ_BITI_CASE
#undef SQ_ARITH_SLOW
#undef SQ_SET_INT
#undef SQ_RELOAD
#undef SQ_DEREF
#undef SQ_SYNC
}

} // namespace sq
} // namespace cartrex
