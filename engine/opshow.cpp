// The SHOW opcode: the listings of the system's state, each owned by the layer
// whose state it lists, the sizes of types and records, and the code of a user
// function.
#include "engine/opstack.h"
#include "builtins/builtins.h"
#include "builtins/custom/custom.h"
#include "host/files.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"

#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace velk {

// The SHOW opcode's operand codes, numbered from 1 in this order. SHOW_FUNCCODE is 19 and also
// marks the start of a range: any code at or above it asks for the code of one function.
enum : int64_t {
    SHOW_BUILTINS = 1, SHOW_REALGLOBALS, SHOW_FUNCTIONS, SHOW_OBJFUNCS, SHOW_CONFIG,
    SHOW_OBJTYPES, SHOW_FILES, SHOW_SIZES, SHOW_ERRORS, SHOW_CUSTOM, SHOW_NBLOCKS,
    SHOW_CONSTANTS, SHOW_GLOBALS, SHOW_STATICS, SHOW_NUMBERS, SHOW_REDC, SHOW_STRINGS,
    SHOW_LITERALS, SHOW_FUNCCODE,
};

// Prints a tab-indented name and its size right-aligned in four places. A name shorter than eight
// characters gets one more tab so every size lands in one column. For example, "pointer" (7
// characters) gets the extra tab and "OBJECTACTIONS" (13) does not.
static void sizeline(const char *name, long size) {
    printf("\t%s\t%s%4ld\n", name, strlen(name) < 8 ? "\t" : "", size);
}

static void showsizes() {
    sizeline("char", (long)sizeof(char));
    sizeline("short", (long)sizeof(short));
    sizeline("int", (long)sizeof(int));
    sizeline("long", (long)sizeof(long));
    sizeline("pointer", (long)sizeof(void *));
    sizeline("FILEPOS", (long)sizeof(int64_t));   // file positions cross as 64 bits
    sizeline("off_t", (long)sizeof(off_t));
    sizeline("HALF", (long)sizeof(HALF));
    sizeline("FULL", (long)sizeof(FULL));
    sizeline("VALUE", (long)sizeof(VALUE));
    sizeline("NUMBER", (long)sizeof(NUMBER));
    sizeline("ZVALUE", (long)sizeof(ZVALUE));
    sizeline("COMPLEX", (long)sizeof(COMPLEX));
    sizeline("STRING", (long)sizeof(STRING));
    sizeline("MATRIX", (long)sizeof(MATRIX));
    sizeline("LIST", (long)sizeof(LIST));
    sizeline("LISTELEM", (long)sizeof(LISTELEM));
    sizeline("OBJECT", (long)sizeof(OBJECT));
    sizeline("OBJECTACTIONS", (long)sizeof(OBJECTACTIONS));
    sizeline("ASSOC", (long)sizeof(ASSOC));
    sizeline("ASSOCELEM", (long)sizeof(ASSOCELEM));
    sizeline("BLOCK", (long)sizeof(BLOCK));
    sizeline("NBLOCK", (long)sizeof(NBLOCK));
    sizeline("CONFIG", (long)sizeof(CONFIG));
    sizeline("FILEIO", (long)sizeof(FILEIO));
    sizeline("RAND", (long)sizeof(RAND));
    sizeline("RANDOM", (long)sizeof(RANDOM));
}

static void showcode(long f) {
    // An empty name at index f means no function is defined there, so funcbyindex is only asked
    // for indices that have a name.
    FUNCDEF *fp = funcnameat(f)[0] != '\0' ? funcbyindex(f) : nullptr;
    if (fp == nullptr) {
        printf("Function not defined\n");
        return;
    }
    dumpnames = 0;
    // Each line starts with the opcode's offset. pc then advances by the count printopcode returns
    // for the opcode it printed, so offsets follow the lengths of the opcodes.
    for (uint64_t pc = 0; pc < fp->opcodecount;) {
        printf("%ld: ", (long)pc);
        pc += (uint64_t)printopcode(fp->code + pc);
    }
}

void o_show(FUNCDEF *, int64_t i) {
    // Pending math output is flushed first so that it comes out before the listing.
    math_flush();
    switch (i) {
    case SHOW_BUILTINS: listbuiltins(); break;
    case SHOW_REALGLOBALS: printrealglobals(); break;
    case SHOW_FUNCTIONS: printfunctions(); break;
    case SHOW_OBJFUNCS: showobjfuncs(); break;
    case SHOW_CONFIG:
        // Without a current configuration, the newstd one is listed.
        config_print(conf != nullptr ? conf : &newstd);
        math_flush();
        printf("\n");
        break;
    case SHOW_OBJTYPES: showobjtypes(); break;
    case SHOW_FILES: showfiles(); break;
    case SHOW_SIZES: showsizes(); break;
    case SHOW_ERRORS: listerrorvalues(); break;
    case SHOW_CUSTOM: listcustom(); break;
    case SHOW_NBLOCKS: shownblocks(); break;
    case SHOW_CONSTANTS: showconstants(); break;
    case SHOW_GLOBALS: printglobals(); break;
    case SHOW_STATICS: printstatics(); break;
    case SHOW_NUMBERS: shownumbers(); break;
    case SHOW_REDC: showredcdata(); break;
    case SHOW_STRINGS: showstrings(); break;
    case SHOW_LITERALS: showliterals(); break;
    default:
        // The function index is the code minus SHOW_FUNCCODE: code 19 shows function 0, and 21
        // shows function 2. Codes below 1 match no case and list nothing.
        if (i >= SHOW_FUNCCODE)
            showcode((long)(i - SHOW_FUNCCODE));
        break;
    }
    // Both output streams are flushed so the whole listing is out before the handler returns.
    math_flush();
    fflush(stdout);
}

} // namespace velk
