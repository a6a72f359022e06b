// The history of entered terminal lines: a list from the oldest to the newest,
// each text held once, at most HIST_SIZE lines, with a hash index on the side so
// that adding a line does not walk the whole history.
#include "host/host.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velk {

int hist_position = 0;

static HISTLINE *oldest = nullptr;
static HISTLINE *newest = nullptr;
static int count = 0;

// Open addressing with linear probing over the lines held; removal shifts the
// probe run back, so there are no tombstones.
static HISTLINE **slots = nullptr;
static size_t nslots = 0;   // a power of two, or 0

static size_t texthash(const char *text, int len) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < len; i++)
        h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ULL;
    return size_t(h ^ (h >> 32));
}

static bool sametext(const HISTLINE *hp, const char *text, int len) {
    return hp->len == len && memcmp(hp->data, text, size_t(len)) == 0;
}

static HISTLINE *findline(const char *text, int len) {
    if (nslots == 0)
        return nullptr;
    for (size_t i = texthash(text, len);; i++) {
        HISTLINE *hp = slots[i & (nslots - 1)];
        if (hp == nullptr || sametext(hp, text, len))
            return hp;
    }
}

static void placeline(HISTLINE *hp) {
    size_t i = texthash(hp->data, hp->len);
    while (slots[i & (nslots - 1)] != nullptr)
        i++;
    slots[i & (nslots - 1)] = hp;
}

// Room for need lines; false when memory is short.
static bool indexroom(int need) {
    if (2 * size_t(need) <= nslots)
        return true;
    size_t n = nslots ? nslots * 2 : 64;
    HISTLINE **p = static_cast<HISTLINE **>(calloc(n, sizeof(HISTLINE *)));
    if (p == nullptr)
        return false;
    free(slots);
    slots = p;
    nslots = n;
    for (HISTLINE *hp = oldest; hp != nullptr; hp = hp->next)
        placeline(hp);
    return true;
}

static void unindex(const HISTLINE *hp) {
    size_t mask = nslots - 1;
    size_t i = texthash(hp->data, hp->len) & mask;
    while (slots[i] != hp)
        i = (i + 1) & mask;
    // Close the gap: move up every later entry of the run whose home lies at or
    // before it.
    for (size_t j = (i + 1) & mask; slots[j] != nullptr; j = (j + 1) & mask) {
        size_t home = texthash(slots[j]->data, slots[j]->len) & mask;
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i] = nullptr;
}

static void detach(HISTLINE *hp) {
    (hp->prev ? hp->prev->next : oldest) = hp->next;
    (hp->next ? hp->next->prev : newest) = hp->prev;
    hp->prev = hp->next = nullptr;
}

static void append(HISTLINE *hp) {
    hp->prev = newest;
    hp->next = nullptr;
    (newest ? newest->next : oldest) = hp;
    newest = hp;
}

// A trailing newline is not stored; an empty line is ignored. A line already
// held moves to the newest end instead of being added again.
void hist_addline(const char *text, int len) {
    if (text == nullptr || len <= 0)
        return;
    if (text[len - 1] == '\n')
        len--;
    if (len == 0)
        return;
    HISTLINE *hp = findline(text, len);
    if (hp != nullptr) {
        if (hp != newest) {
            detach(hp);
            append(hp);
        }
        hist_position = count;
        return;
    }
    hp = static_cast<HISTLINE *>(malloc(sizeof(HISTLINE)));
    if (hp == nullptr || !indexroom(count < HIST_SIZE ? count + 1 : count)) {
        free(hp);
        fputs("Out of memory adding line to the history table #0\n", stderr);
        return;
    }
    hp->data = static_cast<char *>(malloc(size_t(len)));
    if (hp->data == nullptr) {
        free(hp);
        fputs("Out of memory adding line to the history table #1\n", stderr);
        return;
    }
    if (count >= HIST_SIZE) {
        HISTLINE *old = oldest;
        unindex(old);
        detach(old);
        free(old->data);
        free(old);
        count--;
    }
    memcpy(hp->data, text, size_t(len));
    hp->len = len;
    append(hp);
    placeline(hp);
    count++;
    hist_position = count;
}

int hist_count(void) { return count; }

// Walks from the nearer end.
const HISTLINE *hist_at(int index) {
    if (index < 0 || index >= count)
        return nullptr;
    const HISTLINE *hp;
    if (index < count / 2) {
        for (hp = oldest; index > 0; index--)
            hp = hp->next;
    } else {
        for (hp = newest, index = count - 1 - index; index > 0; index--)
            hp = hp->prev;
    }
    return hp;
}

void hist_free(void) {
    while (oldest != nullptr) {
        HISTLINE *hp = oldest;
        oldest = hp->next;
        free(hp->data);
        free(hp);
    }
    newest = nullptr;
    count = 0;
    hist_position = 0;
    free(slots);
    slots = nullptr;
    nslots = 0;
}

} // namespace velk
