// The compile fixture: text pushed as a string level, compiled command by command
// with both jump buffers armed, listings and messages collected.
#include "compfix.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cctype>

#include "host/host.h"
#include "rational/qmath.h"
#include "support/qgmp.h"
#include "values/str.h"

using namespace velk;

namespace etest {

// printopcode returns the width of each opcode, which steps pc through the code while its printed
// lines are captured from fd 1.
static std::string listof(const FUNCDEF *fp, int names) {
    std::string l, out;
    {
        FdCapture o(1);
        dumpnames = names;
        for (uint64_t pc = 0; pc < fp->opcodecount;)
            pc += (uint64_t)printopcode(fp->code + pc);
        dumpnames = 0;
        l = o.text();
    }
    // Addresses of statics differ from run to run.
    for (size_t i = 0; i < l.size(); i++) {
        // Any "0x" and the hex digits after it become "ADDR", so "0x7ffd12ab" reads "ADDR"; the
        // i-- undoes one step, since the for loop advances i once more.
        if (l.compare(i, 2, "0x") == 0) {
            out += "ADDR";
            for (i += 2; i < l.size() && isxdigit((unsigned char)l[i]); i++)
                ;
            i--;
        } else {
            out += l[i];
        }
    }
    return out;
}

// Nothing with a destructor lives in a frame that a jump leaves.
static int drive(std::vector<std::string> *listings) {
    // A longjmp to the scan buffer returns its code as status; one to the math buffer gives status
    // 40.
    int status = 0;
    velk_use_scanerr_jmpbuf = 1;
    velk_use_matherr_jmpbuf = 1;
    if ((status = setjmp(velk_scanerr_jmpbuf)) == 0) {
        if (setjmp(velk_matherr_jmpbuf) == 0) {
            long errors;
            while ((errors = compilecommand()) >= 0) {
                // Only a command that compiled without errors has code in curfunc to check.
                const char *bad = errors == 0 ? checkcode(curfunc) : nullptr;
                if (bad != nullptr)
                    ADD_FAILURE() << "unsound code: " << bad;
                // A command with errors still adds an empty entry, so the listings stay one per
                // command.
                listings->push_back(errors == 0 ? listof(curfunc, 0) : std::string());
            }
        } else {
            status = 40;
        }
    }
    // Both flags are cleared whichever way the compile ended.
    velk_use_scanerr_jmpbuf = 0;
    velk_use_matherr_jmpbuf = 0;
    return status;
}

// Any input levels left open, including by a jump out of the compiler, are closed back to the
// starting depth, and the token mode is restored, since each command sets its own.
Compiled compiletext(const std::string &text, bool recover) {
    Compiled c;
    ScanMessages m(recover);
    int depth = inputdepth();
    openinputstring(text.data(), (long)text.size());
    int mode = settokenmode(TM_NEWLINES);   // each command sets it; put back afterwards
    {
        FdCapture o(1);
        c.status = drive(&c.listings);
        c.out = o.text();
    }
    settokenmode(mode);
    if (c.status == 40)
        c.fatal = velk_err_msg;
    while (inputdepth() > depth)
        closeinput();
    c.err = m.text();
    return c;
}

// Expects exactly one command; the messages come first, followed by its listing, or only the
// messages if it failed.
std::string code(const std::string &text) {
    Compiled c = compiletext(text);
    if (c.status != 0)
        return "status " + std::to_string(c.status) + ": " + c.fatal + c.err;
    if (c.listings.size() != 1)
        return "commands: " + std::to_string(c.listings.size()) + "\n" + c.err;
    return c.listings[0].empty() ? c.err : c.err + c.listings[0];
}

static int drivebody(const std::vector<const char *> *params, const char *name, long *errors) {
    int status = 0;
    velk_use_scanerr_jmpbuf = 1;
    velk_use_matherr_jmpbuf = 1;
    if ((status = setjmp(velk_scanerr_jmpbuf)) == 0) {
        if (setjmp(velk_matherr_jmpbuf) == 0)
            *errors = compilebody(name, params->data(), (int)params->size());
        else
            status = 40;
    }
    velk_use_scanerr_jmpbuf = 0;
    velk_use_matherr_jmpbuf = 0;
    return status;
}

// Compiles a whole function body and lists it with names shown, after the code check.
std::string bodycode(const std::string &text, const std::vector<const char *> &params,
                     const char *name) {
    ScanMessages m;
    int depth = inputdepth();
    openinputstring(text.data(), (long)text.size());
    long errors = 0;
    int status = 0;
    std::string out;
    {
        FdCapture o(1);
        status = drivebody(&params, name, &errors);
        out = o.text();
    }
    std::string fatal = status == 40 ? std::string(velk_err_msg) : "";
    while (inputdepth() > depth)
        closeinput();
    if (status != 0) {
        // A jump out of compilebody skips its popfuncscope, so the scope is popped here.
        popfuncscope();
        return "status " + std::to_string(status) + ": " + fatal + m.text();
    }
    if (errors != 0)
        return out + m.text();
    // The function is looked up by name, since compilebody commits it only when there were no
    // errors.
    FUNCDEF *fp = funcbyindex(funcindex(name));
    const char *bad = checkcode(fp);
    if (bad != nullptr)
        ADD_FAILURE() << "unsound code: " << bad;
    return out + m.text() + listof(fp, 1);
}

// ---- tokens

static const char *tokenname(int t) {
    static const char *const names[] = {
        "?", "(", ")", "{", "}", ";", "EOF", ":", "=", "+", "-", "*", "/", "%", "^", "==",
        "!=", "<", ">", "<=", ">=", "[", "]", "SYMBOL", "STRING", "NUMBER", "+=", "-=", "*=",
        "/=", "%=", "++", "--", ",", "&&", "||", "OLDVALUE", "//", "NEWLINE", "//=", "&",
        "|", "!", "<<", ">>", "&=", "|=", "<<=", ">>=", "^=", "PERIOD", "IMAGINARY", "?52",
        "?", "@", "$", "#", "#=", "`", "->", "~", "~=", "\\", "\\=",
    };
    if (t >= 0 && t < (int)(sizeof names / sizeof names[0]))
        return names[t];
    for (const KEYWORD &k : keywordtable)
        if (k.token == t)
            return k.text;
    return "??";
}

static std::string escaped(const STRING *s) {
    std::string out;
    for (long i = 0; i < s->len; i++) {
        unsigned char ch = (unsigned char)s->text[i];
        // Printable ASCII other than backslash is kept; every other byte becomes a backslash and
        // three octal digits, so a newline is \012 and a backslash is \134.
        if (ch >= 32 && ch < 127 && ch != '\\') {
            out += (char)ch;
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", ch);
            out += buf;
        }
    }
    return out;
}

static int readtokens(std::string *out) {
    int status = 0;
    velk_use_scanerr_jmpbuf = 1;
    velk_use_matherr_jmpbuf = 1;
    if ((status = setjmp(velk_scanerr_jmpbuf)) == 0) {
        if (setjmp(velk_matherr_jmpbuf) == 0) {
            for (;;) {
                int t = nexttoken();
                if (t == TOK_EOF)
                    break;
                *out += tokenname(t);
                // Symbols, strings and numbers are followed by a space and their text; every token
                // takes one line.
                if (t == TOK_SYMBOL || t == TOK_STRING || t == TOK_NUMBER || t == TOK_IMAGINARY)
                    *out += ' ';
                if (t == TOK_SYMBOL)
                    *out += tokensymbol();
                if (t == TOK_STRING)
                    *out += escaped(findstring(tokenliteral()));
                if (t == TOK_NUMBER || t == TOK_IMAGINARY)
                    *out += velktest::qstr(constvalue(tokennumber()));
                *out += '\n';
            }
        } else {
            status = 40;
        }
    }
    velk_use_scanerr_jmpbuf = 0;
    velk_use_matherr_jmpbuf = 0;
    return status;
}

// The given token mode applies only while reading and is restored afterwards; a nonzero status is
// added as a line, followed by any scan messages.
std::string tokens(const std::string &text, int mode) {
    ScanMessages m;
    int depth = inputdepth();
    openinputstring(text.data(), (long)text.size());
    int old = settokenmode(mode);
    std::string out;
    int status = readtokens(&out);
    settokenmode(old);
    while (inputdepth() > depth)
        closeinput();
    std::string err = m.text();
    if (status != 0)
        out += "status " + std::to_string(status) + "\n";
    return out + err;
}

} // namespace etest
