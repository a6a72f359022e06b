// Formatted output of script values to a file id: the conversions of the format
// choose an output mode, digits, a width and, for blocks and octets, text or
// character output.
#include "host/files.h"
#include "engine/engine.h"
#include "rational/qmath.h"
#include "values/block.h"
#include "values/str.h"
#include "values/value.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace velk {

enum CHOICE { PLAIN, CHARACTER, TEXT };

// Decimal digits at *fmt, saturating at INT32_MAX; none is 0.
static long fmtnumber(const char **fmt) {
    long n = 0;
    for (; **fmt >= '0' && **fmt <= '9'; (*fmt)++) {
        n = n * 10 + (**fmt - '0');
        if (n > INT32_MAX)
            n = INT32_MAX;
    }
    return n;
}

static void putoctets(const OCTET *p, long n) {
    for (long i = 0; i < n; i++)
        math_chr(p[i]);
}

// Text reads of block data end at the first NUL or at the data's end, whichever
// comes first; an octet's text ends at its NUL, which strings hold after their text
// and blocks in the guard octet after their storage.
static void printone(VALUE *v, CHOICE choice) {
    if (choice != PLAIN && (v->type == V_OCTET_BLOCK || v->type == V_NBLK)) {
        const BLOCK *b = v->type == V_NBLK ? v->v_nblock->blk : v->v_block;
        const OCTET *data = b->data;
        long len = b->datalen;
        if (data == nullptr || len <= 0)
            return;
        if (choice == CHARACTER) {
            math_chr(data[0]);
            return;
        }
        const void *nul = memchr(data, 0, size_t(len));
        putoctets(data, nul ? long((const OCTET *)nul - data) : len);
        return;
    }
    if (choice != PLAIN && v->type == V_OCTET) {
        if (choice == CHARACTER)
            math_chr(*v->v_octet);
        else
            math_str((const char *)v->v_octet);
        return;
    }
    printvalue(v, 0);
}

// The file of id switched to writing; null, with *rc 1 when it is not open for
// writing or 3 when the switch failed. Found again after each printed value: its
// print routine or hook may have closed the file, reopened it or read from it.
static FILEIO *writable(long id, int *rc) {
    FILEIO *f = findid(id, 1);
    *rc = f == nullptr ? 1 : filewrite(f) != 0 ? 3 : 0;
    return *rc == 0 ? f : nullptr;
}

int idfprintf(long id, const char *fmt, int count, VALUE **vals) {
    int rc;
    FILEIO *f = writable(id, &rc);
    if (f == nullptr)
        return rc;
    CHANNEL saved = tofile(f->fp);
    while (*fmt) {
        char ch = *fmt++;
        if (ch != '%') {
            math_chr(ch);
            continue;
        }
        bool left = *fmt == '-';
        if (left)
            fmt++;
        long width = fmtnumber(&fmt);
        long precision = -1;
        if (*fmt == '.') {
            fmt++;
            precision = fmtnumber(&fmt);
        }
        if (*fmt == 'l')
            fmt++;
        ch = *fmt;
        if (ch == '\0')
            break;
        fmt++;
        int mode = 0;
        CHOICE choice = PLAIN;
        switch (ch) {
        case 'b': mode = MODE_BINARY; break;
        case 'c': choice = CHARACTER; break;
        case 'd': break;
        case 'e': mode = MODE_EXP; break;
        case 'f': mode = MODE_REAL; break;
        case 'g': mode = MODE_REAL_AUTO; break;
        case 'n': mode = MODE_ENG; break;
        case 'o': mode = MODE_OCTAL; break;
        case 'r': mode = MODE_FRAC; break;
        case 's': choice = TEXT; break;
        case 'x': mode = MODE_HEX; break;
        default:
            math_chr(ch);
            continue;
        }
        if (count <= 0) {
            math_spaces(width);
            continue;
        }
        VALUE *v = *vals++;
        count--;
        int oldmode = curconf()->mode;
        long olddigits = curconf()->display;
        math_hold();
        if (precision >= 0)
            math_setdigits(precision);
        if (mode)
            math_setmode(mode);
        if (width > 0 && v->type != V_MATRIX && v->type != V_LIST) {
            math_divert();
            printone(v, choice);
            char *text = math_undivert();
            if ((f = writable(id, &rc)) != nullptr) {
                math_setoutfile(f->fp);
                if (strchr(text, '\n') == nullptr)
                    math_pad(text, left ? -width : width);
                else
                    math_str(text);
            }
            free(text);
        } else {
            printone(v, choice);
            if ((f = writable(id, &rc)) != nullptr)
                math_setoutfile(f->fp);
        }
        math_setmode(oldmode);
        math_setdigits(olddigits);
        math_unhold();
        if (f == nullptr)
            break;
    }
    restorechannel(saved);
    return rc;
}

int idfprintfv(long id, VALUE *fmt, int count, VALUE **vals) {
    VALUE *f = pushentry();   // first: it starts the stack when nothing has yet
    VALUE *base = f - 1;
    copyvalue(fmt, f);
    // An octet is a handle into storage that a print routine may release: its copy
    // points into texts, which holds its text up to the next NUL as it is now (a
    // string has a NUL after its text, block storage a zero guard after its octets).
    size_t room = 0;
    for (int i = 0; i < count; i++)
        if (vals[i]->type == V_OCTET)
            room += strlen((const char *)vals[i]->v_octet) + 1;
    OCTET *texts = (OCTET *)keep_alloc(room);
    for (int i = 0; i < count; i++) {
        VALUE *c = pushentry();
        if (vals[i]->type == V_OCTET) {
            size_t n = strlen((const char *)vals[i]->v_octet) + 1;
            memcpy(texts, vals[i]->v_octet, n);
            *c = *vals[i];
            c->v_octet = texts;
            texts += n;
        } else {
            copyvalue(vals[i], c);
        }
        vals[i] = c;
    }
    int r = idfprintf(id, f->v_str->text, count, vals);
    while (stackptr > base)
        freevalue(stackptr--);
    keep_end();
    return r;
}

} // namespace velk
