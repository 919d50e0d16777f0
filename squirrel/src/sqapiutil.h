// Helpers the C API files share: stack access by API index, error results, and the
// try/catch wrapping that turns a script error into SQ_ERROR.
#pragma once

#include "sqvm.h"

#include <new>

namespace cartrex {
namespace sq {
namespace api {

#define API_TRY try {
#define API_CATCH                                                                                          \
    }                                                                                                      \
    catch (ScriptError &) { return SQ_ERROR; }                                                             \
    catch (const std::bad_alloc &) { return fail(vm, "out of memory"); }

inline Value &stk(VM *vm, SQInteger idx) { return vm->stack[vm->absIndex(idx)]; }

// An invalid index reads as null.
inline const Value &peek(VM *vm, SQInteger idx)
{
    static Value nullValue;
    if (!vm->validIndex(idx)) {
        nullValue = Value();
        return nullValue;
    }
    return stk(vm, idx);
}

inline SQRESULT fail(VM *vm, const char *msg)
{
    vm->lastError = strValue(vm->ss, msg);
    vm->errorReported = false;
    return SQ_ERROR;
}

// Pushes the value `make` computes; a script error it raises becomes SQ_ERROR.
template <class F>
SQRESULT pushResult(VM *vm, F make)
{
    API_TRY
    Value out = make();
    vm->push(out);
    return SQ_OK;
    API_CATCH
}

} // namespace api
} // namespace sq
} // namespace cartrex
