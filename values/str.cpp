// String records: the block allocator with its free list, links, the static empty
// string and the constructors from platform texts.
#include "values/strindex.h"

#include <cstdlib>
#include <cstring>

namespace velk {

static char nulltext[1] = {0};
STRING _nullstring_ = {nulltext, 0, 1, nullptr};

STRING *freestr = nullptr;
STRING **strblocks = nullptr;
long strblockcount = 0;
static long strblockmax = 0;

// A new block's records start free: no links, no text, chained in address order so
// the first record is handed out first.
STRING *stralloc(void) {
    if (freestr == nullptr) {
        STRING *blk = (STRING *)malloc(sizeof(STRING) * STRALLOC_BLOCK);
        if (blk == nullptr)
            math_error("Unable to allocate memory for stralloc");
        if (strblockcount == strblockmax) {
            long nmax = strblockmax ? 2 * strblockmax : 16;
            STRING **nb = (STRING **)realloc(strblocks, sizeof(STRING *) * (size_t)nmax);
            if (nb == nullptr) {
                free(blk);
                math_error("Cannot allocate new string block");
            }
            strblocks = nb;
            strblockmax = nmax;
        }
        for (long i = 0; i < STRALLOC_BLOCK; i++) {
            blk[i].text = nullptr;
            blk[i].len = 0;
            blk[i].links = 0;
            blk[i].next = i + 1 < STRALLOC_BLOCK ? &blk[i + 1] : nullptr;
        }
        strblocks[strblockcount++] = blk;
        freestr = blk;
    }
    STRING *s = freestr;
    freestr = s->next;
    s->next = nullptr;
    s->text = nullptr;
    s->len = 0;
    s->links = 1;
    return s;
}

STRING *slink(STRING *s) {
    if (s->links <= 0)
        math_error("Argument for slink has non-positive links!!!");
    s->links++;
    return s;
}

// Puts a record that never became live back on the free list.
static void strunalloc(STRING *s) {
    s->links = 0;
    s->len = 0;
    s->text = nullptr;
    s->next = freestr;
    freestr = s;
}

// Every record whose last link goes is recycled, empty or not; only the static empty
// string is kept (recognised by address), so no record is ever stranded.
void sfree(STRING *s) {
    if (s->links <= 0)
        math_error("Argument for sfree has non-positive links!!!");
    if (--s->links > 0 || s == &_nullstring_)
        return;
    if (s->next == strconstmark)
        strconst_released(s);
    free(s->text);
    strunalloc(s);
}

STRING *strnewtext(long len) {
    STRING *s = stralloc();
    char *t = (char *)malloc((size_t)len + 1);
    if (t == nullptr) {
        strunalloc(s);
        return nullptr;
    }
    t[len] = '\0';
    s->text = t;
    s->len = len;
    return s;
}

STRING *makestring(char *s) {
    STRING *r = stralloc();
    r->text = s;
    r->len = (long)strlen(s);
    return r;
}

STRING *makenewstring(const char *s) {
    size_t len = strlen(s);
    if (len == 0)
        return slink(&_nullstring_);
    STRING *r = strnewtext((long)len);
    if (r == nullptr)
        math_error("malloc for makenewstring failed");
    memcpy(r->text, s, len);
    return r;
}

STRING *charstring(int ch) {
    STRING *r = strnewtext(1);
    if (r == nullptr)
        math_error("Allocation failure for charstring");
    r->text[0] = (char)ch;
    return r;
}

STRING *stringcopy(STRING *s) {
    if (s->len == 0)
        return slink(&_nullstring_);
    STRING *r = strnewtext(s->len);
    if (r == nullptr)
        math_error("Malloc failed for stringcopy");
    memcpy(r->text, s->text, (size_t)s->len);
    return r;
}

} // namespace velk
