// Script search: opening a script along a path with an optional extension, and
// the set of scripts read so far, which makes "read once" skip a file already
// read under any name (files are told apart by device and inode).
#include "host/host.h"
#include "integer/zmath.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace velk {

struct READREC {
    int inuse;
    char *name;        // as given
    char *path;        // the candidate that opened
    struct stat st;    // as read after opening
};

static READREC *readset = nullptr;
static size_t readsetlen = 0;    // entries allocated
static size_t readhint = 0;      // entries below this one are all in use

// Side index from (device, inode) to entry, open addressing: a script that reads
// many files must not pay a walk of the whole set per read. Slots may go stale
// (pointing at an entry now unused or reused); lookups check the entry itself.
static long *readindex = nullptr;
static size_t indexsize = 0;     // a power of two, or 0
static size_t indexused = 0;

static size_t keyhash(dev_t dev, ino_t ino) {
    uint64_t h = uint64_t(ino) * 0x9e3779b97f4a7c15ULL ^ uint64_t(dev) * 0xc2b2ae3d27d4eb4fULL;
    return size_t(h ^ (h >> 29));
}

static bool samefile(const READREC &r, const struct stat &st) {
    return r.st.st_dev == st.st_dev && r.st.st_ino == st.st_ino;
}

static long findread(const struct stat &st) {
    if (indexsize == 0)
        return -1;
    for (size_t i = keyhash(st.st_dev, st.st_ino);; i++) {
        long e = readindex[i & (indexsize - 1)];
        if (e < 0)
            return -1;
        if (readset[e].inuse && samefile(readset[e], st))
            return e;
    }
}

// Rebuilds the index from the entries in use, at least twice their number.
static bool rebuildindex(size_t want) {
    size_t n = 16;
    while (n < 2 * want)
        n *= 2;
    long *idx = static_cast<long *>(malloc(n * sizeof(long)));
    if (idx == nullptr)
        return false;
    for (size_t i = 0; i < n; i++)
        idx[i] = -1;
    free(readindex);
    readindex = idx;
    indexsize = n;
    indexused = 0;
    for (size_t e = 0; e < readsetlen; e++) {
        if (!readset[e].inuse)
            continue;
        size_t i = keyhash(readset[e].st.st_dev, readset[e].st.st_ino);
        while (readindex[i & (n - 1)] >= 0)
            i++;
        readindex[i & (n - 1)] = long(e);
        indexused++;
    }
    return true;
}

static bool indexentry(long e) {
    if (2 * (indexused + 1) > indexsize && !rebuildindex(indexused + 1))
        return false;
    const struct stat &st = readset[e].st;
    size_t i = keyhash(st.st_dev, st.st_ino);
    for (;; i++) {
        long cur = readindex[i & (indexsize - 1)];
        if (cur < 0 || cur == e)
            break;
    }
    if (readindex[i & (indexsize - 1)] < 0)
        indexused++;
    readindex[i & (indexsize - 1)] = e;
    return true;
}

// The entry to register st in: the one already holding the file, else the first
// unused one, growing the set when all are in use; -1 when memory is short.
static long readslot(const struct stat &st) {
    long e = findread(st);
    if (e >= 0) {
        free(readset[e].name);
        free(readset[e].path);
        readset[e].name = readset[e].path = nullptr;
        return e;
    }
    while (readhint < readsetlen && readset[readhint].inuse)
        readhint++;
    if (readhint == readsetlen) {
        size_t n = readsetlen < 8 ? 8 : readsetlen * 2;
        READREC *p = static_cast<READREC *>(realloc(readset, n * sizeof(READREC)));
        if (p == nullptr)
            return -1;
        memset(p + readsetlen, 0, (n - readsetlen) * sizeof(READREC));
        readset = p;
        readsetlen = n;
    }
    return long(readhint);
}

// Pushes a file level for the script name: 0 opened; 1 once was set and the file
// was read before (nothing pushed); -1 not found or refused, or memory short; -2
// the stack is full; -3 the level has no stream; -4 its status cannot be read.
// With an extension, each path element is tried with the name and then, unless
// the name already ends with it, with the extension added.
int opensearchfile(const char *name, const char *path, const char *extension, int once) {
    if (name == nullptr)
        math_error("NULL name given to opensearchfile");
    if (path == nullptr || pathignored(name))
        path = "";
    size_t nlen = strlen(name), xlen = extension ? strlen(extension) : 0;
    char *cand = static_cast<char *>(malloc(nlen + strlen(path) + xlen + 7));
    if (cand == nullptr)
        math_error("Cannot allocate filename path buffer");
    bool addext = extension != nullptr && xlen > 0 &&
                  !(nlen >= xlen && memcmp(name + nlen - xlen, extension, xlen) == 0);

    int rc = -1;
    for (const char *elem = path; elem != nullptr;) {
        char *end;
        elem = pathcandidate(elem, name, nlen, cand, &end);
        rc = openinputfile(cand);
        if (rc != 0 && addext && rc != -2) {
            memcpy(end, extension, xlen + 1);
            rc = openinputfile(cand);
        }
        // A full stack refuses every later candidate alike.
        if (rc == 0 || rc == -2)
            break;
    }
    if (rc != 0) {
        free(cand);
        return rc;
    }

    FILE *fp = inputstream();
    struct stat st;
    if (fp == nullptr || fstat(fileno(fp), &st) != 0) {
        rc = fp == nullptr ? -3 : -4;
        closeinput();
        free(cand);
        return rc;
    }
    if (once && findread(st) >= 0) {
        closeinput();
        free(cand);
        return 1;
    }
    long e = readslot(st);
    char *ncopy = e >= 0 ? strdup(name) : nullptr;
    if (ncopy == nullptr) {
        if (e >= 0) {
            readset[e].inuse = 0;
            if (size_t(e) < readhint)
                readhint = size_t(e);
        }
        closeinput();
        free(cand);
        return -1;
    }
    READREC &r = readset[e];
    r.name = ncopy;
    r.path = cand;
    r.st = st;
    r.inuse = 1;
    if (!indexentry(e)) {
        free(r.name);
        free(r.path);
        r.name = r.path = nullptr;
        r.inuse = 0;
        if (size_t(e) < readhint)
            readhint = size_t(e);
        closeinput();
        return -1;
    }
    return 0;
}

} // namespace velk
