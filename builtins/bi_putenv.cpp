// The putenv builtin and the table of the "name=value" buffers it has handed to
// the environment, which refers to them rather than copying them. A buffer lives
// while the environment may refer to it: redefining a name frees the buffer it
// replaced, so a script that sets one name again and again holds one buffer.
#include "builtins/bienv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velk {

constexpr int PUTENV_CHUNK = 10;   // the table's first size, and its growth

static char **envbufs = nullptr;   // buffers the environment was given; null when free
static int envbufslots = 0;

// The slot holding the buffer for the name that buf (name=value) sets, else a free
// slot, growing the table when none is free.
static int envslot(const char *buf, size_t namelen) {
    int freeslot = -1;
    for (int i = 0; i < envbufslots; i++) {
        if (envbufs[i] == nullptr) {
            if (freeslot < 0)
                freeslot = i;
        } else if (strncmp(envbufs[i], buf, namelen + 1) == 0) {
            return i;
        }
    }
    if (freeslot >= 0)
        return freeslot;
    if (envbufs == nullptr) {
        envbufs = (char **)calloc(PUTENV_CHUNK, sizeof(char *));
        if (envbufs == nullptr)
            math_error("malloced_putenv malloc failed");
    } else {
        char **p = (char **)realloc(envbufs, (envbufslots + PUTENV_CHUNK) * sizeof(char *));
        if (p == nullptr)
            math_error("malloced_putenv realloc failed");
        envbufs = p;
        memset(envbufs + envbufslots, 0, PUTENV_CHUNK * sizeof(char *));
    }
    int slot = envbufslots;
    envbufslots += PUTENV_CHUNK;
    return slot;
}

// Whether the environment still refers to buf: a host's own setenv between two
// calls may have replaced the entry already, or a failed one left it.
static bool inenvironment(const char *buf) {
    for (char **e = environ; e != nullptr && *e != nullptr; e++) {
        if (*e == buf)
            return true;
    }
    return false;
}

// Hands buf to the environment; the platform's result. On success the buffer that
// the same name had before is freed, once the environment no longer refers to it.
static int malloced_putenv(char *buf) {
    if (buf[0] == '=') {
        free(buf);
        math_error("malloced_putenv = is first character in string!!");
    }
    const char *eq = strchr(buf, '=');
    if (eq == nullptr) {
        free(buf);
        math_error("malloced_putenv = not found in string!!");
    }
    size_t namelen = (size_t)(eq - buf);
    int slot = envslot(buf, namelen);
    errno = 0;
    int rc = putenv(buf);
    if (rc != 0) {
        free(buf);
        return rc;
    }
    char *old = envbufs[slot];
    envbufs[slot] = buf;
    if (old != nullptr && old != buf && !inenvironment(old))
        free(old);
    return 0;
}

VALUE bi_putenv(int count, VALUE **vals) {
    char *buf;
    if (count == 2) {
        if (vals[0]->type != V_STRING || vals[1]->type != V_STRING)
            math_error("Non-string argument for putenv");
        const char *name = vals[0]->v_str->text, *value = vals[1]->v_str->text;
        size_t nl = strlen(name), vl = strlen(value);
        buf = (char *)malloc(nl + vl + 2);
        if (buf == nullptr)
            math_error("Cannot allocate string in putenv");
        memcpy(buf, name, nl);
        buf[nl] = '=';
        memcpy(buf + nl + 1, value, vl + 1);
    } else {
        if (vals[0]->type != V_STRING)
            math_error("Non-string argument for putenv");
        const char *text = vals[0]->v_str->text;
        if (strchr(text, '=') == nullptr)
            math_error("putenv single arg string missing =");
        buf = strdup(text);
        if (buf == nullptr)
            math_error("Cannot allocate string in putenv");
    }
    return numberresult(itoq(malloced_putenv(buf)));
}

} // namespace velk
