// Printing values through the output channel: the display form with its hooks,
// and the source form that evaluates back to an equal value.
#include "values/matrix.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "values/object.h"
#include "values/str.h"
#include "engine/engine.h"
#include "host/files.h"

namespace velk {

// Bit tested in the configured trace flags; when set, a rational is followed by "#" and its
// reference count, and a complex value by "##" and its count.
constexpr int TRACE_LINKS = 4;   // trace bit: print reference counts after numbers

// A script's function of that name prints the value instead, when it exists; one
// stopped by a quit has printed all it will.
static bool printhook(const char *name, VALUE *v) {
    // Any result other than USERFUNC_NONE counts as printed, so the caller skips the built-in form
    // even when the hook did not finish normally.
    VALUE *args[1] = {v};
    return calluserfunc(name, 1, args, nullptr) != USERFUNC_NONE;
}

// Prints exactly len octets one at a time, so a zero octet inside the string is printed rather
// than ending it.
static void printoctets(const char *text, long len) {
    for (long i = 0; i < len; i++)
        math_chr((unsigned char)text[i]);
}

// The most elements an aggregate shows: none under PRINT_BRIEF.
static long printmax(int flags) {
    return (flags & PRINT_BRIEF) ? 0 : curconf()->maxprint;
}

// Prints the display form. Matrices, lists, files, blocks, octets and named blocks can be taken
// over by a script hook. Null and string quoting depend on PRINT_QUOTED.
void printvalue(VALUE *v, int flags) {
    // A quit in a hook ends the whole print, not only that element.
    if (execstopping())
        return;
    // An error value carries its code as a negated type. For example, type -10003 prints "Error
    // 10003", and type -2 prints "System error 2", unless error_print handles it.
    if (v->type < 0) {
        if (printhook("error_print", v))
            return;
        int e = -v->type;
        math_fmt(e >= 10000 ? "Error %d" : "System error %d", e);
        return;
    }
    switch (v->type) {
    // Null prints nothing at all unless quoted output is asked for.
    case V_NULL:
        if (flags & PRINT_QUOTED)
            math_str("NULL");
        return;
    case V_RATIONAL:
        qprintnum(v->v_num, 0, curconf()->display);
        if (curconf()->trace & TRACE_LINKS)
            math_fmt("#%ld", v->v_num->links);
        return;
    case V_COMPLEX:
        comprint(v->v_com);
        if (curconf()->trace & TRACE_LINKS)
            math_fmt("##%ld", v->v_com->links);
        return;
    case V_STRING:
        if (flags & PRINT_QUOTED)
            math_chr('"');
        printoctets(v->v_str->text, v->v_str->len);
        if (flags & PRINT_QUOTED)
            math_chr('"');
        return;
    case V_MATRIX:
        if (printhook("mat_print", v))
            return;
        // nest_enter and nest_leave bracket every aggregate print on the same path, so nested
        // elements print inside one level of nesting.
        nest_enter();
        matprint(v->v_mat, printmax(flags));
        nest_leave();
        return;
    case V_LIST:
        if (printhook("list_print", v))
            return;
        nest_enter();
        listprint(v->v_list, printmax(flags));
        nest_leave();
        return;
    case V_ASSOC:
        nest_enter();
        assocprint(v->v_assoc, printmax(flags));
        nest_leave();
        return;
    case V_OBJECT: {
        nest_enter();
        // The object's own print action does the output. Its returned value only has to be freed.
        VALUE r = objcall(OBJ_PRINT, v, nullptr, nullptr);
        nest_leave();
        freevalue(&r);
        return;
    }
    case V_FILE:
        if (printhook("file_print", v))
            return;
        printfileid(v->v_file, flags);
        return;
    case V_RAND_STATE:
        randprint(v->v_rand, flags);
        return;
    case V_RANDOM_STATE:
        randomprint(v->v_random, flags);
        return;
    case V_CONFIG_STATE:
        config_print(v->v_config);
        return;
    case V_HASH_STATE:
        hash_print(v->v_hash);
        return;
    case V_OCTET_BLOCK:
        if (printhook("blk_print", v))
            return;
        blkprint(v->v_block);
        return;
    case V_OCTET: {
        if (printhook("octet_print", v))
            return;
        // The octet is turned into a temporary NUMBER so that it prints in the configured display
        // mode. It is released at once.
        NUMBER *q = itoq(*v->v_octet);
        qprintnum(q, 0, curconf()->display);
        qrelease(q);
        return;
    }
    case V_NBLK:
        if (printhook("nblk_print", v))
            return;
        nblkprint(v->v_nblock);
        return;
    // The four pointer types print only the address they hold.
    case V_VPTR:
        math_fmt("v-ptr: %p", (void *)v->v_vptr);
        return;
    case V_OPTR:
        math_fmt("o-ptr: %p", (void *)v->v_optr);
        return;
    case V_SPTR:
        math_fmt("s_ptr: %p", (void *)v->v_sptr);
        return;
    case V_NPTR:
        math_fmt("n_ptr: %p", (void *)v->v_nptr);
        return;
    default:
        math_error("Printing unrecognized type of value");
    }
}

// n element values by printestr, separated by ",".
static void estrvalues(VALUE *table, long n) {
    // Elements are printed in table order, with a comma before each one except the first.
    for (long i = 0; i < n; i++) {
        if (i)
            math_chr(',');
        printestr(&table[i]);
    }
}

// A block's sizes and octets, after its "blk(" and name.
static void estrblock(BLOCK *b) {
    // Writes the length, the chunk size and the closing parenthesis. For example, datalen 3,
    // chunksize 256 and octets 1,2,3 give "3,256)={1,2,3}". An empty block stops at "0,256)".
    math_fmt("%ld,%d)", (long)b->datalen, b->chunksize);
    if (b->datalen < 1)
        return;
    math_str("={");
    for (long i = 0; i < b->datalen; i++) {
        if (i)
            math_chr(',');
        math_fmt("%d", b->data[i]);
    }
    math_chr('}');
}

// Prints the source form: a text that, when evaluated, yields an equal value.
void printestr(VALUE *v) {
    if (v->type < 0) {
        math_fmt("error(%d)", -v->type);
        return;
    }
    switch (v->type) {
    case V_NULL:
        // Null is written as two quote characters, an empty string literal.
        math_str("\"\"");
        return;
    case V_RATIONAL:
        // MODE_FRAC prints an exact fraction whatever display mode is configured.
        qprintnum(v->v_num, MODE_FRAC, curconf()->display);
        return;
    case V_COMPLEX:
        // What the fraction mode prints, without switching the configured mode.
        cprintfr(v->v_com);
        return;
    case V_STRING:
        math_chr('"');
        printescstring(v->v_str);
        math_chr('"');
        return;
    case V_MATRIX: {
        nest_enter();
        MATRIX *mv = v->v_mat;
        // A matrix with no dimensions prints as "(mat[])".
        if (mv->dim == 0) {
            math_str("(mat[])");
        } else {
            math_str("mat[");
            for (long i = 0; i < mv->dim; i++) {
                if (i)
                    math_chr(',');
                // A zero-based dimension prints only its size, so min 0 and max 2 give "3". Any
                // other dimension prints its bounds, so min 1 and max 3 give "1:3".
                if (mv->min[i] == 0)
                    math_fmt("%ld", mv->max[i] + 1);
                else
                    math_fmt("%ld:%ld", mv->min[i], mv->max[i]);
            }
            math_chr(']');
        }
        // The initializer is added only when the table has at least one element.
        if (mv->size >= 1) {
            math_str("={");
            estrvalues(mv->table, mv->size);
            math_chr('}');
        }
        nest_leave();
        return;
    }
    case V_LIST: {
        nest_enter();
        math_str("list(");
        // Each element is printed recursively in list order, so nested lists print in source form
        // too.
        for (LISTELEM *ep = v->v_list->first; ep; ep = ep->next) {
            if (ep != v->v_list->first)
                math_chr(',');
            printestr(&ep->value);
        }
        math_chr(')');
        nest_leave();
        return;
    }
    case V_OBJECT: {
        nest_enter();
        OBJECT *op = v->v_obj;
        // The type name is looked up from the action table's index, and the action table's count
        // gives the number of element values printed.
        math_fmt("obj %s", objtypename(op->actions->index));
        if (op->actions->count >= 1) {
            math_str("={");
            estrvalues(op->table, op->actions->count);
            math_chr('}');
        }
        nest_leave();
        return;
    }
    case V_OCTET_BLOCK:
        math_str("blk(");
        estrblock(v->v_block);
        return;
    case V_NBLK:
        // A named block prints its name as the first argument, then the same sizes and octets as
        // an unnamed block.
        math_fmt("blk(\"%s\",", v->v_nblock->name);
        estrblock(v->v_nblock->blk);
        return;
    default:
        math_str("\"???\"");
        return;
    }
}

} // namespace velk
