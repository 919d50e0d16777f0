// The standard error handlers: a compile error as one line, a run-time error as the error,
// the call stack and the locals of each level, one error-function call per line.
#include "sqstdaux.h"

namespace {

// A runaway recursion has thousands of levels; the report shows the innermost ones.
constexpr SQInteger kMaxLevels = 100;

// Prints the value on top of the stack with its name and leaves popping it to the caller:
// integers, floats, strings and bools show their value, and every other type shows only its type
// name.
void printLocal(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar *name)
{
    switch (sq_gettype(v, -1)) {
    case OT_NULL: pf(v, "[%s] NULL\n", name); break;
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, -1, &i);
        pf(v, "[%s] %d\n", name, i);
        break;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, -1, &f);
        pf(v, "[%s] %.14g\n", name, double(f));
        break;
    }
    case OT_USERPOINTER: pf(v, "[%s] USERPOINTER\n", name); break;
    case OT_STRING: {
        // Starts as an empty string, so a failed read still prints quotes rather than reading an
        // unset pointer.
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        pf(v, "[%s] \"%s\"\n", name, s);
        break;
    }
    case OT_TABLE: pf(v, "[%s] TABLE\n", name); break;
    case OT_ARRAY: pf(v, "[%s] ARRAY\n", name); break;
    case OT_CLOSURE: pf(v, "[%s] CLOSURE\n", name); break;
    case OT_NATIVECLOSURE: pf(v, "[%s] NATIVECLOSURE\n", name); break;
    case OT_GENERATOR: pf(v, "[%s] GENERATOR\n", name); break;
    case OT_USERDATA: pf(v, "[%s] USERDATA\n", name); break;
    case OT_THREAD: pf(v, "[%s] THREAD\n", name); break;
    case OT_CLASS: pf(v, "[%s] CLASS\n", name); break;
    case OT_INSTANCE: pf(v, "[%s] INSTANCE\n", name); break;
    case OT_WEAKREF: pf(v, "[%s] WEAKREF\n", name); break;
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, -1, &b);
        pf(v, "[%s] %s\n", name, b ? "true" : "false");
        break;
    }
    default: pf(v, "[%s] UNKNOWN\n", name); break;
    }
}

// The runtime error handler: slot 1 is this and slot 2 is the error, so a missing or non-string
// error prints as "unknown".
SQInteger printError(HSQUIRRELVM v)
{
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    // With no error function set, the report is skipped entirely.
    if (!pf) return 0;
    const SQChar *err = nullptr;
    if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_getstring(v, 2, &err))) pf(v, "\nAN ERROR HAS OCCURED [%s]\n", err);
    else pf(v, "\nAN ERROR HAS OCCURED [unknown]\n");
    sqstd_printcallstack(v);
    return 0;
}

void compileError(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column)
{
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (pf) pf(v, "%s line = (%d) column = (%d) : error %s\n", source, line, column, desc);
}

} // namespace

extern "C" {

void sqstd_printcallstack(HSQUIRRELVM v)
{
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    SQStackInfos si;
    // Level 0 is the handler itself.
    pf(v, "\nCALLSTACK\n");
    // Stops at the first level sq_stackinfos cannot describe, or after kMaxLevels (100) lines,
    // whichever comes first.
    for (SQInteger level = 1; level <= kMaxLevels && SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
        const SQChar *fn = si.funcname ? si.funcname : "unknown";
        const SQChar *src = si.source ? si.source : "unknown";
        pf(v, "*FUNCTION [%s()] %s line [%d]\n", fn, src, si.line);
    }
    // The locals of the nine innermost levels.
    pf(v, "\nLOCALS\n");
    for (SQUnsignedInteger level = 1; level < 10; ++level) {
        if (SQ_FAILED(sq_stackinfos(v, SQInteger(level), &si))) break;
        // Local indices count up from 0 until sq_getlocal returns null, which ends that level.
        for (SQUnsignedInteger seq = 0;; ++seq) {
            const SQChar *name = sq_getlocal(v, level, seq);
            if (!name) break;
            printLocal(v, pf, name);
            // sq_getlocal pushed the local's value for printLocal; popping it keeps the stack the
            // same height across the loop.
            sq_pop(v, 1);
        }
    }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v)
{
    sq_setcompilererrorhandler(v, compileError);
    // The handler closure is pushed here and sq_seterrorhandler takes it from the top, so these
    // two calls must stay in this order.
    sq_newclosure(v, printError, 0);
    sq_seterrorhandler(v);
}

} // extern "C"
