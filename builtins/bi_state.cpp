// Builtins that read or change interpreter state: the output bases and digit
// count, nesting and input depth, freeing variables and the number caches, and the
// gate to the custom functions.
#include "builtins/bienv.h"
#include "builtins/custom/custom.h"
#include "host/host.h"
#include "values/config.h"

#include <cstdio>

namespace velk {

// The base number that names output mode `mode`; a mode of 0 stands for dflt.
static NUMBER *modebase(int mode, int dflt) {
    if (mode == 0)
        mode = dflt == 0 ? MODE_REAL : dflt;
    switch (mode) {
    case MODE_FRAC:
        return iitoq(1, 3);
    case MODE_INT:
        return itoq(-10);
    case MODE_REAL:
        return itoq(10);
    case MODE_EXP: {
        NUMBER *q = qalloc();
        zrelease(q->num);
        ztenpow(20, &q->num);
        return q;
    }
    case MODE_HEX:
        return itoq(16);
    case MODE_OCTAL:
        return itoq(8);
    case MODE_BINARY:
        return itoq(2);
    case MODE_ENG:
        return itoq(1000);
    default:   // automatic real, secondary off, and anything unknown
        return itoq(0);
    }
}

// The output mode base number b selects; 0 (secondary off) only when offok.
static int basemode(NUMBER *b, bool offok) {
    if (qisfrac(b))
        return MODE_FRAC;
    if (!qisneg(b) && zge64b(b->num))
        return MODE_EXP;
    if (!zge31b(b->num)) {
        switch (qtoi(b)) {
        case -10: return MODE_INT;
        case 10: return MODE_REAL;
        case 16: return MODE_HEX;
        case 8: return MODE_OCTAL;
        case 2: return MODE_BINARY;
        case 1000: return MODE_ENG;
        case 0:
            if (offok)
                return MODE2_OFF;
            break;
        default:
            break;
        }
    }
    math_error("Unsupported base");
}

NUMBER *bi_base(int count, NUMBER **vals) {
    int mode = curconf()->mode;
    if (count == 0)
        return modebase(mode, mode);
    int newmode = basemode(vals[0], false);
    return modebase(math_setmode(newmode), newmode);
}

NUMBER *bi_base2(int count, NUMBER **vals) {
    int mode = curconf()->mode2;
    if (count == 0)
        return modebase(mode, mode);
    int newmode = basemode(vals[0], true);
    return modebase(math_setmode2(newmode), newmode);
}

VALUE bi_display(int count, VALUE **vals) {
    long old = curconf()->display;
    if (count > 0) {
        const VALUE *v = vals[0];
        if (isinteger(v) && !qisneg(v->v_num) && !zge31b(v->v_num->num))
            math_setdigits(qtoi(v->v_num));
        else
            fputs("Out-of-range arg for display ignored\n", stderr);
    }
    return numberresult(itoq(old));
}

VALUE bi_velklevel(int, VALUE **) {
    return numberresult(stoq(execnestlevel()));
}

VALUE bi_inputlevel(int, VALUE **) {
    return numberresult(itoq(inputdepth()));
}

// A freed variable may hold what a later argument designates (free(L, L[0])): each
// release moves the epoch, so that every address is checked live before its value
// is freed.
VALUE bi_free(int count, VALUE **vals) {
    for (int i = 0; i < count; i++) {
        if (vals[i]->type == V_ADDRESS) {
            freevalue(liveaddress(vals[i]));
            addrepoch++;
        }
    }
    return nullresult();
}

VALUE bi_freeglobals(int, VALUE **) {
    freeallglobals();
    return nullresult();
}

VALUE bi_freestatics(int, VALUE **) {
    freeallstatics();
    return nullresult();
}

VALUE bi_freebernoulli(int, VALUE **) {
    qfreebern();
    return nullresult();
}

VALUE bi_freeeuler(int, VALUE **) {
    qfreeeuler();
    return nullresult();
}

VALUE bi_freeredc(int, VALUE **) {
    freeredcdata();
    return nullresult();
}

VALUE bi_null(int, VALUE **) {
    return nullresult();
}

VALUE bi_custom(int count, VALUE **vals) {
    if (!allow_custom) {
        fprintf(stderr, "%sVelk must be run with a -C argument to use custom function\n",
                curconf()->tab ? "\t" : "");
        return errorresult(E_CUSTOM_OFF);
    }
    if (count == 0) {
        listcustom();
        return nullresult();
    }
    if (vals[0]->type != V_STRING)
        math_error("custom: 1st arg not a string name");
    return callcustom(vals[0]->v_str->text, count - 1, vals + 1);
}

} // namespace velk
