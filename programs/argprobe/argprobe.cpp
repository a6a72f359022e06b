// argprobe: checks that formatting from a variable argument list works and, when it
// does, writes a fixed header of variable-argument definitions for old platforms.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Target of every format_check; main compares it with the exact text each check must produce.
static char result[1024];

// The format is argument 1 and its values start at argument 3, so compilers that know the
// attribute check each call against its format.
__attribute__((format(printf, 1, 3)))
static void format_check(const char *fmt, size_t size, ...) {
    va_list ap;
    // size is the last named parameter, so the list starts with the first value after it.
    va_start(ap, size);
    vsnprintf(result, size, fmt, ap);
    va_end(ap);
}

// Written one per line by puts; the entry opening with a newline puts a blank line before its
// comment.
static const char *const header_lines[] = {
    "/* what type of variable args do we have? */",
    "/*",
    " * SIMULATE_STDARG",
    " *",
    " * WARNING: This type of stdarg makes assumptions about the stack",
    " *\t    that may not be true on your system.  You may want to",
    " *\t    define STDARG (if using ANSI C) or VARARGS.",
    " */",
    "typedef char *va_list;",
    "#define va_start(ap,parmn) (void)((ap) = (char*)(&(parmn) + 1))",
    "#define va_end(ap) (void)((ap) = 0)",
    "#define va_arg(ap, type) \\",
    "\t      (((type*)((ap) = ((ap) + sizeof(type))))[-1])",
    "#define SIMULATE_STDARG /* use std_arg.h to simulate <stdarg.h> */",
    "\n/* should we use vsnprintf() and vsnprintf()? */",
    "/*",
    " * Hack aleart!!!",
    " *",
    " * Systems that do not have vsnprintf() need something. In some",
    " * cases the snprintf function will deal correctly with the",
    " * va_alist 4th arg.  Same gors for a lack of an vsnprintf()",
    " * function.  In either case we use the #defines below and",
    " * hope for the best!",
    " */",
    "#define vsnprintf snprintf",
    "#undef HAVE_VSNPRINTF",
};
// Adding or dropping an entry breaks the build until the count is changed as well.
static_assert(sizeof(header_lines) / sizeof(header_lines[0]) == 26);

int main() {
    result[0] = '\0';
    // Any mismatch exits with status 1 before a byte of the header is written.
    format_check("@%d:%s:%d@", sizeof(result), 1, "hello", 5);
    if (strcmp(result, "@1:hello:5@") != 0)
        exit(1);
    format_check("%s %d%s%d%d %s", sizeof(result), "Arvid Tesko 1st proved that", 2, "^", 23209, -1,
                 "was prime");
    if (strcmp(result, "Arvid Tesko 1st proved that 2^23209-1 was prime") != 0)
        exit(1);

    // A build captures this into a header: a short write must not look like success.
    for (const char *line : header_lines) {
        if (puts(line) == EOF)
            exit(1);
    }
    // fflush reports a buffered write failing now, ferror one that failed earlier.
    if (fflush(stdout) != 0 || ferror(stdout))
        exit(1);
    return 0;
}
