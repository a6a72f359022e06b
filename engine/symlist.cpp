// The show listings of global and static variables, and the write command's file:
// one assignment line per variable that holds a number or a string.
#include "engine/engine.h"
#include "values/str.h"
#include "values/object.h"
#include "host/host.h"

#include <cstdio>

namespace velk {

void printvaluetype(VALUE *vp) {
    // A negative type is an error value, printed as its positive error code.
    if (vp->type < 0) {
        printf("Error %d", -vp->type);
        return;
    }
    switch (vp->type) {
    case V_NULL: printf("null"); return;
    case V_RATIONAL:
        printf("real = ");
        fitprint(vp->v_num, 32);
        return;
    case V_COMPLEX:
        printf("complex = ");
        fitprint(vp->v_com->real, 8);
        // A '+' is written only before an imaginary part that is not negative.
        if (!qisneg(vp->v_com->imag))
            printf("+");
        fitprint(vp->v_com->imag, 8);
        printf("i");
        return;
    case V_STRING:
        printf("string = \"");
        printabbrevstr(vp->v_str->text, vp->v_str->len, 50);
        printf("\"");
        return;
    case V_MATRIX: printf("matrix"); return;
    case V_LIST: printf("list"); return;
    case V_ASSOC: printf("association"); return;
    case V_OBJECT: {
        // The object's type name comes first, then the word object.
        printf("%s ", objtypename(vp->v_obj->actions->index));
        printf("object");
        return;
    }
    case V_FILE: printf("file id"); return;
    case V_RAND_STATE: printf("additive 55 random state"); return;
    case V_RANDOM_STATE: printf("Blum random state"); return;
    case V_CONFIG_STATE: printf("config state"); return;
    case V_HASH_STATE: printf("hash state"); return;
    case V_OCTET_BLOCK: printf("unnamed block"); return;
    case V_NBLK: printf("named block"); return;
    case V_VPTR: printf("value pointer"); return;
    case V_OPTR: printf("octet pointer"); return;
    case V_SPTR: printf("string pointer"); return;
    case V_NPTR: printf("number pointer"); return;
    default: printf("???"); return;
    }
}

// Every record in listing order: buckets from the last, each from its front.
template <typename F>
static void eachglobal(F f) {
    // Buckets run from the last down to 0, each from its front. This is the order retirestatics
    // follows when it fills the retired list.
    GLOBALSYM *const *buckets = globalbuckets();
    for (int b = GLOBALHASHSIZE - 1; b >= 0; b--)
        for (GLOBALSYM *sp = buckets[b]; sp != nullptr; sp = sp->next)
            f(sp);
}

void printrealglobals(void) {
    bool any = false;
    // The header is printed before the first real value only, so an empty listing prints only its
    // "No" line.
    eachglobal([&](GLOBALSYM *sp) {
        if (sp->value.type != V_RATIONAL)
            return;
        if (!any) {
            puts("\nName\t  Digits\t   Value");
            puts("----\t  ------\t   -----");
            any = true;
        }
        printf("%-8s", sp->name);
        // Records with a nonzero file level are statics, marked "(s)".
        if (sp->filescope != 0)
            printf(" (s)");
        fitprint(sp->value.v_num, 50);
        printf("\n");
    });
    if (!any)
        printf("No real-valued global variables");
    printf("\n");
}

void printglobals(void) {
    long count = 0;
    eachglobal([&](GLOBALSYM *sp) {
        if (count++ == 0) {
            puts("\nName\t  Level\t   Type");
            puts("----\t  -----\t   -----");
        }
        // The level column is the file level, which is 0 for plain globals.
        printf("%-8s%4d\t    ", sp->name, sp->filescope);
        printvaluetype(&sp->value);
        printf("\n");
    });
    if (count == 0)
        printf("No global variables\n");
    else
        printf("\nNumber: %ld\n", count);
}

void printstatics(void) {
    GLOBALSYM *const *list;
    // Only statics whose scope has ended are listed here. Visible ones appear in printglobals.
    long n = retiredstatics(&list);
    if (n == 0) {
        printf("No unscoped static variables\n");
        return;
    }
    puts("\nName\t  Scopes    Type");
    puts("----\t  ------    -----");
    for (long i = 0; i < n; i++) {
        printf("%-8s", list[i]->name);
        printf("%3d", list[i]->filescope);
        printf("%3d    ", list[i]->funcscope);
        printvaluetype(&list[i]->value);
        printf("\n");
    }
    printf("\nNumber: %ld\n", n);
}

// A string as a literal that reads back as the same octets: quotes, backslashes
// and control characters escaped.
static void printliteral(const STRING *str) {
    // Example: a byte 0x01 is written as \x01 and a newline as \n, while a tab is written as it
    // is.
    math_chr('"');
    for (long i = 0; i < str->len; i++) {
        unsigned char c = (unsigned char)str->text[i];
        if (c == '"' || c == '\\') {
            math_chr('\\');
            math_chr(c);
        } else if (c == '\n') {
            math_str("\\n");
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            math_fmt("\\x%02x", c);
        } else {
            math_chr(c);
        }
    }
    math_chr('"');
}

// Written in hexadecimal so that every number reads back exactly. The file's own
// errors count: one is reported as a failed write.
int saveglobals(const char *name) {
    FILE *fp = f_permopen(name, "w");
    if (fp == nullptr)
        return 1;
    // The output file, hold and mode are set here and undone in reverse order after the walk.
    FILE *oldout = outfile;
    math_setoutfile(fp);
    math_hold();
    int oldmode = math_setmode(MODE_HEX);
    eachglobal([&](GLOBALSYM *sp) {
        int16_t t = sp->value.type;
        // Values of other types are left out of the file.
        if (t != V_RATIONAL && t != V_COMPLEX && t != V_STRING)
            return;
        math_fmt("%s = ", sp->name);
        if (t == V_STRING)
            printliteral(sp->value.v_str);
        else
            printvalue(&sp->value, PRINT_QUOTED);
        math_str(";\n");
    });
    math_setmode(oldmode);
    math_unhold();
    math_setoutfile(oldout);
    // The error flag is read before fclose, since the stream cannot be queried after it is closed.
    bool failed = ferror(fp) != 0;
    return fclose(fp) != 0 || failed ? 1 : 0;
}

} // namespace velk
