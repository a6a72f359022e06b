// Blocks: allocation, resizing, copying, comparison and printing. Sizes are worked
// out in 64 bits; storage that the int fields cannot describe is refused as the
// routine's allocation failure. Every storage has a zero guard octet after its
// maxsize octets.
#include "values/block.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

// Octets of storage for a length: chunk * ((len + chunk) / chunk); -1 when beyond
// INT_MAX. len >= 0, chunk >= 1.
static long storagefor(long len, long chunk) {
    // Both inputs are capped at INT_MAX before any arithmetic, so len + chunk and the product stay
    // well inside a 64-bit long; only the final size needs checking against what the int fields
    // can hold.
    if (len > INT_MAX || chunk > INT_MAX)
        return -1;
    // The result always exceeds len by at least one octet, which keeps datalen below maxsize: len
    // 300, chunk 256 gives (556 / 256) = 2, so 512; len 256 also gives 512; len 0 gives one chunk.
    long size = chunk * ((len + chunk) / chunk);
    return size > INT_MAX ? -1 : size;
}

static void blkcheck(BLOCK *blk) {
    // The checks run only when the VELKDBG_BLOCKS bit is set; curconf falls back to newstd while
    // no configuration is current.
    if (!(curconf()->velk_debug & VELKDBG_BLOCKS))
        return;
    if (blk == nullptr)
        math_error("internal: blk ptr is NULL");
    if (blk->data == nullptr)
        math_error("internal: blk->data ptr is NULL");
    if (blk->datalen < 0)
        math_error("internal: blk->datalen < 0");
}

static long chunkof(long chunk, long old) {
    // A negative chunk keeps the old chunk, zero selects BLK_DEFAULTCHUNK, and a positive chunk is
    // used as given.
    return chunk < 0 ? old : chunk == 0 ? BLK_DEFAULTCHUNK : chunk;
}

BLOCK *blkalloc(long len, long chunk) {
    // Unlike chunkof, a negative chunk here also means the default, since there is no old chunk to
    // keep.
    if (len < 0)
        len = 0;
    if (chunk <= 0)
        chunk = BLK_DEFAULTCHUNK;
    BLOCK *blk = (BLOCK *)malloc(sizeof(BLOCK));
    if (blk == nullptr)
        math_error("cannot allocate block");
    long size = storagefor(len, chunk);
    // One octet more than size holds the guard, and calloc zeroes it along with the storage; a
    // size of -1 is treated the same as a failed allocation.
    OCTET *data = size < 0 ? nullptr : (OCTET *)calloc((size_t)size + 1, 1);
    if (data == nullptr) {
        free(blk);
        math_error("cannot allocate block data storage");
    }
    // The fields are filled only after both allocations have succeeded.
    blk->chunksize = (int)chunk;
    blk->maxsize = (int)size;
    blk->datalen = (int)len;
    blk->data = data;
    blkcheck(blk);
    return blk;
}

void blk_free(BLOCK *blk) {
    if (blk == nullptr)
        return;
    free(blk->data);
    free(blk);
}

// The block is changed only once its new storage is in hand.
BLOCK *blkrealloc(BLOCK *blk, long len, long chunk) {
    blkcheck(blk);
    // A negative len keeps the current datalen.
    long newlen = len < 0 ? blk->datalen : len;
    long newchunk = chunkof(chunk, blk->chunksize);
    long size = storagefor(newlen, newchunk);
    if (size < 0)
        math_error("cannot reallocate block storage");
    // When the size is unchanged, the storage and its guard are left untouched.
    if (size != blk->maxsize) {
        OCTET *data = (OCTET *)realloc(blk->data, (size_t)size + 1);
        if (data == nullptr)
            math_error("cannot reallocate block storage");
        // realloc does not zero the added octets, and the old guard position now lies inside the
        // storage, so the new guard is written at data[size].
        if (size > blk->maxsize)
            memset(data + blk->maxsize, 0, (size_t)(size - blk->maxsize));
        data[size] = 0;
        blk->data = data;
        blk->maxsize = (int)size;
    }
    blk->chunksize = (int)newchunk;
    if (newlen == 0) {
        // the old data may reach past storage that just shrank
        long old = blk->datalen < blk->maxsize ? blk->datalen : blk->maxsize;
        memset(blk->data, 0, (size_t)old);
    } else if (newlen > blk->datalen) {
        // Growing zeroes the octets between the old and new lengths. Shrinking to a nonzero length
        // leaves the octets past newlen as they were.
        memset(blk->data + blk->datalen, 0, (size_t)(newlen - blk->datalen));
    }
    blk->datalen = (int)newlen;
    blkcheck(blk);
    return blk;
}

void blktrunc(BLOCK *blk) {
    // Two octets hold one octet of storage plus the guard, so datalen 0 stays below maxsize 1. The
    // new storage is obtained before the old is freed.
    OCTET *data = (OCTET *)calloc(2, 1);
    if (data == nullptr)
        math_error("cannot allocate truncated block storage");
    free(blk->data);
    blk->chunksize = 1;
    blk->maxsize = 1;
    blk->datalen = 0;
    blk->data = data;
    blkcheck(blk);
}

BLOCK *blk_copy(BLOCK *blk) {
    BLOCK *copy = (BLOCK *)malloc(sizeof(BLOCK));
    if (copy == nullptr)
        math_error("blk_copy: cannot malloc BLOCK");
    *copy = *blk;
    // Storage that is null, as in a freed named block, stays null in the copy; otherwise maxsize +
    // 1 octets are copied, guard included.
    if (blk->data != nullptr) {
        copy->data = (OCTET *)malloc((size_t)blk->maxsize + 1);
        if (copy->data == nullptr) {
            free(copy);
            math_error("blk_copy: cannot duplicate block data");
        }
        memcpy(copy->data, blk->data, (size_t)blk->maxsize + 1);
    }
    return copy;
}

BLOCK *blk_copy_resize(BLOCK *blk, long len, long chunk) {
    if (len < 0)
        len = blk->datalen;
    // The copy's extra octets are zero from blkalloc, and only min(len, datalen) octets come from
    // the source.
    BLOCK *copy = blkalloc(len, chunkof(chunk, blk->chunksize));
    long n = len < blk->datalen ? len : blk->datalen;
    if (n > 0)
        memcpy(copy->data, blk->data, (size_t)n);
    return copy;
}

int blk_cmp(BLOCK *a, BLOCK *b) {
    if (a == b)
        return 0;
    // The result is 0 for equal and 1 for different, not an ordering. Two null pointers are equal
    // through the check above, and two empty blocks are equal whatever their storage holds.
    if (a == nullptr || b == nullptr || a->datalen != b->datalen)
        return 1;
    return a->datalen > 0 && memcmp(a->data, b->data, (size_t)a->datalen) != 0;
}

constexpr int BLK_PRINTOCTETS = 30;

// The sizes and the first octets, or NULL for freed storage.
static void printbody(BLOCK *blk) {
    printf("chunksize = %d, maxsize = %d, datalen = %d\n\t", blk->chunksize, blk->maxsize,
           blk->datalen);
    if (blk->data == nullptr) {
        fputs("NULL", stdout);
        return;
    }
    // At most 30 octets are shown as two hex digits each; a 40-octet block prints 30 of them
    // followed by "...".
    int n = blk->datalen < BLK_PRINTOCTETS ? blk->datalen : BLK_PRINTOCTETS;
    for (int i = 0; i < n; i++)
        printf("%02x", blk->data[i]);
    if (blk->datalen > BLK_PRINTOCTETS)
        fputs("...", stdout);
}

void blkprint(BLOCK *blk) {
    printbody(blk);
}

void nblkprint(NBLOCK *nblk) {
    printf("block %d: %s\n\t", nblk->id, nblk->name);
    printbody(nblk->blk);
}

} // namespace velk
