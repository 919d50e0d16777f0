// The virtual machine (one per thread): value stack, call frames, the bytecode interpreter
// and the object semantics (get/set, arithmetic, comparison, conversion) scripts rely on.
#pragma once

#include "sqobject.h"

#include <string>

namespace cartrex {
namespace sq {

// Thrown inside the engine for a script error; lastError of the VM holds the value.
struct ScriptError {};

enum FrameFlags : uint8_t {
    FRAME_BOUNDARY = 1,  // returning from it leaves the interpreter loop
    FRAME_CTOR = 2,      // a constructor: the call yields the instance
    FRAME_GENERATOR = 4, // a generator body
    FRAME_FOREACH = 8,   // a generator resumed by foreach: yielding sets the loop's variables,
                         // ending leaves the loop (the caller's ip follows the foreach)
};

struct CallInfo {
    Closure *closure;
    NativeClosure *native;
    const Instr *ip;
    int32_t base;
    int32_t top;
    int32_t target; // absolute slot for the result, -1: vm->retval
    int32_t ntraps;
    uint8_t flags;
    Generator *gen;
};

enum class RunResult { Returned, Suspended };

struct VM final : GCObject {
    SharedState *ss;
    Value *stack = nullptr;
    int32_t stackCap = 0;
    int32_t top = 0;
    int32_t stackbase = 0;
    std::vector<CallInfo> frames;
    std::vector<Trap> traps;
    Outer *openOuters = nullptr;
    Value lastError;
    bool errorReported = false;
    Value retval;
    Value roottable;
    Value errorHandler;
    Value debugHook;
    SQDEBUGHOOK nativeDebugHook = nullptr;
    bool hooked = false; // a debug hook is set: the interpreter reports calls, returns and lines
    bool inHook = false; // code the hook runs is not reported to it
    SQUserPointer foreignptr = nullptr;
    int32_t nestedCalls = 0;
    int32_t executeDepth = 0;
    SQInteger state = SQ_VMSTATE_IDLE;
    bool suspendRequested = false;
    int32_t suspendTarget = -1;
    Value suspendValue;
    int32_t suspendBoundary = 0;
    // The caller's stack as the suspended call found it (arguments popped), restored once the
    // woken code finishes.
    int32_t suspendHostTop = 0;
    int32_t suspendHostBase = 0;
    bool suspendRaiseError = false;
    bool inErrorHandler = false;
    bool pendingThrow = false; // wakeupthrow: raise lastError where the thread resumes

    explicit VM(SharedState *s);
    ~VM() override;
    void markChildren(GC &gc) override;

    // stack
    void growStack(int32_t needed);
    // Makes room for `needed` slots or raises "stack overflow" past the bound.
    void reserveStack(int32_t needed)
    {
        if (needed > stackCap) reserveStackSlow(needed);
    }
    void reserveStackSlow(int32_t needed);
    // Raises "stack overflow" once the frames reach their bound.
    void checkFrameLimit();
    void ensure(int32_t slots)
    {
        if (top + slots > stackCap) growStack(top + slots);
    }
    void push(const Value &v)
    {
        if (top >= stackCap) growStack(top + 1);
        stack[top++] = v;
    }
    void pop(int32_t n)
    {
        while (n-- > 0 && top > stackbase) stack[--top] = Value();
    }
    Value &at(SQInteger idx) { return stack[absIndex(idx)]; }
    int32_t absIndex(SQInteger idx) const { return idx > 0 ? stackbase + idx - 1 : top + idx; }
    bool validIndex(SQInteger idx) const
    {
        int32_t a = absIndex(idx);
        return idx != 0 && a >= stackbase && a < top;
    }

    // errors
    [[noreturn]] void raise(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void raiseValue(const Value &v);
    [[noreturn]] void raiseIndex(const Value &key);
    [[noreturn]] void rethrow() { throw ScriptError(); }
    void callErrorHandler();

    // calls: args (this first) at stack[base .. base+nargs-1]
    bool call(const Value &fn, int32_t base, int32_t nargs, Value &out, bool raiseerror);
    void callThrow(const Value &fn, int32_t base, int32_t nargs, Value &out);
    // Calls fn with `self` as this and up to three arguments pushed above the top; throws on error.
    Value callMeta(Value fn, Value self, int nargs, Value a1 = Value(), Value a2 = Value(), Value a3 = Value());
    bool resumeGenerator(Generator *g, Value &out);
    void enterGenerator(Generator *g, int32_t target, uint8_t flags);
    RunResult execute(size_t boundary, bool raiseerror, bool &ok);
    bool wakeup(bool raiseerror);

    // object semantics; values are taken by copy because metamethods may move the stack
    enum GetFlags { GET_RAW = 1, GET_NODEFAULT = 2, GET_NOMETA = 4 };
    bool get(Value self, Value key, Value &out, int flags = 0);
    bool getImpl(Value self, Value key, Value &out, int flags);
    bool delegatedGet(Value self, Table *first, const Value &key, Value &out, int flags);
    bool chainMeta(MetaMethod m, Value self, Table *first, int depth, const Value &key, const Value &val, Value &out);
    bool callSetMeta(const Value &mm, const Value &self, const Value &key, const Value &val);
    void getOrRaise(Value self, Value key, Value &out);
    bool set(Value self, Value key, Value val, bool rawOnly = false);
    void setOrRaise(Value self, Value key, Value val);
    // Whether `=` can give a value slots (a missing key then is an index error, not a refusal);
    // a class takes members only through <-, whose rules see whether it has instances.
    static bool assignable(SQObjectType t) { return t == OT_TABLE || t == OT_INSTANCE || t == OT_USERDATA; }
    void newSlot(Value self, Value key, Value val, bool isStatic, bool raw = false);
    void classNewSlot(Class *c, Value key, Value val, Value attrs, bool isStatic, bool raw = false);
    Value deleteSlot(Value self, Value key, bool raw = false);
    void arith(int op, Value a, Value b, Value &out);
    SQInteger compare(Value a, Value b);
    static std::string errorText(const Value &v);
    bool compareOp(int op, Value a, Value b);
    static bool equals(const Value &a, const Value &b);
    void toString(Value v, Value &out);
    void concatText(const Value &v, char (&buf)[64], const char *&text, size_t &len, Value &keep);
    std::string toStdString(Value v);
    Value typeOf(Value v);
    void cloneValue(Value v, Value &out);
    bool instanceOf(Value obj, Value cls);
    bool getMeta(const Value &obj, MetaMethod mm, Value &fn);
    Table *defaultDelegate(SQObjectType t);
    Instance *createInstance(Class *c);
    Class *newClass(Class *base, Value attrs);
    Value derefEnv(const Value &env) const;
    bool getEnv(const Closure *c, Value self, Value key, Value &out);
    void setEnv(const Closure *c, Value self, Value key, Value val);
    Value rootOf(const Closure *c) const { return c && c->root.type == OT_TABLE ? c->root : roottable; }
    void maybeCollect()
    {
        if (ss->allocated > ss->gcThreshold) collectGarbage(ss);
    }
    // Collects when due; raises once a heap budget is set and exceeded.
    void collectIfDue()
    {
        collectGarbage(ss);
        if (ss->memLimit && ss->allocated > ss->memLimit) raise("memory limit reached");
    }
    // The object a weak reference points to. Unreachable objects are only found by a
    // collection, so one runs first: a weak reference never shows an object that is gone.
    Value derefWeak(WeakRef *w)
    {
        if (w->target.isGC()) {
            Value keep = Value::object(w);
            push(keep);
            collectGarbage(ss);
            pop(1);
            if (ss->stepLimit) ss->steps += ss->allocated >> 10; // a collection is work in proportion to the heap
        }
        return w->target;
    }
    // A script hook and a native hook exclude each other; null/nullptr clears.
    void setDebugHook(const Value &script, SQDEBUGHOOK native)
    {
        debugHook = script;
        nativeDebugHook = native;
        hooked = native || script.type == OT_CLOSURE || script.type == OT_NATIVECLOSURE;
    }
    // Calls the debug hook with an event ('c', 'r', 'l') of function p at `line`; its errors are dropped.
    void debugEvent(SQInteger type, const FuncProto *p, SQInteger line);
    // Suspends the running thread with `v` as the value its caller receives.
    SQInteger suspend(const Value &v);

    // outers
    Outer *findOuter(int32_t stackIdx);
    void closeOuters(int32_t fromIdx);

private:
    RunResult run(size_t boundary);
    bool unwindToTrap(size_t boundary);
    void unwindFrames(size_t boundary);
    // Pushes a frame for a script closure; false when no frame was pushed (a generator was made).
    bool enterClosure(Closure *c, int32_t base, int32_t nargs, int32_t target, uint8_t flags);
    void callNative(NativeClosure *nc, int32_t base, int32_t nargs, int32_t target, bool &suspended);
    // Calls a non-closure callable (native, class, metamethod holder) writing the result.
    void callOther(const Value &fn, int32_t base, int32_t nargs, int32_t target, bool &suspended);
    void doForeach(Value *r, const Instr &ins, const Instr *&ip);
    void storeResult(int32_t target, const Value &v)
    {
        if (target >= 0) stack[target] = v;
        else retval = v;
    }
};

inline VM *vmOf(HSQUIRRELVM v) { return reinterpret_cast<VM *>(v); }
inline HSQUIRRELVM handleOf(VM *v) { return reinterpret_cast<HSQUIRRELVM>(v); }

SharedState *newSharedState();
void registerBaseLib(VM *vm);
// Compiles source into a closure pushed on the stack; false with lastError set on failure.
bool compileSource(VM *vm, const char *src, size_t len, const char *sourceName, bool raiseerror);
std::string formatFloat(SQFloat f);

} // namespace sq
} // namespace cartrex
