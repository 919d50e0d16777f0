// Single-pass compiler: recursive descent over the token stream, emitting register bytecode
// directly; expression descriptors delay loads so locals, constants and fields cost no moves.
#include "sqcompiler.h"

#include "sqlexer.h"
#include "sqopcodes.h"
#include "sqstacklimit.h"
#include "sqvm.h"

#include <algorithm>
#include <unordered_map>

namespace cartrex {
namespace sq {
namespace {

// Parts of the recursive descent kept in frames of their own, so that the frames every level of
// nesting stacks up stay small and nesting goes deeper on the same C stack.
#define SQ_NOINLINE __attribute__((noinline))

// Operands are single bytes, so a function has at most 256 registers; allocReg, addLocal and
// scratchReg raise when more are needed.
constexpr int kMaxRegs = 256; // registers 0..255, what an operand byte holds
// C stack kept free when nesting stops the compiler: room for the error path and for one more
// level of descent, which under the sanitizers takes several times what it takes otherwise.
constexpr size_t kStackReserve = 256 * 1024;

// How an expression is held until its consumer decides where it goes. Constants (EK_NULL to EK_K)
// emit nothing yet. EK_LOCAL and EK_REG name a register, EK_OUTER a free variable by index,
// EK_FIELD an object register and a key register, EK_FIELDK an object register and a literal key,
// and EK_ENV a name looked up at run time. EK_CMP is a comparison not yet computed, EK_POSTINC a
// local whose ++ or -- is pending, and EK_BASE the `base` keyword.
enum EK { EK_VOID, EK_NULL, EK_TRUE, EK_FALSE, EK_INT, EK_FLOAT, EK_K, EK_REG, EK_LOCAL, EK_OUTER,
          EK_FIELD, EK_FIELDK, EK_ENV, EK_CMP, EK_POSTINC, EK_BASE };

// Which fields count depends on k: r and r2 for registers, idx for literals and outers, op and
// ival for a comparison against a constant (r2 is -1 then), and ival for EK_INT and for the step
// of EK_POSTINC.
struct ExpDesc {
    EK k = EK_VOID;
    int r = -1;    // register / object register
    int r2 = -1;   // key register / right operand
    int idx = -1;  // literal or outer index
    int op = 0;    // comparison opcode
    SQInteger ival = 0;
    SQFloat fval = 0;
    bool isBase = false; // object came from `base`: calls pass the current this
    int postOuter = -1;  // EK_REG: the old value of outer[postOuter] after `outer++`
    bool tempTarget = false; // EK_REG/EK_CMP: an operator's result that `=` may overwrite
    bool copyLocal = false;  // EK_REG of a local: the value it had, copied before it is used
    static ExpDesc make(EK k, int r = -1) { ExpDesc e; e.k = k; e.r = r; return e; }
};

// One named local in scope. startPc opens its debug range, and captured, which is set when an
// inner function uses the local, makes closeScope emit OP_CLOSE.
struct LocalVar {
    String *name;
    int reg;
    uint32_t startPc;
    bool captured;
};

// An open loop or switch. The break and continue jumps inside it are collected here and patched by
// endLoop. nactive and trapDepth record the state at entry, so a jump out knows which locals to
// close and which traps to pop. Only break can target a switch.
struct Loop {
    std::vector<int> breaks;
    std::vector<int> continues;
    int nactive;
    int trapDepth;
    bool isSwitch;
};

// The state of one function being compiled, linked to the enclosing function for free-variable
// lookup. Registers below nactive() hold locals. freeReg is the first register above the
// temporaries in use, and maxReg is the highest value freeReg has reached, which sets the frame
// size. strK keeps one literal per string.
struct FuncState {
    FuncState *parent = nullptr;
    FuncProto *p = nullptr;
    std::vector<LocalVar> actives;
    int freeReg = 0;
    int maxReg = 0;
    int trapDepth = 0;
    std::vector<Loop *> loops;
    std::unordered_map<String *, int> strK;
    // The pc of the last instruction whose destination toReg may still rewrite; it is -1 once a
    // jump target or a sequence of several instructions comes between.
    int lastProducer = -1;
    // Source lines: every statement marks the line it starts on, and the code compiled after it
    // carries that line until the next mark (a whole statement reports one line).
    int curLine = 0;
    int lastMarked = -1;  // the line of the last mark
    bool marked = false;  // the function has a mark: its first one is its first line
    int blockLineAt = -1; // the OP_LINE of a '{' that its first statement may take over
    int nactive() const { return int(actives.size()); }
};

class Compiler {
public:
    Compiler(VM *vm, const char *src, size_t len, const char *sourceName)
        : ss_(vm->ss), lex_(src, len), source_(newString(vm->ss, sourceName))
    {
    }

    // The main function is variadic and has `this` in register 0 and vargv in register 1 before
    // any statement is compiled; next() reads the first token.
    FuncProto *compile()
    {
        FuncState main;
        main.p = track(ss_, new FuncProto());
        main.p->source = source_;
        main.p->name = newString(ss_, "main");
        main.p->varargs = true;
        fs_ = &main;
        addLocal(newString(ss_, "this"));
        addLocal(newString(ss_, "vargv"));
        next();
        while (tok() != TK_EOF) listedStatement();
        // finishFunction marks the closing return on the line where the lexer stopped.
        finishFunction(main, lex_.errLine, false);
        return main.p;
    }

private:
    SharedState *ss_;
    Lexer lex_;
    String *source_;
    FuncState *fs_ = nullptr;
    // DepthGuard checks this at each level of the descent and raises a compile error instead of
    // running out of C stack.
    StackLimit stack_{kStackReserve};
    // listedStatement and bodyStatement read this to know whether the statement just parsed ended
    // with '}' or ';'.
    int prevTok_ = TK_EOF; // the token before the current one

    // ---------- tokens ----------
    int tok() const { return lex_.token; }
    void next()
    {
        prevTok_ = lex_.token;
        lex_.next();
    }
    // Thrown with the lexer's position of the current token; compileProgram catches it and turns
    // it into its error result.
    [[noreturn]] SQ_NOINLINE void error(const std::string &msg) { throw CompileFailure{msg, lex_.errLine, lex_.errColumn}; }
    [[noreturn]] SQ_NOINLINE void error(const char *msg) { error(std::string(msg)); }
    void expect(int t)
    {
        if (tok() != t) expected(t);
        next();
    }
    [[noreturn]] SQ_NOINLINE void expected(int t)
    {
        if (t == TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        error("expected '" + Lexer::tokenText(t) + "'");
    }
    // Names are compared by String pointer (in findLocal, strK and the outers), so the code relies
    // on newString returning the same String for equal text.
    String *expectIdentifier()
    {
        if (tok() != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        String *s = newString(ss_, lex_.str.data(), SQInteger(lex_.str.size()));
        next();
        return s;
    }
    bool newlineBefore() const { return lex_.newlineBefore; }
    // A ';' is consumed. A '}', the end of input or a line break ends the statement without being
    // consumed, so the enclosing block still sees its '}'.
    void endOfStatement()
    {
        if (tok() == ';') {
            next();
            return;
        }
        if (tok() == '}' || tok() == TK_EOF || newlineBefore()) return;
        error("end of statement expected (; or lf)");
    }
    // Every level of the descent checks that the C stack still has room for it.
    struct DepthGuard {
        explicit DepthGuard(Compiler &c)
        {
            if (c.stack_.reached()) c.error("expression too complex: nesting too deep");
        }
    };

    [[noreturn]] void tooManyLocals() { error("internal compiler error: too many locals"); }

    // ---------- code emission ----------
    int pc() const { return int(fs_->p->code.size()); }
    // code and lines grow together, so lines[i] is the source line of code[i]; the return value is
    // the new instruction's pc.
    int emit(int op, int a = 0, int b = 0, int c = 0, int32_t arg = 0)
    {
        fs_->p->code.push_back(Instr{uint8_t(op), uint8_t(a), uint8_t(b), uint8_t(c), arg});
        fs_->p->lines.push_back(fs_->curLine);
        return pc() - 1;
    }
    // Recording the pc lets toReg retarget this instruction instead of adding a move.
    int emitProducer(int op, int a, int b = 0, int c = 0, int32_t arg = 0)
    {
        int at = emit(op, a, b, c, arg);
        fs_->lastProducer = at;
        return at;
    }
    // The offset is left at 0 and filled in by patchTo once the target is known.
    int emitJump(int op = OP_JMP, int a = 0, int b = 0, int c = 0) { return emit(op, a, b, c, 0); }
    void patchTo(int at, int target)
    {
        if (at < 0) return;
        // OP_JCMPI carries its operand in the following word; its jump counts from after it.
        int from = fs_->p->code[size_t(at)].op == OP_JCMPI ? at + 2 : at + 1;
        // Offsets are relative: a jump at pc 10 to pc 15 stores 4, and an OP_JCMPI at pc 10 stores
        // 3. A negative `at` (no jump was emitted) is ignored, so callers of optional jumps need
        // no check.
        fs_->p->code[size_t(at)].arg = target - from;
    }
    // The current pc becomes a jump target where another path arrives, so the instruction before
    // it may no longer be retargeted.
    void patchHere(int at)
    {
        patchTo(at, pc());
        fs_->lastProducer = -1;
    }
    void label() { fs_->lastProducer = -1; }
    // Repeated strings share one literal slot; other values (see valueK) are appended each time.
    int stringK(String *s)
    {
        auto it = fs_->strK.find(s);
        if (it != fs_->strK.end()) return it->second;
        int i = int(fs_->p->literals.size());
        fs_->p->literals.push_back(Value::object(s));
        fs_->strK[s] = i;
        return i;
    }
    int valueK(const Value &v)
    {
        if (v.type == OT_STRING) return stringK(v.s);
        fs_->p->literals.push_back(v);
        return int(fs_->p->literals.size()) - 1;
    }

    // ---------- registers ----------
    int allocReg()
    {
        // Registers are handed out like a stack: the next free one is returned, past 256 this
        // raises, and maxReg rises with freeReg.
        int r = fs_->freeReg++;
        if (fs_->freeReg > kMaxRegs) tooManyLocals();
        if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
        return r;
    }
    // Registers below the active locals belong to named locals and are never freed as temporaries.
    bool isTemp(int r) const { return r >= fs_->nactive(); }
    void freeReg(int r)
    {
        // Only the topmost temporary is released. Freeing one below it, or freeing a local, does
        // nothing, so temporaries must be freed in the reverse order of allocation.
        if (r >= 0 && isTemp(r) && r == fs_->freeReg - 1) --fs_->freeReg;
    }
    void free2(int a, int b)
    {
        // The higher register is freed first so that both come off the top: with a=5, b=6 and
        // freeReg 7, freeReg ends at 5.
        if (a > b) {
            freeReg(a);
            freeReg(b);
        } else {
            freeReg(b);
            freeReg(a);
        }
    }
    // Releases the temporaries an expression holds; EK_FIELD and EK_CMP can hold two.
    void freeExp(const ExpDesc &e)
    {
        switch (e.k) {
        case EK_REG: freeReg(e.r); break;
        case EK_FIELD:
        case EK_CMP: free2(e.r, e.r2); break;
        case EK_FIELDK: freeReg(e.r); break;
        default: break;
        }
    }

    // A register above both `to` and the temporaries in use, for a value needed only briefly.
    int scratchReg(int to)
    {
        // freeReg does not move, so the next allocation reuses this register; only maxReg rises.
        // With freeReg 3 and `to` 5, this returns 6 and maxReg becomes at least 7.
        int k = fs_->freeReg > to + 1 ? fs_->freeReg : to + 1;
        if (k >= kMaxRegs) tooManyLocals();
        if (k + 1 > fs_->maxReg) fs_->maxReg = k + 1;
        return k;
    }

    // Emits the code that leaves e's value in register `to`, then releases e's temporaries.
    void toReg(ExpDesc &e, int to)
    {
        switch (e.k) {
        case EK_VOID:
        case EK_NULL: emitProducer(OP_LOADNULL, to, 1); break;
        case EK_TRUE: emitProducer(OP_LOADBOOL, to, 1); break;
        case EK_FALSE: emitProducer(OP_LOADBOOL, to, 0); break;
        case EK_INT: emitProducer(OP_LOADINT, to, 0, 0, e.ival); break;
        // The 32-bit float's bits travel unchanged in the integer operand.
        case EK_FLOAT: {
            int32_t bits;
            std::memcpy(&bits, &e.fval, 4);
            emitProducer(OP_LOADFLOAT, to, 0, 0, bits);
            break;
        }
        case EK_K: emitProducer(OP_LOADK, to, 0, 0, e.idx); break;
        case EK_REG:
        case EK_LOCAL:
            if (e.r != to) {
                // The instruction just emitted wrote this temporary, and nothing jumps in between,
                // so it is made to write `to` directly. For example, `x = a + b` becomes one
                // OP_ADD into x instead of an add followed by a move. A local's register is never
                // retargeted this way, because its value must stay where it is.
                if (e.k == EK_REG && fs_->lastProducer == pc() - 1 && fs_->p->code.back().a == e.r && isTemp(e.r)) {
                    fs_->p->code.back().a = uint8_t(to); // retarget the instruction that made the temp
                } else {
                    emitProducer(OP_MOVE, to, e.r);
                }
            }
            break;
        case EK_OUTER: emitProducer(OP_GETOUTER, to, 0, 0, e.idx); break;
        case EK_FIELD: emitProducer(OP_GET, to, e.r, e.r2); break;
        case EK_FIELDK: emitProducer(OP_GETK, to, e.r, 0, e.idx); break;
        case EK_ENV: emitProducer(OP_GETENV, to, 0, 0, e.idx); break;
        case EK_CMP:
            if (e.r2 < 0) {
                // An immediate comparison needs its constant in a register, so the constant goes
                // in a scratch register above `to`, which the comparison then reads.
                int k = scratchReg(to);
                emit(OP_LOADINT, k, 0, 0, int32_t(e.ival));
                emitProducer(e.op, to, e.r, k);
            } else {
                emitProducer(e.op, to, e.r, e.r2);
            }
            break;
        case EK_POSTINC:
            // The temporary target receives the old value before the local is incremented in
            // place.
            if (to != e.r && isTemp(to)) {
                emit(OP_MOVE, to, e.r);
                emit(OP_ADDI, e.r, e.r, 0, int32_t(e.ival));
            } else if (to != e.r) {
                // a local target changes only once the increment has not failed
                int k = scratchReg(to);
                emit(OP_ADDI, k, e.r, 0, int32_t(e.ival));
                emit(OP_MOVE, to, e.r);
                emit(OP_MOVE, e.r, k);
            } else {
                // into its own local (`c = c--`) the old value overwrites the increment, which
                // still runs (and fails on what is not a number)
                emit(OP_ADDI, scratchReg(to), e.r, 0, int32_t(e.ival));
            }
            // The sequence ends with an instruction that does not write `to`, so nothing may
            // retarget it.
            label();
            break;
        case EK_BASE: emitProducer(OP_GETBASE, to); break;
        }
        // Kinds that held temporaries release them, but `to` itself stays reserved: freeReg is
        // kept above it.
        if (e.k == EK_REG || e.k == EK_FIELD || e.k == EK_FIELDK || e.k == EK_CMP) {
            ExpDesc tmp = e;
            freeExp(tmp);
            if (fs_->freeReg <= to) fs_->freeReg = to + 1;
            if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
        }
        // Whatever kind e was, it is now a value in `to`.
        e = ExpDesc::make(EK_REG, to);
    }
    // A value already on top of the temporaries stays where it is. Otherwise e's temporaries are
    // freed first, so the result can land in the lowest of them: a field read with the object in
    // register 4 and the key in 5 (freeReg 6) ends in register 4.
    int toNextReg(ExpDesc &e)
    {
        if (e.k == EK_REG && isTemp(e.r) && e.r == fs_->freeReg - 1) return e.r;
        freeExp(e);
        int r = allocReg();
        toReg(e, r);
        return r;
    }
    int toAnyReg(ExpDesc &e)
    {
        // Locals are read in place; copyLocal forces a copy, so later code cannot change the value
        // that was read.
        if ((e.k == EK_REG && !e.copyLocal) || e.k == EK_LOCAL) return e.r;
        return toNextReg(e);
    }
    // Jump taken when e is false; e is consumed.
    int jumpIfFalse(ExpDesc &e)
    {
        // A comparison against a constant becomes a single OP_JCMPI, with the comparison opcode in
        // A and the constant in the following word; patchTo counts the offset from after that
        // word.
        if (e.k == EK_CMP && e.r2 < 0) {
            int at = emit(OP_JCMPI, e.op, e.r, 0, 0);
            emit(OP_LOADINT, 0, 0, 0, int32_t(e.ival)); // operand word, never executed
            freeReg(e.r);
            return at;
        }
        // A comparison of two registers becomes a single OP_JCMP, and no boolean is materialised.
        if (e.k == EK_CMP) {
            int at = emit(OP_JCMP, e.op, e.r, e.r2, 0);
            free2(e.r, e.r2);
            return at;
        }
        // Anything else is computed into a register, which is freed before OP_JZ is emitted
        // because nothing reads it after the test.
        int r = toAnyReg(e);
        freeReg(r);
        return emit(OP_JZ, r);
    }
    // Drops a value that no one uses but still evaluates whatever may run code or raise: field,
    // environment and outer reads, and comparisons. Constants and locals emit nothing, and a
    // pending `local++` just increments.
    void discard(ExpDesc &e)
    {
        if (e.k == EK_POSTINC) {
            emit(OP_ADDI, e.r, e.r, 0, int32_t(e.ival));
        } else if (e.k == EK_FIELD || e.k == EK_FIELDK || e.k == EK_ENV || e.k == EK_OUTER || e.k == EK_CMP) {
            int r = toNextReg(e);
            freeReg(r);
        }
        e = ExpDesc();
    }

    // ---------- scopes and names ----------
    int addLocal(String *name)
    {
        // A new local takes the register just above the existing locals. Callers place its value
        // there first, and freeReg is raised past it when needed.
        int r = fs_->nactive();
        if (fs_->freeReg < r + 1) {
            fs_->freeReg = r + 1;
            if (fs_->freeReg > kMaxRegs) tooManyLocals();
            if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
        }
        fs_->actives.push_back(LocalVar{name, r, uint32_t(pc()), false});
        return r;
    }
    // Pops locals back down to `nactive` and records each one's name, pc range and register for
    // debug info. One OP_CLOSE from the lowest popped register covers every captured local, so
    // closures keep their values once the registers are reused.
    void closeScope(int nactive)
    {
        bool captured = false;
        while (fs_->nactive() > nactive) {
            LocalVar &lv = fs_->actives.back();
            captured = captured || lv.captured;
            fs_->p->locals.push_back(LocalVarInfo{lv.name, lv.startPc, uint32_t(pc()), uint32_t(lv.reg)});
            fs_->actives.pop_back();
        }
        if (captured) emit(OP_CLOSE, nactive);
        fs_->freeReg = nactive;
    }
    static int findLocal(FuncState *f, String *name)
    {
        // The search runs newest first, so an inner declaration shadows an outer one of the same
        // name.
        for (int i = f->nactive() - 1; i >= 0; --i)
            if (f->actives[size_t(i)].name == name) return i;
        return -1;
    }
    // Returns f's outer index for a name, adding entries as needed. A local of the parent is taken
    // by register (flag true) and marked captured. A name farther out is taken by the parent's own
    // outer index (flag false), which is added to the parent first. A name that is used again
    // reuses its entry.
    int resolveOuter(FuncState *f, String *name)
    {
        for (size_t i = 0; i < f->p->outers.size(); ++i)
            if (f->p->outers[i].name == name) return int(i);
        if (!f->parent) return -1;
        int li = findLocal(f->parent, name);
        if (li >= 0) {
            f->parent->actives[size_t(li)].captured = true;
            f->p->outers.push_back(OuterInfo{name, true, uint32_t(f->parent->actives[size_t(li)].reg)});
            return int(f->p->outers.size()) - 1;
        }
        int oi = resolveOuter(f->parent, name);
        if (oi < 0) return -1;
        f->p->outers.push_back(OuterInfo{name, false, uint32_t(oi)});
        return int(f->p->outers.size()) - 1;
    }
    SQ_NOINLINE ExpDesc resolveName(String *name)
    {
        // The lookup order is local, then free variable, then constant, then a run-time
        // environment lookup.
        int li = findLocal(fs_, name);
        if (li >= 0) return ExpDesc::make(EK_LOCAL, fs_->actives[size_t(li)].reg);
        int oi = resolveOuter(fs_, name);
        if (oi >= 0) {
            ExpDesc e = ExpDesc::make(EK_OUTER);
            e.idx = oi;
            return e;
        }
        // Constants are read from the const table as it stands at compile time, and their values
        // go into the code, so changing the table later leaves already compiled code unchanged.
        if (ss_->constTable.type == OT_TABLE) {
            if (Value *cv = ss_->constTable.t->findStr(name)) {
                if (cv->type != OT_TABLE) return constantExp(*cv);
                // an enum is only ever named with one of its members
                expect('.');
                String *member = expectIdentifier();
                Value *mv = cv->t->findStr(member);
                if (!mv) error("invalid constant [" + std::string(name->data, size_t(name->len)) + "." +
                               std::string(member->data, size_t(member->len)) + "]");
                return constantExp(*mv);
            }
        }
        ExpDesc e = ExpDesc::make(EK_ENV);
        e.idx = stringK(name);
        return e;
    }
    // Numbers, booleans and null become immediate kinds; any other constant, such as a string,
    // becomes a literal.
    ExpDesc constantExp(const Value &v)
    {
        ExpDesc e;
        switch (v.type) {
        case OT_INTEGER: e.k = EK_INT; e.ival = v.i; break;
        case OT_FLOAT: e.k = EK_FLOAT; e.fval = v.f; break;
        case OT_BOOL: e.k = v.i ? EK_TRUE : EK_FALSE; break;
        case OT_NULL: e.k = EK_NULL; break;
        default: e.k = EK_K; e.idx = valueK(v); break;
        }
        return e;
    }

    // ---------- statements ----------
    void parseStatement()
    {
        DepthGuard g(*this);
        // Every statement, nested ones included, marks the line it starts on.
        markLine(lex_.errLine);
        switch (tok()) {
        case ';': next(); break;
        case '{': {
            // The block's line mark gives way to that of its first statement, when no code
            // comes between them.
            if (ss_->debugInfo && pc() > 0 && fs_->p->code.back().op == OP_LINE &&
                fs_->p->code.back().arg == fs_->lastMarked)
                fs_->blockLineAt = pc() - 1;
            next();
            int save = fs_->nactive();
            // a case label ends a block's statements as it ends a case's
            while (tok() != '}' && tok() != TK_CASE && tok() != TK_DEFAULT) {
                listedStatement();
            }
            fs_->blockLineAt = -1;
            expect('}');
            closeScope(save);
            break;
        }
        case TK_IF: parseIf(); break;
        case TK_WHILE: parseWhile(); break;
        case TK_DO: parseDoWhile(); break;
        case TK_FOR: parseFor(); break;
        case TK_FOREACH: parseForeach(); break;
        case TK_SWITCH: parseSwitch(); break;
        case TK_LOCAL: parseLocalList(); break;
        case TK_RETURN:
        case TK_YIELD: parseReturnYield(); break;
        case TK_BREAK:
        case TK_CONTINUE: parseBreakContinue(); break;
        case TK_FUNCTION: parseFunctionStatement(); break;
        case TK_CLASS: parseClassStatement(); break;
        case TK_ENUM: parseEnum(); break;
        case TK_CONST: parseConst(); break;
        case TK_TRY: parseTry(); break;
        case TK_THROW: parseThrow(); break;
        default: parseExpressionStatement(); break;
        }
        // A statement leaves no temporaries behind: freeReg goes back to the first register above
        // the locals.
        fs_->freeReg = fs_->nactive();
    }

    SQ_NOINLINE void parseReturnYield()
    {
        bool isYield = tok() == TK_YIELD;
        next();
        // A single yield anywhere makes the whole function a generator.
        if (isYield) fs_->p->generator = true;
        if (tok() != ';' && tok() != '}' && tok() != TK_EOF && !newlineBefore()) {
            ExpDesc e = parseCommaExpression();
            // B is 1 when a value follows and 0 when none does.
            if (isYield) emit(OP_YIELD, toAnyReg(e), 1);
            else emitReturn(e);
        } else {
            emit(isYield ? OP_YIELD : OP_RETURN, 0, 0);
        }
        // Code after a return or yield starts a new path, so nothing may be retargeted across it.
        label();
    }
    SQ_NOINLINE void parseThrow()
    {
        next();
        ExpDesc e = parseCommaExpression();
        emit(OP_THROW, toAnyReg(e));
    }
    SQ_NOINLINE void parseExpressionStatement()
    {
        ExpDesc e = parseCommaExpression();
        // The value is dropped, but discard still runs whatever has effects.
        discard(e);
    }

    // Returns e's value; a call that is the last thing computed becomes a tail call.
    void emitReturn(ExpDesc &e)
    {
        // The call must be the instruction just emitted and must produce e; inside a try
        // (trapDepth above 0), no tail call is made.
        bool isCall = e.k == EK_REG && fs_->lastProducer == pc() - 1 && fs_->p->code.back().op == OP_CALL &&
                      fs_->trapDepth == 0;
        int r = toAnyReg(e);
        // toAnyReg emits nothing for the call's own register, so the last instruction is still the
        // OP_CALL, and it is turned into OP_TAILCALL in place.
        if (isCall) fs_->p->code.back().op = OP_TAILCALL;
        emit(OP_RETURN, r, 1);
    }

    // Marks a source line (see FuncState::curLine). Code compiled with debug info also gets an
    // OP_LINE for the debug hook; `force` marks the line again even if it is the current one.
    void markLine(int line, bool force = false)
    {
        FuncState &f = *fs_;
        int takeOver = f.blockLineAt;
        f.blockLineAt = -1;
        // A line that is already marked is not marked again unless forced, so several statements
        // on one line share one OP_LINE.
        if (line == f.lastMarked && !force) return;
        f.curLine = line;
        f.lastMarked = line;
        if (!f.marked) {
            f.marked = true;
            // The first mark, wherever it occurs, becomes the function's first line.
            f.p->firstLine = line;
        }
        // Without debug info, only the per-instruction line table is kept.
        if (!ss_->debugInfo) return;
        // When the block's OP_LINE is still the last instruction, it is rewritten to this line
        // instead of being followed by a second one.
        if (!force && takeOver >= 0 && takeOver == pc() - 1) {
            f.p->code[size_t(takeOver)].arg = line;
            f.p->lines[size_t(takeOver)] = line;
            // If that OP_LINE opened the function, the function's first line moves with it.
            if (takeOver == 0) f.p->firstLine = line;
        } else {
            emit(OP_LINE, 0, 0, 0, line);
        }
    }
    // The line a function's closing return is reported on: where its last token ended, unless
    // nothing but comments came after it on the current token's line.
    int endLine() const { return newlineBefore() ? lex_.prevLine : lex_.errLine; }

    // Only a statement in a list, or the body of an if or else, has to end with ';', a line
    // break or a '}'; the bodies of loops and try/catch run on into what follows
    // (`do x++ while (c)`). One that ends in '}' or ';' needs no more. In a list, a ';' after
    // any statement ends it rather than making an empty statement of its own.
    void listedStatement()
    {
        parseStatement();
        // `a = 1; b = 2` needs the ';' or a line break, while `{ }` does not, and in `{ };` the
        // ';' is consumed together with the block.
        if (tok() == ';' || (prevTok_ != '}' && prevTok_ != ';')) endOfStatement();
    }
    void bodyStatement()
    {
        parseStatement();
        // The same rule without the list case: a ';' after a body that ends in '}' is left for the
        // enclosing list to consume.
        if (prevTok_ != '}' && prevTok_ != ';') endOfStatement();
    }

    // Locals declared by a single-statement body, as in `if (c) local x = 1`, go out of scope
    // after it.
    void scopedStatement(bool ifBody = false)
    {
        int save = fs_->nactive();
        if (ifBody) bodyStatement();
        else parseStatement();
        closeScope(save);
    }

    // An expression whose comma-separated parts run in order; the last one is its value.
    ExpDesc parseCommaExpression()
    {
        ExpDesc e = parseExpression();
        while (tok() == ',') {
            next();
            // Each part before the last is dropped as soon as it is parsed, so `a(), b()` runs
            // both calls in order.
            discard(e);
            e = parseExpression();
        }
        return e;
    }

    ExpDesc parenCondition()
    {
        expect('(');
        ExpDesc e = parseCommaExpression();
        expect(')');
        return e;
    }

    // The layout is: condition, jump if false, then-branch, jump to the end, else-branch, end.
    // Without an else, the false jump lands just past the then-branch.
    SQ_NOINLINE void parseIf()
    {
        next();
        ExpDesc c = parenCondition();
        int jf = jumpIfFalse(c);
        scopedStatement(true);
        if (tok() == TK_ELSE) {
            next();
            int jend = emitJump();
            patchHere(jf);
            scopedStatement(true);
            patchHere(jend);
        } else {
            patchHere(jf);
        }
    }

    // Records the locals and the try depth at the loop's start, which break and continue unwind
    // to.
    void beginLoop(Loop &l, bool isSwitch)
    {
        l.nactive = fs_->nactive();
        l.trapDepth = fs_->trapDepth;
        l.isSwitch = isSwitch;
        fs_->loops.push_back(&l);
    }
    void endLoop(Loop &l, int continueTarget, int breakTarget)
    {
        for (int j : l.continues) patchTo(j, continueTarget);
        for (int j : l.breaks) patchTo(j, breakTarget);
        fs_->loops.pop_back();
        // The break target is a join point, so retargeting stops here.
        label();
    }

    // The layout is: condition at `start`, jump out if false, body, jump back. continue goes to
    // the condition, and break goes past the loop.
    SQ_NOINLINE void parseWhile()
    {
        next();
        int start = pc();
        label();
        ExpDesc c = parenCondition();
        int jf = jumpIfFalse(c);
        Loop l;
        beginLoop(l, false);
        scopedStatement();
        int back = emitJump();
        patchTo(back, start);
        patchHere(jf);
        endLoop(l, start, pc());
    }

    // The body runs first; continue jumps to the condition, not to the start of the body.
    SQ_NOINLINE void parseDoWhile()
    {
        next();
        int start = pc();
        label();
        Loop l;
        beginLoop(l, false);
        scopedStatement();
        expect(TK_WHILE);
        int condAt = pc();
        label();
        ExpDesc c = parenCondition();
        int jf = jumpIfFalse(c);
        patchTo(emitJump(), start);
        patchHere(jf);
        endLoop(l, condAt, pc());
    }

    SQ_NOINLINE void parseFor()
    {
        next();
        expect('(');
        // Locals declared in the init clause belong to the loop and are closed at its end.
        int save = fs_->nactive();
        if (tok() == TK_LOCAL) {
            parseLocalList();
        } else if (tok() != ';') {
            ExpDesc e = parseExpression();
            discard(e);
            while (tok() == ',') {
                next();
                ExpDesc e2 = parseExpression();
                discard(e2);
            }
        }
        // The init clause's temporaries are released before the condition is compiled.
        fs_->freeReg = fs_->nactive();
        expect(';');
        int condAt = pc();
        label();
        int jf = -1;
        if (tok() != ';') {
            ExpDesc c = parseExpression();
            jf = jumpIfFalse(c);
        }
        expect(';');
        // The increment is compiled here but moved after the body.
        int incStart = pc();
        if (tok() != ')') {
            ExpDesc e = parseExpression();
            discard(e);
            while (tok() == ',') {
                next();
                // Each increment expression starts without the temporaries of the previous one.
                fs_->freeReg = fs_->nactive();
                ExpDesc e2 = parseExpression();
                discard(e2);
            }
            fs_->freeReg = fs_->nactive();
        }
        expect(')');
        // The increment's instructions are cut out and kept. Jump offsets are relative, so any
        // jumps inside them, as in `i = a && b`, stay correct when the block moves.
        std::vector<Instr> incCode(fs_->p->code.begin() + incStart, fs_->p->code.end());
        fs_->p->code.resize(size_t(incStart));
        fs_->p->lines.resize(size_t(incStart));
        label();
        Loop l;
        beginLoop(l, false);
        scopedStatement();
        int contAt = pc();
        fs_->p->code.insert(fs_->p->code.end(), incCode.begin(), incCode.end());
        fs_->p->lines.insert(fs_->p->lines.end(), incCode.size(), fs_->curLine); // after the body, on its line
        // The jump back goes to the condition; with no condition, the loop has no exit jump and
        // ends only through break.
        patchTo(emitJump(), condAt);
        if (jf >= 0) patchHere(jf);
        // continue runs the increment before the condition.
        endLoop(l, contAt, pc());
        closeScope(save);
    }

    SQ_NOINLINE void parseForeach()
    {
        next();
        expect('(');
        String *first = expectIdentifier();
        String *keyName = nullptr;
        String *valName = first;
        if (tok() == ',') {
            next();
            keyName = first;
            valName = expectIdentifier();
        }
        expect(TK_IN);
        int save = fs_->nactive();
        ExpDesc cont = parseExpression();
        expect(')');
        // Four consecutive registers from `base` hold the container, the iterator (starting as
        // null), the key or index, and the value. OP_FOREACH works on the block at `base` and
        // jumps out (jdone) when the iteration ends.
        int base = fs_->nactive();
        toReg(cont, base);
        fs_->freeReg = base;
        addLocal(newString(ss_, "@container@"));
        emit(OP_LOADNULL, base + 1, 1);
        addLocal(newString(ss_, "@iterator@"));
        // Without a key name, the index still needs its register, so it gets a hidden name.
        addLocal(keyName ? keyName : newString(ss_, "@index@"));
        addLocal(valName);
        int loopAt = pc();
        label();
        int jdone = emit(OP_FOREACH, base, 0, 0, 0);
        Loop l;
        beginLoop(l, false);
        scopedStatement();
        patchTo(emitJump(), loopAt);
        patchHere(jdone);
        endLoop(l, loopAt, pc());
        closeScope(save);
    }

    // The value is kept in a hidden local and tested against each case in order. Each test jumps
    // to the next case's test when the values are not equal. A case body that ends runs on into
    // the next body through a jump over that case's test; for `case 1: a; case 2: b;` the code is
    // test 1, a, jump past test 2, test 2, b.
    SQ_NOINLINE void parseSwitch()
    {
        next();
        ExpDesc v = parenCondition();
        int save = fs_->nactive();
        int sw = fs_->nactive();
        toReg(v, sw);
        fs_->freeReg = sw;
        addLocal(newString(ss_, "@switch@"));
        expect('{');
        Loop l;
        beginLoop(l, true);
        int nextTest = -1;    // the failed test of the previous case jumps here
        bool hadCase = false;
        bool hadDefault = false;
        while (tok() == TK_CASE) {
            next();
            int fallThrough = hadCase ? emitJump() : -1; // previous body runs on into this one
            patchHere(nextTest);
            ExpDesc c = parseExpression();
            int cr = toAnyReg(c);
            expect(':');
            // OP_JCMP with OP_EQ jumps when the values differ, the same way jumpIfFalse uses it.
            nextTest = emit(OP_JCMP, OP_EQ, sw, cr, 0);
            freeReg(cr);
            patchHere(fallThrough);
            hadCase = true;
            int caseScope = fs_->nactive();
            while (tok() != TK_CASE && tok() != TK_DEFAULT && tok() != '}') {
                listedStatement();
            }
            // Locals declared in a case end with that case.
            closeScope(caseScope);
        }
        if (tok() == TK_DEFAULT) {
            next();
            expect(':');
            hadDefault = true;
            int fallThrough = hadCase ? emitJump() : -1;
            // The last case's failed test lands on default.
            patchHere(nextTest);
            nextTest = -1;
            patchHere(fallThrough);
            int caseScope = fs_->nactive();
            while (tok() != '}' && tok() != TK_CASE && tok() != TK_DEFAULT) {
                listedStatement();
            }
            closeScope(caseScope);
        }
        expect('}');
        // With no default, the last failed test leaves the switch.
        if (!hadDefault) patchHere(nextTest);
        // No continue target is needed, because continue skips switch entries when it looks for
        // its loop.
        endLoop(l, -1, pc());
        closeScope(save);
    }

    SQ_NOINLINE void parseBreakContinue()
    {
        bool isBreak = tok() == TK_BREAK;
        Loop *target = nullptr;
        // The search runs innermost first, and continue skips switches to reach the loop around
        // them.
        for (auto it = fs_->loops.rbegin(); it != fs_->loops.rend(); ++it) {
            if (isBreak || !(*it)->isSwitch) {
                target = *it;
                break;
            }
        }
        if (!target) error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
        next();
        // Leaving try blocks opened inside the loop pops their traps, with the count in B.
        if (fs_->trapDepth > target->trapDepth) emit(OP_POPTRAP, 0, fs_->trapDepth - target->trapDepth);
        // Locals declared inside the loop are closed, so any that closures captured keep their
        // values.
        if (fs_->nactive() > target->nactive) emit(OP_CLOSE, target->nactive);
        int j = emitJump();
        (isBreak ? target->breaks : target->continues).push_back(j);
    }

    SQ_NOINLINE void parseLocalList()
    {
        next(); // local
        if (tok() == TK_FUNCTION) {
            next();
            // the name is declared after the function: its body does not see it
            String *name = expectIdentifier();
            // The closure goes into the register that the new local will take.
            compileFunctionInto(name, fs_->nactive(), false);
            addLocal(name);
            return;
        }
        for (;;) {
            String *name = expectIdentifier();
            if (tok() == '=') {
                next();
                // The value is computed straight into the register the new local takes, with
                // temporaries above it. Because the name is added afterwards, `local x = x` reads
                // the x already in scope.
                int r = fs_->nactive();
                fs_->freeReg = r;
                ExpDesc e = parseExpression();
                toReg(e, r);
                fs_->freeReg = r;
                addLocal(name);
            } else {
                int r = fs_->nactive();
                // A local without a value starts as null.
                emit(OP_LOADNULL, r, 1);
                addLocal(name);
            }
            if (tok() != ',') break;
            next();
        }
    }


    SQ_NOINLINE void parseTry()
    {
        next();
        int catchReg = fs_->nactive();
        // OP_PUSHTRAP names the register where the caught error lands, which is the register the
        // catch variable takes; it is patched to the start of the catch.
        int pt = emit(OP_PUSHTRAP, catchReg);
        // trapDepth counts the open try blocks; break, continue and tail calls look at it.
        ++fs_->trapDepth;
        scopedStatement();
        --fs_->trapDepth;
        // On a normal end, the trap is popped and the catch is skipped.
        emit(OP_POPTRAP, 0, 1);
        int jend = emitJump();
        patchHere(pt);
        expect(TK_CATCH);
        expect('(');
        String *name = expectIdentifier();
        expect(')');
        int save = fs_->nactive();
        addLocal(name);
        parseStatement();
        closeScope(save);
        patchHere(jend);
    }

    SQ_NOINLINE void parseFunctionStatement()
    {
        next();
        String *name = expectIdentifier();
        // `function a::b::c()` starts with a in the environment and walks the chain of members;
        // the last member is the slot that is created, and it also names the function.
        ExpDesc target = resolveEnvName(name);
        while (tok() == TK_DOUBLECOLON) {
            next();
            String *member = expectIdentifier();
            int obj = toAnyReg(target);
            target = ExpDesc::make(EK_FIELDK, obj);
            target.idx = stringK(member);
            name = member;
        }
        int v = allocReg();
        compileFunctionInto(name, v, false);
        ExpDesc val = ExpDesc::make(EK_REG, v);
        emitNewSlot(target, val);
    }

    // A bare name as a slot of `this` (function/class statements always create slots there).
    ExpDesc resolveEnvName(String *name)
    {
        // Unlike resolveName, this looks at no locals, free variables or constants.
        ExpDesc e = ExpDesc::make(EK_ENV);
        e.idx = stringK(name);
        return e;
    }

    void emitNewSlot(ExpDesc &target, ExpDesc &val)
    {
        // An environment target uses its own opcode. A literal key is loaded into a register
        // first, because OP_NEWSLOT takes only registers.
        int v = toAnyReg(val);
        if (target.k == EK_ENV) {
            emit(OP_NEWSLOTENV, v, 0, 0, target.idx);
        } else if (target.k == EK_FIELDK) {
            int k = allocReg();
            emit(OP_LOADK, k, 0, 0, target.idx);
            emit(OP_NEWSLOT, target.r, k, v);
        } else if (target.k == EK_FIELD) {
            emit(OP_NEWSLOT, target.r, target.r2, v);
        } else {
            error("can't 'create' a local slot");
        }
    }

    SQ_NOINLINE void parseClassStatement()
    {
        next();
        // The name is an expression naming a slot: a global, a field, `::name`.
        ExpDesc target = parsePostfix(parsePrimary());
        if (target.k == EK_LOCAL || target.k == EK_OUTER)
            error("cannot create a class in a local with the syntax(class <local>)");
        if (target.k != EK_ENV && ((target.k != EK_FIELD && target.k != EK_FIELDK) || target.isBase))
            error("invalid class name");
        int v = allocReg();
        parseClassBody(v);
        ExpDesc val = ExpDesc::make(EK_REG, v);
        emitNewSlot(target, val);
    }

    Value parseConstValue()
    {
        bool neg = false;
        if (tok() == '-') {
            neg = true;
            next();
        }
        Value v;
        switch (tok()) {
        // An integer is negated in 32-bit unsigned arithmetic, so negating any value stays
        // defined.
        case TK_INTEGER: v = Value::integer(neg ? SQInteger(0u - uint32_t(lex_.ival)) : lex_.ival); break;
        case TK_FLOAT: v = Value::number(neg ? -lex_.fval : lex_.fval); break;
        case TK_STRING:
            if (neg) error("scalar expected : integer,float");
            v = strValue(ss_, lex_.str);
            break;
        case TK_TRUE:
        case TK_FALSE:
            if (neg) error("scalar expected : integer,float");
            v = Value::boolean(tok() == TK_TRUE);
            break;
        default: error("scalar expected : integer,float or string");
        }
        next();
        return v;
    }

    Table *constTable()
    {
        // const and enum write into the const table while compiling.
        if (ss_->constTable.type != OT_TABLE) error("the const table is not a table");
        return ss_->constTable.t;
    }

    // Emits no code: the name and value go into the const table now, and resolveName puts the
    // value into any later code that uses the name.
    SQ_NOINLINE void parseConst()
    {
        next();
        String *name = expectIdentifier();
        expect('=');
        Value v = parseConstValue();
        endOfStatement(); // a const statement that does not end defines nothing
        constTable()->set(Value::object(name), v);
    }

    // Automatic values count only the members without a value of their own, so `enum E { A, B =
    // 10, C }` gives A 0, B 10 and C 1. Commas are optional, and the table goes into the const
    // table under the enum's name.
    SQ_NOINLINE void parseEnum()
    {
        next();
        String *name = expectIdentifier();
        Table *t = newTable(ss_);
        expect('{');
        SQInteger nextVal = 0; // counts only the members without a value of their own
        while (tok() != '}') {
            String *k = expectIdentifier();
            Value v;
            if (tok() == '=') {
                next();
                v = parseConstValue();
            } else {
                v = Value::integer(nextVal++);
            }
            t->set(Value::object(k), v);
            if (tok() == ',') next();
        }
        next();
        constTable()->set(Value::object(name), Value::object(t));
    }

    // ---------- functions ----------
    void finishFunction(FuncState &f, int line, bool lambda)
    {
        // The function being finished becomes current, so markLine, closeScope and emit work on
        // it; the previous one is restored at the end.
        FuncState *saved = fs_;
        fs_ = &f;
        if (lambda) {
            // A lambda's body is one expression: all of it reports the line it ends on.
            f.curLine = line;
            f.p->firstLine = line;
            for (int32_t &l : f.p->lines) l = line;
        } else {
            // The mark is forced, so the closing return gets its own line mark even on the line
            // that was marked last.
            markLine(line, true);
        }
        // Closing every scope records the debug ranges of `this`, the parameters and any remaining
        // locals, and closes any of them that were captured.
        closeScope(0);
        // The implicit return at the end carries no value.
        emit(OP_RETURN, 0, 0);
        // Two slots of headroom above the registers, where the 256 a frame may have leave room.
        f.p->stackSize = std::min(f.maxReg + 2, kMaxRegs);
        if (f.p->generator) {
            // a generator's frame must stay on the stack: no tail calls out of it
            for (Instr &in : f.p->code)
                if (in.op == OP_TAILCALL) in.op = OP_CALL;
        }
        fs_ = saved;
    }

    // Compiles `(params) body` (or a lambda's expression) and puts the closure in register `to`.
    SQ_NOINLINE void compileFunctionInto(String *name, int to, bool lambda)
    {
        FuncState child;
        child.parent = fs_;
        child.p = track(ss_, new FuncProto());
        child.p->source = source_;
        child.p->name = name;
        // Default values go into consecutive registers starting above both `to` and the
        // temporaries in use, where OP_CLOSURE reads them. With `to` 3 and freeReg 2, two defaults
        // sit in registers 4 and 5.
        int defaultsStart = fs_->freeReg;
        if (defaultsStart <= to) defaultsStart = to + 1;
        fs_->freeReg = defaultsStart;
        FuncState *parent = fs_;
        fs_ = &child;
        // Register 0 of the new function is `this`, and the parameters follow in order.
        addLocal(newString(ss_, "this"));
        expect('(');
        int ndefaults = 0;
        while (tok() != ')') {
            if (tok() == TK_VARPARAMS) {
                if (ndefaults > 0) error("function with default parameters cannot have variable number of parameters");
                next();
                child.p->varargs = true;
                if (tok() != ')') error("expected ')'");
                break;
            }
            String *pname = expectIdentifier();
            addLocal(pname);
            child.p->paramNames.push_back(pname);
            ++child.p->nparams;
            if (tok() == '=') {
                next();
                // Default values are evaluated where the function is created.
                fs_ = parent;
                // The n-th default goes to defaultsStart + n and is parsed in the parent, so its
                // names resolve there.
                int dr = allocRegAt(defaultsStart + ndefaults);
                ExpDesc d = parseExpression();
                toReg(d, dr);
                fs_->freeReg = dr + 1;
                fs_ = &child;
                ++ndefaults;
            } else if (ndefaults > 0) {
                // Once one parameter has a default, every later parameter needs one too.
                error("expected '='");
            }
            if (tok() == ',') next();
            else if (tok() != ')') error("expected ')' or ','");
        }
        next();
        // vargv comes after all the parameters.
        if (child.p->varargs) addLocal(newString(ss_, "vargv"));
        child.p->ndefaults = ndefaults;
        if (lambda) {
            ExpDesc e = parseExpression();
            // A lambda returns its expression, which may become a tail call.
            emitReturn(e);
        } else {
            parseStatement();
        }
        finishFunction(child, endLine(), lambda);
        fs_ = parent;
        // The new prototype's index in the parent's list is the closure instruction's operand.
        parent->p->functions.push_back(child.p);
        // B gives the first default register, and the closure lands in `to`.
        emitProducer(OP_CLOSURE, to, defaultsStart, 0, int32_t(parent->p->functions.size() - 1));
        // The default registers are released, while `to` stays reserved.
        fs_->freeReg = to + 1 > fs_->nactive() ? to + 1 : fs_->nactive();
        if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
    }
    // Reserves register r as the last one allocated, or the first free register if r is already in
    // use.
    int allocRegAt(int r)
    {
        if (fs_->freeReg > r) r = fs_->freeReg;
        fs_->freeReg = r + 1;
        if (fs_->freeReg > kMaxRegs) tooManyLocals();
        if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
        return r;
    }

    // ---------- classes and tables ----------
    // A class's base and attribute operands use 0xFF for "none", so register 255 cannot be one.
    int classOperand(int r)
    {
        if (r == 0xFF) tooManyLocals();
        return r;
    }

    SQ_NOINLINE void parseClassBody(int to)
    {
        // 0xFF stands for no base class and no attributes.
        int baseReg = 0xFF;
        int attrReg = 0xFF;
        int save = fs_->freeReg;
        if (tok() == TK_EXTENDS) {
            next();
            ExpDesc b = parseExpression();
            baseReg = classOperand(toNextReg(b));
        }
        if (tok() == TK_ATTR_OPEN) {
            next();
            attrReg = classOperand(allocReg());
            parseTableBody(attrReg, TK_ATTR_CLOSE);
        }
        emit(OP_CLASS, to, baseReg, attrReg);
        // The base and attribute registers are released once the class exists; `to` stays
        // reserved.
        fs_->freeReg = save > to + 1 ? save : to + 1;
        expect('{');
        while (tok() != '}') {
            int memberSave = fs_->freeReg;
            int mattr = 0xFF;
            if (tok() == TK_ATTR_OPEN) {
                next();
                mattr = classOperand(allocReg());
                parseTableBody(mattr, TK_ATTR_CLOSE);
            }
            bool isStatic = false;
            if (tok() == TK_STATIC) {
                isStatic = true;
                next();
            }
            int k = allocReg();
            int v;
            if (tok() == TK_FUNCTION) {
                next();
                v = memberFunction(k, expectIdentifier());
            } else if (isConstructorName()) {
                next();
                v = memberFunction(k, ss_->constructorName);
            } else {
                if (tok() == '[') computedKey(k);
                else loadName(k, expectIdentifier());
                v = memberValue('=');
            }
            // The member's attribute register goes in the low byte of the operand (0xFF for none),
            // and 0x100 marks a static member.
            emit(OP_NEWSLOTA, to, k, v, mattr | (isStatic ? 0x100 : 0));
            // Each member's registers are released before the next member is parsed.
            fs_->freeReg = memberSave;
            if (tok() == ';') next(); // members are not separated by commas
        }
        next();
    }

    // The pieces of a table or class member: its name or `[key]` into register k, then its value
    // (a `function` member's closure, or what follows `sep`) into the next register.
    void loadName(int k, String *name) { emit(OP_LOADK, k, 0, 0, stringK(name)); }
    void computedKey(int k)
    {
        next();
        ExpDesc ke = parseExpression();
        toReg(ke, k);
        expect(']');
    }
    // The closure is named after the member.
    int memberFunction(int k, String *name)
    {
        loadName(k, name);
        int v = allocReg();
        compileFunctionInto(name, v, false);
        return v;
    }
    int memberValue(int sep)
    {
        expect(sep);
        ExpDesc ve = parseExpression();
        return toNextReg(ve);
    }

    // Parses `key = value` entries up to `close` into the table in register t.
    SQ_NOINLINE void parseTableBody(int t, int close)
    {
        // Sized for its entries up front: the node count decides the iteration order.
        int newTable = emit(OP_NEWTABLE, t);
        int32_t entries = 0;
        while (tok() != close) {
            ++entries;
            int save = fs_->freeReg;
            int k = allocReg();
            int v;
            if (tok() == TK_FUNCTION) {
                next();
                v = memberFunction(k, expectIdentifier());
            } else if (isConstructorName()) {
                next();
                v = memberFunction(k, ss_->constructorName);
            } else if (tok() == '[') {
                computedKey(k);
                v = memberValue('=');
            } else if (tok() == TK_STRING) {
                String *name = newString(ss_, lex_.str.data(), SQInteger(lex_.str.size()));
                next();
                loadName(k, name);
                v = memberValue(':');
            } else {
                loadName(k, expectIdentifier());
                v = memberValue('=');
            }
            emit(OP_NEWSLOT, t, k, v);
            fs_->freeReg = save;
            // Commas between entries are optional.
            if (tok() == ',') next();
        }
        // The entry count, known only at this point, is patched into OP_NEWTABLE.
        fs_->p->code[size_t(newTable)].arg = entries;
        next();
        label();
    }

    // ---------- expressions ----------
    ExpDesc parseExpression()
    {
        DepthGuard g(*this);
        // The first register the target's code will use, which is where an assignment's value ends
        // up (see settle).
        int base = fs_->freeReg;
        ExpDesc e = parseTernary();
        int op = tok();
        switch (op) {
        case '=':
        case TK_NEWSLOT:
        case TK_PLUSEQ:
        case TK_MINUSEQ:
        case TK_MULEQ:
        case TK_DIVEQ:
        case TK_MODEQ: break;
        default: return e;
        }
        return assignTo(e, op, base);
    }

    // `e op rhs` for the assignment operators; `base` is the first register e's code used.
    SQ_NOINLINE ExpDesc assignTo(ExpDesc &e, int op, int base)
    {
        if (e.k == EK_BASE) error("'base' cannot be modified");
        // `local++ = v` stores v in the copy of the old value; `outer++ = v` stores it in the outer.
        if (e.k == EK_REG && e.postOuter >= 0) {
            e.k = EK_OUTER;
            e.idx = e.postOuter;
        }
        // After an operator on a local (tempTarget), only '=' and '<-' may store into the
        // temporary.
        bool intoTemp = e.tempTarget && (op == '=' || op == TK_NEWSLOT);
        bool assignable = e.k == EK_LOCAL || e.k == EK_OUTER || e.k == EK_ENV || intoTemp ||
                          ((e.k == EK_FIELD || e.k == EK_FIELDK) && !e.isBase) ||
                          (e.k == EK_POSTINC && (op == '=' || op == TK_NEWSLOT));
        if (!assignable) error("can't assign expression");
        next();
        if (op == TK_NEWSLOT) {
            ExpDesc rhs = parseExpression();
            if (e.k == EK_LOCAL || e.k == EK_OUTER || e.k == EK_POSTINC || intoTemp)
                error("can't 'create' a local slot");
            // The slot is created with the right side's value, which then becomes the value of the
            // whole expression.
            int v = toAnyReg(rhs);
            emitNewSlot(e, rhs);
            return settle(base, v);
        }
        // For `a + b = 5`, the temporary holding a + b is overwritten with 5, which is the value
        // of the whole expression.
        if (intoTemp) {
            int t = toNextReg(e);
            ExpDesc rhs = parseExpression();
            toReg(rhs, t);
            return ExpDesc::make(EK_REG, t);
        }
        // For `x++ = 5`, the old value is copied and x is incremented, then the copy is
        // overwritten with 5.
        if (e.k == EK_POSTINC) {
            int t = allocReg();
            emit(OP_MOVE, t, e.r);
            emit(OP_ADDI, e.r, e.r, 0, int32_t(e.ival));
            label();
            ExpDesc rhs = parseExpression();
            toReg(rhs, t);
            return ExpDesc::make(EK_REG, t);
        }
        if (op == '=') {
            ExpDesc rhs = parseExpression();
            switch (e.k) {
            // A plain store into a local computes the right side straight into the local's
            // register.
            case EK_LOCAL: toReg(rhs, e.r); return ExpDesc::make(EK_LOCAL, e.r);
            default: {
                int v = toAnyReg(rhs);
                storeTo(e, v);
                return settle(base, v);
            }
            }
        }
        // The compound operators map to their arithmetic opcodes, with '%=' as the remaining case.
        int aop = op == TK_PLUSEQ ? OP_ADD : op == TK_MINUSEQ ? OP_SUB : op == TK_MULEQ ? OP_MUL
                                            : op == TK_DIVEQ ? OP_DIV : OP_MOD;
        if (e.k == EK_LOCAL) {
            // `x += 2` becomes a single OP_ADDI on x's register.
            ExpDesc rhs = parseExpression();
            emitArith(aop, e.r, e.r, rhs);
            return ExpDesc::make(EK_LOCAL, e.r);
        }
        // The right side runs first; the target is read after it (`t.x *= (t.x -= 1)` uses the
        // new t.x).
        ExpDesc rhs = parseExpression();
        // The right side is forced into a register before the target is read, unless it is an
        // integer constant (used as an immediate) or a local (used in place).
        if (rhs.k != EK_INT && rhs.k != EK_LOCAL) toNextReg(rhs);
        int t = allocReg();
        ExpDesc cur = e;
        if (cur.k == EK_FIELD) emit(OP_GET, t, cur.r, cur.r2);
        else if (cur.k == EK_FIELDK) emit(OP_GETK, t, cur.r, 0, cur.idx);
        else if (cur.k == EK_OUTER) emit(OP_GETOUTER, t, 0, 0, cur.idx);
        else emit(OP_GETENV, t, 0, 0, cur.idx);
        emitArith(aop, t, t, rhs);
        storeTo(e, t);
        return settle(base, t);
    }

    // The value of an assignment, in register v: the target's temporaries (from `base` up) are
    // done with, so the value moves down to `base` to end where any expression's value ends.
    ExpDesc settle(int base, int v)
    {
        // Registers of active locals are never given up, even if the target's code started below
        // them.
        if (base < fs_->nactive()) base = fs_->nactive();
        fs_->freeReg = base;
        if (!isTemp(v)) {
            // `(t.x = a) + (a = 5)` adds the 3 that was stored
            ExpDesc local = ExpDesc::make(EK_REG, v);
            local.copyLocal = true;
            return local;
        }
        int r = allocReg();
        // A temporary result moves down to base: with base 5 and v 7, OP_MOVE 5, 7 leaves the
        // value in register 5 with freeReg 6.
        if (r != v) emit(OP_MOVE, r, v);
        label();
        return ExpDesc::make(EK_REG, r);
    }

    // dst = left <op> rhs, using the immediate form for integer constants where possible.
    void emitArith(int aop, int dst, int left, ExpDesc &rhs)
    {
        // Adding or subtracting an integer constant uses OP_ADDI, with C set to 1 for subtraction
        // and the constant negated, so `x -= 3` stores -3. INT32_MIN is left out because its
        // negation does not fit.
        if ((aop == OP_ADD || aop == OP_SUB) && rhs.k == EK_INT && rhs.ival != INT32_MIN) {
            emit(OP_ADDI, dst, left, aop == OP_SUB, aop == OP_ADD ? rhs.ival : -rhs.ival);
            return;
        }
        int rr = toAnyReg(rhs);
        emit(aop, dst, left, rr);
        freeReg(rr);
    }

    void storeTo(const ExpDesc &lv, int v)
    {
        switch (lv.k) {
        case EK_LOCAL: if (lv.r != v) emit(OP_MOVE, lv.r, v); break;
        case EK_OUTER: emit(OP_SETOUTER, v, 0, 0, lv.idx); break;
        case EK_FIELD: emit(OP_SET, lv.r, lv.r2, v); break;
        case EK_FIELDK: emit(OP_SETK, lv.r, v, 0, lv.idx); break;
        case EK_ENV: emit(OP_SETENV, v, 0, 0, lv.idx); break;
        default: error("can't assign expression");
        }
    }

    ExpDesc parseTernary()
    {
        ExpDesc e = parseBinary(1);
        if (tok() != '?') return e;
        return ternaryRest(e);
    }
    SQ_NOINLINE ExpDesc ternaryRest(ExpDesc &e)
    {
        next();
        // Both branches compute into one register r; the else branch starts with freeReg back at
        // r, so it reuses the same temporaries.
        int jf = jumpIfFalse(e);
        int r = allocReg();
        ExpDesc a = parseExpression();
        toReg(a, r);
        fs_->freeReg = r + 1;
        expect(':');
        int jend = emitJump();
        patchHere(jf);
        fs_->freeReg = r;
        // Reserves r again for the else branch.
        allocReg();
        ExpDesc b = parseExpression();
        toReg(b, r);
        patchHere(jend);
        fs_->freeReg = r + 1;
        return ExpDesc::make(EK_REG, r);
    }

    static int binPrec(int t)
    {
        // A higher number binds tighter, and 0 means the token is not a binary operator. In `a + b
        // * c`, b * c is parsed first because '*' (10) is above '+' (9).
        switch (t) {
        case TK_OR: return 1;
        case TK_AND: return 2;
        case '|': return 3;
        case '^': return 4;
        case '&': return 5;
        case TK_EQ:
        case TK_NE:
        case TK_3WAYCMP: return 6;
        case '<':
        case '>':
        case TK_LE:
        case TK_GE:
        case TK_IN:
        case TK_INSTANCEOF: return 7;
        case TK_SHL:
        case TK_SHR:
        case TK_USHR: return 8;
        case '+':
        case '-': return 9;
        case '*':
        case '/':
        case '%': return 10;
        default: return 0;
        }
    }
    static int binOpcode(int t)
    {
        switch (t) {
        case '|': return OP_BOR;
        case '^': return OP_BXOR;
        case '&': return OP_BAND;
        case TK_EQ: return OP_EQ;
        case TK_NE: return OP_NE;
        case TK_3WAYCMP: return OP_CMP3;
        case '<': return OP_LT;
        case '>': return OP_GT;
        case TK_LE: return OP_LE;
        case TK_GE: return OP_GE;
        case TK_INSTANCEOF: return OP_INSTANCEOF;
        case TK_IN: return OP_IN;
        case TK_SHL: return OP_SHL;
        case TK_SHR: return OP_SHR;
        case TK_USHR: return OP_USHR;
        case '+': return OP_ADD;
        case '-': return OP_SUB;
        case '*': return OP_MUL;
        case '/': return OP_DIV;
        // '%' ends up here; && and || are handled in parseBinary before binOpcode is called.
        default: return OP_MOD;
        }
    }

    // Precedence climbing: the right operand is parsed with prec + 1, so operators of the same
    // level associate to the left and `a - b - c` is (a - b) - c.
    ExpDesc parseBinary(int minPrec)
    {
        DepthGuard g(*this);
        ExpDesc left = parseUnary();
        // What an operator computes from a local on its left lands in a temporary that `=` may
        // overwrite (`a + b = 5` is 5); from anything else it is no place to assign to.
        bool leftLocal = left.k == EK_LOCAL || left.k == EK_POSTINC;
        // The kind of the latest right operand, which result() reads.
        int rk = EK_VOID;
        auto result = [&](ExpDesc r) {
            r.tempTarget = leftLocal && rk != EK_FIELD && rk != EK_FIELDK && rk != EK_OUTER && rk != EK_ENV;
            return r;
        };
        for (;;) {
            int op = tok();
            int prec = binPrec(op);
            if (!prec || prec < minPrec) break;
            next();
            // && and || put the left value in r and jump past the right side when the left value
            // decides the result; otherwise the right side overwrites r. The value is the last
            // operand evaluated, not a boolean.
            if (op == TK_AND || op == TK_OR) {
                int r;
                if (left.k == EK_REG && isTemp(left.r) && left.r == fs_->freeReg - 1) {
                    r = left.r;
                } else {
                    freeExp(left);
                    r = allocReg();
                    toReg(left, r);
                }
                int j = emit(op == TK_AND ? OP_JZ : OP_JNZ, r);
                fs_->freeReg = r + 1;
                ExpDesc right = parseBinary(prec + 1);
                rk = right.k;
                toReg(right, r);
                fs_->freeReg = r + 1;
                patchHere(j);
                left = result(ExpDesc::make(EK_REG, r));
                continue;
            }
            // The left operand goes into a register before the right one is parsed, so operands
            // are evaluated left to right.
            int l = toAnyReg(left);
            ExpDesc right = parseBinary(prec + 1);
            rk = right.k;
            int opc = binOpcode(op);
            if ((opc == OP_ADD || opc == OP_SUB) && right.k == EK_INT && right.ival != INT32_MIN) {
                // The left register is freed before the result is allocated, so the result may
                // reuse it; OP_ADDI reads its operand before it writes.
                freeReg(l);
                int t = allocReg();
                emitProducer(OP_ADDI, t, l, opc == OP_SUB, opc == OP_ADD ? right.ival : -right.ival);
                left = result(ExpDesc::make(EK_REG, t));
                continue;
            }
            // A comparison against an integer is left pending as EK_CMP, so an if or a loop can
            // turn it into a single OP_JCMPI. This relies on the comparison opcodes lying between
            // OP_EQ and OP_GE.
            if (right.k == EK_INT && opc >= OP_EQ && opc <= OP_GE) {
                left = result(ExpDesc::make(EK_CMP, l));
                left.r2 = -1;
                left.ival = right.ival;
                left.op = opc;
                continue;
            }
            // Other integer constants become immediates. The bitwise operators use the OP_BANDI
            // family at the same offset they have from OP_BAND, and the rest use OP_ARITHI with
            // the opcode in C.
            if (right.k == EK_INT && opc >= OP_MUL && opc <= OP_USHR) {
                freeReg(l);
                int t = allocReg();
                if (opc >= OP_BAND) emitProducer(OP_BANDI + (opc - OP_BAND), t, l, 0, int32_t(right.ival));
                else emitProducer(OP_ARITHI, t, l, opc, int32_t(right.ival));
                left = result(ExpDesc::make(EK_REG, t));
                continue;
            }
            int rr = toAnyReg(right);
            // Comparisons between registers also stay pending, so they can become OP_JCMP.
            if (opc >= OP_EQ && opc <= OP_GE) {
                left = result(ExpDesc::make(EK_CMP, l));
                left.r2 = rr;
                left.op = opc;
                continue;
            }
            // Operands are freed before the result is allocated, so the result can take the lower
            // operand's register.
            free2(l, rr);
            int t = allocReg();
            if (opc == OP_IN) emitProducer(OP_IN, t, l, rr);
            else emitProducer(opc, t, l, rr);
            left = result(ExpDesc::make(EK_REG, t));
        }
        return left;
    }

    // The operand is freed first, so the result can take its register.
    SQ_NOINLINE ExpDesc unaryOp(int opc, ExpDesc e)
    {
        int r = toAnyReg(e);
        freeReg(r);
        int t = allocReg();
        emitProducer(opc, t, r);
        return ExpDesc::make(EK_REG, t);
    }

    ExpDesc parseUnary()
    {
        DepthGuard g(*this);
        switch (tok()) {
        case '-':
        case '!':
        case '~':
        case TK_TYPEOF:
        case TK_CLONE:
        case TK_RESUME:
        case TK_INC:
        case TK_DEC: return parsePrefixOperator();
        case TK_DELETE: return parseDelete();
        default: return parsePostfix(parsePrimary());
        }
    }

    SQ_NOINLINE ExpDesc parsePrefixOperator()
    {
        int op = tok();
        next();
        ExpDesc e = parseUnary();
        switch (op) {
        case '-':
            if (e.k == EK_INT) {
                // Negating a literal is folded at compile time: -5 is computed in 32-bit unsigned
                // arithmetic and read back as -5, and no instruction is emitted.
                e.ival = SQInteger(0u - uint32_t(e.ival));
                return e;
            }
            if (e.k == EK_FLOAT) {
                e.fval = -e.fval;
                return e;
            }
            return unaryOp(OP_UNM, e);
        case '!': return unaryOp(OP_NOT, e);
        case '~': return unaryOp(OP_BNOT, e);
        case TK_TYPEOF: return unaryOp(OP_TYPEOF, e);
        case TK_CLONE: return unaryOp(OP_CLONE, e);
        case TK_RESUME: return unaryOp(OP_RESUME, e);
        default: return increment(e, op == TK_INC ? 1 : -1, true);
        }
    }

    SQ_NOINLINE ExpDesc parseDelete()
    {
        next();
        ExpDesc e = parseUnary();
        int obj, key;
        if (e.k == EK_FIELD) {
            obj = e.r;
            key = e.r2;
        } else if (e.k == EK_FIELDK) {
            obj = e.r;
            key = allocReg();
            emit(OP_LOADK, key, 0, 0, e.idx);
        } else if (e.k == EK_ENV) {
            // A bare name is deleted from register 0, which holds `this`.
            obj = 0;
            key = allocReg();
            emit(OP_LOADK, key, 0, 0, e.idx);
        } else if (e.k == EK_LOCAL || e.k == EK_OUTER) {
            error("cannot delete an (outer) local");
        } else {
            error("can't delete an expression");
        }
        // free2 ignores the local register 0, so only temporaries are released.
        free2(obj, key);
        int t = allocReg();
        emitProducer(OP_DELETE, t, obj, key);
        return ExpDesc::make(EK_REG, t);
    }

    SQ_NOINLINE ExpDesc increment(ExpDesc &e, int delta, bool prefix)
    {
        // For a local, a prefix ++ or -- increments in place, while a postfix one stays pending as
        // EK_POSTINC, so a statement like `i++;` costs a single instruction.
        if (e.k == EK_LOCAL) {
            if (prefix) {
                emit(OP_ADDI, e.r, e.r, 0, delta);
                label();
                return ExpDesc::make(EK_REG, e.r); // a value, no longer something to assign to
            }
            ExpDesc p = ExpDesc::make(EK_POSTINC, e.r);
            p.ival = delta;
            return p;
        }
        if (e.k == EK_REG && e.postOuter >= 0) {
            e.k = EK_OUTER; // `++outer++` increments the outer again
            e.idx = e.postOuter;
        }
        if (e.k == EK_POSTINC && prefix) {
            // `++local++` increments the copy of the old value
            int t = allocReg();
            emit(OP_MOVE, t, e.r);
            emit(OP_ADDI, e.r, e.r, 0, int32_t(e.ival));
            emit(OP_ADDI, t, t, 0, delta);
            label();
            return ExpDesc::make(EK_REG, t);
        }
        if ((e.k != EK_OUTER && e.k != EK_FIELD && e.k != EK_FIELDK && e.k != EK_ENV) || e.isBase)
            error("can't '++' or '--' an expression");
        // the result goes where the target's first temporary was
        int base = fs_->freeReg;
        // The result goes to the lowest temporary the target used, so the object and key registers
        // are reused.
        if (e.k == EK_FIELD || e.k == EK_FIELDK) {
            if (isTemp(e.r) && e.r < base) base = e.r;
            if (e.k == EK_FIELD && isTemp(e.r2) && e.r2 < base) base = e.r2;
        }
        int t = allocReg();
        if (e.k == EK_FIELD) emit(OP_GET, t, e.r, e.r2);
        else if (e.k == EK_FIELDK) emit(OP_GETK, t, e.r, 0, e.idx);
        else if (e.k == EK_OUTER) emit(OP_GETOUTER, t, 0, 0, e.idx);
        else emit(OP_GETENV, t, 0, 0, e.idx);
        // Prefix: the new value is stored and is the result.
        if (prefix) {
            emit(OP_ADDI, t, t, 0, delta);
            storeTo(e, t);
            return settle(base, t);
        }
        // Postfix: the new value is computed into a second register and stored, and the old value
        // is the result.
        int t2 = allocReg();
        emit(OP_ADDI, t2, t, 0, delta);
        storeTo(e, t2);
        ExpDesc old = settle(base, t);
        // For an outer, the result remembers it, so `outer++ = v` and `++outer++` reach the outer
        // itself.
        if (e.k == EK_OUTER) old.postOuter = e.idx;
        return old;
    }

    ExpDesc parsePrimary()
    {
        switch (tok()) {
        case TK_INTEGER: {
            ExpDesc e = ExpDesc::make(EK_INT);
            e.ival = lex_.ival;
            next();
            return e;
        }
        case TK_FLOAT: {
            ExpDesc e = ExpDesc::make(EK_FLOAT);
            e.fval = lex_.fval;
            next();
            return e;
        }
        case TK_STRING: {
            ExpDesc e = ExpDesc::make(EK_K);
            e.idx = stringK(newString(ss_, lex_.str.data(), SQInteger(lex_.str.size())));
            next();
            return e;
        }
        case TK_NULL: next(); return ExpDesc::make(EK_NULL);
        case TK_TRUE: next(); return ExpDesc::make(EK_TRUE);
        case TK_FALSE: next(); return ExpDesc::make(EK_FALSE);
        case TK_LINE: {
            ExpDesc e = ExpDesc::make(EK_INT);
            // The lexer's current line number, as an integer constant.
            e.ival = lex_.line;
            next();
            return e;
        }
        case TK_FILE: {
            ExpDesc e = ExpDesc::make(EK_K);
            // The source name, as a string literal.
            e.idx = stringK(source_);
            next();
            return e;
        }
        case TK_IDENTIFIER: {
            String *name = expectIdentifier();
            return resolveName(name);
        }
        // `this` is the local in register 0.
        case TK_THIS: next(); return ExpDesc::make(EK_LOCAL, 0);
        case TK_BASE: next(); return ExpDesc::make(EK_BASE);
        case TK_DOUBLECOLON: {
            next();
            // `::name` reads a slot of the root table, which is loaded into a temporary.
            int t = allocReg();
            emit(OP_LOADROOT, t);
            ExpDesc e = ExpDesc::make(EK_FIELDK, t);
            e.idx = stringK(expectIdentifier());
            return e;
        }
        case '(': {
            next();
            ExpDesc e = parseExpression();
            while (tok() == ',') {
                // the comma operator: evaluate and drop, the last one is the value
                next();
                discard(e);
                e = parseExpression();
            }
            expect(')');
            // a parenthesised expression is a value: nothing to assign to, and a call of it
            // passes no object of its own
            if (e.k == EK_LOCAL) e = ExpDesc::make(EK_REG, e.r);
            else if (e.k != EK_REG && e.k != EK_INT && e.k != EK_FLOAT && e.k != EK_K && e.k != EK_NULL &&
                     e.k != EK_TRUE && e.k != EK_FALSE)
                toNextReg(e);
            e.postOuter = -1;
            e.tempTarget = false;
            return e;
        }
        case '[': return parseArrayLiteral();
        case '{': {
            next();
            // A table literal is built in a fresh register by parseTableBody.
            int t = allocReg();
            parseTableBody(t, '}');
            return ExpDesc::make(EK_REG, t);
        }
        case TK_FUNCTION:
        case '@':
        case TK_CLASS: return parseFunctionOrClassLiteral();
        default: error("expression expected");
        }
    }

    SQ_NOINLINE ExpDesc parseArrayLiteral()
    {
        next();
        int t = allocReg();
        // Each element is computed and appended in order. Commas are optional, and the temporaries
        // end at the array's register.
        emit(OP_NEWARRAY, t);
        while (tok() != ']') {
            ExpDesc v = parseExpression();
            int vr = toAnyReg(v);
            emit(OP_APPEND, t, vr);
            fs_->freeReg = t + 1;
            if (tok() == ',') next();
        }
        next();
        label();
        return ExpDesc::make(EK_REG, t);
    }

    // `function (...) body`, `@(...) expression` or `class ... { ... }` as a value.
    SQ_NOINLINE ExpDesc parseFunctionOrClassLiteral()
    {
        int kind = tok();
        next();
        int t = allocReg();
        if (kind == TK_CLASS) parseClassBody(t);
        else compileFunctionInto(nullptr, t, kind == '@');
        return ExpDesc::make(EK_REG, t);
    }

    // `constructor` is a name like any other, except as a table or class member, where it
    // always starts the constructor method.
    bool isConstructorName() const { return tok() == TK_IDENTIFIER && lex_.str == "constructor"; }

    SQ_NOINLINE ExpDesc parsePostfix(ExpDesc e)
    {
        for (;;) {
            switch (tok()) {
            case '.': {
                next();
                String *name = expectIdentifier();
                // A field of `base` keeps isBase, which makes assigning to it an error and makes a
                // call of it pass the current this.
                bool isBase = e.k == EK_BASE;
                int obj = toAnyReg(e);
                e = ExpDesc::make(EK_FIELDK, obj);
                e.idx = stringK(name);
                e.isBase = isBase;
                break;
            }
            case '[': {
                // an index on the next line would read as the `[key] = value` entry that
                // follows in a table or class
                if (newlineBefore()) error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
                next();
                bool isBase = e.k == EK_BASE;
                int obj = toAnyReg(e);
                ExpDesc k = parseExpression();
                expect(']');
                // A string literal key becomes a literal key; any other key goes into a register.
                if (k.k == EK_K) {
                    e = ExpDesc::make(EK_FIELDK, obj);
                    e.idx = k.idx;
                } else {
                    int kr = toAnyReg(k);
                    e = ExpDesc::make(EK_FIELD, obj);
                    e.r2 = kr;
                }
                e.isBase = isBase;
                break;
            }
            case '(': e = parseCall(e); break;
            case TK_INC:
            case TK_DEC:
                // A ++ or -- on a later line starts the next statement.
                if (newlineBefore()) return e;
                {
                    int delta = tok() == TK_INC ? 1 : -1;
                    next();
                    e = increment(e, delta, false);
                }
                // Nothing more is parsed after a postfix ++ or --.
                return e;
            default: return e;
            }
        }
    }

    SQ_NOINLINE ExpDesc parseCall(ExpDesc &e)
    {
        // A call lays out its registers as the function at f, `this` at f + 1, then the arguments.
        // In `a.b(1, 2)`, OP_PREPCALLK fetches the method and the object, 1 and 2 go to f + 2 and
        // f + 3, nargs is 3, and the result replaces the function at f.
        int f;
        if ((e.k == EK_FIELDK || e.k == EK_FIELD) && !e.isBase) {
            if (e.k == EK_FIELD) {
                int obj = e.r, key = e.r2;
                // The object and key temporaries are freed first, so the call can start in their
                // registers.
                free2(obj, key);
                f = allocReg();
                allocReg();
                emit(OP_PREPCALL, f, obj, key);
            } else {
                freeReg(e.r);
                f = allocReg();
                allocReg();
                emit(OP_PREPCALLK, f, e.r, 0, e.idx);
            }
        } else if (e.k == EK_ENV) {
            f = allocReg();
            allocReg();
            // A bare name fetches its function through register 0, with C set to 1.
            emit(OP_PREPCALLK, f, 0, 1, e.idx);
        } else {
            f = toNextReg(e);
            int t = allocReg();
            // Any other callee is called with the current `this`.
            emit(OP_MOVE, t, 0);
        }
        next(); // (
        int nargs = 1;
        while (tok() != ')') {
            ExpDesc a = parseExpression();
            // Each argument lands in the next register, in order.
            toNextReg(a);
            ++nargs;
            // the comma between arguments may be left out
            if (tok() == ',') {
                next();
                // A trailing comma before ')' is an error.
                if (tok() == ')') error("expression expected, found ')'");
            }
        }
        next();
        emitProducer(OP_CALL, f, f, nargs);
        // Everything above f is released, and the call's result stays in f.
        fs_->freeReg = f + 1;
        return ExpDesc::make(EK_REG, f);
    }
};

} // namespace

// Returns the main function's prototype, or null with err filled in from a compile error or a
// lexer error.
FuncProto *compileProgram(VM *vm, const char *src, size_t len, const char *sourceName, CompileFailure &err)
{
    try {
        Compiler c(vm, src, len, sourceName);
        return c.compile();
    } catch (CompileFailure &f) {
        err = f;
    } catch (LexError &le) {
        err.msg = le.msg;
        err.line = le.line;
        err.column = le.column;
    }
    return nullptr;
}

} // namespace sq
} // namespace cartrex
