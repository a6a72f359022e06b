// Opcode handlers that write variables: assignment with the protection bits, the
// increments, the exchange, and the initialisation of structures. A write goes to
// storage checked live at that moment (script code run by a comparison or an
// object routine may have released it), never into a shared string's text.
#include "engine/opstack.h"
#include "engine/opvalue.h"
#include "values/block.h"
#include "values/list.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"
#include "values/strindex.h"   // strconstmark: constants are never written in place

namespace velk {

// Error numbers of these handlers (texts in the message table).
enum : int {
    E_OCTETNOCOPYTO = 10362,
    E_OCTETNOCOPYFROM = 10363,
    E_OCTETNOCHANGE = 10364,
    E_ASSIGNNONVAR = 10365,
    E_ASSIGNTO = 10366,
    E_ASSIGNFROM = 10367,
    E_ASSIGNCHANGE = 10368,
    E_ASSIGNTYPE = 10369,
    E_ASSIGNERROR = 10370,
    E_SWAPOCTET = 10371,
    E_SWAPVALUE = 10372,
    E_SWAPOTHER = 10373,
    E_PREINC = 10377,     // octet; + 1 not a variable; + 2 protected
    E_PREDEC = 10380,
    E_POSTINC = 10383,
    E_POSTDEC = 10386,
    E_INITERROR = 10389,
    E_INITNOCOPYTO = 10390,
    E_INITPOS = 10391,
    E_INITFREED = 10392,
    E_INITTYPE = 10393,
    E_INITASSIGNTO = 10394,
    E_INITCHANGE = 10395,
    E_INITTYPECHANGE = 10396,
    E_INITERRORVALUE = 10397,
    E_INITFROM = 10398,
};

// Turns the value entry v into the new value N that goes into target: an octet
// becomes its value, an address a copy of what it designates. Returns 0, or 1 when
// v designates target itself (nothing is to change), or 2 when what v designates
// may not be assigned from.
static int newvalue(VALUE *v, VALUE *target) {
    if (v->type == V_OCTET) {
        OCTET *o = checkoctet(v);
        setnumentry(v, itoq(*o));
    } else if (v->type == V_ADDRESS) {
        VALUE *src = checkaddr(v);
        if (src == target)
            return 1;
        if (src->subtype & V_NOASSIGNFROM)
            return 2;
        copyvalue(src, v);
    }
    return 0;
}

// ---- ASSIGN and its kin

static void assignaddress(VALUE *var, VALUE *val) {
    VALUE *t = checkaddr(var);
    uint16_t prot = t->subtype;
    if (prot & V_NOASSIGNTO) {
        freevalue(stackptr--);
        seterrorentry(var, E_ASSIGNTO);
        return;
    }
    if (t->type == V_OBJECT) {
        VALUE r = objcall(OBJ_ASSIGN, t, readentry(val), nullptr);
        freevalue(&r);
        freevalue(stackptr--);
        addrepoch++;   // the routine wrote into the object
        return;
    }
    switch (newvalue(val, t)) {
    case 1:
        stackptr--;
        return;
    case 2:
        stackptr--;
        seterrorentry(var, E_ASSIGNFROM);
        return;
    }
    if (prot & V_NOCHANGE) {
        if (comparevalue(val, t)) {
            freevalue(stackptr--);
            seterrorentry(var, E_ASSIGNCHANGE);
            return;
        }
        // The comparison may have run script code: look again before writing.
        t = checkaddr(var);
    }
    if ((prot & V_NOTYPECHANGE) && val->type != t->type) {
        freevalue(stackptr--);
        seterrorentry(var, E_ASSIGNTYPE);
        return;
    }
    if ((prot & V_NOERRORVALUE) && val->type < 0) {
        stackptr--;
        seterrorentry(var, E_ASSIGNERROR);
        return;
    }
    VALUE n = *val;
    stackptr--;
    int16_t old = t->type;
    freevalue(t);
    *t = n;
    t->subtype = (uint16_t)(n.subtype | prot);
    releasing(old);
}

static void assignoctet(VALUE *var, VALUE *val) {
    OCTET *o = checkoctet(var);
    if (var->subtype & V_NOCOPYTO) {
        freevalue(stackptr--);
        seterrorentry(var, E_OCTETNOCOPYTO);
        return;
    }
    VALUE *src = readentry(val);
    if ((src->subtype & V_NOCOPYFROM) || src->type < 0) {
        freevalue(stackptr--);
        seterrorentry(var, E_OCTETNOCOPYFROM);
        return;
    }
    OCTET c = *o;
    copy2octet(src, &c);
    freevalue(stackptr--);
    o = checkoctet(var);
    if ((var->subtype & V_NOCHANGE) && c != *o) {
        seterrorentry(var, E_OCTETNOCHANGE);
        return;
    }
    *writableoctet(var) = c;
}

void o_assign(FUNCDEF *) {
    VALUE *var = stackptr - 1, *val = stackptr;
    switch (var->type) {
    case V_ADDRESS:
        assignaddress(var, val);
        return;
    case V_OCTET:
        assignoctet(var, val);
        return;
    }
    freevalue(stackptr--);
    freevalue(var);   // a value there would be lost under the error value
    seterrorentry(var, E_ASSIGNNONVAR);
}

void o_assignpop(FUNCDEF *fp) {
    o_assign(fp);
    stackptr--;
}

void o_assignback(FUNCDEF *fp) {
    VALUE a = stackptr[-1];
    TRAIL ta = *trailof(stackptr - 1);
    stackptr[-1] = stackptr[0];
    movetrail(stackptr - 1, stackptr);
    stackptr[0] = a;
    *trailof(stackptr) = ta;
    o_assign(fp);
}

// ---- strings extended in place
//
// s = s + t (or s += t, or the same with -) builds its result by extending s's own
// text when nothing else can see that text: the string's holders are the left
// operand and the variable the assignment that follows stores into, or the left
// operand alone (a result of the same statement). The variable takes the result at
// once, the left operand gives way to its address, and the assignment then finds
// nothing to change, so no state exists in which the variable holds the old string
// extended. Records are taken and given back in the order the plain path uses.

// Whether an octet entry on the stack lies in [lo, hi): true also when there are
// more than budget entries to look at.
static bool stackoctetsin(const char *lo, const char *hi, long budget) {
    if (stackptr - valuestack > budget)
        return true;
    for (VALUE *e = valuestack + 1; e <= stackptr; e++)
        if (e->type == V_OCTET && (const char *)e->v_octet >= lo && (const char *)e->v_octet < hi)
            return true;
    return false;
}

// The variable the assignment after the running opcode stores into, when it holds
// s and stores whatever it is given; else null.
static VALUE *assignedholder(FUNCDEF *fp, STRING *s) {
    if (fp == nullptr || oppc + 1 >= fp->opcodecount || stackptr - valuestack < 3)
        return nullptr;
    int64_t next = fp->code[oppc + 1];
    VALUE *var = stackptr - 2;
    if ((next != OP_ASSIGN && next != OP_ASSIGNPOP) || var->type != V_ADDRESS ||
        !trailfresh(var, var->v_addr))
        return nullptr;
    VALUE *t = var->v_addr;
    if (t->type != V_STRING || t->v_str != s || (t->subtype & (V_NOASSIGNTO | V_NOCHANGE)))
        return nullptr;
    return t;
}

bool extendstring(FUNCDEF *fp, bool rev) {
    VALUE *left = stackptr - 1;
    // the left operand was pushed before the right-hand side ran: checked reads
    VALUE *x = operand(left), *y = operand(stackptr);
    if (x->type != V_STRING || y->type != V_STRING)
        return false;
    STRING *s = x->v_str;
    if (s->len == 0 || s == &_nullstring_ || s->next == strconstmark)
        return false;
    VALUE *holder = nullptr;
    if (left->type != V_STRING || s->links != 1) {
        // the holders: the variable, and the left operand when it is a value
        holder = assignedholder(fp, s);
        if (holder == nullptr || (left->type != V_STRING && left->v_addr != holder) ||
            s->links != (left->type == V_STRING ? 2 : 1))
            return false;
    }
    // Octet addresses into the text would outlive the plain path's release of it.
    // Looking for them costs no more than the copy this saves.
    const char *lo = s->text, *hi = s->text + s->len;
    if (stackoctetsin(lo, hi, s->len) || ptroctetsin(lo, hi, s->len))
        return false;
    STRING *r = stringextend(s, y->v_str, rev);
    if (r == nullptr)
        return false;
    VALUE res;
    res.subtype = 0;
    if (holder == nullptr) {
        res.type = V_STRING;
        res.v_str = r;
        replacepairvalue(&res);
        return true;
    }
    VALUE *var = stackptr - 2;
    res = *var;
    replacepairvalue(&res);
    movetrail(stackptr, var);
    holder->v_str = r;
    sfree(s);
    // as the assignment's release of the old string would; the variable stays live
    addrepoch++;
    TRAIL *t = trailof(var);
    if (t->addr == var->v_addr) {
        t->epoch = addrepoch;
        trailof(stackptr)->epoch = addrepoch;
    }
    return true;
}

// ---- SWAP

void o_swap(FUNCDEF *) {
    VALUE *a = stackptr - 1, *b = stackptr;
    int err = 0;
    if (a->type == V_ADDRESS && b->type == V_ADDRESS) {
        VALUE *x = checkaddr(a), *y = checkaddr(b);
        if (x != y && ((x->subtype | y->subtype) & (V_NOASSIGNTO | V_NOASSIGNFROM))) {
            err = E_SWAPVALUE;
        } else {
            VALUE t = *x;
            *x = *y;
            *y = t;
            if (holdsstorage(x->type) || holdsstorage(y->type))
                addrepoch++;   // storage moved to other variables
        }
    } else if (a->type == V_OCTET && b->type == V_OCTET) {
        OCTET *x = checkoctet(a), *y = checkoctet(b);
        if (x != y && ((a->subtype | b->subtype) & (V_NOCOPYTO | V_NOCOPYFROM))) {
            err = E_SWAPOCTET;
        } else if (x != y) {
            OCTET cx = *x, cy = *y;
            // When the first's text is shared it is copied for its holder; the second,
            // in the same text, moves into the copy with it.
            TRAIL *ta = trailof(a);
            STRING *before = nullptr;
            if (ta->addr == x && ta->depth > 0 && ta->step[ta->depth - 1].type == V_STRING)
                before = (STRING *)ta->step[ta->depth - 1].rec;
            const char *oldtext = before ? before->text : nullptr;
            long oldlen = before ? before->len : 0;
            OCTET *nx = writableoctet(a);
            if (nx != x && oldtext != nullptr && (const char *)y >= oldtext &&
                (const char *)y < oldtext + oldlen) {
                b->v_octet = nx + (y - x);
                movetrail(b, a);
                trailof(b)->addr = b->v_octet;
            }
            *nx = cy;
            *writableoctet(b) = cx;
        }
    } else {
        err = E_SWAPOTHER;
    }
    freevalue(stackptr--);
    freevalue(stackptr);
    if (err)
        seterrorentry(stackptr, err);
}

// ---- increments

// err is the first of the opcode's three numbers: octet, not a variable, protected.
static void prestep(int step, int err) {
    VALUE *e = stackptr;
    if (e->type == V_ADDRESS) {
        VALUE *t = checkaddr(e);
        if (t->subtype & (V_NOASSIGNTO | V_NOCHANGE)) {
            seterrorentry(e, err + 2);
            return;
        }
        // The new value waits on the stack: the look after the routine may fail.
        VALUE *r = pushentry();
        if (step > 0)
            incvalue(t, r);
        else
            decvalue(t, r);
        t = checkaddr(e);   // an object routine may have run
        int16_t old = t->type;
        freevalue(t);
        *t = *stackptr--;
        releasing(old);
        return;
    }
    if (e->type == V_OCTET) {
        checkoctet(e);
        if (e->subtype & (V_NOCOPYTO | V_NOCHANGE)) {
            seterrorentry(e, err);
            return;
        }
        OCTET *o = writableoctet(e);
        *o = (OCTET)(*o + step);
        return;
    }
    freevalue(e);
    seterrorentry(e, err + 1);
}

static void poststep(int step, int err) {
    VALUE *lower = stackptr;
    VALUE *upper = pushslot();
    *upper = *lower;
    movetrail(upper, lower);
    lower->type = V_NULL;
    lower->subtype = 0;
    if (upper->type == V_ADDRESS) {
        VALUE *t = checkaddr(upper);
        if (t->subtype & (V_NOASSIGNTO | V_NOCHANGE)) {
            seterrorentry(lower, err + 2);
            return;
        }
        copyvalue(t, lower);
        VALUE *r = pushentry();   // as in prestep
        if (step > 0)
            incvalue(t, r);
        else
            decvalue(t, r);
        t = checkaddr(upper);
        int16_t old = t->type;
        freevalue(t);
        *t = *stackptr--;
        releasing(old);
        return;
    }
    if (upper->type == V_OCTET) {
        OCTET *o = checkoctet(upper);
        if (upper->subtype & (V_NOCOPYTO | V_NOCHANGE)) {
            seterrorentry(lower, err);
            upper->type = V_NULL;
            upper->subtype = 0;
            return;
        }
        setnumentry(lower, itoq(*o));
        o = writableoctet(upper);
        *o = (OCTET)(*o + step);
        return;
    }
    seterrorentry(lower, err + 1);
}

void o_preinc(FUNCDEF *) {
    prestep(1, E_PREINC);
}

void o_predec(FUNCDEF *) {
    prestep(-1, E_PREDEC);
}

void o_postinc(FUNCDEF *) {
    poststep(1, E_POSTINC);
}

void o_postdec(FUNCDEF *) {
    poststep(-1, E_POSTDEC);
}

// ---- initialisation

void o_initfill(FUNCDEF *) {
    VALUE *m = operand(stackptr - 1);
    if (m->type != V_MATRIX)
        math_error("Non-matrix argument for o_initfill");
    VALUE *src = readentry(stackptr);
    MATRIX *mp = m->v_mat;
    bool released = false;
    for (long i = 0; i < mp->size; i++) {
        VALUE c;
        copyvalue(src, &c);
        VALUE *el = &mp->table[i];
        released |= holdsstorage(el->type);
        freevalue(el);
        *el = c;
    }
    if (released)
        addrepoch++;
    freevalue(stackptr--);
}

// The octet at position k of the structure s for ELEMINIT, or null with *err set.
static OCTET *initoctet(VALUE *s, int64_t k, int *err) {
    if (s->type == V_STRING) {
        STRING *str = s->v_str;
        if (k < 0 || k >= str->len) {
            *err = E_INITPOS;
            return nullptr;
        }
        // Others share the text, or it is compiled code's: the structure gets its own.
        return (OCTET *)ownstring(s)->text + k;
    }
    BLOCK *b = s->type == V_NBLK ? s->v_nblock->blk : s->v_block;
    if (b == nullptr || b->data == nullptr) {
        *err = E_INITFREED;
        return nullptr;
    }
    if (k < 0 || k >= b->maxsize) {
        *err = E_INITPOS;
        return nullptr;
    }
    if (b->datalen <= k)
        b->datalen = (int)k + 1;
    return b->data + k;
}

// The element at position k of the structure s, or null with *err set.
static VALUE *initelement(VALUE *s, int64_t k, int *err) {
    VALUE *el = nullptr;
    switch (s->type) {
    case V_MATRIX:
        if (k >= 0 && k < s->v_mat->size)
            el = &s->v_mat->table[k];
        break;
    case V_LIST:
        if (k >= 0 && k < s->v_list->count)
            el = listfindex(s->v_list, (long)k);
        break;
    case V_OBJECT:
        if (k >= 0 && k < s->v_obj->actions->count)
            el = &s->v_obj->table[k];
        break;
    default:
        *err = E_INITTYPE;
        return nullptr;
    }
    if (el == nullptr)
        *err = E_INITPOS;
    return el;
}

static void initvalue(VALUE *structure, int64_t k, VALUE *val) {
    int err = 0;
    VALUE *s = operand(structure);
    VALUE *el = initelement(s, k, &err);
    if (el == nullptr)
        return (void)error_value(err);
    if (el->subtype & V_NOASSIGNTO)
        return (void)error_value(E_INITASSIGNTO);
    // Whatever the value designates is copied, protection bits and all (checked
    // below); the element itself changes nothing.
    if (val->type == V_ADDRESS) {
        VALUE *src = checkaddr(val);
        if (src == el)
            return;
        copyvalue(src, val);
    } else if (val->type == V_OCTET) {
        OCTET *o = checkoctet(val);
        setnumentry(val, itoq(*o));
    }
    uint64_t epoch = addrepoch;
    if ((el->subtype & V_NOCHANGE) && comparevalue(val, el))
        return (void)error_value(E_INITCHANGE);
    if (addrepoch != epoch) {
        // The comparison ran script code that released storage: find the element again.
        s = operand(structure);
        el = initelement(s, k, &err);
        if (el == nullptr)
            return (void)error_value(err);
    }
    if ((el->subtype & V_NOTYPECHANGE) && val->type != el->type)
        return (void)error_value(E_INITTYPECHANGE);
    if ((el->subtype & V_NOERRORVALUE) && val->type < 0)
        return (void)error_value(E_INITERRORVALUE);
    if (val->subtype & (V_NOASSIGNFROM | V_NOCOPYFROM))
        return (void)error_value(E_INITFROM);
    VALUE n = *val;
    val->type = V_NULL;
    n.subtype |= el->subtype;
    int16_t old = el->type;
    freevalue(el);
    *el = n;
    releasing(old);
}

// The value is always popped; the structure stays for the next position. Errors
// are counted, not stored.
void o_eleminit(FUNCDEF *, int64_t k) {
    VALUE *structure = stackptr - 1, *val = stackptr;
    VALUE *s = operand(structure);
    if (s->type < 0) {
        error_value(E_INITERROR);
    } else if (s->subtype & V_NOCOPYTO) {
        error_value(E_INITNOCOPYTO);
    } else if (s->type == V_STRING || s->type == V_OCTET_BLOCK || s->type == V_NBLK) {
        int err = 0;
        VALUE *src = readentry(val);
        OCTET c = 0;
        bool have = false;
        OCTET *o = initoctet(s, k, &err);
        if (o != nullptr) {
            c = *o;
            copy2octet(src, &c);
            have = true;
        }
        if (have)
            *o = c;
        else
            error_value(err);
    } else {
        initvalue(structure, k, val);
    }
    freevalue(stackptr--);
}

} // namespace velk
