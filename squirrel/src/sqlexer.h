// Tokenizer for Squirrel source text: keywords, operators, numbers, strings and comments,
// with the line and column of every token for error reports.
#pragma once

#include "squirrel.h"

#include <cstdint>
#include <string>

namespace cartrex {
namespace sq {

enum Token : int {
    TK_EOF = 0,
    // single-character tokens use their character code
    TK_IDENTIFIER = 256,
    TK_STRING,
    TK_INTEGER,
    TK_FLOAT,
    TK_EQ,         // ==
    TK_NE,         // !=
    TK_LE,         // <=
    TK_GE,         // >=
    TK_3WAYCMP,    // <=>
    TK_AND,        // &&
    TK_OR,         // ||
    TK_SHL,        // <<
    TK_SHR,        // >>
    TK_USHR,       // >>>
    TK_INC,        // ++
    TK_DEC,        // --
    TK_PLUSEQ,
    TK_MINUSEQ,
    TK_MULEQ,
    TK_DIVEQ,
    TK_MODEQ,
    TK_NEWSLOT,    // <-
    TK_DOUBLECOLON,
    TK_VARPARAMS,  // ...
    TK_ATTR_OPEN,  // </
    TK_ATTR_CLOSE, // />
    // keywords
    TK_WHILE,
    TK_DO,
    TK_IF,
    TK_ELSE,
    TK_BREAK,
    TK_CONTINUE,
    TK_RETURN,
    TK_NULL,
    TK_FUNCTION,
    TK_LOCAL,
    TK_FOR,
    TK_FOREACH,
    TK_IN,
    TK_TYPEOF,
    TK_BASE,
    TK_DELETE,
    TK_TRY,
    TK_CATCH,
    TK_THROW,
    TK_CLONE,
    TK_YIELD,
    TK_RESUME,
    TK_SWITCH,
    TK_CASE,
    TK_DEFAULT,
    TK_THIS,
    TK_CLASS,
    TK_EXTENDS,
    TK_CONSTRUCTOR,
    TK_INSTANCEOF,
    TK_TRUE,
    TK_FALSE,
    TK_STATIC,
    TK_ENUM,
    TK_CONST,
    TK_LINE,       // __LINE__
    TK_FILE,       // __FILE__
};

struct LexError {
    std::string msg;
    int line;
    int column;
};

class Lexer {
public:
    Lexer(const char *src, size_t len);
    int next(); // advances; returns the new token
    int token = TK_EOF;
    std::string str;      // identifier or string literal text
    SQInteger ival = 0;
    SQFloat fval = 0;
    int line = 1;         // line where the current token starts
    int prevLine = 1;     // line where the previous token ended
    // A line break separates the current token from the previous one; one inside a comment does not
    // count, as statements end at a line break of the program text.
    bool newlineBefore = false;
    // Where an error about the current token is reported: the position just after it. Columns
    // count from the last line break outside comments and strings, so a token after a multi-line
    // comment or verbatim string carries on from the column the break would have had; the first
    // line counts from 0, the others from 1 (as scripts' error reports have always shown them).
    int errLine = 1;
    int errColumn = 0;
    static std::string tokenText(int tok);

private:
    int peekc(size_t off = 0) const { return pos_ + off < len_ ? (unsigned char)src_[pos_ + off] : -1; }
    int readc();
    int column() const { return int(pos_ - origin_); }
    void skipSpaceAndComments();
    int lexToken();
    int lexNumber();
    uint32_t hexEscape(int maxDigits);
    int lexString(int delim, bool verbatim);
    [[noreturn]] void error(const char *msg);
    const char *src_;
    size_t len_;
    size_t pos_ = 0;
    size_t origin_ = 0; // the column origin, see errColumn
    int line_ = 1;
};

} // namespace sq
} // namespace cartrex
