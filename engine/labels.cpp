// Jump labels: a label's position once placed, and until then the chain of code
// words that wait for it (each holds the index of the next); the named labels of
// goto, at most MAXLABELS per function.
#include "engine/engine.h"
#include "values/str.h"

namespace velk {

static JUMPLABEL labels[MAXLABELS];
static STRLIST labelnames;   // name -> index in labels
static long labelcount;

void initlabel(JUMPLABEL *lp) {
    lp->position = -1;
    lp->chain = -1;
    lp->name = nullptr;
}

void placelabel(JUMPLABEL *lp) {
    int64_t *code = curfunc->code;
    long pos = (long)curfunc->opcodecount;
    for (long link = lp->chain; link >= 0;) {
        long next = (long)code[link];
        code[link] = pos;
        link = next;
    }
    lp->chain = -1;
    lp->position = pos;
    resetpeephole();
}

// The caller has just emitted the jump opcode, which left room for this word.
void emitlabelref(JUMPLABEL *lp) {
    FUNCDEF *fp = curfunc;
    if (lp->position >= 0) {
        fp->code[fp->opcodecount++] = lp->position;
        return;
    }
    fp->code[fp->opcodecount] = lp->chain;
    lp->chain = (long)fp->opcodecount++;
}

// The label of that name, made undefined when the name is new; null after
// reporting that there is no room for another.
static JUMPLABEL *namedlabel(const char *name, bool *isnew) {
    long i = findstr(&labelnames, name);
    *isnew = i < 0;
    if (i >= 0)
        return &labels[i];
    if (labelcount >= MAXLABELS) {
        scanerror(0, "Too many labels in use");
        return nullptr;
    }
    if (addstr(&labelnames, name) == nullptr)
        math_error("Cannot save label name");
    JUMPLABEL *lp = &labels[labelcount++];
    initlabel(lp);
    lp->name = addliteral(name);
    return lp;
}

void definenamedlabel(const char *name) {
    bool isnew;
    JUMPLABEL *lp = namedlabel(name, &isnew);
    if (lp == nullptr)
        return;
    if (!isnew && lp->position >= 0) {
        scanerror(0, "Label \"%s\" is multiply defined", name);
        return;
    }
    placelabel(lp);
}

void jumptonamedlabel(const char *name) {
    bool isnew;
    JUMPLABEL *lp = namedlabel(name, &isnew);
    if (lp != nullptr) {
        emitlabelref(lp);
        return;
    }
    // The jump keeps its operand word, so the code can still be walked.
    curfunc->code[curfunc->opcodecount++] = 0;
}

void checkundefinedlabels(void) {
    for (long i = 0; i < labelcount; i++)
        if (labels[i].position < 0)
            scanerror(0, "Label \"%s\" was never defined", labels[i].name);
}

void resetlabels(void) {
    labelcount = 0;
    initstr(&labelnames);
}

} // namespace velk
