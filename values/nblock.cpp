// Named blocks: the process-wide registry of blocks by name and id. Entries are
// never removed; freeing one gives back only its storage, which a resize restores.
#include "values/block.h"
#include "values/str.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

// The pointer array grows by this many entries at a time.
constexpr int NBLK_GROWTH = 16;

// Records by id; nblockcount are in use out of nblockmax allocated.
static NBLOCK **nblocks;
static int nblockcount;
static int nblockmax;
static STRLIST nblocknames;   // entry i is the name of block i

// Names live in the list's buffer, which moves when it grows: the records follow.
static void renamed(void) {
    for (int i = 0; i < nblockcount; i++)
        nblocks[i]->name = namestr(&nblocknames, i);
}

NBLOCK *createnblock(const char *name, long len, long chunk) {
    if (nblockcount >= nblockmax) {
        // A failed growth keeps the registry as it was.
        NBLOCK **p = (NBLOCK **)realloc(nblocks, sizeof(NBLOCK *) * (size_t)(nblockmax + NBLK_GROWTH));
        if (p == nullptr)
            math_error(nblockmax == 0 ? "unable to malloc new named blocks"
                                      : "cannot malloc more named blocks");
        nblocks = p;
        nblockmax += NBLK_GROWTH;
    }
    // The name list is set up lazily when the first block is created.
    if (nblockcount == 0)
        initstr(&nblocknames);
    if (findstr(&nblocknames, name) >= 0)
        math_error("Named block already exists!!!");
    // Nothing is registered until every part is in hand.
    BLOCK *blk = blkalloc(len, chunk);
    NBLOCK *nb = (NBLOCK *)malloc(sizeof(NBLOCK));
    if (nb == nullptr) {
        blk_free(blk);
        math_error("Named block allocation failed");
    }
    // The old buffer address shows whether addstr moved it.
    const char *buffer = nblocknames.buffer;
    const char *copy = addstr(&nblocknames, name);
    if (copy == nullptr) {
        blk_free(blk);
        free(nb);
        math_error("Block name allocation failed");
    }
    nb->blk = blk;
    nb->name = copy;
    nb->subtype = 0;
    // Records and names are appended together, so a block's id is also its position in the name
    // list.
    nb->id = nblockcount;
    nblocks[nblockcount++] = nb;
    if (nblocknames.buffer != buffer)
        renamed();
    return nb;
}

int findnblockid(const char *name) {
    // The name's position in the list, which is the block's id, or a negative value when no block
    // has that name.
    return (int)findstr(&nblocknames, name);
}

NBLOCK *findnblock(int id) {
    if (id < 0 || id >= nblockcount)
        return nullptr;
    return nblocks[id];
}

NBLOCK *reallocnblock(int id, long len, long chunk) {
    if (id < 0 || id >= nblockcount)
        math_error("Bad id in call to reallocnblock");
    NBLOCK *nb = nblocks[id];
    BLOCK *blk = nb->blk;
    // A negative len keeps the data length, a negative chunk keeps the chunk size, and a chunk of
    // 0 takes the default.
    long newlen = len < 0 ? blk->datalen : len;
    long newchunk = chunk < 0 ? blk->chunksize : chunk == 0 ? BLK_DEFAULTCHUNK : chunk;
    // Capacity is a whole number of chunks strictly above the length: len 100 with chunk 256 gives
    // 256, and len 256 gives 512; anything beyond INT_MAX becomes -1, which is reported as a
    // failed allocation.
    long size = newlen > INT_MAX || newchunk > INT_MAX ? -1 : newchunk * (newlen / newchunk + 1);
    if (size > INT_MAX)
        size = -1;
    // Storage given afresh, and storage grown, starts zero.
    if (blk->data == nullptr) {
        // One octet more than size is allocated.
        OCTET *data = size < 0 ? nullptr : (OCTET *)calloc((size_t)size + 1, 1);
        if (data == nullptr)
            math_error("Allocation failed");
        blk->data = data;
    } else if (size != blk->maxsize) {
        OCTET *data = size < 0 ? nullptr : (OCTET *)realloc(blk->data, (size_t)size + 1);
        if (data == nullptr)
            math_error("Reallocation failed");
        if (size > blk->maxsize)
            memset(data + blk->maxsize, 0, (size_t)(size - blk->maxsize));
        blk->data = data;
    }
    // Everything from the data length through the extra octet is cleared, so after a shrink the
    // bytes past the data are zero.
    memset(blk->data + newlen, 0, (size_t)(size + 1 - newlen));
    blk->maxsize = (int)size;
    blk->datalen = (int)newlen;
    blk->chunksize = (int)newchunk;
    return nb;
}

int removenblock(int id) {
    if (id < 0 || id >= nblockcount)
        return E_BLKFREE_ID;
    NBLOCK *nb = nblocks[id];
    // A block marked not to relocate keeps its storage.
    if (nb->subtype & V_NORELOCATE)
        return E_BLKFREE_NORELOC;
    BLOCK *blk = nb->blk;
    // The record and its name stay registered, so the id remains valid and reallocnblock can give
    // storage back through its null-data branch.
    free(blk->data);
    blk->data = nullptr;
    blk->maxsize = 0;
    blk->datalen = 0;
    return 0;
}

int countnblocks(void) {
    int n = 0;
    for (int i = 0; i < nblockcount; i++)
        n += nblocks[i]->blk->data != nullptr;
    return n;
}

void shownblocks(void) {
    if (countnblocks() == 0) {
        fputs("No unfreed named blocks\n\n", stdout);
        return;
    }
    fputs(" id   name\n----  -----\n", stdout);
    for (int i = 0; i < nblockcount; i++)
        if (nblocks[i]->blk->data != nullptr)
            printf("%3d   %s\n", i, nblocks[i]->name);
    fputc('\n', stdout);
}

} // namespace velk
