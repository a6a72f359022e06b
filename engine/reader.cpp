// The command reader: reads one input level command by command, handles the
// commands read, write, help and cd itself (define in engine/compdefine.cpp), and
// compiles everything else on a line into the statement function "*", which runs
// at once. compileandrun also serves eval, nested, with "**".
#include "engine/engine.h"
#include "host/host.h"
#include "values/str.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velk {

// The file-name buffer of the commands. One is enough: a nested reader only runs
// between two names, and each name is read afresh.
static char filename[MAXCMD + 1];

// Set when the last command compiled at top level ended at the end of its input.
// The end is not pushed back as a token: a quit may close that very level, and the
// level below must not see an end that was not its own.
static bool endofinput;

// ---- file names

// text (len octets) into name; a name longer than the buffer is a compile error
// and the rest of the command is skipped: 0 when copied, -1 when not.
static int copyname(char *name, const char *text, size_t len) {
    if (len > (size_t)MAXCMD) {
        scanerror(TOK_SEMI, "File name too long");
        return -1;
    }
    memcpy(name, text, len);
    name[len] = '\0';
    return 0;
}

// The text a "$name" word stands for: the string value of that global.
static STRING *namevariable(const char *word) {
    GLOBALSYM *sp = findglobal(word + 1);
    if (sp == nullptr)
        math_error("no such global variable");
    if (sp->value.type != V_STRING)
        math_error("a filename variable must be a string");
    STRING *s = sp->value.v_str;
    if (s == nullptr || s->text == nullptr)
        math_error("string value pointer is NULL!!");
    return s;
}

// The next token in newline and all-symbols mode. A word the scanner found too
// long was reported and dropped: the command ends there, its rest skipped, and -1
// stands for the token.
static int nametoken(void) {
    long errors = scanerrorcount;
    int tok = nexttoken();
    if (scanerrorcount != errors) {
        scanskip(TOK_SEMI);
        return -1;
    }
    return tok;
}

int readfilename(char *name, int *once) {
    int mode = settokenmode(TM_NEWLINES | TM_ALLSYMS);
    if (once != nullptr)
        *once = 0;
    int tok = nametoken();
    if (once != nullptr && tok == TOK_SYMBOL && strcmp(tokensymbol(), "-once") == 0) {
        *once = 1;
        tok = nametoken();
    }
    int rc;
    if (tok == TOK_SYMBOL) {
        const char *word = tokensymbol();
        if (word[0] == '$') {
            STRING *s = namevariable(word);
            rc = copyname(name, s->text, strlen(s->text));
        } else {
            rc = copyname(name, word, strlen(word));
        }
    } else if (tok == TOK_STRING) {
        const char *text = findstring(tokenliteral())->text;
        rc = copyname(name, text, strlen(text));
    } else if (tok == TOK_NEWLINE) {
        pushbacktoken();
        rc = 1;
    } else {
        if (tok >= 0)
            pushbacktoken();
        rc = -1;
    }
    settokenmode(mode);
    return rc;
}

// ---- the commands that name files

static void readcommand(void) {
    if (!perm_read) {
        scanerror(0, "read command disallowed by -m mode\n");
        return;
    }
    int once;
    while (readfilename(filename, &once) == 0) {
        int depth = inputdepth();
        int rc = opensearchfile(filename, velkpath, ".vlk", once);
        if (rc == 1)
            continue;
        if (rc == -2) {
            scanerror(0, "Maximum input depth reached");
            return;
        }
        if (rc != 0) {
            scanerror(0, "Cannot open \"%s\"", filename);
            continue;
        }
        readcommands(0);
        // A quit in the file has closed its level already: pop only what this
        // command pushed.
        if (inputdepth() > depth)
            closeinput();
    }
}

static void writecommand(void) {
    if (!perm_write) {
        scanerror(0, "write command disallowed by -m mode\n");
        return;
    }
    if (readfilename(filename, nullptr) != 0)
        return;
    if (saveglobals(filename) != 0)
        scanerror(0, "Error writing \"%s\"\n", filename);
}

static void helpcommand(void) {
    bool named = false;
    while (readfilename(filename, nullptr) == 0) {
        givehelp(filename);
        named = true;
    }
    if (!named)
        givehelp(DEFAULTVELKHELP);
}

static void cdcommand(void) {
    int mode = settokenmode(TM_NEWLINES | TM_ALLSYMS);
    int tok = nametoken();
    settokenmode(mode);
    const char *dir = home;
    if (tok < 0)
        return;
    if (tok == TOK_EOF)
        pushbacktoken();   // the end stays the end of this level
    if (tok == TOK_SYMBOL) {
        dir = tokensymbol();
    } else if (tok == TOK_STRING) {
        const char *text = findstring(tokenliteral())->text;
        if (copyname(filename, text, strlen(text)) != 0)
            return;
        dir = filename;
    }
    if (dir == nullptr) {
        fputs("Cannot determine HOME directory\n", stderr);
        return;
    }
    if (chdir(dir) != 0) {
        int e = errno;
        fflush(stdout);
        fprintf(stderr, "%s: %s\n", dir, strerror(e));
    }
}

// ---- statements

long compilecommand(int nested) {
    startfunction(nested ? "**" : "*", nested);
    int tok = nexttoken();
    if (tok == TOK_LBRACE) {
        // Nothing after the "}" belongs to this command.
        parseblock(nullptr, nullptr, nullptr, nullptr);
    } else {
        pushbacktoken();
        int mode = nested ? settokenmode(0) : -1;
        for (;;) {
            tok = nexttoken();
            if (tok == TOK_NEWLINE || tok == TOK_EOF)
                break;
            if (tok == TOK_SEMI)
                continue;
            pushbacktoken();
            parsestatement(nullptr, nullptr, nullptr, nullptr);
        }
        if (mode >= 0)
            settokenmode(mode);
        if (tok == TOK_EOF && !nested)
            endofinput = true;
    }
    emitop(OP_UNDEF);
    emitop(OP_RETURN);
    checkundefinedlabels();
    return scanerrorcount;
}

// compileandrun, also handing back the function it compiled: the running code may
// compile others (eval) and leave curfunc elsewhere.
static int compilerun(int nested, FUNCDEF **compiled) {
    long errors = compilecommand(nested);
    FUNCDEF *fp = curfunc;
    *compiled = fp;
    if (errors != 0)
        return 0;
    // Neither the reader nor eval holds values a walk of the live ones would miss.
    execnested(fp, 0, false);
    return 1;
}

int compileandrun(int nested) {
    FUNCDEF *fp;
    return compilerun(nested, &fp);
}

// ---- the loop

// An abort unwinds every reader: to the host, or out of the process.
[[noreturn]] static void aborted(void) {
    if (!tty_input)
        run_state = RUN_EXIT;
    else if (run_state <= RUN_CMD_ARGS)
        run_state = RUN_PRE_TOP_LEVEL;
    if (velk_use_scanerr_jmpbuf)
        longjmp(velk_scanerr_jmpbuf, 30);
    fputs("velk_scanerr_jmpbuf not setup, exiting code 30\n", stderr);
    libvelk_call_me_last();
    exit(30);
}

// A statement line: compiled, run when it compiled cleanly, its result kept as the
// old value, then released.
static void statementcommand(void) {
    pushbacktoken();
    resetvaluestack();
    FUNCDEF *fp;
    if (compilerun(0, &fp))
        keepoldvalue(fp);
    freefunc(fp);
}

void readcommands(int toplevel) {
    abortflag = 0;
    if (!toplevel)
        pushfilescope();
    // This reader's level: once a quit has closed it, the reader is done.
    const int depth = inputdepth();
    for (;;) {
        endofinput = false;
        settokenmode(TM_NEWLINES);
        int tok = nexttoken();
        switch (tok) {
        case TOK_SEMI:
        case TOK_NEWLINE:
            continue;
        case TOK_EOF:
            endofinput = true;
            break;
        case TOK_DEFINE:
            definecommand();
            break;
        case TOK_READ:
            readcommand();
            break;
        case TOK_WRITE:
            writecommand();
            break;
        case TOK_HELP:
            helpcommand();
            break;
        case TOK_CD:
            cdcommand();
            break;
        default:
            statementcommand();
            if (abortflag)
                aborted();
            break;
        }
        if (endofinput || inputdepth() < depth) {
            endofinput = false;
            break;
        }
    }
    if (!toplevel)
        popfilescope();
}

} // namespace velk
