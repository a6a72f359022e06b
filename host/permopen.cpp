// Opening named files for the language: the permission check every such open
// passes, "~" expansion, and opening along a ":"-separated search path.
#include "host/host.h"
#include "integer/zmath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>

namespace velk {

// The refusal text for opening in mode under the current permissions, or null
// when the open is allowed. "a+" reads what the file held before, so it needs the
// right to read as "r" does.
const char *permrefusal(const char *mode) {
    if (!perm_read && !perm_write)
        return "open for read or write disallowed by -m\n";
    bool reads = strchr(mode, 'r') != nullptr ||
                 (strchr(mode, 'a') != nullptr && strchr(mode, '+') != nullptr);
    if (reads && !perm_read)
        return "open for read disallowed by -m\n";
    if (strpbrk(mode, "wa+") != nullptr && !perm_write)
        return "open for write disallowed by -m\n";
    return nullptr;
}

// Reports a refusal (only once the host has reached its start-up scripts, so
// that its own opens before then stay quiet) and sets errno for the caller.
void permrefused(const char *name, const char *mode, const char *why) {
    if (run_state >= RUN_RCFILES)
        fprintf(stderr, "open of %s mode %s - %s\n", name, mode, why);
    errno = EACCES;
}

// A stream, or null when refused (errno EACCES) or not opened (errno from the
// platform, or ENOENT for a "~" that names no home).
FILE *f_permopen(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const char *why = permrefusal(mode);
    if (why != nullptr) {
        permrefused(name, mode, why);
        return nullptr;
    }
    if (name[0] != '~')
        return fopen(name, mode);
    char *path = expandhome(name);
    if (path == nullptr)
        return nullptr;
    FILE *fp = fopen(path, mode);
    int e = errno;
    free(path);
    errno = e;
    return fp;
}

static char *joinhome(const char *dir, const char *rest) {
    size_t dl = strlen(dir), rl = strlen(rest);
    char *s = static_cast<char *>(malloc(dl + rl + 1));
    if (s == nullptr)
        return nullptr;
    memcpy(s, dir, dl);
    memcpy(s + dl, rest, rl + 1);
    return s;
}

// "~" or "~/rest" with home, "~user" or "~user/rest" with that user's home
// directory: a new text, or null (errno ENOENT) when name has no leading "~",
// home is not set yet or the user is unknown.
char *expandhome(const char *name) {
    if (name == nullptr || name[0] != '~') {
        errno = ENOENT;
        return nullptr;
    }
    const char *rest = strchr(name, '/');
    if (rest == nullptr)
        rest = name + strlen(name);
    if (rest == name + 1) {
        if (home == nullptr) {
            errno = ENOENT;
            return nullptr;
        }
        return joinhome(home, rest);
    }
    size_t ulen = size_t(rest - name - 1);
    char *user = static_cast<char *>(malloc(ulen + 1));
    if (user == nullptr)
        return nullptr;
    memcpy(user, name + 1, ulen);
    user[ulen] = '\0';
    errno = 0;
    const struct passwd *pw = getpwnam(user);
    free(user);
    if (pw == nullptr || pw->pw_dir == nullptr) {
        if (errno == 0)
            errno = ENOENT;
        return nullptr;
    }
    return joinhome(pw->pw_dir, rest);
}

// Names that are opened as given, whatever the path: absolute names, names from
// a home directory, and names relative to "." or "..".
int pathignored(const char *name) {
    if (name[0] == '/' || name[0] == '~')
        return 1;
    if (name[0] != '.')
        return 0;
    size_t dots = name[1] == '.' ? 2 : 1;
    return name[dots] == '\0' || name[dots] == '/';
}

// Writes the candidate for the path element at elem into buf: element "/" name,
// or name alone for an empty element, so that an empty element never makes an
// absolute name of a relative one. Returns the next element, or null after the
// last; *end is the candidate's closing NUL.
const char *pathcandidate(const char *elem, const char *name, size_t nlen, char *buf, char **end) {
    const char *colon = strchr(elem, ':');
    size_t elen = colon ? size_t(colon - elem) : strlen(elem);
    char *p = buf;
    if (elen > 0) {
        memcpy(p, elem, elen);
        p += elen;
        *p++ = '/';
    }
    memcpy(p, name, nlen + 1);
    *end = p + nlen;
    return colon ? colon + 1 : nullptr;
}

// Tries each element of path in turn: element "/" name, or name alone for an
// empty element. With openpath given, the candidate that opened comes back in a
// new text, "~"-expanded.
FILE *f_pathopen(const char *name, const char *mode, const char *path, char **openpath) {
    if (name == nullptr)
        math_error("NULL name given to f_pathopen");
    if (mode == nullptr)
        math_error("NULL mode given to f_pathopen");
    if (path == nullptr || pathignored(name))
        path = "";
    size_t nlen = strlen(name);
    char *cand = static_cast<char *>(malloc(strlen(path) + nlen + 2));
    if (cand == nullptr)
        math_error("Cannot allocate f_pathopen buffer");
    FILE *fp = nullptr;
    for (const char *elem = path; elem != nullptr && fp == nullptr;) {
        char *end;
        elem = pathcandidate(elem, name, nlen, cand, &end);
        fp = f_permopen(cand, mode);
    }
    if (fp == nullptr || openpath == nullptr) {
        int e = errno;
        free(cand);
        errno = e;
        return fp;
    }
    char *ret = cand[0] == '~' ? expandhome(cand) : strdup(cand);
    free(cand);
    if (ret == nullptr) {
        fclose(fp);
        math_error("cannot malloc return openpath buffer");
    }
    *openpath = ret;
    return fp;
}

} // namespace velk
