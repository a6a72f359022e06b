// Configuration parameters by name: the name and word tables, reading and setting
// one parameter of the current configuration, and copying, freeing, comparing and
// printing whole records.
#include "values/value.h"
#include "values/str.h"
#include "host/host.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// The table order is the print order used by config_print. The rows maxerr, lib_debug and ctrl-d
// are second names for ids that already have a row.
const NAMETYPE confignames[51] = {
    {"all", CONFIG_ALL}, {"mode", CONFIG_MODE}, {"mode2", CONFIG_MODE2},
    {"display", CONFIG_DISPLAY}, {"epsilon", CONFIG_EPSILON}, {"trace", CONFIG_TRACE},
    {"maxprint", CONFIG_MAXPRINT}, {"mul2", CONFIG_MUL2}, {"sq2", CONFIG_SQ2},
    {"pow2", CONFIG_POW2}, {"redc2", CONFIG_REDC2}, {"tilde", CONFIG_TILDE},
    {"tab", CONFIG_TAB}, {"quomod", CONFIG_QUOMOD}, {"quo", CONFIG_QUO},
    {"mod", CONFIG_MOD}, {"sqrt", CONFIG_SQRT}, {"appr", CONFIG_APPR},
    {"cfappr", CONFIG_CFAPPR}, {"cfsim", CONFIG_CFSIM}, {"outround", CONFIG_OUTROUND},
    {"round", CONFIG_ROUND}, {"leadzero", CONFIG_LEADZERO}, {"fullzero", CONFIG_FULLZERO},
    {"maxscan", CONFIG_MAXSCAN}, {"maxerr", CONFIG_MAXSCAN}, {"prompt", CONFIG_PROMPT},
    {"more", CONFIG_MORE}, {"blkmaxprint", CONFIG_BLKMAXPRINT},
    {"blkverbose", CONFIG_BLKVERBOSE}, {"blkbase", CONFIG_BLKBASE},
    {"blkfmt", CONFIG_BLKFMT}, {"resource_debug", CONFIG_RESOURCE_DEBUG},
    {"lib_debug", CONFIG_RESOURCE_DEBUG}, {"velk_debug", CONFIG_VELK_DEBUG},
    {"user_debug", CONFIG_USER_DEBUG}, {"verbose_quit", CONFIG_VERBOSE_QUIT},
    {"ctrl_d", CONFIG_CTRL_D}, {"ctrl-d", CONFIG_CTRL_D}, {"program", CONFIG_PROGRAM},
    {"basename", CONFIG_BASENAME}, {"windows", CONFIG_WINDOWS}, {"cygwin", CONFIG_CYGWIN},
    {"compile_custom", CONFIG_COMPILE_CUSTOM}, {"allow_custom", CONFIG_ALLOW_CUSTOM},
    {"version", CONFIG_VERSION}, {"baseb", CONFIG_BASEB},
    {"redecl_warn", CONFIG_REDECL_WARN}, {"dupvar_warn", CONFIG_DUPVAR_WARN},
    {"hz", CONFIG_HZ}, {nullptr, -1},
};

// lookup_name returns the first row with a value, so reading a mode back yields the full word that
// comes first: MODE_REAL reads as "real", not "float" or "default".
const NAMETYPE modenames[21] = {
    {"fraction", MODE_FRAC}, {"frac", MODE_FRAC}, {"integer", MODE_INT}, {"int", MODE_INT},
    {"real", MODE_REAL}, {"float", MODE_REAL}, {"default", MODE_REAL},
    {"scientific", MODE_EXP}, {"sci", MODE_EXP}, {"exp", MODE_EXP},
    {"engineering", MODE_ENG}, {"eng", MODE_ENG}, {"hexadecimal", MODE_HEX},
    {"hex", MODE_HEX}, {"octal", MODE_OCTAL}, {"oct", MODE_OCTAL}, {"binary", MODE_BINARY},
    {"bin", MODE_BINARY}, {"float-auto", MODE_REAL_AUTO}, {"off", MODE2_OFF},
    {nullptr, -1},
};

// Strings "1" and "0" are words here, separate from numeric truth values, which settruth handles
// itself.
const NAMETYPE truthnames[15] = {
    {"true", 1}, {"t", 1}, {"on", 1}, {"yes", 1}, {"y", 1}, {"set", 1}, {"1", 1},
    {"false", 0}, {"f", 0}, {"off", 0}, {"no", 0}, {"n", 0}, {"unset", 0}, {"0", 0},
    {nullptr, -1},
};

// A blkbase of 0 reads back as "hexadecimal", the first word with that value.
const NAMETYPE blkbasenames[12] = {
    {"hexadecimal", 0}, {"hex", 0}, {"default", 0}, {"octal", 1}, {"oct", 1},
    {"character", 2}, {"char", 2}, {"binary", 3}, {"bin", 3}, {"raw", 4}, {"none", 4},
    {nullptr, -1},
};

// Reverse lookup of 0 yields "hd_style", because the rows with value 0 come last but "hd_style" is
// the first of them.
const NAMETYPE blkfmtnames[13] = {
    {"lines", 1}, {"line", 1}, {"strings", 2}, {"string", 2}, {"str", 2},
    {"od_style", 3}, {"odstyle", 3}, {"od", 3}, {"hd_style", 0}, {"hdstyle", 0},
    {"hd", 0}, {"default", 0}, {nullptr, -1},
};

// A ctrl_d of 0 reads back as "virgin_eof".
const NAMETYPE ctrldnames[11] = {
    {"virgin_eof", 0}, {"virgineof", 0}, {"virgin", 0}, {"default", 0},
    {"never_eof", 1}, {"nevereof", 1}, {"never", 1}, {"empty_eof", 2}, {"emptyeof", 2},
    {"empty", 2}, {nullptr, -1},
};

// Each entry's length is compared first, so the word "mod" does not match "mode" and the word need
// not end in a NUL. The scan is linear and the first matching row wins.
long lookup_long(const NAMETYPE *set, const char *word, size_t len) {
    for (; set->name != nullptr; set++)
        if (strlen(set->name) == len && memcmp(set->name, word, len) == 0)
            return set->type;
    return -1;
}

// This returns the first row whose value matches, so the order of rows decides which alias is
// reported.
const char *lookup_name(const NAMETYPE *set, long val) {
    for (; set->name != nullptr; set++)
        if (set->type == val)
            return set->name;
    return nullptr;
}

// The -1 from the terminator row passes through as an unknown name.
int configtype(const char *name, size_t len) {
    return (int)lookup_long(confignames, name, len);
}

int configtype(const char *name) {
    return configtype(name, strlen(name));
}

// ---- setting one parameter

// A rational integer of one digit: its signed value in *n.
static bool smallint(const VALUE *vp, long *n) {
    // Only an integer of one digit is accepted; fractions and wider integers are refused. The sign
    // comes from num.sign and the magnitude from digits[0].
    if (vp->type != V_RATIONAL)
        return false;
    const NUMBER *q = vp->v_num;
    if (!qisint(q) || q->num.len != 1)
        return false;
    *n = q->num.sign ? -(long)q->num.digits[0] : (long)q->num.digits[0];
    return true;
}

// A small integer from 0 to 2^31 - 1.
static bool count(const VALUE *vp, long *n) {
    // The value must be a one-digit integer from 0 to INT32_MAX.
    return smallint(vp, n) && *n >= 0 && *n <= INT32_MAX;
}

// A refusal is raised through math_error with the given message.
static long countof(const VALUE *vp, const char *refusal) {
    long n;
    if (!count(vp, &n))
        math_error("%s", refusal);
    return n;
}

// A word of one of the tables; a non-string or an unknown word is refused, the
// latter naming the word and, after it, the parameter (forwhat).
static long wordof(const VALUE *vp, const NAMETYPE *set, const char *nonstring,
                   const char *forwhat) {
    // Every table uses the same "Unknown mode" text, so forwhat names the parameter: blkbase "xyz"
    // gives Unknown mode "xyz" for blkbase. Mode and mode2 pass an empty suffix.
    if (vp->type != V_STRING)
        math_error("%s", nonstring);
    long n = lookup_long(set, vp->v_str->text, (size_t)vp->v_str->len);
    if (n < 0)
        math_error("Unknown mode \"%s\"%s", vp->v_str->text, forwhat);
    return n;
}

// Value 0 stands for oldstd and 1 for newstd, as decoded in the CONFIG_ALL case.
static const NAMETYPE aliasnames[] = {{"oldstd", 0}, {"newstd", 1}, {nullptr, -1}};

// A truth parameter: a word of truthnames, a number's truth, and any other type
// leaves the field as it is.
static void settruth(int *field, const VALUE *vp, const char *refusal) {
    // Any nonzero rational stores 1, so 0.5 or -3 both give 1; only zero stores 0.
    if (vp->type == V_STRING) {
        long n = lookup_long(truthnames, vp->v_str->text, (size_t)vp->v_str->len);
        if (n < 0)
            math_error("%s", refusal);
        *field = (int)n;
    } else if (vp->type == V_RATIONAL) {
        *field = !qiszero(vp->v_num);
    }
}

// The prompts: a fresh copy of the text replaces the old one.
static void settext(char **field, const VALUE *vp, const char *nonstring,
                    const char *nomemory) {
    if (vp->type != V_STRING)
        math_error("%s", nonstring);
    // The old text is freed only after the duplicate exists, so a failure keeps the previous
    // prompt.
    char *p = strdup(vp->v_str->text);
    if (p == nullptr)
        math_error("%s", nomemory);
    free(*field);
    *field = p;
}

// A debug field: any small integer, negative ones too.
static long debugof(const VALUE *vp, const char *nonnumeric, const char *illegal) {
    // Negative values are allowed, so -1 is a valid debug setting; a non-rational and a rational
    // that is not a one-digit integer get different messages.
    if (vp->type != V_RATIONAL)
        math_error("%s", nonnumeric);
    long n;
    if (!smallint(vp, &n))
        math_error("%s", illegal);
    return n;
}

// A non-negative small integer no larger than limit.
static long limitedof(const VALUE *vp, long limit, const char *nonnumeric,
                      const char *range) {
    // For trace, the limit of 15 means 16 is refused just like -1.
    if (vp->type != V_RATIONAL)
        math_error("%s", nonnumeric);
    long n;
    if (!smallint(vp, &n) || n < 0 || n > limit)
        math_error("%s", range);
    return n;
}

// A count for an algorithm threshold: 1 is refused, 0 asks for the default.
static int thresholdof(const VALUE *vp, int def, const char *refusal) {
    // Example: 0 stores the default (28 for mul2), 1 is refused, and 2 is stored as 2.
    long n;
    if (!count(vp, &n) || n == 1)
        math_error("%s", refusal);
    return n == 0 ? def : (int)n;
}

// A record missing its epsilon or either prompt is refused before any field is read or changed.
static CONFIG *validconf(void) {
    if (conf == nullptr || conf->epsilon == nullptr || conf->prompt == nullptr ||
        conf->more == nullptr)
        math_error("bad CONFIG value");
    return conf;
}

// Every refusal is fatal and happens before anything is stored.
void setconfig(int type, VALUE *vp) {
    // In the CONFIG_ALL case, c is the record being replaced and is freed after the swap.
    CONFIG *c = validconf();
    switch (type) {
    case CONFIG_ALL: {
        const CONFIG *src;
        if (vp->type == V_CONFIG_STATE) {
            src = vp->v_config;
        } else if (vp->type == V_STRING) {
            long n = lookup_long(aliasnames, vp->v_str->text, (size_t)vp->v_str->len);
            if (n < 0)
                math_error("CONFIG alias not oldstd or newstd");
            src = n == 0 ? &oldstd : &newstd;
        } else {
            math_error("non-CONFIG for all");
        }
        // The copy first: a failing copy must leave conf in place.
        CONFIG *nc = config_copy(src);
        // conf points at the new copy before the old record is freed, so conf never refers to
        // freed memory.
        conf = nc;
        config_free(c);
        return;
    }
    case CONFIG_MODE:
        // The range checks and storage for mode happen in math_setmode, which receives the table
        // value.
        math_setmode((int)wordof(vp, modenames, "Non-string for mode", ""));
        return;
    case CONFIG_MODE2:
        math_setmode2((int)wordof(vp, modenames, "Non-string for mode", ""));
        return;
    case CONFIG_DISPLAY:
        math_setdigits(countof(vp, "Bad value for display"));
        return;
    case CONFIG_EPSILON:
        // setepsilon stores the new epsilon, and per the header it also keeps epsilonprec.
        if (vp->type != V_RATIONAL)
            math_error("Non-numeric for epsilon");
        setepsilon(vp->v_num);
        return;
    case CONFIG_TRACE:
        c->trace = (int)limitedof(vp, 15, "Non-numeric for trace", "Bad trace value");
        return;
    case CONFIG_MAXPRINT:
        c->maxprint = (int)countof(vp, "Bad value for maxprint");
        return;
    case CONFIG_MUL2:
        c->mul2 = thresholdof(vp, MUL_ALG2, "Bad value for mul2");
        return;
    case CONFIG_SQ2:
        c->sq2 = thresholdof(vp, SQ_ALG2, "Bad value for sq2");
        return;
    case CONFIG_POW2:
        c->pow2 = thresholdof(vp, POW_ALG2, "Bad value for pow2");
        return;
    case CONFIG_REDC2:
        c->redc2 = thresholdof(vp, REDC_ALG2, "Bad value for redc2");
        return;
    case CONFIG_TILDE:
        settruth(&c->tilde, vp, "Illegal truth value for tilde");
        return;
    case CONFIG_TAB:
        settruth(&c->tab, vp, "Illegal truth value for tab");
        return;
    case CONFIG_QUOMOD:
        c->quomod = (int)countof(vp, "Illegal value for quomod");
        return;
    case CONFIG_QUO:
        c->quo = (int)countof(vp, "Illegal value for quo");
        return;
    case CONFIG_MOD:
        c->mod = (int)countof(vp, "Illegal value for mod");
        return;
    case CONFIG_SQRT:
        c->sqrt = (int)countof(vp, "Illegal value for sqrt");
        return;
    case CONFIG_APPR:
        c->appr = (int)countof(vp, "Illegal value for appr");
        return;
    case CONFIG_CFAPPR:
        c->cfappr = (int)countof(vp, "Illegal value for cfappr");
        return;
    case CONFIG_CFSIM:
        c->cfsim = (int)countof(vp, "Illegal value for cfsim");
        return;
    case CONFIG_OUTROUND:
        c->outround = (int)countof(vp, "Illegal value for outround");
        return;
    case CONFIG_ROUND:
        c->round = (int)countof(vp, "Illegal value for round");
        return;
    case CONFIG_LEADZERO:
        settruth(&c->leadzero, vp, "Illegal truth value for leadzero");
        return;
    case CONFIG_FULLZERO:
        settruth(&c->fullzero, vp, "Illegal truth value for fullzero");
        return;
    case CONFIG_MAXSCAN:
        // The upper limit is UINT32_MAX, but smallint has already limited the value to one digit;
        // the long field holds it.
        c->maxscan = limitedof(vp, (long)UINT32_MAX, "Non-numeric for maxscancount",
                               "Maxscan value is out of range");
        return;
    case CONFIG_PROMPT:
        settext(&c->prompt, vp, "Non-string for prompt", "Cannot duplicate new prompt");
        return;
    case CONFIG_MORE:
        settext(&c->more, vp, "Non-string for more prompt", "Cannot duplicate new more prompt");
        return;
    case CONFIG_BLKMAXPRINT:
        // The field is a signed int: values past 2^31 - 1 are refused, not wrapped.
        c->blkmaxprint = (int)limitedof(vp, INT32_MAX, "Non-numeric for blkmaxprint",
                                        "Blkmaxprint value is out of range");
        return;
    case CONFIG_BLKVERBOSE:
        settruth(&c->blkverbose, vp, "Illegal truth value for blkverbose");
        return;
    case CONFIG_BLKBASE:
        c->blkbase = (int)wordof(vp, blkbasenames, "Non-string for blkbase",
                                 " for blkbase");
        return;
    case CONFIG_BLKFMT:
        c->blkfmt = (int)wordof(vp, blkfmtnames, "Non-string for blkfmt",
                                " for blkfmt");
        return;
    case CONFIG_RESOURCE_DEBUG:
        c->resource_debug = debugof(vp, "Non numeric for resource_debug",
                                    "Illegal resource_debug parameter value");
        return;
    case CONFIG_VELK_DEBUG:
        c->velk_debug = debugof(vp, "Non numeric for velk_debug",
                                "Illegal velk_debug parameter value");
        return;
    case CONFIG_USER_DEBUG:
        c->user_debug = debugof(vp, "Non numeric for user_debug",
                                "Illegal user_debug parameter value");
        return;
    case CONFIG_VERBOSE_QUIT:
        settruth(&c->verbose_quit, vp, "Illegal truth value for verbose_quit");
        return;
    case CONFIG_CTRL_D:
        c->ctrl_d = (int)wordof(vp, ctrldnames, "Non-string for ctrl_d",
                                " for ctrl_d");
        return;
    case CONFIG_REDECL_WARN:
        settruth(&c->redecl_warn, vp, "Illegal truth value for redecl_warn");
        return;
    case CONFIG_DUPVAR_WARN:
        settruth(&c->dupvar_warn, vp, "Illegal truth value for dupvar_warn");
        return;
    // Each read-only parameter is refused with a message naming it, and nothing is stored.
    case CONFIG_PROGRAM:
        math_error("The program config parameter is read-only");
    case CONFIG_BASENAME:
        math_error("The basename config parameter is read-only");
    case CONFIG_VERSION:
        math_error("The version config parameter is read-only");
    case CONFIG_WINDOWS:
        math_error("The windows config parameter is read-only");
    case CONFIG_CYGWIN:
        math_error("The cygwin config parameter is read-only");
    case CONFIG_COMPILE_CUSTOM:
        math_error("The custom config parameter is read-only");
    case CONFIG_ALLOW_CUSTOM:
        math_error("The allow_custom config parameter is read-only");
    case CONFIG_BASEB:
        math_error("The baseb config parameter is read-only");
    case CONFIG_HZ:
        math_error("The clock tick rate config parameter is read-only");
    default:
        math_error("Setting illegal config parameter");
    }
}

// ---- reading one parameter

static bool validrecord(const CONFIG *cp) {
    return cp != nullptr && cp->epsilon != nullptr && cp->prompt != nullptr &&
           cp->more != nullptr;
}

static void numbervalue(VALUE *vp, long n) {
    vp->v_num = itoq(n);
    vp->type = V_RATIONAL;
}

static void textvalue(VALUE *vp, const char *text) {
    vp->v_str = makenewstring(text);
    vp->type = V_STRING;
}

static void wordvalue(VALUE *vp, const NAMETYPE *set, long val, const char *what) {
    const char *word = lookup_name(set, val);
    if (word == nullptr)
        math_error("invalid %s: %d", what, (int)val);
    textvalue(vp, word);
}

void config_value(CONFIG *cp, int type, VALUE *vp) {
    if (!validrecord(cp))
        math_error("bad CONFIG value");
    // subtype is cleared before any case fills in the value.
    vp->subtype = 0;
    switch (type) {
    case CONFIG_ALL:
        vp->v_config = config_copy(conf);
        vp->type = V_CONFIG_STATE;
        return;
    case CONFIG_MODE:
        // wordvalue maps a stored number back to its first word in the table; a number that no row
        // holds is an error.
        wordvalue(vp, modenames, cp->mode, "output mode");
        return;
    case CONFIG_MODE2:
        wordvalue(vp, modenames, cp->mode2, "secondary output mode");
        return;
    case CONFIG_BLKBASE:
        wordvalue(vp, blkbasenames, cp->blkbase, "block base");
        return;
    case CONFIG_BLKFMT:
        wordvalue(vp, blkfmtnames, cp->blkfmt, "block format");
        return;
    case CONFIG_CTRL_D:
        wordvalue(vp, ctrldnames, cp->ctrl_d, "Control-D");
        return;
    case CONFIG_EPSILON:
        // A new reference to the record's epsilon is returned, not a copy, so the record keeps its
        // own reference.
        vp->v_num = qretain(cp->epsilon);
        vp->type = V_RATIONAL;
        return;
    case CONFIG_PROMPT:
        textvalue(vp, cp->prompt);
        return;
    case CONFIG_MORE:
        textvalue(vp, cp->more);
        return;
    case CONFIG_PROGRAM:
        // When the record has no text of its own, the process-wide setting is reported instead.
        textvalue(vp, cp->program ? cp->program : program);
        return;
    case CONFIG_BASENAME:
        textvalue(vp, cp->basename ? cp->basename : base_name);
        return;
    case CONFIG_VERSION:
        textvalue(vp, cp->version ? cp->version : version());
        return;
    // Truth fields are reported as 0 or 1 whatever nonzero value they hold.
    case CONFIG_TILDE: numbervalue(vp, cp->tilde != 0); return;
    case CONFIG_TAB: numbervalue(vp, cp->tab != 0); return;
    case CONFIG_LEADZERO: numbervalue(vp, cp->leadzero != 0); return;
    case CONFIG_FULLZERO: numbervalue(vp, cp->fullzero != 0); return;
    case CONFIG_BLKVERBOSE: numbervalue(vp, cp->blkverbose != 0); return;
    case CONFIG_VERBOSE_QUIT: numbervalue(vp, cp->verbose_quit != 0); return;
    case CONFIG_WINDOWS: numbervalue(vp, cp->windows != 0); return;
    case CONFIG_CYGWIN: numbervalue(vp, cp->cygwin != 0); return;
    case CONFIG_COMPILE_CUSTOM: numbervalue(vp, cp->compile_custom != 0); return;
    case CONFIG_REDECL_WARN: numbervalue(vp, cp->redecl_warn != 0); return;
    case CONFIG_DUPVAR_WARN: numbervalue(vp, cp->dupvar_warn != 0); return;
    case CONFIG_ALLOW_CUSTOM:
        // A record made without the flag's address learns it on first reading.
        if (cp->allow_custom == nullptr)
            cp->allow_custom = &allow_custom;
        numbervalue(vp, *cp->allow_custom != 0);
        return;
    // baseb reports the BASEB constant rather than the record's field, and hz is always 0.
    case CONFIG_BASEB: numbervalue(vp, BASEB); return;
    case CONFIG_HZ: numbervalue(vp, 0); return;
    case CONFIG_DISPLAY: numbervalue(vp, cp->display); return;
    case CONFIG_TRACE: numbervalue(vp, cp->trace); return;
    case CONFIG_MAXPRINT: numbervalue(vp, cp->maxprint); return;
    case CONFIG_MUL2: numbervalue(vp, cp->mul2); return;
    case CONFIG_SQ2: numbervalue(vp, cp->sq2); return;
    case CONFIG_POW2: numbervalue(vp, cp->pow2); return;
    case CONFIG_REDC2: numbervalue(vp, cp->redc2); return;
    case CONFIG_QUOMOD: numbervalue(vp, cp->quomod); return;
    case CONFIG_QUO: numbervalue(vp, cp->quo); return;
    case CONFIG_MOD: numbervalue(vp, cp->mod); return;
    case CONFIG_SQRT: numbervalue(vp, cp->sqrt); return;
    case CONFIG_APPR: numbervalue(vp, cp->appr); return;
    case CONFIG_CFAPPR: numbervalue(vp, cp->cfappr); return;
    case CONFIG_CFSIM: numbervalue(vp, cp->cfsim); return;
    case CONFIG_OUTROUND: numbervalue(vp, cp->outround); return;
    case CONFIG_ROUND: numbervalue(vp, cp->round); return;
    case CONFIG_MAXSCAN: numbervalue(vp, cp->maxscan); return;
    case CONFIG_BLKMAXPRINT: numbervalue(vp, cp->blkmaxprint); return;
    case CONFIG_RESOURCE_DEBUG: numbervalue(vp, cp->resource_debug); return;
    case CONFIG_VELK_DEBUG: numbervalue(vp, cp->velk_debug); return;
    case CONFIG_USER_DEBUG: numbervalue(vp, cp->user_debug); return;
    default:
        math_error("Getting illegal CONFIG element");
    }
}

// ---- whole records

// A copy of a text that the record owns, or of the current setting for a missing
// one; null when memory runs out.
static char *duptext(const char *own, const char *current) {
    // strdup returns null when memory runs out, which config_copy checks along with the other
    // texts.
    return strdup(own != nullptr ? own : current);
}

CONFIG *config_copy(const CONFIG *cp) {
    if (!validrecord(cp))
        math_error("bad CONFIG value");
    CONFIG *nc = (CONFIG *)malloc(sizeof(CONFIG));
    if (nc == nullptr)
        math_error("malloc of CONFIG failed");
    *nc = *cp;
    nc->prompt = strdup(cp->prompt);
    nc->more = strdup(cp->more);
    nc->program = duptext(cp->program, program);
    nc->basename = duptext(cp->basename, base_name);
    nc->version = duptext(cp->version, version());
    if (nc->prompt == nullptr || nc->more == nullptr || nc->program == nullptr ||
        nc->basename == nullptr || nc->version == nullptr) {
        free(nc->prompt);
        free(nc->more);
        free(nc->program);
        free(nc->basename);
        free(nc->version);
        free(nc);
        math_error("malloc of CONFIG failed");
    }
    // The epsilon reference is taken only once nothing can fail, so a failed copy leaves its count
    // unchanged.
    qretain(nc->epsilon);
    return nc;
}

void config_free(CONFIG *cp) {
    if (cp == nullptr)
        return;
    // The record's one epsilon reference is released, then each owned text; allow_custom is not
    // freed.
    if (cp->epsilon != nullptr)
        qrelease(cp->epsilon);
    free(cp->prompt);
    free(cp->more);
    free(cp->program);
    free(cp->basename);
    free(cp->version);
    free(cp);
}

// Texts that may be missing: both missing counts as equal, one missing as different.
static bool textdiffers(const char *a, const char *b) {
    // Two missing texts are equal and a single missing one differs; otherwise the contents are
    // compared.
    if (a == nullptr || b == nullptr)
        return a != b;
    return strcmp(a, b) != 0;
}

int config_cmp(const CONFIG *cp1, const CONFIG *cp2) {
    if (!validrecord(cp1))
        math_error("CONFIG #1 value is invalid");
    if (!validrecord(cp2))
        math_error("CONFIG #2 value is invalid");
    // The flag values are compared, not the pointers, so records sharing the process flag are
    // equal; a record with no flag address differs from one that has it.
    if (cp1->allow_custom == nullptr || cp2->allow_custom == nullptr) {
        if (cp1->allow_custom != cp2->allow_custom)
            return 1;
    } else if (*cp1->allow_custom != *cp2->allow_custom) {
        return 1;
    }
    // The result is 1 on the first difference and 0 otherwise, not an ordering; epsilon is
    // compared by value through qcmp.
    return cp1->mode != cp2->mode || cp1->mode2 != cp2->mode2 ||
           cp1->display != cp2->display || qcmp(cp1->epsilon, cp2->epsilon) != 0 ||
           cp1->epsilonprec != cp2->epsilonprec || cp1->trace != cp2->trace ||
           cp1->maxprint != cp2->maxprint || cp1->mul2 != cp2->mul2 ||
           cp1->sq2 != cp2->sq2 || cp1->pow2 != cp2->pow2 || cp1->redc2 != cp2->redc2 ||
           cp1->tilde != cp2->tilde || cp1->tab != cp2->tab || cp1->quomod != cp2->quomod ||
           cp1->quo != cp2->quo || cp1->mod != cp2->mod || cp1->sqrt != cp2->sqrt ||
           cp1->appr != cp2->appr || cp1->cfappr != cp2->cfappr || cp1->cfsim != cp2->cfsim ||
           cp1->outround != cp2->outround || cp1->round != cp2->round ||
           cp1->leadzero != cp2->leadzero || cp1->fullzero != cp2->fullzero ||
           cp1->maxscan != cp2->maxscan || strcmp(cp1->prompt, cp2->prompt) != 0 ||
           strcmp(cp1->more, cp2->more) != 0 || cp1->blkmaxprint != cp2->blkmaxprint ||
           cp1->blkverbose != cp2->blkverbose || cp1->blkbase != cp2->blkbase ||
           cp1->blkfmt != cp2->blkfmt || cp1->velk_debug != cp2->velk_debug ||
           cp1->resource_debug != cp2->resource_debug || cp1->user_debug != cp2->user_debug ||
           cp1->verbose_quit != cp2->verbose_quit || cp1->ctrl_d != cp2->ctrl_d ||
           textdiffers(cp1->program, cp2->program) ||
           textdiffers(cp1->basename, cp2->basename) || cp1->windows != cp2->windows ||
           cp1->cygwin != cp2->cygwin || cp1->compile_custom != cp2->compile_custom ||
           textdiffers(cp1->version, cp2->version) || cp1->baseb != cp2->baseb ||
           cp1->redecl_warn != cp2->redecl_warn || cp1->dupvar_warn != cp2->dupvar_warn;
}

void config_print(CONFIG *cp) {
    if (!validrecord(cp))
        math_error("CONFIG value is invalid");
    bool first = true;
    // Rows are printed in table order, skipping "all" and the aliases maxerr and ctrl-d.
    for (const NAMETYPE *row = confignames; row->name != nullptr; row++) {
        if (row->type == CONFIG_ALL || strcmp(row->name, "maxerr") == 0 ||
            strcmp(row->name, "ctrl-d") == 0)
            continue;
        // The tab between entries follows the current configuration's tab setting, not cp's.
        if (!first && curconf()->tab)
            math_chr('\t');
        first = false;
        math_fmt("%-16s", row->name);
        VALUE v;
        // Each value is built by config_value and freed after printing.
        config_value(cp, (int)row->type, &v);
        printvalue(&v, PRINT_BRIEF | PRINT_QUOTED);
        freevalue(&v);
        // A newline follows every entry except the last row of the table.
        if (row[1].name != nullptr)
            math_chr('\n');
    }
}

} // namespace velk
