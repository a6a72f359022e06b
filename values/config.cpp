// The two built-in configuration sets. Both start with the shared 1/2^32 as their
// epsilon, so that copies of them are valid before start-up installs its own.
#include "values/config.h"
#include "host/host.h"
#include "rational/qmath.h"

namespace velk {

static char oldprompt[] = "> ";
static char oldmore[] = ">> ";
static char newprompt[] = "; ";
static char newmore[] = ";; ";

// The two sets differ only in the prompts, outround and leadzero.
static constexpr CONFIG stdconfig(char *prompt, char *more, int outround, int leadzero) {
    return CONFIG{
        .mode = 3, .mode2 = 10, .display = DISPLAY_DEFAULT, .epsilon = &_qinitepsilon_,
        .epsilonprec = EPSILONPREC_DEFAULT, .trace = 0, .maxprint = MAXPRINT_DEFAULT,
        .mul2 = MUL_ALG2, .sq2 = SQ_ALG2, .pow2 = POW_ALG2, .redc2 = REDC_ALG2,
        .tilde = 1, .tab = 1, .quomod = 0, .quo = 2, .mod = 0, .sqrt = 24, .appr = 24,
        .cfappr = 0, .cfsim = 8, .outround = outround, .round = 24, .leadzero = leadzero,
        .fullzero = 0, .maxscan = MAXSCANCOUNT, .prompt = prompt, .more = more,
        .blkmaxprint = BLK_DEF_MAXPRINT, .blkverbose = 0, .blkbase = 0, .blkfmt = 0,
        .velk_debug = 0, .resource_debug = 3, .user_debug = 0, .verbose_quit = 0,
        .ctrl_d = 0, .program = nullptr, .basename = nullptr, .windows = 0, .cygwin = 0,
        .compile_custom = 1, .allow_custom = &allow_custom, .version = nullptr,
        .baseb = 32, .redecl_warn = 1, .dupvar_warn = 1,
    };
}

CONFIG oldstd = stdconfig(oldprompt, oldmore, 2, 0);
CONFIG newstd = stdconfig(newprompt, newmore, 24, 1);
CONFIG *conf = nullptr;

} // namespace velk
