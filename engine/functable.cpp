// The table of user-defined functions, indexed by name through the function name
// list, and the building of a function: the work buffer it is compiled into, its
// commitment to the table, and undefining and freeing. A function dropped while it
// runs is freed when its last activation ends.
#include "engine/engine.h"
#include "values/str.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

FUNCDEF *curfunc = nullptr;
uint64_t curcapacity = 0;

constexpr uint64_t FUNC_CAPACITY = 100;   // words of a new work buffer
constexpr long FUNCTABLE_FIRST = 20;
constexpr int TRACE_LISTDEFS = 8;         // trace bit: list code when defined or freed
constexpr long RESDBG_TTYDEFS = 1;        // resource_debug bits: definition reports
constexpr long RESDBG_FILEDEFS = 2;
constexpr long RESDBG_LONGLIST = 4;       // the long function listing

static STRLIST funcnames;        // index -> name, and name -> index on the side
static FUNCDEF **functions;      // index -> definition, null for none
static long funcmax;             // room in functions
static FUNCDEF *functemplate;    // the work buffer of ordinary compilations
static long curindex;            // index of the function being compiled
// Work buffers of compilations not yet committed or freed: the last ordinary one,
// and the nested ones (an evaluation's, while it runs: evaluations nest). One that
// a jump left behind is freed by the next startfunction once it runs no more.
static FUNCDEF *pendingfunc;
static FUNCDEF **pendingnested;
static long nestedcount, nestedmax;

static long pendingat(FUNCDEF *fp) {
    for (long i = nestedcount - 1; i >= 0; i--)
        if (pendingnested[i] == fp)
            return i;
    return -1;
}

static void unpend(FUNCDEF *fp) {
    long i = pendingat(fp);
    if (i < 0)
        return;
    pendingnested[i] = pendingnested[--nestedcount];
}

static size_t funcsize(uint64_t words) {
    return sizeof(FUNCDEF) + sizeof(int64_t) * (size_t)words;
}

static FUNCDEF *newfunc(uint64_t words, const char *failure) {
    FUNCDEF *fp = (FUNCDEF *)malloc(funcsize(words));
    if (fp == nullptr)
        math_error("%s", failure);
    fp->opcodecount = 0;
    fp->nlocals = 0;
    fp->nparams = 0;
    fp->name = "";
    fp->saved.type = V_NULL;
    fp->saved.subtype = 0;
    fp->active = 0;
    fp->dead = false;
    return fp;
}

void initfunctable(void) {
    initstr(&funcnames);
    if (functemplate == nullptr)
        functemplate = newfunc(FUNC_CAPACITY, "Cannot allocate function template");
    FUNCDEF **t = (FUNCDEF **)calloc(FUNCTABLE_FIRST, sizeof(FUNCDEF *));
    if (t == nullptr)
        math_error("Cannot allocate function table");
    free(functions);
    functions = t;
    funcmax = FUNCTABLE_FIRST;
}

static void ensuretable() {
    if (functions == nullptr)
        initfunctable();
}

long funcindex(const char *name) {
    ensuretable();
    long i = findstr(&funcnames, name);
    if (i >= 0)
        return i;
    if (funcnames.count == funcmax) {
        long n = 2 * funcmax;
        FUNCDEF **t = (FUNCDEF **)realloc(functions, sizeof(FUNCDEF *) * (size_t)n);
        if (t == nullptr)
            math_error("Failed to reallocate function table");
        functions = t;
        funcmax = n;
    }
    if (addstr(&funcnames, name) == nullptr)
        math_error("Cannot save function name");
    i = funcnames.count - 1;
    functions[i] = nullptr;
    return i;
}

FUNCDEF *funcbyindex(long index) {
    if ((unsigned long)index >= (unsigned long)funcnames.count)
        math_error("Undefined function");
    return functions[index];
}

const char *funcnameat(long index) {
    return namestr(&funcnames, index);
}

long definedfuncindex(const char *name) {
    long i = findstr(&funcnames, name);
    return i >= 0 && functions[i] != nullptr ? i : -1;
}

// ---- freeing

// Releases what the function holds and frees it; the template is only emptied.
static void releasefunc(FUNCDEF *fp) {
    releaseopcodes(fp);
    freevalue(&fp->saved);
    if (fp == functemplate) {
        fp->opcodecount = 0;
        return;
    }
    free(fp);
}

// The function is owned by nobody now: freed at once, or when it stops running.
// The template serves only compilations made while nothing runs, so it is never
// running when it is dropped.
static void dropfunc(FUNCDEF *fp) {
    if (fp == pendingfunc)
        pendingfunc = nullptr;
    unpend(fp);
    if (fp == curfunc)
        curfunc = functemplate;
    if (fp->active > 0 && fp != functemplate) {
        fp->dead = true;
        return;
    }
    releasefunc(fp);
}

void funcended(FUNCDEF *fp) {
    releasefunc(fp);
}

static void listcode(FUNCDEF *fp) {
    for (uint64_t pc = 0; pc < fp->opcodecount;) {
        printf("%ld: ", (long)pc);
        pc += (uint64_t)printopcode(fp->code + pc);
    }
}

void freefunc(FUNCDEF *fp) {
    if (fp == nullptr)
        return;
    if (fp != curfunc && fp != pendingfunc && pendingat(fp) < 0) {
        long i = findstr(&funcnames, fp->name);
        if (i < 0 || functions[i] != fp)
            math_error("Bad call to freefunc!!!");
    }
    if (fp->name[0] != '*' && (curconf()->trace & TRACE_LISTDEFS)) {
        printf("Freeing function \"%s\"\n", fp->name);
        dumpnames = 0;
        listcode(fp);
    }
    dropfunc(fp);
}

void undefinefunc(const char *name) {
    long i = findstr(&funcnames, name);
    if (i < 0) {
        scanwarning("No function named \"%s\" to be undefined", name);
        return;
    }
    FUNCDEF *fp = functions[i];
    if (fp == nullptr) {
        scanwarning("No defined function \"%s\" to be undefined", name);
        return;
    }
    functions[i] = nullptr;
    dropfunc(fp);
    long bit = inputfromterminal() ? RESDBG_TTYDEFS : RESDBG_FILEDEFS;
    if (curconf()->resource_debug & bit)
        printf("%s() undefined\n", name);
}

void undefineallfuncs(void) {
    for (long i = 0; i < funcnames.count; i++) {
        FUNCDEF *fp = functions[i];
        if (fp == nullptr)
            continue;
        freefunc(fp);
        functions[i] = nullptr;
    }
}

// ---- building

void startfunction(const char *name, int nested) {
    ensuretable();
    // What a jump out of an earlier compilation left behind; a nested buffer still
    // running belongs to the evaluation that runs it.
    if (!nested && pendingfunc != nullptr)
        dropfunc(pendingfunc);
    for (long i = nestedcount - 1; i >= 0; i--)
        if (i < nestedcount && pendingnested[i]->active == 0)
            dropfunc(pendingnested[i]);
    curindex = funcindex(name);
    FUNCDEF *fp;
    if (nested) {
        if (nestedcount == nestedmax) {
            long n = nestedmax ? 2 * nestedmax : 8;
            FUNCDEF **p = (FUNCDEF **)realloc(pendingnested, sizeof(FUNCDEF *) * (size_t)n);
            if (p == nullptr)
                math_error("Cannot allocate temporary function");
            pendingnested = p;
            nestedmax = n;
        }
        fp = newfunc(FUNC_CAPACITY, "Cannot allocate temporary function");
        pendingnested[nestedcount++] = fp;
    } else {
        fp = functemplate;
        freevalue(&fp->saved);
        fp->opcodecount = 0;
        fp->nlocals = 0;
        fp->nparams = 0;
        pendingfunc = fp;
    }
    fp->name = addliteral(name);
    curfunc = fp;
    curcapacity = FUNC_CAPACITY;
    clearlocalnames();
    resetlabels();
    resetpeephole();
    scanerrorcount = 0;
    comptemp_reset();
}

void growcurfunc(void) {
    uint64_t cap = curcapacity + (curcapacity > FUNC_CAPACITY ? curcapacity : FUNC_CAPACITY);
    FUNCDEF *old = curfunc;
    FUNCDEF *fp = (FUNCDEF *)malloc(funcsize(cap));
    if (fp == nullptr)
        math_error("cannot malloc function");
    memcpy((void *)fp, (void *)old, funcsize(old->opcodecount));
    if (pendingfunc == old)
        pendingfunc = fp;
    long i = pendingat(old);
    if (i >= 0)
        pendingnested[i] = fp;
    curfunc = fp;
    curcapacity = cap;
    if (old == functemplate)
        old->opcodecount = 0;   // its constants now belong to the copy
    else
        free(old);
}

static void definitionreport(const char *name, bool redefined) {
    long bit = inputfromterminal() ? RESDBG_TTYDEFS : RESDBG_FILEDEFS;
    if (name[0] == '*' || !(curconf()->resource_debug & bit))
        return;
    printf("%s(", name);
    for (uint32_t i = 0; i < curfunc->nparams; i++)
        printf(i ? ",%s" : "%s", paramnameat(i));
    printf(") %sdefined\n", redefined ? "re" : "");
}

void finishfunction(void) {
    if (lastopcode() != OP_RETURN) {
        emitop(OP_UNDEF);
        emitop(OP_RETURN);
    }
    checkundefinedlabels();
    FUNCDEF *work = curfunc;
    if (scanerrorcount != 0) {
        // A failed definition gives its constants back before the report, which
        // may leave by the scan-error jump.
        const char *name = work->name;
        long errors = scanerrorcount;
        dropfunc(work);
        scanerror(0, "Compilation of \"%s\" failed: %ld error(s)", name, errors);
        return;
    }
    FUNCDEF *fp = (FUNCDEF *)malloc(funcsize(work->opcodecount));
    if (fp == nullptr)
        math_error("Cannot commit function");
    memcpy((void *)fp, (void *)work, funcsize(work->opcodecount));
    fp->active = 0;
    fp->dead = false;
    if (work == functemplate)
        work->opcodecount = 0;   // the committed copy holds its constants now
    else
        free(work);
    if (pendingfunc == work)
        pendingfunc = nullptr;
    unpend(work);
    curfunc = fp;
    if (fp->name[0] != '*' && (curconf()->trace & TRACE_LISTDEFS)) {
        dumpnames = 1;
        listcode(fp);
    }
    FUNCDEF *old = functions[curindex];
    definitionreport(fp->name, old != nullptr);
    functions[curindex] = fp;
    if (old != nullptr)
        dropfunc(old);
}

// ---- listing

void printfunctions(void) {
    long defined = 0;
    if (!(curconf()->resource_debug & RESDBG_LONGLIST)) {
        if (funcnames.count == 0) {
            math_str("No user functions defined\n");
            return;
        }
        math_str("Name\tArguments\n----\t---------\n");
        for (long i = 0; i < funcnames.count; i++) {
            FUNCDEF *fp = functions[i];
            if (fp == nullptr)
                continue;
            defined++;
            math_fmt("%-12s\t%-2d\n", funcnameat(i), (int)fp->nparams);
        }
        if (defined == 0)
            math_str("No user functions defined\n");
        else
            math_fmt("\nNumber: %ld\n", defined);
        return;
    }
    if (funcnames.count > 0)
        math_str("Index\tName        \tArgs\tOpcodes\n-----\t------     \t---- \t------\n");
    for (long i = 0; i < funcnames.count; i++) {
        FUNCDEF *fp = functions[i];
        math_fmt("%5ld\t%-12s\t", i, funcnameat(i));
        if (fp == nullptr) {
            math_str("null\t0\n");
            continue;
        }
        defined++;
        math_fmt("%-5d\t%-5ld\n", (int)fp->nparams, (long)fp->opcodecount);
    }
    math_fmt("\nNumber non-null: %ld\n", defined);
    math_fmt("Number null: %ld\n", funcnames.count - defined);
    math_fmt("Total number: %ld\n", funcnames.count);
}

} // namespace velk
