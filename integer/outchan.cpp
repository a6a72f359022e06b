// The output channel: characters, text and formatted text go to outfile or, while
// diverted, into a growing buffer; each diversion saves and restores the output
// mode, secondary mode and digit count of the configuration, and so, after a fatal
// error, does each pending hold.
#include "integer/zmath.h"
#include "values/config.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace velk {

int outinitdone = 0;
FILE *outfile = nullptr;
int outtostring = 0;
char *outstrbuf = nullptr;
size_t outstrsize = 0;
size_t outstrused = 0;
OUTSTATE *outdiverts = nullptr;

// Before initialisation there is no outfile yet; standard output stands in.
static FILE *curout() {
    return outfile ? outfile : stdout;
}

void math_outinit(void) {
    if (outinitdone)
        return;
    outinitdone = 1;
    outfile = stdout;
}

// Makes room for len more octets in the diversion buffer: the allocation is always
// outstrsize + 1 octets, the spare one for the closing NUL. The buffer grows by at
// least len + step, and by at least its own size, so that long texts built in small
// pieces are not copied over and over.
static void outroom(size_t len, size_t step) {
    if (outstrused + len <= outstrsize)
        return;
    size_t grow = len + step;
    if (grow < outstrsize)
        grow = outstrsize;
    if (outstrsize > SIZE_MAX - 1 - grow)
        math_error("Cannot realloc output string");
    char *p = (char *)realloc(outstrbuf, outstrsize + grow + 1);
    if (p == nullptr)
        math_error("Cannot realloc output string");
    outstrbuf = p;
    outstrsize += grow;
}

void math_chr(int c) {
    if (!outtostring) {
        fputc(c, curout());
        return;
    }
    if (outstrused >= outstrsize)
        outroom(1, 199);  // a full buffer grows by at least 200
    outstrbuf[outstrused++] = (char)c;
}

void math_str(const char *s) {
    if (!outtostring) {
        fputs(s, curout());
        return;
    }
    size_t len = strlen(s);
    outroom(len, 200);
    memcpy(outstrbuf + outstrused, s, len);
    outstrused += len;
}

// Widths come from scripts and reach 2^31: the spaces go in blocks.
void math_spaces(long n) {
    static const char blanks[] = "                                                                "
                                 "                                                                ";
    constexpr long BLOCK = (long)sizeof blanks - 1;
    if (n <= 0)
        return;
    if (outtostring) {
        outroom((size_t)n, 200);
        memset(outstrbuf + outstrused, ' ', (size_t)n);
        outstrused += (size_t)n;
        return;
    }
    for (; n > 0; n -= BLOCK)
        fwrite(blanks, 1, (size_t)(n < BLOCK ? n : BLOCK), curout());
}

void math_pad(const char *s, long width) {
    long len = (long)strlen(s);
    if (width > 0)
        math_spaces(width - len);
    math_str(s);
    if (width < 0)
        math_spaces(-width - len);
}

// Formats at full length: a diversion receives the text in place, a stream through
// vfprintf, so no length limit applies and no temporary buffer is needed.
void math_fmt(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (!outtostring) {
        vfprintf(curout(), fmt, ap);
        va_end(ap);
        return;
    }
    va_list aq;
    va_copy(aq, ap);
    int n = vsnprintf(nullptr, 0, fmt, aq);
    va_end(aq);
    if (n > 0) {
        outroom((size_t)n, 200);
        vsnprintf(outstrbuf + outstrused, (size_t)n + 1, fmt, ap);
        outstrused += (size_t)n;
    }
    va_end(ap);
}

void math_flush(void) {
    if (!outtostring)
        fflush(curout());
}

void math_divert(void) {
    OUTSTATE *sp = (OUTSTATE *)malloc(sizeof(OUTSTATE));
    if (sp == nullptr)
        math_error("No memory for diverting output");
    const CONFIG *c = curconf();
    sp->saved_next = outdiverts;
    sp->saved_digits = c->display;
    sp->saved_modes[0] = c->mode;
    sp->saved_modes[1] = c->mode2;
    sp->saved_file = outfile;
    sp->saved_buf = outstrbuf;
    sp->saved_size = outstrsize;
    sp->saved_used = outstrused;
    sp->saved_tostring = outtostring;
    char *buf = (char *)malloc(201);
    if (buf == nullptr) {
        free(sp);
        math_error("Cannot allocate divert string");
    }
    outstrbuf = buf;
    outstrsize = 200;
    outstrused = 0;
    outtostring = 1;
    outdiverts = sp;
}

// Puts the saved configuration fields of sp back (there is nothing to restore into
// while no configuration is current) and makes its channel state current.
static void restorestate(OUTSTATE *sp) {
    if (conf != nullptr) {
        conf->display = (int)sp->saved_digits;
        conf->mode = sp->saved_modes[0];
        conf->mode2 = sp->saved_modes[1];
    }
    outdiverts = sp->saved_next;
    outfile = sp->saved_file;
    outstrbuf = sp->saved_buf;
    outstrsize = sp->saved_size;
    outstrused = sp->saved_used;
    outtostring = sp->saved_tostring;
    free(sp);
}

// The text belongs to the caller, who frees it with free().
char *math_undivert(void) {
    OUTSTATE *sp = outdiverts;
    if (sp == nullptr)
        math_error("No diverted state to restore");
    char *text = outstrbuf;
    text[outstrused] = '\0';
    restorestate(sp);
    return text;
}

// Pending holds, and the modes and digits from before the outermost of them when
// no diversion was pending as it began (a diversion keeps its own start).
static long outholds = 0;
static bool outbaseheld = false;
static int outbasemodes[2];
static long outbasedigits;

void math_hold(void) {
    if (outholds++ == 0 && outdiverts == nullptr && conf != nullptr) {
        outbasemodes[0] = conf->mode;
        outbasemodes[1] = conf->mode2;
        outbasedigits = conf->display;
        outbaseheld = true;
    }
}

void math_unhold(void) {
    if (outholds > 0 && --outholds == 0)
        outbaseheld = false;
}

// Diversions first, innermost first, then the holds: a hold that began outside
// every diversion began before all of them.
void math_dropdiverts(void) {
    while (outdiverts != nullptr) {
        char *text = outstrbuf;
        restorestate(outdiverts);
        free(text);
    }
    if (outbaseheld && conf != nullptr) {
        conf->mode = outbasemodes[0];
        conf->mode2 = outbasemodes[1];
        conf->display = (int)outbasedigits;
    }
    outholds = 0;
    outbaseheld = false;
}

void math_setoutfile(FILE *f) {
    outfile = f;
    outtostring = (outdiverts != nullptr && f == stdout) ? 1 : 0;
}

void math_forgetfile(FILE *f) {
    // as math_setoutfile(stdout) would have set each diversion's channel
    for (OUTSTATE *sp = outdiverts; sp != nullptr; sp = sp->saved_next) {
        if (sp->saved_file == f) {
            sp->saved_file = stdout;
            sp->saved_tostring = sp->saved_next != nullptr;
        }
    }
    if (outfile == f)
        math_setoutfile(stdout);
}

// While no configuration is current the setters check their argument and report
// the default, but have nothing to change.
int math_setmode(int mode) {
    if (mode < 1 || mode > 9)
        math_error("Setting illegal output mode");
    int old = curconf()->mode;
    if (conf != nullptr)
        conf->mode = mode;
    return old;
}

int math_setmode2(int mode) {
    if (mode < 1 || mode > 10)
        math_error("Setting illegal secondary output mode");
    int old = curconf()->mode2;
    if (conf != nullptr)
        conf->mode2 = mode;
    return old;
}

long math_setdigits(long digits) {
    if (digits < 0 || digits > INT32_MAX)
        math_error("Setting illegal number of digits");
    long old = curconf()->display;
    if (conf != nullptr)
        conf->display = (int)digits;
    return old;
}

} // namespace velk
