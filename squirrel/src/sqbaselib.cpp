// The base library: the functions of the root table and the constants that describe the build.
#include "sqlibutil.h"

namespace cartrex {
namespace sq {
namespace {

using namespace lib;

// ---------- base functions ----------

SQInteger base_print(HSQUIRRELVM v)
{
    // Argument 2 is the first one after `this`. Its text goes to the host's print function through
    // a "%s" format, so a '%' in it is printed as it stands. With no print function set, the text
    // is dropped, and returning 0 gives the script no value.
    VM *vm = V(v);
    std::string s = vm->toStdString(arg(vm, 2));
    if (vm->ss->printfn) vm->ss->printfn(v, "%s", s.c_str());
    return 0;
}

// Same as print, but the text goes through the host's error function.
SQInteger base_error(HSQUIRRELVM v)
{
    VM *vm = V(v);
    std::string s = vm->toStdString(arg(vm, 2));
    if (vm->ss->errorfn) vm->ss->errorfn(v, "%s", s.c_str());
    return 0;
}

// The size is checked before anything is allocated: a negative size or one above kMaxArrayItems
// raises, and checkGrowth sees the full count first. With a third argument, every item is set to
// that value, so array(3, 0) gives [0, 0, 0]; without it, the items are as newArray makes them.
SQInteger base_array(HSQUIRRELVM v)
{
    VM *vm = V(v);
    SQInteger n = intArg(vm, 2);
    if (n < 0) vm->raise("array size cannot be negative");
    if (n > kMaxArrayItems) vm->raise("array size too large");
    checkGrowth(vm, size_t(n));
    Array *a = newArray(vm->ss, n);
    if (nargs(vm) > 2)
        for (Value &x : a->items) x = arg(vm, 3);
    return ret(vm, Value::object(a));
}

SQInteger base_type(HSQUIRRELVM v)
{
    VM *vm = V(v);
    return ret(vm, strValue(vm->ss, typeName(arg(vm, 2).type)));
}

// Raises on a value that isFalse judges false; a true value returns nothing.
SQInteger base_assert(HSQUIRRELVM v)
{
    VM *vm = V(v);
    if (isFalse(arg(vm, 2))) vm->raise("assertion failed");
    return 0;
}

SQInteger base_getroottable(HSQUIRRELVM v) { return ret(V(v), V(v)->roottable); }
SQInteger base_getconsttable(HSQUIRRELVM v) { return ret(V(v), V(v)->ss->constTable); }

// Returns the previous root table. The old value is read and the type is checked before anything
// changes, so a raise leaves the root as it was. On the main VM, the shared state's root follows
// the change.
SQInteger base_setroottable(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value old = vm->roottable;
    Value t = arg(vm, 2);
    if (t.type != OT_TABLE && t.type != OT_NULL) vm->raise("ivalid type");
    vm->roottable = t;
    if (vm == vm->ss->mainVM) vm->ss->rootTable = t;
    return ret(vm, old);
}

// Like setroottable, but only a table is accepted, and the const table belongs to the shared state
// rather than to one VM.
SQInteger base_setconsttable(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value old = vm->ss->constTable;
    Value t = arg(vm, 2);
    if (t.type != OT_TABLE) vm->raise("ivalid type, expected table");
    vm->ss->constTable = t;
    return ret(vm, old);
}

SQInteger base_compilestring(HSQUIRRELVM v)
{
    VM *vm = V(v);
    const Value &s = arg(vm, 2);
    // The buffer name is the third argument when it is a string, and "unnamedbuffer" otherwise.
    std::string name = nargs(vm) > 2 && arg(vm, 3).type == OT_STRING ? arg(vm, 3).s->data : "unnamedbuffer";
    // The source is copied with its length, so the whole string reaches the compiler, embedded
    // zero bytes included.
    std::string src(s.s->data, size_t(s.s->len));
    if (!compileSource(vm, src.data(), src.size(), name.c_str(), false)) return SQ_ERROR;
    // Returning 1 hands back the top of the stack, where compileSource left its result.
    return 1;
}

// Returns the count that collectGarbage reports.
SQInteger base_collectgarbage(HSQUIRRELVM v) { return ret(V(v), Value::integer(collectGarbage(V(v)->ss, nullptr, true))); }

SQInteger base_resurrectunreachable(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Array *a = newArray(vm->ss);
    SQInteger n = collectGarbage(vm->ss, a);
    // Returns null when the collection found nothing, and otherwise the array that collectGarbage
    // filled.
    return ret(vm, n > 0 ? Value::object(a) : Value());
}

SQInteger base_newthread(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value fn = arg(vm, 2);
    // sq_newthread pushes the new thread on v's stack with room for 1024 slots to start, and
    // returning 1 makes that thread the result.
    HSQUIRRELVM th = sq_newthread(v, 1024);
    vmOf(th)->push(fn); // the thread function waits at the bottom of the thread's stack
    return 1;
}

SQInteger base_seterrorhandler(HSQUIRRELVM v)
{
    VM *vm = V(v);
    vm->errorHandler = arg(vm, 2);
    return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v)
{
    VM *vm = V(v);
    vm->setDebugHook(arg(vm, 2), nullptr);
    return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // Sets the shared flag that the compiler reads, so only code compiled afterwards gets line
    // instructions for the debug hook.
    vm->ss->debugInfo = !isFalse(arg(vm, 2));
    return 0;
}

SQInteger base_getstackinfos(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // pushStackInfos leaves a table or null for the level, and returning 1 returns it.
    pushStackInfos(vm, vm, intArg(vm, 2));
    return 1;
}

SQInteger base_callee(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // The last frame is this native call itself, so the caller is the frame before it; with fewer
    // than two frames there is no caller to name.
    if (vm->frames.size() < 2) vm->raise("no closure in the calls stack");
    const CallInfo &ci = vm->frames[vm->frames.size() - 2];
    return ret(vm, ci.closure ? Value::object(ci.closure) : Value::object(ci.native));
}

SQInteger base_suspend(HSQUIRRELVM v)
{
    VM *vm = V(v);
    // Without an argument, the suspension yields null.
    return vm->suspend(nargs(vm) > 1 ? arg(vm, 2) : Value());
}

SQInteger base_dummy(HSQUIRRELVM) { return 0; }

} // namespace

namespace lib {

// Builds, on vm's stack, a table that describes one frame of target, which may be a different
// thread from vm. A level that sq_stackinfos rejects leaves null instead.
void pushStackInfos(VM *vm, VM *target, SQInteger level)
{
    SharedState *ss = vm->ss;
    SQStackInfos si;
    // A level below the current call names no function: it reads as an empty, unknown frame.
    if (level < 0) {
        si.funcname = "unknown";
        si.source = "unknown";
        si.line = 0;
    } else if (SQ_FAILED(sq_stackinfos(handleOf(target), level, &si))) {
        vm->push(Value());
        return;
    }
    Table *t = newTable(ss);
    // The table is pushed before it is filled, so it sits on the stack, as the result, while the
    // key strings and the locals table are created.
    vm->push(Value::object(t));
    t->set(strValue(ss, "func"), strValue(ss, si.funcname));
    t->set(strValue(ss, "src"), strValue(ss, si.source));
    t->set(strValue(ss, "line"), Value::integer(si.line));
    Table *locals = newTable(ss);
    t->set(strValue(ss, "locals"), Value::object(locals));
    // Free variables come first, then locals newest first: of two with one name, a local beats
    // a free variable and an outer block's local an inner one's.
    for (SQUnsignedInteger i = 0; level >= 0; ++i) {
        // sq_getlocal leaves each value on top of target's stack, and the loop reads and pops it
        // at once, so target's stack ends as it began. A null name ends the list, and a negative
        // level skips the loop, which leaves the locals table empty.
        const SQChar *name = sq_getlocal(handleOf(target), SQUnsignedInteger(level), i);
        if (!name) break;
        Value val = target->stack[target->top - 1];
        target->pop(1);
        locals->set(strValue(ss, name), val);
    }
}

} // namespace lib

void registerBaseLib(VM *vm)
{
    SharedState *ss = vm->ss;
    Table *root = ss->rootTable.t;
    // The root table stays pushed while the natives are registered and is popped after. Each entry
    // gives a name, a function, a parameter count check and a type mask; a negative count means at
    // least that many arguments, and 0 means no check.
    vm->push(ss->rootTable);
    registerNatives(vm, root, {
        {"seterrorhandler", base_seterrorhandler, 2, nullptr},
        {"setdebughook", base_setdebughook, 2, nullptr},
        {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
        {"getstackinfos", base_getstackinfos, 2, ".n"},
        {"getroottable", base_getroottable, 1, nullptr},
        {"setroottable", base_setroottable, 2, nullptr},
        {"getconsttable", base_getconsttable, 1, nullptr},
        {"setconsttable", base_setconsttable, 2, nullptr},
        {"assert", base_assert, 2, nullptr},
        {"print", base_print, 2, nullptr},
        {"error", base_error, 2, nullptr},
        {"compilestring", base_compilestring, -2, ".ss"},
        {"newthread", base_newthread, 2, ".c"},
        {"suspend", base_suspend, -1, nullptr},
        {"array", base_array, -2, ".n"},
        {"type", base_type, 2, nullptr},
        {"callee", base_callee, 0, nullptr},
        {"dummy", base_dummy, 0, nullptr},
        {"collectgarbage", base_collectgarbage, 0, nullptr},
        {"resurrectunreachable", base_resurrectunreachable, 0, nullptr},
    });
    // Constants that describe this build: the version, and the sizes in bytes of a character, an
    // integer and a float.
    root->set(strValue(ss, "_version_"), strValue(ss, SQUIRREL_VERSION));
    root->set(strValue(ss, "_versionnumber_"), Value::integer(SQUIRREL_VERSION_NUMBER));
    root->set(strValue(ss, "_charsize_"), Value::integer(1));
    root->set(strValue(ss, "_intsize_"), Value::integer(4));
    root->set(strValue(ss, "_floatsize_"), Value::integer(4));
    vm->pop(1);

    registerValueDelegates(vm);
    registerFunctionDelegates(vm);
}

} // namespace sq
} // namespace cartrex
