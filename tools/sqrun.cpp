// Command-line runner for Squirrel scripts: base and io libraries, print to stdout, errors to
// stderr. A script that cannot be loaded also gets the usual interpreter's "Error [...]" line on
// stdout. Exit status: 1 when the script fails to load or raises an error, else the integer the
// script returned (0 when it returned none).
#include "squirrel.h"
#include "sqstdaux.h"
#include "sqstdio.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void printOut(HSQUIRRELVM, const SQChar *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

void printErr(HSQUIRRELVM, const SQChar *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sqrun <script.nut> [args...]\n");
        return 2;
    }
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, printOut, printErr);
    sq_pushroottable(v);
    sqstd_register_iolib(v);
    sqstd_seterrorhandlers(v);

    int status = 0;
    if (SQ_SUCCEEDED(sqstd_loadfile(v, argv[1], SQTrue))) {
        // The extra command-line arguments reach the script as vargv.
        sq_pushroottable(v);
        for (int i = 2; i < argc; ++i) sq_pushstring(v, argv[i], -1);
        if (SQ_FAILED(sq_call(v, argc - 1, SQTrue, SQTrue))) {
            status = 1;
        } else {
            SQInteger returned = 0;
            if (sq_gettype(v, -1) == OT_INTEGER) sq_getinteger(v, -1, &returned);
            status = int(returned);
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
    } else {
        const SQChar *err = nullptr;
        sq_getlasterror(v);
        if (SQ_SUCCEEDED(sq_getstring(v, -1, &err)) && err) {
            std::fprintf(stdout, "Error [%s]\n", err);
            if (std::string(err) == "cannot open the file")
                std::fprintf(stderr, "sqrun: cannot open %s\n", argv[1]);
        }
        sq_pop(v, 1);
        status = 1;
    }
    std::fflush(stdout);
    sq_pop(v, 1);
    sq_close(v);
    return status;
}
