// The association, hashing and block tests' helpers.
#include "values/atest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/qgmp.h"

using namespace velk;

namespace velktest {

// Starts from vnull so the fields not set here hold what vnull gives.
VALUE vint(long n) {
    VALUE v = vnull();
    v.type = V_INT;
    v.v_int = n;
    return v;
}

VALUE vfile(long id) {
    VALUE v = vnull();
    v.type = V_FILE;
    v.v_file = id;
    return v;
}

// Points into one static table of all 256 octets, refilled each call, so nothing is allocated and
// n must be 0 to 255.
VALUE voctet(int n) {
    static OCTET all[256];
    for (int i = 0; i < 256; i++)
        all[i] = (OCTET)i;
    return voct(&all[n]);
}

VALUE vblk(const char *octets, long len) {
    BLOCK *b = blkalloc(len, 0);
    memcpy(b->data, octets, (size_t)len);
    return vtyped(V_OCTET_BLOCK, b);
}

// A block already named is reallocated and refilled, so tests that reuse a name reuse its id
// instead of creating another.
VALUE vnblk(const char *name, const char *octets, long len) {
    int id = findnblockid(name);
    NBLOCK *nb = id >= 0 ? reallocnblock(id, len, 0) : createnblock(name, len, 0);
    memcpy(nb->blk->data, octets, (size_t)len);
    return vtyped(V_NBLK, nb);
}

// Every field is overwritten with fixed numbers, so two calls with the same seeded give equal
// states whatever the global generator held.
VALUE vrand(int seeded) {
    RAND *r = randcopy(&randstate);
    r->seeded = seeded;
    r->nbits = 37;
    r->bitbuf = 0xfedcba9876543210ULL;
    r->j = 13;
    r->k = 77;
    r->skipcount = 42;
    for (int i = 0; i < SCNT; i++)
        r->table[i] = (FULL)i * 0x9E3779B97F4A7C15ULL + 12345;
    for (int i = 0; i < SHUFCNT; i++)
        r->shuffle[i] = (FULL)i * 0xC2B2AE3D27D4EB4FULL + 777;
    return vtyped(V_RAND_STATE, r);
}

// The numerator of the parsed text, copied because Q releases the NUMBER at scope end; "3/4" gives
// 3.
static ZVALUE zof(const char *s) {
    Q q(toq(s));
    ZVALUE z;
    zcopy(q->num, &z);
    return z;
}

VALUE vrandom(int seeded, int nbits, unsigned bitbuf, const char *residue, const char *modulus) {
    // calloc zeroes every field not set below.
    RANDOM *r = (RANDOM *)calloc(1, sizeof(RANDOM));
    r->seeded = seeded;
    r->nbits = nbits;
    r->bitsperstep = 1;
    r->bitbuf = bitbuf;
    r->bitmask = 1;
    r->residue = zof(residue);
    r->modulus = zof(modulus);
    return vtyped(V_RANDOM_STATE, r);
}

static char *textcopy(const char *s) {
    return strcpy((char *)malloc(strlen(s) + 1), s);
}

// f must hold at least 39 entries, read in this order: 3 ints, epsilonprec, 19 ints, maxscan, 4
// ints, 3 longs, 8 ints.
VALUE vconfig(std::vector<long> f, int allow, const char *epsilon) {
    static int flagset = 1, flagclear = 0;
    CONFIG *c = config_copy(&newstd);
    long *p = f.data();
    for (int *field : {&c->mode, &c->mode2, &c->display})
        *field = (int)*p++;
    c->epsilonprec = *p++;
    for (int *field : {&c->trace, &c->maxprint, &c->mul2, &c->sq2, &c->pow2, &c->redc2,
                       &c->tilde, &c->tab, &c->quomod, &c->quo, &c->mod, &c->sqrt, &c->appr,
                       &c->cfappr, &c->cfsim, &c->outround, &c->round, &c->leadzero,
                       &c->fullzero})
        *field = (int)*p++;
    c->maxscan = *p++;
    for (int *field : {&c->blkmaxprint, &c->blkverbose, &c->blkbase, &c->blkfmt})
        *field = (int)*p++;
    for (long *field : {&c->velk_debug, &c->resource_debug, &c->user_debug})
        *field = *p++;
    for (int *field : {&c->verbose_quit, &c->ctrl_d, &c->windows, &c->cygwin,
                       &c->compile_custom, &c->baseb, &c->redecl_warn, &c->dupvar_warn})
        *field = (int)*p++;
    // The copied strings are freed and replaced by fixed text, so the result does not depend on
    // the running program's names.
    for (char **t : {&c->prompt, &c->more, &c->program, &c->basename, &c->version})
        free(*t);
    c->prompt = textcopy("; ");
    c->more = textcopy(";; ");
    c->program = textcopy("velk");
    c->basename = textcopy("velk\xe9");
    c->version = textcopy("1.2.3.4");
    if (c->epsilon)
        qrelease(c->epsilon);
    c->epsilon = toq(epsilon);
    // Points at one of two static ints, so the configuration owns no storage for this flag and all
    // configurations made with the same allow share one pointer.
    c->allow_custom = allow ? &flagset : &flagclear;
    return vtyped(V_CONFIG_STATE, c);
}

// Values are hashed in order; each non-integer value is freed afterwards, so the function takes
// ownership of what it is fed.
VALUE vhash(std::vector<VALUE> fed) {
    HASH *h = hash_init(SHA1_HASH_TYPE, nullptr);
    for (VALUE &v : fed) {
        hash_anyvalue(SHA1_HASH_TYPE, &v, h);
        if (v.type != V_INT)
            freevalue(&v);
    }
    return vtyped(V_HASH_STATE, h);
}

VALUE vassoc(std::vector<APAIR> elems) {
    ASSOC *ap = assocalloc(0);
    for (APAIR &p : elems) {
        // The old value in the slot associndex gives is freed and p.value moved in; the indices
        // are freed after use, so the pairs' values are consumed.
        VALUE *v = associndex(ap, 1, (long)p.indices.size(), p.indices.data());
        freevalue(v);
        *v = p.value;
        for (VALUE &i : p.indices)
            freevalue(&i);
    }
    return vtyped(V_ASSOC, ap);
}

std::string stdoutof(const std::function<void()> &fn) {
    // Flushing before the swap and after fn keeps buffered output on the right side of the
    // redirection; the saved descriptor puts stdout back.
    fflush(stdout);
    FILE *tmp = tmpfile();
    int saved = dup(fileno(stdout));
    dup2(fileno(tmp), fileno(stdout));
    fn();
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string out;
    rewind(tmp);
    int c;
    while ((c = fgetc(tmp)) != EOF)
        out.push_back((char)c);
    fclose(tmp);
    return out;
}

// The five least significant digits, most significant first, eight hex characters each, 40 in all;
// absent digits print as zero, so 1 gives 32 zeros then 00000001. z is released, so the caller
// hands it over.
std::string hex40(ZVALUE z) {
    std::string s;
    char buf[16];
    for (int i = 4; i >= 0; i--) {
        snprintf(buf, sizeof buf, "%08x", i < z.len ? z.digits[i] : 0u);
        s += buf;
    }
    zrelease(z);
    return s;
}

} // namespace velktest
