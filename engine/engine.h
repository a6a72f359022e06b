// Language engine: error values, the opcode table, the value stack and the
// interpreter loop with the protocol by which other subsystems call a user
// function, the global and static symbols with the compiler's name lists, the
// function table with the code emitter and its labels, and the numeric constant
// table. The scanner, the compilers, the command reader and the opcode handlers
// of the later steps add their interfaces here.
#pragma once

#include "engine/opcodes.h"
#include "values/value.h"

#include <cstdint>

namespace velk {

struct FUNCDEF;
struct GLOBALSYM;
struct LISTELEM;

// ---- error values (engine/errvalue.cpp)
constexpr int E__BASE = 10000;      // first number of the library's message table
constexpr int E__HIGHEST = 10458;   // last number of the library's message table
constexpr int E_USERDEF = 20000;    // first user-defined number
constexpr int E__MAXNUM = 32767;    // largest number an error value can carry

extern int velk_errno;   // number of the last error recorded; 0 after a negative one
extern int32_t errcount; // error values made with a positive number; saturates at INT32_MAX
extern int64_t errmax;   // errcount limit; negative means none

// Records e and returns the type code of its error value: -e for a positive e
// (a number beyond the largest type gives the largest), 0 (null) otherwise. A
// positive e counts; a count past a non-negative errmax is a fatal error.
int16_t error_value(int e);
// Return the old velk_errno or errcount; a non-negative n becomes the new one.
int exchange_errno(int n);
int32_t exchange_errcount(int32_t n);
// Nesting level of the running function: 0 for the top-level statement function.
int64_t execnestlevel(void);

// ---- opcode table (engine/opcodetable.cpp). Handlers by operand kind; the loop
// calls each with what its kind names (see opcodes.h).
typedef void OPNONE(FUNCDEF *fp);
typedef void OPONE(FUNCDEF *fp, int64_t operand);
typedef void OPTWO(FUNCDEF *fp, int64_t operand1, int64_t operand2);
typedef void OPJUMP(FUNCDEF *fp, bool *dojump);   // set *dojump to take the jump
typedef void OPGLOBAL(FUNCDEF *fp, GLOBALSYM *sym);
// argcount is the filled-up count; args the first argument on the value stack.
typedef void OPPARAM(FUNCDEF *fp, long argcount, VALUE *args, int64_t index);
typedef void OPLOCAL(FUNCDEF *fp, VALUE *locals, int64_t index);
// argcount as the caller passed it, before filling up.
typedef void OPARGS(FUNCDEF *fp, long argcount, VALUE *args);

union OPHANDLER {
    OPNONE *none;
    OPONE *one;
    OPTWO *two;
    OPJUMP *jump;
    OPGLOBAL *global;
    OPPARAM *param;
    OPLOCAL *local;
    OPARGS *args;
};

struct OPCODEDEF {
    OPHANDLER handler;   // null for RETURN; NOP's for INITSTATIC (never called)
    int32_t kind;        // OPK_*
    const char *name;    // what listings print
};

constexpr int OPCODE_COUNT = MAX_OPCODE + 1;
extern const OPCODEDEF opcodetable[OPCODE_COUNT];
// Code words an opcode of that kind takes (1 to 3), or 0 for a kind that is none.
int opcodewidth(int32_t kind);

// ---- the value stack and the interpreter (engine/stack.cpp, engine/execfunc.cpp)
constexpr long STACKSIZE = 2048;          // entries of valuestack; entry 0 is the base
constexpr long STACKLIMIT = STACKSIZE - 3; // top entry the loop lets an opcode start on
constexpr uint32_t MAXFIXEDLOCALS = 20;   // locals held in the activation record itself

// One compiled function. active and dead are the engine's own: a function that is
// undefined, replaced or freed while it runs is freed when its last activation
// ends, not before.
struct FUNCDEF {
    uint64_t opcodecount;   // code words
    uint32_t nlocals;
    uint32_t nparams;
    const char *name;       // interned; never freed
    VALUE saved;            // SAVE's value; null when a definition starts
    uint32_t active;        // running activations
    bool dead;              // owned by nobody: free when active falls to 0
    int64_t code[];         // opcodecount words: opcodes and their operands
};

extern VALUE valuestack[STACKSIZE];
extern VALUE *stackptr;       // top entry; null before the first resetvaluestack
extern uint8_t keeprunning;   // bit 0 clear: a QUIT or ABORT is stopping the run
extern int64_t execdepth;     // active execfunc calls
extern const char *curfuncname;
extern int64_t curfuncline;
// The code index of the running opcode that takes no operand, set before its
// handler runs: a handler may look at the opcode that follows it in fp's code.
extern uint64_t oppc;
extern VALUE oldvalue;        // the "." of the language
extern int savevalflag;
extern int dumpnames;         // printopcode names locals and parameters
#ifdef VELK_OPBUDGET
// Fuzz builds only: opcodes left to run; past it the interpreter raises the
// interrupt as a signal would.
extern int64_t opbudget;
#endif

// Pops and frees every entry above entry 0 and every activation a fatal error left
// behind (their locals included), and sets execdepth to 0.
void resetvaluestack(void);
// The one checked push for pushes outside the loop: the new top entry, filled by
// the caller, or the fatal error "Evaluation stack depth exceeded".
VALUE *pushentry(void);
// Runs fp with argcount values pushed (the last on top). Returns true when it
// returned: the arguments are replaced by the single result. Returns false when a
// QUIT or ABORT stopped it, or a stop was already under way so that nothing ran:
// no result is pushed, the arguments are still on the stack, and the caller pops
// them and ends whatever walk it is in.
bool execfunc(FUNCDEF *fp, unsigned long argcount);
// execfunc for a caller that says whether it holds values the walk of live values
// cannot see (C locals passed as operands of an object routine or a hook): while
// such a call runs, the records that number and string pointers made before it
// point to are kept, whatever the walk finds. execfunc itself says so whenever it
// is called inside a running function; the interpreter's own calls, the command
// reader's and eval's hold nothing of the kind.
bool execnested(FUNCDEF *fp, unsigned long argcount, bool callerholds);
// True while a QUIT or ABORT is stopping the running functions.
inline bool execstopping(void) { return execdepth > 0 && !(keeprunning & 1); }
void keepoldvalue(FUNCDEF *fp);
void o_saveval(FUNCDEF *fp);

// Calls the user function of that name, registering the name when it is new, with
// argc arguments that are addresses of args[0..argc-1]. Returns USERFUNC_NONE when
// no such function is defined; USERFUNC_DONE when it ran, its result moved into
// *result or released when result is null; USERFUNC_STOPPED when a QUIT or ABORT
// stopped it (or was already stopping the run): no result, and the caller ends its
// walk.
enum : int { USERFUNC_NONE = 0, USERFUNC_DONE = 1, USERFUNC_STOPPED = 2 };
int calluserfunc(const char *name, int argc, VALUE **args, VALUE *result);
// calluserfunc for a caller that only tests the result ("accept", "precedes"): on
// USERFUNC_DONE *truth is the result's test. The result stays on the stack while
// the test runs, which may run routines that end with a fatal error.
int callusertest(const char *name, int argc, VALUE **args, bool *truth);
// One argument of a call from C, pushed: the address of v (an octet entry goes as
// itself). When an entry near the top of the stack designates v with a trail (the
// operand of the operator or builtin making the call), the argument takes that
// trail, so the function's reads of v are checked after it released what held v.
void pushcallarg(VALUE *v);

// The activations, for the checks of addresses into locals and arguments. Each
// activation has a serial of its own; an index names its record while it lives.
extern long activeframe;       // index of the running activation; -1 when none
extern uint64_t activeserial;  // and its serial
bool framelive(long index, uint64_t serial);
// The locals and arguments of the activation at index; returns the number of
// records, or -1 when index names none.
long framestack(long index, VALUE **locals, uint32_t *nlocals, VALUE **args, long *nargs);
long framedepth(void);         // records in use
uint64_t frameserial(long index);
FUNCDEF *framefunc(long index);   // the function it runs, or null
// Generations of the entries of the pointer registries (engine/opptr.cpp): ptrgen
// is the generation of the next entry. A call whose caller holds values (C code
// that runs script code) raises the floor to ptrgen for its run, and its end puts
// the caller's floor back: a sweep lets go of entries made before ptrfloor only
// where they lie in the span of generations of the calls that C code made from a
// running activation (framespan) and no result those calls handed back refers to
// them (ptrresult, told of each result with its caller's span, in the caller's
// activation). ptrsafepoint is told of each jump taken while ptrpending.
extern uint64_t ptrgen;
extern uint64_t ptrfloor;
extern bool ptrpending;
void ptrresult(VALUE *result, uint64_t spanlo);
// Whether a value of the type can refer to entries of the registries.
inline bool mayholdpointers(int16_t type) {
    switch (type) {
    case V_NPTR:
    case V_SPTR:
    case V_VPTR:
    case V_OPTR:
    case V_MATRIX:
    case V_LIST:
    case V_ASSOC:
    case V_OBJECT:
        return true;
    }
    return false;
}
void ptrsafepoint(void);
// The span of the activation at index: false when index names none.
bool framespan(long index, uint64_t *lo, uint64_t *hi);

// ---- addresses on the stack (engine/opaddr.cpp). An address or octet entry made
// by the handlers carries a trail on the side: where its storage hangs from and
// the epoch when it was last known live. addrepoch moves whenever storage an
// address may designate is released or moved; an entry whose epoch is older is
// checked again before use, and one whose storage is gone is a fatal error.
// Entries pushed by other code (arguments of calls from C) carry no trail and are
// the pusher's to keep live.
extern uint64_t addrepoch;
void untrail(VALUE *entry);            // the entry carries no trail
VALUE *liveaddress(VALUE *entry);      // the target of an address entry, checked
OCTET *liveoctet(VALUE *entry);        // the octet of an octet entry, checked
// Moves val into the variable an address argument of a builtin designates, keeping
// the variable's protection bits, for builtins that store through their arguments
// while script code may run between the stores (the scans): the address is checked
// live first (a stale one frees val and is the fatal error), and storage the old
// value held moves the epoch, so that later addresses into it are checked again.
void storethrough(VALUE *entry, VALUE *val);
// The non-empty string of value h made h's own before a change in place: a record
// that others share, or a string constant, is replaced in h by a copy (others keep
// the old text, unchanged), with stringcopied's moves.
STRING *ownstring(VALUE *h);
// h, which held old, now holds mine, a copy of it for h alone, and old is not yet
// released: the epoch moves, and the octet entries and octet pointers made through
// h into old's text move to the same octets of mine, so that they still designate
// h's string.
void stringcopied(VALUE *h, STRING *old, STRING *mine);
// An octet pointer moved from from to to within the text of the string it was made
// through is remembered as made through that string too, so that it follows the
// string as the pointer it came from does.
void ptrderived(const void *from, const void *to);
// ABORT's flag for the command reader (engine/opprint.cpp).
extern uint8_t abortflag;
// Tests run C++ inside compiled code through NOP: while this is set, NOP calls it
// with the running function and its filled-up arguments (engine/opvar.cpp). Null
// by default; compiled code never depends on it.
extern void (*seam_nop)(FUNCDEF *fp, long argcount, VALUE *args);

// ---- reading code (engine/opwalk.cpp)
// Prints the opcode at pc with its operands on standard output; returns its words.
long printopcode(const int64_t *pc);
// Releases the numeric and string constants fp's code holds; trims the table.
void releaseopcodes(FUNCDEF *fp);

// ---- symbols (engine/symbols.cpp, engine/symnames.cpp, engine/symlist.cpp)
constexpr int GLOBALHASHSIZE = 37;
struct GLOBALSYM {
    uint64_t len;          // octets of the name
    int16_t filescope;     // 0 for a true global; a static's levels at creation
    int16_t funcscope;
    const char *name;      // interned; never freed
    VALUE value;
    GLOBALSYM *next;       // next in the bucket, listing order
    GLOBALSYM *samename;   // next visible record of the same name, newest first
    long livepos;          // a visible static's place in creation order; -1 otherwise
};

enum : int {
    SYMKIND_NONE = 0, SYMKIND_PARAM = 1, SYMKIND_LOCAL = 2, SYMKIND_GLOBAL = 3,
    SYMKIND_STATIC = 4,
};

extern int32_t filescope;   // 1 after initglobals; one more per file and nested evaluation
extern int32_t funcscope;   // one more while a function is defined

void initglobals(void);
GLOBALSYM *addglobal(const char *name, int isstatic);   // null for an empty name
GLOBALSYM *findglobal(const char *name);
const char *globalname(const GLOBALSYM *sp);
void printrealglobals(void);
void printglobals(void);
void printstatics(void);
void printvaluetype(VALUE *vp);
// The write command: 0, or 1 when the file cannot be opened or closed.
int saveglobals(const char *name);
void freeallglobals(void);
void freeallstatics(void);
void resetscopelevels(void);
void pushfilescope(void);
void popfilescope(void);
void pushfuncscope(void);
void popfuncscope(void);
void retirestatics(void);
void retirestaticname(const char *name, int all);
int classifysymbol(const char *name);

// The local and parameter names of the function being compiled.
void clearlocalnames(void);
long deflocal(const char *name);
long defparam(const char *name);
long lookuplocal(const char *name);
long lookupparam(const char *name);
const char *localnameat(long n);
const char *paramnameat(long n);

// ---- function table (engine/functable.cpp)
extern FUNCDEF *curfunc;      // the work buffer being filled
void initfunctable(void);
long funcindex(const char *name);
FUNCDEF *funcbyindex(long index);
const char *funcnameat(long index);
long definedfuncindex(const char *name);
void startfunction(const char *name, int nested);
void finishfunction(void);
void undefinefunc(const char *name);
void undefineallfuncs(void);
void freefunc(FUNCDEF *fp);
void printfunctions(void);

// ---- emitter (engine/emit.cpp)
struct JUMPLABEL {
    long position;      // code index of the label; -1 while undefined
    long chain;         // first code word waiting for the position; -1 for none
    const char *name;   // named labels only
};
void emitop(int op);
void emitop1(int op, int64_t operand);
void emitop2(int op, int64_t operand1, int64_t operand2);
void emitopptr(int op, void *ptr);
void emitcall(int op, long index, long argcount);
void emitjump(int op, JUMPLABEL *label);
void markindexwrite(void);
void resetpeephole(void);

// ---- labels (engine/labels.cpp)
constexpr int MAXLABELS = 100;   // named labels of one function
void initlabel(JUMPLABEL *lp);
void placelabel(JUMPLABEL *lp);
void emitlabelref(JUMPLABEL *lp);
void definenamedlabel(const char *name);
void jumptonamedlabel(const char *name);
void checkundefinedlabels(void);
void resetlabels(void);

// ---- numeric constants (engine/constants.cpp). A slot holds one reference of its
// rational per use in code; it is free (null) exactly when its rational has been
// released, by whoever dropped the last reference.
long addqconstant(NUMBER *q);
long addnumber(const char *text);
NUMBER *constvalue(long index);
void freeconst(long index);
void trimconstants(void);
void initconstants(void);
void showconstants(void);
extern long constcount;   // slots in use or free below the last live one

// ---- nested lists and polynomials (engine/opvaluelist.cpp). The walks go through
// nested lists at any depth without recursing.
// acc becomes acc + each element in turn (the old accumulator freed); a list
// element goes on through its own elements. Stops after the first error value.
void nestedlistsum(LIST *l, VALUE *acc);
// The stacks of such walks: p grown to twice *max entries (64 at first) of size
// octets, *max updated; "Values nested too deeply" when that fails.
void *nestgrow(void *p, long *max, size_t size);
// acc becomes acc + the inverse of each element that is not a list, through nested
// lists; stops once acc is an error value.
void nestedlistinvsum(LIST *l, VALUE *acc);
// Elements that are not lists, through nested lists.
long nestedlistcount(LIST *l);
// Appends a copy of each element that is not a list, through nested lists and in
// order, to target.
void nestedlistflatten(LIST *l, LIST *target);
// The polynomial of coefficients clist (constant term first; a list coefficient is
// a polynomial in the next variable) at the variables from x on (null: none left),
// into *result. 0, with *result untouched, for an empty coefficient list.
int polyevaluate(LIST *clist, LISTELEM *x, VALUE *result);

// ---- tokens (engine/scanner.cpp). Numbers are the language's: never renumber.
enum Token : int {
    TOK_LPAREN = 1, TOK_RPAREN = 2, TOK_LBRACE = 3, TOK_RBRACE = 4, TOK_SEMI = 5,
    TOK_EOF = 6, TOK_COLON = 7, TOK_ASSIGN = 8, TOK_PLUS = 9, TOK_MINUS = 10,
    TOK_STAR = 11, TOK_SLASH = 12, TOK_PERCENT = 13, TOK_POWER = 14, TOK_EQ = 15,
    TOK_NE = 16, TOK_LT = 17, TOK_GT = 18, TOK_LE = 19, TOK_GE = 20,
    TOK_LBRACKET = 21, TOK_RBRACKET = 22, TOK_SYMBOL = 23, TOK_STRING = 24,
    TOK_NUMBER = 25, TOK_PLUSASSIGN = 26, TOK_MINUSASSIGN = 27, TOK_STARASSIGN = 28,
    TOK_SLASHASSIGN = 29, TOK_PERCENTASSIGN = 30, TOK_INC = 31, TOK_DEC = 32,
    TOK_COMMA = 33, TOK_ANDAND = 34, TOK_OROR = 35, TOK_OLDVALUE = 36,
    TOK_SLASHSLASH = 37, TOK_NEWLINE = 38, TOK_SLASHSLASHASSIGN = 39, TOK_AMP = 40,
    TOK_BAR = 41, TOK_BANG = 42, TOK_SHL = 43, TOK_SHR = 44, TOK_AMPASSIGN = 45,
    TOK_BARASSIGN = 46, TOK_SHLASSIGN = 47, TOK_SHRASSIGN = 48, TOK_POWERASSIGN = 49,
    TOK_PERIOD = 50, TOK_IMAGINARY = 51, TOK_QUESTION = 53, TOK_AT = 54,
    TOK_DOLLAR = 55, TOK_HASH = 56, TOK_HASHASSIGN = 57, TOK_BACKQUOTE = 58,
    TOK_ARROW = 59, TOK_TILDE = 60, TOK_TILDEASSIGN = 61, TOK_BACKSLASH = 62,
    TOK_BACKSLASHASSIGN = 63,
    // keywords
    TOK_IF = 101, TOK_ELSE = 102, TOK_WHILE = 103, TOK_CONTINUE = 104, TOK_BREAK = 105,
    TOK_GOTO = 106, TOK_RETURN = 107, TOK_LOCAL = 108, TOK_GLOBAL = 109,
    TOK_STATIC = 110, TOK_DO = 111, TOK_FOR = 112, TOK_SWITCH = 113, TOK_CASE = 114,
    TOK_DEFAULT = 115, TOK_QUIT = 116, TOK_DEFINE = 117, TOK_READ = 118, TOK_SHOW = 119,
    TOK_HELP = 120, TOK_WRITE = 121, TOK_MAT = 122, TOK_OBJ = 123, TOK_PRINT = 124,
    TOK_CD = 125, TOK_UNDEFINE = 126, TOK_ABORT = 127,
};
constexpr int TOK_FIRSTKEYWORD = TOK_IF;
constexpr int TOK_LASTKEYWORD = TOK_ABORT;

struct KEYWORD {
    const char *text;
    int token;
};
constexpr int KEYWORDCOUNT = 29;
extern const KEYWORD keywordtable[KEYWORDCOUNT];

// Mode bits of settokenmode.
enum : int { TM_NEWLINES = 1, TM_ALLSYMS = 2 };
constexpr int MAXSYMBOL = 256;   // characters kept of a word

void resetscanner(void);
int settokenmode(int mode);   // returns the previous bits
int nexttoken(void);
void pushbacktoken(void);
char *tokensymbol(void);      // text of the last TOK_SYMBOL; null for other tokens
long tokenliteral(void);      // string-constant index of the last TOK_STRING, else 0
long tokennumber(void);       // constant slot of the last TOK_NUMBER/TOK_IMAGINARY, else 0
// The reference that the last token's constant holds (a string or a number) goes to
// the caller, whose code now uses it. A constant nobody claims is released when the
// scanner reads the token after it, so tokens that are skipped or only read keep
// nothing alive.
void claimtoken(void);
// Fresh tokens read so far (a pushed-back token read again does not count): a parse
// loop that sees no new one made no progress.
long tokenserial(void);
// Drops a pushed-back token other than the end of input, so that it is not read
// again: how a statement that made no progress gets past its first token.
void droppushback(void);
// Reads the character right after the last token: 1 and consumed when it is c, else
// 0 with the character left to be read.
int nextcharis(int c);
// Test hook: a numeric literal whose value would need more decimal digits than this
// is the fatal error "Not enough memory" before it is built; 0 (the default) leaves
// the limit to the integer layer.
extern long maxliteraldigits;

// Incremental recognition of a numeral, with qparse's grammar (flag QPARSE_IMAG): fed
// one character at a time, it gives qparse's result for the text fed so far in
// constant time per character.
struct NUMSCAN {
    int state;
    int radix;
    long length;   // characters accepted
    long result;   // qparse's result once the scan has stopped
};
void numscan_start(NUMSCAN *ns);
// Feeds c (never -1); returns qparse of the text so far: its length when c was
// accepted, the earlier length when the literal ended before c, or -1.
long numscan_step(NUMSCAN *ns, int c);

// ---- compile errors and warnings (engine/scanerror.cpp)
extern long scanerrorcount;    // errors of the current compilation; startfunction clears it
extern long scanwarningcount;  // warnings reported, for the process
extern char velk_warn_msg[MAXERROR + 1];
// Reports a compile error; abandons the compilation (jump or exit 60 or 61) or skips
// to the skip token's stops (0: none; TOK_SEMI; TOK_COMMA), pushing the stop back.
void scanerror(int skip, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void scanwarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- expression compiler (engine/compexpr.cpp, engine/compdefs.cpp). Each routine
// returns what it compiled as EXPR_* bits and pushes back the first token it does
// not use.
enum : int { EXPR_RVALUE = 1, EXPR_CONST = 2, EXPR_ASSIGN = 4 };
// Nesting the compiler follows before "Expression nested too deeply": far above
// real scripts, well within the C stack (each level also passes nest_enter).
constexpr long MAXCOMPNEST = 2000;
int parseopassign(void);
int parseassign(void);
long parseinitlist(void);   // last position, or -1 after an error
int parsecondexpr(void);
int parsesum(void);
int parseproduct(void);
int parseunary(void);
int parsereference(void);
int parseterm(void);
int parseidentifier(int indexing, int specifier);
void parseindexing(void);
void parsematdecl(int kind);
void parseobjtypedef(int kind);
int parseexprlist(void);    // parseopassign parts separated by "," with POP between

// ---- statement compiler and declarations (engine/compstmt.cpp, engine/compdecl.cpp)
void parsestatement(JUMPLABEL *contlabel, JUMPLABEL *breaklabel, JUMPLABEL *nextcaselabel,
                    JUMPLABEL *defaultlabel);
// The statements after "{" up to "}", newline mode off ("End-of-file in function
// body" at the end of input): a block, a braced command, a definition's body.
void parseblock(JUMPLABEL *contlabel, JUMPLABEL *breaklabel, JUMPLABEL *nextcaselabel,
                JUMPLABEL *defaultlabel);
void declaresymbol(const char *name, int kind);
void emitsymboladdr(const char *name, int specifier);
int parsedeclarations(int kind);
int parseonevar(int kind);

// ---- command reader (engine/reader.cpp, engine/compdefine.cpp)
// Reads the current input level command by command and returns at its end, or as
// soon as a quit has closed it; it leaves the level on the stack for its pusher to
// pop (Host: see closeinput). toplevel is 1 for a host's own terminal or standard
// input, 0 for a script file or a string, whose reading has a file scope of its
// own. Every command is compiled and run at once; its output goes to the output
// channel, compile errors to standard error. It never returns after these, which
// jump through the host's buffers (integer/zmath.h) or end the process: a fatal
// error (math_error); an abort (velk_scanerr_jmpbuf with 30, or exit 30); a
// compilation abandoned after an error while stoponerror > 0, or is 0 with
// keepgoing_flag clear as by default (60, or exit 60), or after more than maxscan
// errors (61); a quit read from the terminal at top level (50, or exit 50). A
// quit anywhere else ends only its own input level.
void readcommands(int toplevel);
// One file name of a command into name (MAXCMD characters and a NUL): a word, a
// string literal, or "$" and the name of a global holding a string. Returns 0 when
// a name was read, 1 at a newline and -1 at any other token (both left to be read).
// With once given, a first word "-once" sets *once for the name after it.
int readfilename(char *name, int *once);
// Compiles one command into "*" (nested: the whole input level into "**") and runs
// it unless compile errors were counted: 1 when it ran, 0 when not.
int compileandrun(int nested);
void definecommand(void);   // the define command, after its keyword

// ---- between the engine's own files
// The command reader's compilation of one command into "*" (nested: of the whole
// input level into "**"): a braced block, or the statements up to a newline or the
// end of input, closed with UNDEF and RETURN. Returns the compile errors.
long compilecommand(int nested);
extern uint64_t curcapacity;       // words curfunc has room for
void growcurfunc(void);            // more room for curfunc, geometrically
int lastopcode(void);              // the last opcode emitted, 0 for none
void funcended(FUNCDEF *fp);       // a dropped function's last activation ended
// Emits op with the last token's constant (its number slot for NUMBER and
// IMAGINARY, else its string-constant index), which the code then holds.
void emittokenconst(int op);
// Recovery of a compile error: skips tokens up to the skip token's stops (the last
// token read counts first) and pushes the stop back.
void scanskip(int skip);
// Compile nesting: compenter reports "Expression nested too deeply" and returns false
// past MAXCOMPNEST (the caller then compiles nothing more); compleave ends a level.
bool compenter(void);
void compleave(void);
// Scratch memory of compilations, used as a stack: take blocks, then give back
// everything above a mark. It stays reachable from here, so a jump out of a
// compilation leaks nothing; the next startfunction empties it. Blocks are named by
// offset, since the memory moves when it grows.
long comptemp_mark(void);
// Offset of a new block, aligned for any type; nomem is the fatal error when there
// is no memory for it.
long comptemp_take(long size, const char *nomem);
void *comptemp_at(long offset);  // its address until the next take
void comptemp_release(long mark);
void comptemp_reset(void);
GLOBALSYM *const *globalbuckets(void);
long retiredstatics(GLOBALSYM *const **list);

} // namespace velk
