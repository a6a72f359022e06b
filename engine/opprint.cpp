// Opcode handlers that print, and QUIT and ABORT, which stop the computation: at
// the terminal's top level they end the reading of commands, elsewhere they stop
// every running function and, in a file's top-level statement, end that file.
#include "engine/opstack.h"
#include "host/host.h"
#include "values/str.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace velk {

uint8_t abortflag = 0;

constexpr int TRACE_OPCODES = 1;   // trace bit: opcodes are listed as they run

static void traceline() {
    if (curconf()->trace & TRACE_OPCODES)
        fputc('\n', stdout);
}

// The value entry e prints. A print hook is script code that may release the
// aggregate an element lies in and then read the element: an address of more than
// a variable's own value becomes a copy the entry owns.
static VALUE *printed(VALUE *e) {
    VALUE *v = readentry(e);
    if (e->type == V_ADDRESS) {
        const TRAIL *t = trailof(e);
        if (t->addr != v || t->depth > 0) {
            copyvalue(v, e);
            return e;
        }
    }
    return v;
}

void o_printresult(FUNCDEF *) {
    if (stackptr == valuestack)
        return;
    VALUE *e = stackptr;
    if (e->type == V_ADDRESS && e->v_addr == nullptr)
        return;
    VALUE *v = printed(e);
    if (v->type != V_NULL) {
        if (curconf()->tab)
            math_chr('\t');
        printvalue(v, PRINT_QUOTED);
        math_chr('\n');
        math_flush();
    }
    freevalue(stackptr--);
}

void o_print(FUNCDEF *, int64_t flags) {
    printvalue(printed(stackptr), (int)flags);
    freevalue(stackptr--);
    traceline();
    math_flush();
}

void o_printeol(FUNCDEF *) {
    math_chr('\n');
    math_flush();
}

void o_printspace(FUNCDEF *) {
    math_chr(' ');
    traceline();
}

// A string constant's text, NULs included.
static void printconst(int64_t n) {
    STRING *s = findstring((long)n);
    for (long i = 0; i < s->len; i++)
        math_chr((unsigned char)s->text[i]);
}

void o_printstr(FUNCDEF *, int64_t n) {
    printconst(n);
    traceline();
    math_flush();
}

// ---- QUIT and ABORT

// The message of string constant m, with a newline, straight to standard output.
static void quitmessage(int64_t m) {
    STRING *s = findstring((long)m);
    math_flush();
    fwrite(s->text, 1, (size_t)s->len, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static void stoprun(FUNCDEF *fp, int64_t m) {
    bool top = fp->name[0] == '*' && fp->name[1] == '\0';
    if (top && inputfromterminal()) {
        if (m >= 0)
            quitmessage(m);
        hist_term();
        // Every entry goes, down to the base entry, which stays: the stack is empty
        // for whoever catches the jump.
        while (stackptr > valuestack)
            freevalue(stackptr--);
        run_state = RUN_EXIT;
        if (velk_use_scanerr_jmpbuf)
            longjmp(velk_scanerr_jmpbuf, 50);
        fputs("velk_scanerr_jmpbuf not setup, exiting code 50\n", stderr);
        libvelk_call_me_last();
        exit(50);
    }
    if (m >= 0) {
        quitmessage(m);
    } else if (curconf()->verbose_quit) {
        math_flush();
        fputs("quit or abort executed\n", stdout);
        fflush(stdout);
    }
    // The file's statement ends the file: its level is closed here, once; its
    // reader ends when it finds its level gone.
    if (top && !inputfromterminal())
        closeinput();
    keeprunning = 0;
}

void o_quit(FUNCDEF *fp, int64_t m) {
    stoprun(fp, m);
}

void o_abort(FUNCDEF *fp, int64_t m) {
    abortflag = 1;
    stoprun(fp, m);
}

} // namespace velk
