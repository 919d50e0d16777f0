// The io library: the `file` class over stdio, dofile/loadfile/writeclosuretofile and the
// loader that recognises UTF-8/UTF-16 byte-order marks and our bytecode files.
#include "sqstdio.h"

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The io library's classes are found by these tags: `stream`, the base whose methods read and
// write, and `file`, which opens and closes. Both keep a FileHandle as the instance's pointer; a
// closed file, or a stream nobody opened, has none.
int streamTypeTagStorage;
int fileTypeTagStorage;
// Only the addresses of these two ints are used as tags; the addresses are distinct for the life
// of the program and the ints' values never matter.
void *const kStreamTag = &streamTypeTagStorage;
void *const kFileTag = &fileTypeTagStorage;

// The instance pointer of a stream or file. `own` decides whether releasing the handle also closes
// `f`, so a stream wrapped with own false stays open after its object goes.
struct FileHandle {
    FILE *f;
    bool own;
};

// Serves both as the release hook the VM calls when an instance dies and as the direct way to drop
// a handle. A null pointer is accepted, and the handle itself is deleted whether or not the FILE
// is closed.
SQInteger releaseFile(SQUserPointer p, SQInteger)
{
    auto *h = static_cast<FileHandle *>(p);
    if (h) {
        if (h->own && h->f) std::fclose(h->f);
        delete h;
    }
    return 1;
}

// The open file behind a stream method's `this`, or null after raising the error.
FILE *openFile(HSQUIRRELVM v)
{
    SQUserPointer p = nullptr;
    // The stream tag is on the base class. A file instance, whose class derives from stream,
    // passes this check as well as a plain stream instance.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kStreamTag))) {
        sq_throwerror(v, "invalid type tag");
        return nullptr;
    }
    auto *h = static_cast<FileHandle *>(p);
    // A null handle covers a stream made without a constructor and a file after close(); a null
    // FILE covers a host that wrapped a null pointer.
    if (!h || !h->f) {
        sq_throwerror(v, "the stream is invalid");
        return nullptr;
    }
    return h->f;
}

// file(path, mode) hands the mode to the C library as it is; file(FILE pointer, own) wraps a stream
// the host opened.
SQInteger file_constructor(HSQUIRRELVM v)
{
    // Constructing again replaces the file this instance had; an instance a host's class made,
    // with a pointer of its own, is left alone.
    SQUserPointer old = nullptr;
    // No tag is asked for here, so any instance reaches the checks below; a fresh instance has a
    // null pointer.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &old, nullptr))) return SQ_ERROR;
    if (old && sq_getreleasehook(v, 1) != releaseFile) return sq_throwerror(v, "invalid type tag");
    FILE *f = nullptr;
    bool own = true;
    if (sq_gettype(v, 2) == OT_STRING && sq_gettype(v, 3) == OT_STRING) {
        const SQChar *path, *mode;
        sq_getstring(v, 2, &path);
        sq_getstring(v, 3, &mode);
        // The file is opened before the old handle is released, so a failed open raises and leaves
        // the instance with the file it had.
        f = std::fopen(path, mode);
        if (!f) return sq_throwerror(v, "cannot open file");
    } else if (sq_gettype(v, 2) == OT_USERPOINTER && sq_gettype(v, 3) == OT_BOOL) {
        SQUserPointer p;
        sq_getuserpointer(v, 2, &p);
        f = static_cast<FILE *>(p);
        SQBool b = SQFalse;
        sq_getbool(v, 3, &b);
        own = b != SQFalse;
    } else {
        return sq_throwerror(v, "wrong parameter");
    }
    // Only now is the previous handle dropped; on a first construction old is null and this does
    // nothing.
    releaseFile(old, 0);
    auto *h = new FileHandle{f, own};
    if (SQ_FAILED(sq_setinstanceup(v, 1, h))) {
        releaseFile(h, 0);
        return SQ_ERROR;
    }
    // The hook lets the VM free the handle, and close an owned file, when the instance is
    // collected.
    sq_setreleasehook(v, 1, releaseFile);
    return 0;
}

// Closing what is not a file, a file already closed, or a stream the host lent (stdout) does nothing.
SQInteger file_close(HSQUIRRELVM v)
{
    SQUserPointer p = nullptr;
    // A lent stream keeps its handle and stays usable. Only an owned one is closed and its pointer
    // cleared, after which every stream method raises "the stream is invalid".
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kFileTag)) || !p || !static_cast<FileHandle *>(p)->own) return 0;
    releaseFile(p, 0);
    sq_setinstanceup(v, 1, nullptr);
    return 0;
}

SQInteger file_typeof(HSQUIRRELVM v)
{
    // Makes typeof on an instance report "file" instead of the generic instance type.
    sq_pushstring(v, "file", -1);
    return 1;
}

SQInteger file_flush(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    // Success yields 1; a failed flush raises instead of returning a status.
    if (std::fflush(f) != 0) return sq_throwerror(v, "flush() failed");
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger file_tell(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    sq_pushinteger(v, SQInteger(std::ftell(f)));
    return 1;
}

// Measures by seeking to the end and back, so the caller's position is unchanged. At offset 10 in
// a 100-byte file it returns 100 and leaves the position at 10.
long fileLength(FILE *f)
{
    long cur = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, cur, SEEK_SET);
    return size;
}

SQInteger file_len(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    sq_pushinteger(v, SQInteger(fileLength(f)));
    return 1;
}

// The result is the C library's: 0, or -1 where the position cannot be taken.
SQInteger file_seek(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    SQInteger off = 0;
    sq_getinteger(v, 2, &off);
    // With no third argument the offset counts from the beginning.
    int origin = SEEK_SET;
    if (sq_gettop(v) >= 3) {
        SQInteger o = 'b';
        sq_getinteger(v, 3, &o);
        // The origin is a character code: seek(-4, 'e') lands four bytes before the end, and any
        // other code raises "invalid origin".
        switch (o) {
        case 'b': origin = SEEK_SET; break;
        case 'c': origin = SEEK_CUR; break;
        case 'e': origin = SEEK_END; break;
        default: return sq_throwerror(v, "invalid origin");
        }
    }
    sq_pushinteger(v, SQInteger(std::fseek(f, long(off), origin)));
    return 1;
}

// At the end means at the position of the last byte's end, whether or not a read went past it.
SQInteger file_eos(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    // Returning 0 pushes no value, so a script sees null while bytes remain and 1 at the end.
    if (std::ftell(f) != fileLength(f)) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

// The number codes readn/writen take: size in bytes, and whether the bytes hold a float or a
// signed integer. Bytes are in host order, as stdio writes them.
struct NumType {
    char code;
    int size;
    bool isFloat;
    bool isSigned;
};
// 'l' and 'i' are the same 32-bit signed format. There is no unsigned 32-bit code, and floats are
// 'f' for 4 bytes and 'd' for 8.
const NumType kNumTypes[] = {{'l', 4, false, true}, {'i', 4, false, true}, {'s', 2, false, true},
                             {'w', 2, false, false}, {'c', 1, false, true}, {'b', 1, false, false},
                             {'f', 4, true, true},   {'d', 8, true, true}};

// A linear search over the eight entries; an unknown code gives null, which readn and writen turn
// into "invalid format".
const NumType *numType(SQInteger code)
{
    for (const NumType &t : kNumTypes)
        if (t.code == code) return &t;
    return nullptr;
}

// Copying through memcpy lets buffer bytes at any alignment be read or written as T.
template <class T>
T load(const unsigned char *b)
{
    T x;
    std::memcpy(&x, b, sizeof x);
    return x;
}

template <class T>
void store(unsigned char *b, T x)
{
    std::memcpy(b, &x, sizeof x);
}

// Widens the raw bytes to a script number. 4-byte integers are always read signed, while 2- and
// 1-byte codes take signedness from the table, so bytes FF FF give -1 as 's' and 65535 as 'w'.
void pushNumber(HSQUIRRELVM v, const NumType &t, const unsigned char *b)
{
    if (t.isFloat) {
        sq_pushfloat(v, t.size == 4 ? load<float>(b) : SQFloat(load<double>(b)));
        return;
    }
    int64_t x;
    switch (t.size) {
    case 4: x = load<int32_t>(b); break;
    case 2: x = t.isSigned ? int64_t(load<int16_t>(b)) : int64_t(load<uint16_t>(b)); break;
    default: x = t.isSigned ? int64_t(int8_t(b[0])) : int64_t(b[0]); break;
    }
    sq_pushinteger(v, SQInteger(x));
}

// Integers are cut to the code's width, keeping the low bits: 300 written as 'b' stores 44.
// Storing 's' through uint16_t gives the same bits as a signed store.
void encodeNumber(const NumType &t, SQInteger i, SQFloat f, unsigned char *b)
{
    if (t.isFloat) {
        if (t.size == 4) store(b, float(f));
        else store(b, double(f));
        return;
    }
    switch (t.size) {
    case 4: store(b, int32_t(i)); break;
    case 2: store(b, uint16_t(i)); break;
    default: b[0] = uint8_t(i); break;
    }
}

SQInteger file_readn(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    SQInteger code = 0;
    sq_getinteger(v, 2, &code);
    const NumType *t = numType(code);
    if (!t) return sq_throwerror(v, "invalid format");
    unsigned char b[8] = {};
    // A short read, end of file included, raises "io error" rather than yielding a partial number.
    if (std::fread(b, 1, size_t(t->size), f) != size_t(t->size)) return sq_throwerror(v, "io error");
    pushNumber(v, *t, b);
    return 1;
}

SQInteger file_writen(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    SQInteger code = 0;
    // writen(value, code): the format code is the second script argument.
    sq_getinteger(v, 3, &code);
    const NumType *t = numType(code);
    if (!t) return sq_throwerror(v, "invalid format");
    SQInteger i = 0;
    SQFloat fl = 0;
    // The value is fetched both as an integer and as a float, so encodeNumber can use whichever
    // the code needs.
    if (SQ_FAILED(sq_getinteger(v, 2, &i)) || SQ_FAILED(sq_getfloat(v, 2, &fl))) return sq_throwerror(v, "number expected");
    unsigned char b[8] = {};
    encodeNumber(*t, i, fl, b);
    if (std::fwrite(b, 1, size_t(t->size), f) != size_t(t->size)) return sq_throwerror(v, "io error");
    // Nothing is pushed, so writen yields null on success.
    return 0;
}

// Blobs are not part of this engine: the reads and writes check what they can, then refuse.
SQInteger file_readblob(HSQUIRRELVM v)
{
    FILE *f = openFile(v);
    if (!f) return SQ_ERROR;
    SQInteger n = 0;
    sq_getinteger(v, 2, &n);
    // A negative size asks for everything that is left.
    if (n == 0 || std::ftell(f) >= fileLength(f)) return sq_throwerror(v, "no data left to read");
    // Every call that gets here raises; the checks above only change which error the script sees.
    return sq_throwerror(v, "the blob library is not registered");
}

SQInteger file_writeblob(HSQUIRRELVM v)
{
    if (!openFile(v)) return SQ_ERROR;
    return sq_throwerror(v, "invalid parameter");
}

// ---- loading ----

struct Buffer {
    // The bytes loadfile read in, and how far sq_readclosure has consumed them; the vector must
    // outlive the read.
    const std::vector<unsigned char> *data;
    size_t pos;
};

SQInteger readBuffer(SQUserPointer up, SQUserPointer dst, SQInteger n)
{
    auto *b = static_cast<Buffer *>(up);
    // pos never passes the size, so avail is the unread remainder. A request past the end gets
    // only that remainder, and 0 once everything is taken.
    size_t avail = b->data->size() - b->pos;
    size_t take = size_t(n) < avail ? size_t(n) : avail;
    std::memcpy(dst, b->data->data() + b->pos, take);
    b->pos += take;
    return SQInteger(take);
}

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string utf16ToUtf8(const unsigned char *p, size_t n, bool bigEndian)
{
    std::string out;
    // n bytes of UTF-16 is only a starting estimate for the output size.
    out.reserve(n);
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(p[i]) << 8) | p[i + 1] : (uint32_t(p[i + 1]) << 8) | p[i];
    };
    // Steps one 16-bit unit at a time; an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = unit(i);
        // A high surrogate followed by a low one forms one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and i then skips the second unit.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD; // unpaired surrogate
        appendUtf8(out, u);
    }
    return out;
}

SQInteger io_dofile(HSQUIRRELVM v)
{
    const SQChar *path;
    if (SQ_FAILED(sq_getstring(v, 2, &path))) return sq_throwerror(v, "string expected");
    SQBool raise = SQFalse;
    // A third argument, converted to bool, is passed through as the compiler's error flag; without
    // one it is false.
    if (sq_gettop(v) >= 3) sq_tobool(v, 3, &raise);
    // dofile's `this` is pushed as the environment sqstd_dofile expects on top of the stack.
    sq_push(v, 1); // this
    // With retval true, the script's return value is what dofile returns.
    if (SQ_FAILED(sqstd_dofile(v, path, SQTrue, raise))) return SQ_ERROR;
    return 1;
}

SQInteger io_loadfile(HSQUIRRELVM v)
{
    const SQChar *path;
    if (SQ_FAILED(sq_getstring(v, 2, &path))) return sq_throwerror(v, "string expected");
    SQBool raise = SQFalse;
    if (sq_gettop(v) >= 3) sq_tobool(v, 3, &raise);
    // On success the compiled closure is on top and becomes loadfile's result.
    if (SQ_FAILED(sqstd_loadfile(v, path, raise))) return SQ_ERROR;
    return 1;
}

SQInteger io_writeclosuretofile(HSQUIRRELVM v)
{
    const SQChar *path;
    if (SQ_FAILED(sq_getstring(v, 2, &path))) return sq_throwerror(v, "string expected");
    // The closure argument goes on top, where sqstd_writeclosuretofile serialises it from.
    sq_push(v, 3);
    if (SQ_FAILED(sqstd_writeclosuretofile(v, path))) return SQ_ERROR;
    // Pushing the closure again makes it writeclosuretofile's return value.
    sq_push(v, 3);
    return 1;
}

SQInteger writeFile(SQUserPointer up, SQUserPointer src, SQInteger n)
{
    // The write callback for sq_writeclosure. It returns the count fwrite wrote, so a short write
    // reaches the VM as a short count.
    return SQInteger(std::fwrite(src, 1, size_t(n), static_cast<FILE *>(up)));
}

// nparams and mask go to sq_setparamscheck. A negative count means at least that many arguments,
// `this` included, and 'x' in the mask stands for an instance.
struct Method {
    const char *name;
    SQFUNCTION fn;
    SQInteger nparams;
    const char *mask;
};

// Adds the native as a slot of the object below the top; the stream methods go without a name.
void registerFn(HSQUIRRELVM v, const Method &m, bool named)
{
    sq_pushstring(v, m.name, -1);
    sq_newclosure(v, m.fn, 0);
    sq_setparamscheck(v, m.nparams, m.mask);
    // Only named natives carry m.name as their closure name.
    if (named) sq_setnativeclosurename(v, -1, m.name);
    // After the name and closure are pushed, the target object sits at -3; the slot is added as a
    // plain member.
    sq_newslot(v, -3, SQFalse);
}

} // namespace

extern "C" {

SQFILE sqstd_fopen(const SQChar *filename, const SQChar *mode) { return std::fopen(filename, mode); }
SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
    return SQInteger(std::fread(buffer, size_t(size), size_t(count), static_cast<FILE *>(file)));
}
SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
    return SQInteger(std::fwrite(buffer, size_t(size), size_t(count), static_cast<FILE *>(file)));
}
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin)
{
    // Any origin other than SQ_SEEK_CUR and SQ_SEEK_END is taken as from the start.
    int o = origin == SQ_SEEK_CUR ? SEEK_CUR : origin == SQ_SEEK_END ? SEEK_END : SEEK_SET;
    return std::fseek(static_cast<FILE *>(file), offset, o);
}
SQInteger sqstd_ftell(SQFILE file) { return SQInteger(std::ftell(static_cast<FILE *>(file))); }
SQInteger sqstd_fflush(SQFILE file) { return std::fflush(static_cast<FILE *>(file)); }
SQInteger sqstd_fclose(SQFILE file) { return std::fclose(static_cast<FILE *>(file)); }
SQInteger sqstd_feof(SQFILE file) { return std::feof(static_cast<FILE *>(file)); }

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own)
{
    // Remembered so that any failure can put the stack back before raising.
    SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, "std_file", -1);
    // Looks up the class sqstd_register_iolib stored under "std_file"; before registration this
    // lookup fails and the function raises.
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_remove(v, -2); // registry
        sq_pushroottable(v);
        // The call is file(pointer, own) with the root table as this, which selects the
        // constructor's wrapping branch.
        sq_pushuserpointer(v, file);
        sq_pushbool(v, own);
        if (SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse))) {
            // The call leaves the class and the new instance; dropping the class leaves just the
            // instance on top.
            sq_remove(v, -2); // class
            return SQ_OK;
        }
    }
    sq_settop(v, top);
    return sq_throwerror(v, "cannot create file");
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file)
{
    SQUserPointer p = nullptr;
    // A plain stream instance lacks the file tag and a closed file has a null pointer; both raise
    // "not a file".
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, kFileTag)) || !p) return sq_throwerror(v, "not a file");
    *file = static_cast<FileHandle *>(p)->f;
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror)
{
    // Binary mode keeps the bytes as they are on disk, which the bytecode and byte-order-mark
    // checks below rely on.
    FILE *f = std::fopen(filename, "rb");
    if (!f) return sq_throwerror(v, "cannot open the file");
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    // The two-byte bytecode tag is compared low byte first. A match hands the bytes to the VM's
    // closure reader instead of the compiler.
    if (data.size() >= 2 && data[0] == (SQ_BYTECODE_STREAM_TAG & 0xFF) && data[1] == (SQ_BYTECODE_STREAM_TAG >> 8)) {
        Buffer b{&data, 0};
        return sq_readclosure(v, readBuffer, &b);
    }
    std::string text;
    // FF FE marks little-endian UTF-16 and FE FF big-endian. The mark is skipped and the rest
    // converted to UTF-8 before compiling.
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        text = utf16ToUtf8(data.data() + 2, data.size() - 2, false);
    } else if (data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        text = utf16ToUtf8(data.data() + 2, data.size() - 2, true);
    } else if (data.size() >= 2 && data[0] == 0xEF && data[1] == 0xBB) {
        // A UTF-8 byte-order mark is the only encoding marked this way; one cut short is a read failure.
        if (data.size() < 3) return sq_throwerror(v, "io error");
        if (data[2] != 0xBF) return sq_throwerror(v, "Unrecognozed ecoding");
        text.assign(data.begin() + 3, data.end());
    } else {
        // Without a recognised mark the bytes are compiled as they are.
        text.assign(data.begin(), data.end());
    }
    // The file name becomes the source name the compiler reports.
    return sq_compilebuffer(v, text.data(), SQInteger(text.size()), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror)
{
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) return SQ_ERROR;
    sq_push(v, -2); // the environment: the value the caller left on top
    // The loaded closure is called with that environment as its only argument, its this, and with
    // errors raised.
    if (SQ_SUCCEEDED(sq_call(v, 1, retval, SQTrue))) {
        // With a return value the stack holds the closure, then the result, so the closure is at
        // -2; without one it is on top.
        sq_remove(v, retval ? -2 : -1); // the closure
        return SQ_OK;
    }
    // After a failed call the closure is popped.
    sq_pop(v, 1);
    return SQ_ERROR;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename)
{
    FILE *f = std::fopen(filename, "wb");
    if (!f) return sq_throwerror(v, "cannot open the file");
    SQRESULT r = sq_writeclosure(v, writeFile, f);
    // A failing fclose turns a successful write into an error, but an earlier write error is kept
    // as the result.
    if (std::fclose(f) != 0 && SQ_SUCCEEDED(r)) r = sq_throwerror(v, "io error");
    return r;
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v)
{
    // Saved so the stack is put back whatever happens below.
    SQInteger top = sq_gettop(v);
    // stream, the base class whose methods work on any open stream; then file, which adds
    // opening and closing and is kept in the registry for sqstd_createfile
    sq_pushroottable(v);
    sq_pushstring(v, "stream", -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, kStreamTag);
    // Each method takes `this` first. seek's count of -2 with three mask entries makes the origin
    // optional.
    static const Method streamMethods[] = {{"seek", file_seek, -2, "xnn"},     {"tell", file_tell, 1, "x"},
                                           {"writen", file_writen, 3, "xnn"},  {"writeblob", file_writeblob, -2, "xx"},
                                           {"eos", file_eos, 1, "x"},          {"len", file_len, 1, "x"},
                                           {"flush", file_flush, 1, "x"},      {"readblob", file_readblob, 2, "xn"},
                                           {"readn", file_readn, 2, "xn"}};
    for (const Method &m : streamMethods) registerFn(v, m, false);
    sq_pushstring(v, "file", -1);
    sq_push(v, -2);
    // Passing SQTrue pops the stream class pushed just above and makes it file's base.
    sq_newclass(v, SQTrue);
    sq_settypetag(v, -1, kFileTag);
    static const Method fileMethods[] = {{"constructor", file_constructor, 3, "x"},
                                         {"close", file_close, 1, "x"},
                                         {"_typeof", file_typeof, 1, "x"}};
    for (const Method &m : fileMethods) registerFn(v, m, true);
    sq_pushregistrytable(v);
    sq_pushstring(v, "std_file", -1);
    // The file class, now at -3 under the registry and the key, is stored so that sqstd_createfile
    // can find it.
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // The stack is now root, "stream", stream class, "file", file class. This adds root.file, the
    // next line adds root.stream, and the root table is left on top.
    sq_newslot(v, -5, SQFalse); // root.file
    sq_newslot(v, -3, SQFalse); // root.stream
    static const Method functions[] = {{"dofile", io_dofile, -2, ".sb"},
                                       {"loadfile", io_loadfile, -2, ".sb"},
                                       {"writeclosuretofile", io_writeclosuretofile, 3, ".sc"}};
    for (const Method &m : functions) registerFn(v, m, true);
    static const struct {
        const char *name;
        FILE *f;
    } streams[] = {{"stdout", stdout}, {"stdin", stdin}, {"stderr", stderr}};
    // Each standard stream is wrapped with own false, so neither close() nor collection closes it.
    for (const auto &s : streams) {
        sq_pushstring(v, s.name, -1);
        // A failure restores the saved top and reports the error sqstd_createfile raised.
        if (SQ_FAILED(sqstd_createfile(v, s.f, SQFalse))) {
            sq_settop(v, top);
            return SQ_ERROR;
        }
        sq_newslot(v, -3, SQFalse);
    }
    // Restoring top also pops the root table pushed at the start.
    sq_settop(v, top);
    return SQ_OK;
}

} // extern "C"
