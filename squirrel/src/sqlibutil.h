// Helpers the base library and the default delegates share: argument access, results, calls
// back into scripts and the registration of natives.
#pragma once

#include "sqvm.h"

#include <initializer_list>

namespace cartrex {
namespace sq {
namespace lib {

inline VM *V(HSQUIRRELVM v) { return vmOf(v); }
inline int32_t nargs(VM *vm) { return vm->top - vm->stackbase; }
inline Value &arg(VM *vm, int i) { return vm->stack[vm->stackbase + i - 1]; }
inline SQInteger ret(VM *vm, const Value &v)
{
    vm->push(v);
    return 1;
}

// The most items array() and resize() make: far beyond any script's need, and refused as a
// script error before an allocation that could not succeed.
constexpr SQInteger kMaxArrayItems = SQInteger(1) << 26;

// Array growth is heap use the collector should know about (and a budget may refuse).
inline void checkGrowth(VM *vm, size_t slots)
{
    size_t bytes = slots * sizeof(Value);
    if (vm->ss->memLimit && bytes > vm->ss->memLimit) vm->raise("memory limit reached");
    vm->ss->allocated += bytes;
}

inline SQInteger intArg(VM *vm, int i)
{
    const Value &a = arg(vm, i);
    if (!a.isNumeric()) vm->raise("parameter %d has an invalid type '%s' ; expected: 'integer|float'", i - 1, typeName(a.type));
    return a.toInt();
}

inline Value callWith(VM *vm, const Value &fn, const Value &self, std::initializer_list<Value> args)
{
    int32_t base = vm->top;
    vm->ensure(int32_t(args.size()) + 2);
    vm->push(self);
    for (const Value &a : args) vm->push(a);
    Value out;
    bool ok = vm->call(fn, base, int32_t(args.size()) + 1, out, false);
    vm->top = base;
    if (!ok) vm->rethrow();
    return out;
}

inline SQInteger obj_tostring(HSQUIRRELVM v)
{
    VM *vm = V(v);
    Value s;
    vm->toString(arg(vm, 1), s);
    return ret(vm, s);
}

inline SQInteger obj_weakref(HSQUIRRELVM v)
{
    sq_weakref(v, 1);
    return 1;
}

struct Reg {
    const char *name;
    SQFUNCTION fn;
    SQInteger nparams;
    const char *mask;
};

// Adds each native, named and with its parameter check, as a slot of t (which the caller keeps alive).
inline void registerNatives(VM *vm, Table *t, std::initializer_list<Reg> regs)
{
    for (const Reg &r : regs) {
        sq_newclosure(handleOf(vm), r.fn, 0);
        sq_setparamscheck(handleOf(vm), r.nparams, r.mask);
        sq_setnativeclosurename(handleOf(vm), -1, r.name);
        t->set(strValue(vm->ss, r.name), vm->stack[vm->top - 1]);
        vm->pop(1);
    }
}

inline Table *makeDelegate(VM *vm, std::initializer_list<Reg> regs)
{
    // No script iterates a default delegate: room to spare keeps method lookups off long chains.
    Table *t = newTable(vm->ss, uint32_t(regs.size() * 4));
    vm->push(Value::object(t));
    registerNatives(vm, t, regs);
    vm->pop(1);
    return t;
}

// Pushes the table getstackinfos answers (func, src, line, locals) for a call level of target, or null.
void pushStackInfos(VM *vm, VM *target, SQInteger level);

// The default delegates: of numbers, strings, containers, classes and weak references; and of
// closures, generators and threads.
void registerValueDelegates(VM *vm);
void registerFunctionDelegates(VM *vm);

} // namespace lib
} // namespace sq
} // namespace cartrex
