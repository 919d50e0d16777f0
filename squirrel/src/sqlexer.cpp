// Tokenizer for Squirrel source text.
#include "sqlexer.h"

#include <cstring>
#include <unordered_map>

namespace cartrex {
namespace sq {

static const std::unordered_map<std::string, int> &keywords()
{
    // Built once, on the first call; tokenText and lexToken both look words up here, so a new
    // keyword needs an entry here as well as a Token value.
    static const std::unordered_map<std::string, int> k = {
        {"while", TK_WHILE}, {"do", TK_DO}, {"if", TK_IF}, {"else", TK_ELSE},
        {"break", TK_BREAK}, {"continue", TK_CONTINUE}, {"return", TK_RETURN},
        {"null", TK_NULL}, {"function", TK_FUNCTION}, {"local", TK_LOCAL},
        {"for", TK_FOR}, {"foreach", TK_FOREACH}, {"in", TK_IN}, {"typeof", TK_TYPEOF},
        {"base", TK_BASE}, {"delete", TK_DELETE}, {"try", TK_TRY}, {"catch", TK_CATCH},
        {"throw", TK_THROW}, {"clone", TK_CLONE}, {"yield", TK_YIELD},
        {"resume", TK_RESUME}, {"switch", TK_SWITCH}, {"case", TK_CASE},
        {"default", TK_DEFAULT}, {"this", TK_THIS}, {"class", TK_CLASS},
        {"extends", TK_EXTENDS}, {"constructor", TK_CONSTRUCTOR},
        {"instanceof", TK_INSTANCEOF}, {"true", TK_TRUE}, {"false", TK_FALSE},
        {"static", TK_STATIC}, {"enum", TK_ENUM}, {"const", TK_CONST},
        {"__LINE__", TK_LINE}, {"__FILE__", TK_FILE},
    };
    return k;
}

std::string Lexer::tokenText(int tok)
{
    // TK_EOF is 0, so it is caught before the single-character case.
    if (tok == TK_EOF) return "<eof>";
    if (tok < 256) return std::string(1, char(tok));
    // Keywords are found by a linear search over the map, run only when a token is turned back
    // into text.
    for (const auto &kv : keywords())
        if (kv.second == tok) return kv.first;
    // The names must follow the Token enum from TK_IDENTIFIER to TK_ATTR_CLOSE, one per value:
    // TK_EQ is 260, so i = 4 picks "==".
    static const char *const ops[] = {"identifier", "string", "integer", "float", "==", "!=", "<=", ">=",
                                      "<=>", "&&", "||", "<<", ">>", ">>>", "++", "--", "+=", "-=",
                                      "*=", "/=", "%=", "<-", "::", "...", "</", "/>"};
    int i = tok - TK_IDENTIFIER;
    if (i >= 0 && i < int(sizeof(ops) / sizeof(ops[0]))) return ops[i];
    // Keywords were matched above, so "?" is left only for values outside every range.
    return "?";
}

// origin_ moves with pos_ past the mark, so columns on the first line still start at 0 at the
// first real character.
Lexer::Lexer(const char *src, size_t len) : src_(src), len_(len)
{
    // A NUL byte ends the program, wherever it is.
    if (const void *nul = std::memchr(src_, 0, len_)) len_ = size_t(static_cast<const char *>(nul) - src_);
    // A UTF-8 byte-order mark is not part of the program.
    if (len_ >= 3 && (unsigned char)src_[0] == 0xEF && (unsigned char)src_[1] == 0xBB && (unsigned char)src_[2] == 0xBF)
        pos_ = origin_ = 3;
}

void Lexer::error(const char *msg)
{
    // The position is recorded before the throw, so errLine and errColumn show where lexing
    // stopped rather than the last token's end.
    errLine = line_;
    errColumn = column();
    throw LexError{msg, line_, column()};
}

int Lexer::readc()
{
    if (pos_ >= len_) return -1;
    // Bytes are read unsigned, so 0x80..0xFF stay positive and never look like the -1 end marker.
    int c = (unsigned char)src_[pos_++];
    // line_ advances on every newline, inside comments and strings too; only skipSpaceAndComments
    // moves the column origin.
    if (c == '\n') ++line_;
    return c;
}

void Lexer::skipSpaceAndComments()
{
    for (;;) {
        int c = peekc();
        if (c == ' ' || c == '\t' || c == '\r') {
            readc();
        } else if (c == '\n') {
            // The origin is the newline's own offset, so the next line counts from 1: in "a\nbc"
            // the end of bc is column 3, against 2 had bc been on the first line.
            origin_ = pos_;
            newlineBefore = true;
            readc();
        } else if (c == '#' || (c == '/' && peekc(1) == '/')) {
            while (peekc() != -1 && peekc() != '\n') readc();
        } else if (c == '/' && peekc(1) == '*') {
            readc();
            readc();
            for (;;) {
                // Newlines inside a block comment advance line_ through readc but set neither
                // origin_ nor newlineBefore.
                int d = readc();
                if (d == -1) error("missing \"*/\" in comment");
                if (d == '*' && peekc() == '/') {
                    readc();
                    break;
                }
            }
        } else {
            return;
        }
    }
}

// Only ASCII letters and the underscore start a name; bytes of 0x80 and up reach the default case
// of lexToken as tokens of their own.
static bool isIdStart(int c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool isDigit(int c) { return c >= '0' && c <= '9'; }
static bool isOctal(int c) { return c >= '0' && c <= '7'; }
static bool isIdChar(int c) { return isIdStart(c) || isDigit(c); }
static int hexValue(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number token is the longest run of the characters a number of its kind can hold; what
// follows it (a letter, a second '.') starts the next token. Integers wrap to 32 bits.
int Lexer::lexNumber()
{
    if (peekc() == '0' && (peekc(1) == 'x' || peekc(1) == 'X')) {
        readc();
        readc();
        uint32_t v = 0;
        int n = 0;
        // Every digit is consumed and counted, so a ninth one is caught below; up to eight fill
        // the 32 bits exactly.
        for (; hexValue(peekc()) >= 0; ++n) v = (v << 4) | uint32_t(hexValue(readc()));
        if (n > 8) error("too many digits for an Hex number");
        // The cast keeps the bits: 0xFFFFFFFF is -1.
        ival = SQInteger(int32_t(v));
        return TK_INTEGER;
    }
    // A 0 followed by an octal digit starts an octal number: 017 is 15, while 08 is not octal and
    // reads as decimal 8.
    if (peekc() == '0' && isOctal(peekc(1))) {
        uint32_t v = 0;
        while (isOctal(peekc())) v = v * 8 + uint32_t(readc() - '0');
        // A decimal digit after the octal run, as in 018, is an error rather than the start of a
        // new token.
        if (isDigit(peekc())) error("invalid octal number");
        ival = SQInteger(int32_t(v));
        return TK_INTEGER;
    }
    size_t start = pos_;
    bool isFloat = false;
    // e or E is taken even without a '.', so 1e5 is a float; a sign is allowed only right after
    // the e.
    for (int c = peekc(); isDigit(c) || c == '.' || c == 'e' || c == 'E'; c = peekc()) {
        readc();
        if (c == '.') {
            isFloat = true;
        } else if (c == 'e' || c == 'E') {
            isFloat = true;
            if (peekc() == '+' || peekc() == '-') readc();
            // 1e and 1e+ raise here, before the loop reads further.
            if (!isDigit(peekc())) error("exponent expected");
        }
    }
    std::string text(src_ + start, pos_ - start);
    if (isFloat) {
        // The value is that of the longest prefix that reads as a number ("1.5.2" is 1.5).
        fval = SQFloat(std::strtod(text.c_str(), nullptr));
        return TK_FLOAT;
    }
    uint32_t v = 0;
    // Only digits remain here, and the sum wraps: 3000000000 becomes -1294967296.
    for (char ch : text) v = v * 10 + uint32_t(ch - '0');
    ival = SQInteger(int32_t(v));
    return TK_INTEGER;
}

static void appendUtf8(std::string &str, uint32_t v)
{
    // UTF-8 by range: 0xE9 is below 0x800 and gives the two bytes 0xC3 0xA9.
    if (v < 0x80) {
        str.push_back(char(v));
    } else if (v < 0x800) {
        str.push_back(char(0xC0 | (v >> 6)));
        str.push_back(char(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        str.push_back(char(0xE0 | (v >> 12)));
        str.push_back(char(0x80 | ((v >> 6) & 0x3F)));
        str.push_back(char(0x80 | (v & 0x3F)));
    } else if (v <= 0x10FFFF) {
        str.push_back(char(0xF0 | (v >> 18)));
        str.push_back(char(0x80 | ((v >> 12) & 0x3F)));
        str.push_back(char(0x80 | ((v >> 6) & 0x3F)));
        str.push_back(char(0x80 | (v & 0x3F)));
    }
    // beyond the Unicode range: nothing
}

// Reads up to `maxDigits` hex digits after an escape letter; at least one is required.
uint32_t Lexer::hexEscape(int maxDigits)
{
    // One digit is required and reading stops at maxDigits, so "\x41B" is 'A' followed by a plain
    // 'B'.
    if (hexValue(peekc()) < 0) error("hexadecimal number expected");
    uint32_t v = 0;
    for (int n = 0; n < maxDigits && hexValue(peekc()) >= 0; ++n) v = v * 16 + uint32_t(hexValue(readc()));
    return v;
}

int Lexer::lexString(int delim, bool verbatim)
{
    str.clear();
    // Input that ends right after the opening quote gets its own message; any later end is
    // "unfinished string".
    if (peekc() == -1) error("error parsing the string");
    for (;;) {
        int c = peekc();
        if (c == -1) error("unfinished string");
        // Only a verbatim string may span lines; its newlines advance line_ but not the column
        // origin.
        if (c == '\n' && !verbatim) error("newline in a constant");
        readc();
        if (c == delim) {
            // In a verbatim string a doubled delimiter stands for one, so @"a""b" holds a"b;
            // backslashes there are plain characters.
            if (verbatim && peekc() == delim) {
                readc();
                str.push_back(char(c));
                continue;
            }
            break;
        }
        if (c == '\\' && !verbatim) {
            static const char simple[][2] = {{'t', '\t'}, {'a', '\a'}, {'b', '\b'}, {'n', '\n'}, {'r', '\r'},
                                             {'v', '\v'}, {'f', '\f'}, {'0', '\0'}, {'\\', '\\'}, {'"', '"'},
                                             {'\'', '\''}};
            int e = peekc();
            if (e == 'x') {
                readc();
                // Two hex digits at most, so the value fits one byte.
                str.push_back(char(hexEscape(2)));
                continue;
            }
            if (e == 'u' || e == 'U') {
                readc();
                // Written as UTF-8, the text encoding of the engine.
                appendUtf8(str, hexEscape(e == 'u' ? 4 : 8));
                continue;
            }
            const char *found = nullptr;
            for (const auto &pair : simple)
                if (pair[0] == e) found = pair;
            // Any other character after a backslash is an error; the escape character is consumed
            // only once it is found.
            if (!found) error("unrecognised escaper char");
            readc();
            str.push_back(found[1]);
            continue;
        }
        str.push_back(char(c));
    }
    if (delim == '\'') {
        if (str.size() != 1) error(str.empty() ? "empty constant" : "constant too long");
        // '\xFF' therefore yields -1, not 255.
        ival = SQInteger(static_cast<signed char>(str[0])); // characters are signed bytes
        return TK_INTEGER;
    }
    return TK_STRING;
}

int Lexer::next()
{
    // errLine and errColumn are taken after the token, so a later parse error points just past it.
    token = lexToken();
    errLine = line_;
    errColumn = column();
    return token;
}

int Lexer::lexToken()
{
    // prevLine is read before whitespace is skipped, so it is the line where the previous token
    // ended.
    prevLine = line_;
    // Cleared here and set again by skipSpaceAndComments only for a line break outside comments.
    newlineBefore = false;
    skipSpaceAndComments();
    // Taken after skipping, so line is where the token starts.
    line = line_;
    int c = peekc();
    if (c == -1) return TK_EOF;
    if (isIdStart(c)) {
        size_t start = pos_;
        while (isIdChar(peekc())) readc();
        str.assign(src_ + start, pos_ - start);
        auto it = keywords().find(str);
        return (it != keywords().end() ? it->second : TK_IDENTIFIER);
    }
    if (isDigit(c)) return lexNumber();
    // Tab, CR and LF were skipped above, so any control byte reaching here, or DEL, is an error.
    if (c < 0x20 || c == 0x7F) error("unexpected character(control)");
    readc();
    switch (c) {
    case '"': return lexString('"', false);
    case '\'': return lexString('\'', false);
    // Only @ directly followed by a double quote opens a verbatim string; before anything else @
    // is a token of its own.
    case '@':
        if (peekc() == '"') {
            readc();
            return lexString('"', true);
        }
        return '@';
    case '=':
        if (peekc() == '=') { readc(); return TK_EQ; }
        return '=';
    case '!':
        if (peekc() == '=') { readc(); return TK_NE; }
        return '!';
    // The longest match wins: <=> before <=, and "x<-1" lexes as the newslot token followed by 1,
    // not as < and -1.
    case '<':
        if (peekc() == '=') {
            readc();
            if (peekc() == '>') { readc(); return TK_3WAYCMP; }
            return TK_LE;
        }
        if (peekc() == '-') { readc(); return TK_NEWSLOT; }
        if (peekc() == '<') { readc(); return TK_SHL; }
        if (peekc() == '/') { readc(); return TK_ATTR_OPEN; }
        return '<';
    // ">>>" is tried after ">>"; no shift has an assignment form, so ">>=" is >> then =.
    case '>':
        if (peekc() == '=') { readc(); return TK_GE; }
        if (peekc() == '>') {
            readc();
            if (peekc() == '>') { readc(); return TK_USHR; }
            return TK_SHR;
        }
        return '>';
    case '&':
        if (peekc() == '&') { readc(); return TK_AND; }
        return '&';
    case '|':
        if (peekc() == '|') { readc(); return TK_OR; }
        return '|';
    case '+':
        if (peekc() == '+') { readc(); return TK_INC; }
        if (peekc() == '=') { readc(); return TK_PLUSEQ; }
        return '+';
    case '-':
        if (peekc() == '-') { readc(); return TK_DEC; }
        if (peekc() == '=') { readc(); return TK_MINUSEQ; }
        return '-';
    case '*':
        if (peekc() == '=') { readc(); return TK_MULEQ; }
        return '*';
    case '/':
        if (peekc() == '=') { readc(); return TK_DIVEQ; }
        if (peekc() == '>') { readc(); return TK_ATTR_CLOSE; }
        return '/';
    case '%':
        if (peekc() == '=') { readc(); return TK_MODEQ; }
        return '%';
    case ':':
        if (peekc() == ':') { readc(); return TK_DOUBLECOLON; }
        return ':';
    // ".." is two '.' tokens, and ".5" is '.' then 5, as a number starts only at a digit.
    case '.':
        if (peekc() == '.' && peekc(1) == '.') {
            readc();
            readc();
            return TK_VARPARAMS;
        }
        return '.';
    default:
        // Any other character is a token of its own, which no rule of the grammar takes.
        return c;
    }
}

} // namespace sq
} // namespace cartrex
