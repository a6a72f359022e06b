// Blocks: growable octet buffers owned by values, named blocks registered for the
// whole process, their printing, and copystod, which copies items between blocks,
// named blocks, strings, octet texts, numbers, files, matrices and lists.
#pragma once

#include "values/value.h"

namespace velk {

constexpr int BLK_DEFAULTCHUNK = 256;
constexpr long VELKDBG_BLOCKS = 8;    // velk_debug bit: check block records

// Error numbers of removenblock and copystod (texts in the message table).
enum : int {
    E_BLKFREE_ID = 10208,       // no named block of that id
    E_BLKFREE_NORELOC = 10210,  // the named block may not be freed
    E_COPY_SRCNEG = 10213,      // negative source index
    E_COPY_SRCIDX = 10214,      // source index too large
    E_COPY_COUNT = 10217,       // count too large
    E_COPY_DSTIDX = 10219,      // destination index too large
    E_COPY_SRCFREED = 10220,
    E_COPY_SRCTYPE = 10221,
    E_COPY_DSTFREED = 10222,
    E_COPY_DSTTYPE = 10223,
    E_COPY_PAIR = 10224,        // no copy between those types
    E_COPY_NOCOPYFROM = 10225,
    E_COPY_NOCOPYTO = 10226,
    E_COPY_NBLKFROM = 10227,    // no-copy-from on the source named block
    E_COPY_NBLKTO = 10228,      // no-copy-to on the destination named block
    E_COPY_NORELOC = 10229,
    E_COPY_FILEOPEN = 10230,
    E_COPY_SEEK = 10231,
    E_COPY_WRITE = 10232,
    E_COPY_READ = 10233,
};

// The storage holds maxsize octets and one zero guard octet after them that no size
// counts, so a scan for a NUL from any octet of a block ends inside its storage.
struct BLOCK {
    int chunksize;       // allocation granule
    int maxsize;         // octets of storage
    int datalen;         // octets in use; below maxsize unless the storage is freed
    OCTET *data;         // null only for a freed named block
};

struct NBLOCK {
    const char *name;    // owned by the registry's name list
    int subtype;         // the named block's protection bits
    int id;              // index in the registry, in creation order
    BLOCK *blk;          // owned
};

// ---- blocks (values/block.cpp). Lengths and chunks are taken wide; sizes beyond
// what the int fields hold are the routine's allocation failure.
BLOCK *blkalloc(long len, long chunk);
void blk_free(BLOCK *blk);
BLOCK *blkrealloc(BLOCK *blk, long len, long chunk);
void blktrunc(BLOCK *blk);
BLOCK *blk_copy(BLOCK *blk);
BLOCK *blk_copy_resize(BLOCK *blk, long len, long chunk);
int blk_cmp(BLOCK *a, BLOCK *b);
void blkprint(BLOCK *blk);          // to standard output
void nblkprint(NBLOCK *nblk);       // to standard output

// ---- named blocks (values/nblock.cpp)
NBLOCK *createnblock(const char *name, long len, long chunk);
int findnblockid(const char *name);  // -1 when none
NBLOCK *findnblock(int id);          // null outside the registry
NBLOCK *reallocnblock(int id, long len, long chunk);
int removenblock(int id);            // 0, 10208 no such id, 10210 not relocatable
int countnblocks(void);
void shownblocks(void);             // to standard output

// ---- copying (values/blkcopy.cpp): 0 or an error number
int copystod(VALUE *src, long ssi, long num, VALUE *dst, long dsi);

} // namespace velk
