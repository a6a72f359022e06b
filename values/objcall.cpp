// Object routines: the routine table, objcall (the user function named after the
// type and the routine, looked up once per type and routine, or the routine's
// built-in default) and the routine listing.
#include "values/object.h"
#include "engine/engine.h"

#include <cstdio>
#include <cstring>

namespace velk {

// ORDER OBJ
constexpr OBJFUNC objfuncs[OBJ_ROUTINES + 1] = {
    {"print", 1, OBJRES_NONE, OBJDEF_PRINT, "print value, default prints elements"},
    {"one", 1, OBJRES_ANY, OBJDEF_ONE, "multiplicative identity, default is 1"},
    {"test", 1, OBJRES_INT, OBJDEF_TEST,
     "logical test (false,true => 0,1), default tests elements"},
    {"add", 2, OBJRES_ANY, OBJDEF_UNDEFINED, nullptr},
    {"sub", 2, OBJRES_ANY, OBJDEF_UNDEFINED, nullptr},
    {"neg", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "negative"},
    {"mul", 2, OBJRES_ANY, OBJDEF_UNDEFINED, nullptr},
    {"div", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "non-integral division"},
    {"inv", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "multiplicative inverse"},
    {"abs", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "absolute value within given error"},
    {"norm", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "square of absolute value"},
    {"conj", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "conjugate"},
    {"pow", 2, OBJRES_ANY, OBJDEF_POW, "integer power, default does multiply, square, inverse"},
    {"sgn", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "sign of value (-1, 0, 1)"},
    {"cmp", 2, OBJRES_INT, OBJDEF_CMP,
     "equality (equal,nonequal => 0,1), default tests elements"},
    {"rel", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "relative order, positive for >, etc."},
    {"quo", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "integer quotient"},
    {"mod", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "remainder of division"},
    {"int", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "integer part"},
    {"frac", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "fractional part"},
    {"inc", 1, OBJRES_ANY, OBJDEF_INC, "increment, default adds 1"},
    {"dec", 1, OBJRES_ANY, OBJDEF_DEC, "decrement, default subtracts 1"},
    {"square", 1, OBJRES_ANY, OBJDEF_SQUARE, "default multiplies by itself"},
    {"scale", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "multiply by power of 2"},
    {"shift", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "shift left by n bits (right if negative)"},
    {"round", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "round to given number of decimal places"},
    {"bround", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "round to given number of binary places"},
    {"root", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "root of value within given error"},
    {"sqrt", 3, OBJRES_ANY, OBJDEF_UNDEFINED, "square root within given error"},
    {"or", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "bitwise or"},
    {"and", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "bitwise and"},
    {"not", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "logical not"},
    {"fact", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "factorial or postfix !"},
    {"min", 1, OBJRES_ANY, OBJDEF_COPY, "value for min(...)"},
    {"max", 1, OBJRES_ANY, OBJDEF_COPY, "value for max(...)"},
    {"sum", 1, OBJRES_ANY, OBJDEF_COPY, "value for sum(...)"},
    {"assign", 2, OBJRES_NONE, OBJDEF_ASSIGN, "assign, defaults to a = b"},
    {"xor", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "value for binary ~"},
    {"comp", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "value for unary ~"},
    {"content", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "unary hash op"},
    {"hashop", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "binary hash op"},
    {"backslash", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "unary backslash op"},
    {"setminus", 2, OBJRES_ANY, OBJDEF_UNDEFINED, "binary backslash op"},
    {"plus", 1, OBJRES_ANY, OBJDEF_UNDEFINED, "unary + op"},
    {nullptr, 0, 0, 0, nullptr},
};

static_assert(sizeof(objfuncs) / sizeof(objfuncs[0]) == OBJ_ROUTINES + 1);
static_assert(OBJ_ROUTINES == 44);
static_assert(objfuncs[OBJ_PRINT].dflt == OBJDEF_PRINT && objfuncs[OBJ_POW].dflt == OBJDEF_POW);
static_assert(objfuncs[OBJ_CMP].result == OBJRES_INT && objfuncs[OBJ_ASSIGN].args == 2);
static_assert(objfuncs[OBJ_PLUS].name[0] == 'p' && objfuncs[OBJ_ROUTINES].name == nullptr);

namespace {

VALUE nullvalue(void) {
    VALUE v;
    v.type = V_NULL;
    v.subtype = 0;
    v.v_int = 0;
    return v;
}

VALUE intresult(long n) {
    VALUE v = nullvalue();
    v.type = V_INT;
    v.v_int = n;
    return v;
}

constexpr size_t NAMEBUF = 258;

// The routine's function name: the type's name, "_", the routine's name.
void routinename(const OBJECTACTIONS *oap, int action, char *buf) {
    const char *type = objtypename(oap->index);
    if (*type == '\0')
        math_error("namestr returned NULL!!!");
    const char *routine = objfuncs[action].name;
    size_t tl = strlen(type), rl = strlen(routine);
    if (tl > 255 - rl)
        math_error("namestr returned a strong too long!!!");
    memcpy(buf, type, tl);
    buf[tl] = '_';
    memcpy(buf + tl + 1, routine, rl + 1);
}

// The routine's user function, or null. The function index is looked up once per
// type and routine: a function defined later gets that same index.
FUNCDEF *routinefunc(OBJECTACTIONS *oap, int action) {
    if (oap->indices[action] < 0) {
        char name[NAMEBUF];
        routinename(oap, action, name);
        oap->indices[action] = funcindex(name);
    }
    return funcbyindex(oap->indices[action]);
}

// Runs the user function with the routine's arguments pushed as addresses of the
// operands (with the trails of the operator's entries), through the checked push. A stopped run leaves no result to take: its
// arguments are popped and null handed back, which ends the caller's walk.
VALUE runroutine(FUNCDEF *fp, int action, VALUE *v1, VALUE *v2, VALUE *v3) {
    const OBJFUNC &f = objfuncs[action];
    VALUE *ops[3] = {v1, v2, v3};
    for (int i = 0; i < f.args; i++) {
        if (ops[i] != nullptr)
            pushcallarg(ops[i]);
        else
            pushentry();   // a missing operand is passed as a null value
    }
    if (!execnested(fp, (unsigned long)f.args, true)) {
        for (int i = 0; i < f.args; i++)
            freevalue(stackptr--);
        return nullvalue();
    }
    VALUE r = *stackptr--;
    switch (f.result) {
    case OBJRES_ANY:
        return r;
    case OBJRES_NONE:
        freevalue(&r);
        return nullvalue();
    case OBJRES_INT: {
        if (r.type != V_RATIONAL || !qisint(r.v_num)) {
            freevalue(&r);
            math_error("Integer return value required");
        }
        long n = qtoi(r.v_num);
        freevalue(&r);
        return intresult(n);
    }
    default:
        freevalue(&r);
        math_error("Bad object return");
    }
}

// ---- defaults

// Walks over an object's elements run script code (print, cmp and test routines of
// the elements), which may release the object: it is held until the walk ends.
void printobject(OBJECT *op) {
    keep_hold(V_OBJECT, op);
    math_fmt("obj %s {", objtypename(op->actions->index));
    bool stopped = false;
    for (long i = 0; i < op->actions->count; i++) {
        if (i > 0)
            math_str(", ");
        printvalue(&op->table[i], PRINT_BRIEF | PRINT_QUOTED);
        if ((stopped = execstopping()))
            break;
    }
    if (!stopped)
        math_chr('}');
    keep_end();
}

// The elements from the last to the first, o1's against o2's (comparevalue) or,
// without o2, o1's alone (testvalue): 1 at the first that differs or is true, else
// 0; null when a stop ended the walk.
VALUE anyelement(OBJECT *o1, OBJECT *o2) {
    keep_hold(V_OBJECT, o1);
    if (o2 != nullptr)
        keep_hold(V_OBJECT, o2);
    VALUE r = intresult(0);
    for (long i = o1->actions->count - 1; i >= 0; i--) {
        int hit = o2 != nullptr ? comparevalue(&o1->table[i], &o2->table[i])
                                : testvalue(&o1->table[i]);
        if (execstopping()) {
            r = nullvalue();
            break;
        }
        if (hit) {
            r = intresult(1);
            break;
        }
    }
    if (o2 != nullptr)
        keep_end();
    keep_end();
    return r;
}

VALUE compareobjects(VALUE *v1, VALUE *v2) {
    if (v1 == nullptr || v2 == nullptr || v1->type != v2->type ||
        v1->v_obj->actions != v2->v_obj->actions)
        return intresult(1);
    return anyelement(v1->v_obj, v2->v_obj);
}

// Intermediate values of the defaults live on the value stack, where the user
// routines they are passed to may assign to them and where the reset after a
// fatal error frees them.
VALUE *pushvalue(VALUE v) {
    VALUE *e = pushentry();
    *e = v;
    return e;
}

VALUE popvalue(void) {
    return *stackptr--;
}

// p = routine(p, operand), the replaced p released.
void step(VALUE *p, int action, VALUE *operand) {
    VALUE r = objcall(action, p, operand, nullptr);
    freevalue(p);
    *p = r;
}

VALUE powobject(VALUE *x, VALUE *y) {
    if (y == nullptr || y->type != V_RATIONAL)
        math_error("Non-real power");
    if (!qisint(y->v_num))
        math_error("Raising object to non-integral power");
    ZVALUE z = y->v_num->num;
    if (z.len != 1 || z.digits[0] >= 0x80000000U)
        math_error("Raising object to very large power");
    long e = z.sign ? -(long)z.digits[0] : (long)z.digits[0];
    switch (e) {
    case 0:
        return objcall(OBJ_ONE, x, nullptr, nullptr);
    case 1: {
        VALUE r = nullvalue();
        r.v_obj = objcopy(x->v_obj);
        r.type = V_OBJECT;
        return r;
    }
    case 2:
        return objcall(OBJ_SQUARE, x, nullptr, nullptr);
    case -1:
        return objcall(OBJ_INV, x, nullptr, nullptr);
    }
    unsigned long a = (unsigned long)(e < 0 ? -e : e);
    int t = 63 - __builtin_clzl(a);
    // x is read again after routines ran, which may release it (delete the element
    // it is): a copy serves every step.
    x = keep_copy(x);
    // The entry first: a full stack is refused before the square exists.
    VALUE *p = pushvalue(nullvalue());
    *p = objcall(OBJ_SQUARE, x, nullptr, nullptr);
    if (!execstopping() && (a >> (t - 1) & 1))
        step(p, OBJ_MUL, x);
    for (int bit = t - 2; bit >= 0 && !execstopping(); bit--) {
        step(p, OBJ_SQUARE, nullptr);
        if (!execstopping() && (a >> bit & 1))
            step(p, OBJ_MUL, x);
    }
    if (e < 0 && !execstopping())
        step(p, OBJ_INV, nullptr);
    VALUE r = popvalue();
    keep_end();
    if (execstopping()) {
        freevalue(&r);
        return nullvalue();
    }
    return r;
}

// x + 1 or x - 1 through the object's own add or sub.
VALUE addone(VALUE *x, int action) {
    VALUE one = nullvalue();
    one.type = V_RATIONAL;
    one.v_num = qretain(&_qone_);
    VALUE *e = pushvalue(one);
    VALUE r = objcall(action, x, e, nullptr);
    one = popvalue();
    freevalue(&one);
    return r;
}

void assignobject(VALUE *x, VALUE *y) {
    VALUE c;
    copyvalue(y, &c);
    c.subtype |= x->subtype;
    freevalue(x);
    *x = c;
}

} // namespace

VALUE objcall(int action, VALUE *v1, VALUE *v2, VALUE *v3) {
    if (action < 0 || action >= OBJ_ROUTINES)
        math_error("Illegal action for object call");
    OBJECT *op;
    if (v1 != nullptr && v1->type == V_OBJECT)
        op = v1->v_obj;
    else if (v2 != nullptr && v2->type == V_OBJECT)
        op = v2->v_obj;
    else
        math_error("Object routine called with non-object");
    // While a stop unwinds no routine runs, not even a default: the walk ends.
    if (execstopping())
        return nullvalue();
    OBJECTACTIONS *oap = op->actions;
    if (FUNCDEF *fp = routinefunc(oap, action))
        return runroutine(fp, action, v1, v2, v3);
    switch (objfuncs[action].dflt) {
    case OBJDEF_PRINT:
        printobject(op);
        return nullvalue();
    case OBJDEF_CMP:
        return compareobjects(v1, v2);
    case OBJDEF_TEST:
        return anyelement(op, nullptr);
    case OBJDEF_POW:
        return powobject(v1, v2);
    case OBJDEF_ONE: {
        VALUE r = nullvalue();
        r.type = V_RATIONAL;
        r.v_num = qretain(&_qone_);
        return r;
    }
    case OBJDEF_INC:
        return addone(v1, OBJ_ADD);
    case OBJDEF_DEC:
        return addone(v1, OBJ_SUB);
    case OBJDEF_SQUARE:
        return objcall(OBJ_MUL, v1, v1, nullptr);
    case OBJDEF_COPY: {
        VALUE r;
        copyvalue(v1, &r);
        return r;
    }
    case OBJDEF_ASSIGN:
        assignobject(v1, v2);
        return nullvalue();
    default: {
        char name[NAMEBUF];
        routinename(oap, action, name);
        math_error("Function \"%s\" is undefined", name);
    }
    }
}

void showobjfuncs(void) {
    printf("\nThe following object routines are definable.\n");
    printf("Note: xx represents the actual object type name.\n\n");
    printf("Name\tArgs\tComments\n");
    for (const OBJFUNC *f = objfuncs; f->name != nullptr; f++)
        printf("xx_%-8s %d\t%s\n", f->name, f->args, f->comment ? f->comment : "");
    printf("\n");
}

} // namespace velk
