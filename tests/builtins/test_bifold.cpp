// The folds with objects: the min, max and sum routines, ties that keep the earlier
// object, and routines that change or release the lists being folded (the walk
// holds each list, so nothing it reaches is freed, and a routine that leaves the
// lists alone sees the same results as one that is not there).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bitest.h"
#include "support/catch.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "values/list.h"
#include "values/object.h"

using namespace velk;
using namespace velktest;

namespace {

// ---- user functions run as C++: each is a function whose code is NOP and
// RETURN, and the engine's NOP hook calls the test's function with the values its
// arguments designate and pushes its result.

typedef std::function<VALUE(VALUE **args, int argc)> Function;
std::map<std::string, Function> functions;

void runfunction(FUNCDEF *fp, long argcount, VALUE *argv) {
    VALUE *args[4];
    long n = argcount < 4 ? argcount : 4;
    for (long i = 0; i < n; i++)
        args[i] = argv[i].type == V_ADDRESS ? argv[i].v_addr : &argv[i];
    VALUE r = functions.at(fp->name)(args, (int)n);
    *pushentry() = r;
}

struct Routines {
    void (*saved)(FUNCDEF *, long, VALUE *) = seam_nop;
    ConfCopy cc;
    int64_t savedmax = errmax;
    Routines() {
        seam_nop = runfunction;
        errmax = -1;
    }
    ~Routines() {
        for (auto &f : functions)
            if (definedfuncindex(f.first.c_str()) >= 0)
                undefinefunc(f.first.c_str());
        functions.clear();
        seam_nop = saved;
        errmax = savedmax;
    }
    void define(const std::string &name, Function f) {
        if (definedfuncindex(name.c_str()) < 0) {
            startfunction(name.c_str(), 0);
            emitop(OP_NOP);
            emitop(OP_RETURN);
            finishfunction();
        }
        functions[name] = f;
    }
};

long objtype(const char *name) {
    long idx[] = {addelement("label"), addelement("key")};
    EXPECT_EQ(defineobject(name, idx, 2), 0);
    return findobjtype(name);
}

// An object of type t labelled label whose key is key.
VALUE obj(long t, const char *label, const char *key) {
    VALUE v{};
    v.type = V_OBJECT;
    v.v_obj = objalloc(t);
    freevalue(&v.v_obj->table[0]);
    freevalue(&v.v_obj->table[1]);
    v.v_obj->table[0] = vstr(label);
    v.v_obj->table[1] = vnum(key);
    return v;
}

std::string label(const VALUE &v) {
    if (v.type != V_OBJECT)
        return "type " + std::to_string(v.type);
    return v.v_obj->table[0].v_str->text;
}

VALUE listof(std::vector<VALUE> vals) {
    LIST *l = listalloc();
    for (VALUE &v : vals)
        listappend(l, &v);
    VALUE r{};
    r.type = V_LIST;
    r.v_list = l;
    return r;
}

// The order of two objects by their keys.
VALUE bykey(VALUE **args, int) {
    VALUE r;
    relvalue(&args[0]->v_obj->table[1], &args[1]->v_obj->table[1], &r);
    return r;
}

// Objects ordered by their keys, with no min or max routine: each is its own
// candidate; equal keys keep the earlier object, over arguments and in lists.
TEST(BiFold, TiesKeepTheEarlierObject) {
    Routines r;
    long t = objtype("tie");
    r.define("tie_rel", bykey);
    Args a{obj(t, "a", "2"), obj(t, "b", "1"), obj(t, "c", "1"), obj(t, "d", "2")};
    VALUE m = call("min", a), x = call("max", a);
    EXPECT_EQ(label(m), "b");
    EXPECT_EQ(label(x), "a");
    freevalue(&m);
    freevalue(&x);
    Args l{listof({obj(t, "a", "2"), obj(t, "b", "1"), listof({obj(t, "c", "1"), obj(t, "d", "2")})})};
    m = call("min", l);
    x = call("max", l);
    EXPECT_EQ(label(m), "b");
    EXPECT_EQ(label(x), "a");
    freevalue(&m);
    freevalue(&x);
}

// The min, max and sum routines give the values folded; the sum routine's values
// are added with the rest.
TEST(BiFold, RoutinesGiveTheCandidates) {
    Routines r;
    long t = objtype("box");
    auto key = [](VALUE **args, int) {
        VALUE k;
        copyvalue(&args[0]->v_obj->table[1], &k);
        return k;
    };
    r.define("box_min", key);
    r.define("box_max", key);
    r.define("box_sum", key);
    Args a{obj(t, "a", "5"), vnum("3"), listof({obj(t, "b", "-1/2"), vnum("7"), listof({obj(t, "c", "9")})})};
    struct { const char *name, *value; } rows[] = {
        {"min", "-1/2"}, {"max", "9"}, {"sum", "47/2"},
    };
    for (auto &row : rows) {
        VALUE v = call(row.name, a);
        ASSERT_EQ(v.type, V_RATIONAL) << row.name;
        EXPECT_TRUE(qeq(v.v_num, row.value)) << row.name << " " << qstr(v.v_num);
        freevalue(&v);
    }
}

// The value an operand stands for: an object's key, or the operand itself.
VALUE keyof(VALUE *v) {
    VALUE k;
    copyvalue(v->type == V_OBJECT ? &v->v_obj->table[1] : v, &k);
    return k;
}

// Routines that release the list being folded, take elements from it or its
// nested list, or append to it, on their first call: the fold reads no freed
// element, ends at the count each list has when it gets there, and leaves no hold
// behind. The routines: min, max and sum give the key; square, add and inv
// compute on keys.
TEST(BiFold, RoutinesThatChangeTheList) {
    Routines r;
    long t = objtype("evil");
    static VALUE var;          // the variable the list lives in
    static int acts;
    static std::string how;
    static auto actonce = [] {
        if (acts++ > 0)
            return;
        if (how == "assign") {
            freevalue(&var);   // var = 0: the list goes while the fold holds it
            var = vnum("0");
        } else if (how == "pop") {
            LIST *l = var.v_list;
            while (l->count > 0) {   // empty it, nested list and all
                VALUE v;
                removelistfirst(l, &v);
                freevalue(&v);
            }
        } else if (how == "inner") {
            LIST *in = var.v_list->last->value.v_list;
            VALUE v;
            removelistlast(in, &v);
            freevalue(&v);
        } else if (how == "push") {
            VALUE v = vnum("100");
            listappend(var.v_list, &v);
        }
    };
    auto key = [](VALUE **args, int) {
        VALUE k = keyof(args[0]);
        actonce();
        return k;
    };
    for (const char *routine : {"evil_min", "evil_max", "evil_sum"})
        r.define(routine, key);
    r.define("evil_square", [](VALUE **args, int) {
        VALUE k = keyof(args[0]), s;
        squarevalue(&k, &s);
        freevalue(&k);
        actonce();
        return s;
    });
    r.define("evil_inv", [](VALUE **args, int) {
        VALUE k = keyof(args[0]), s;
        invertvalue(&k, &s);
        freevalue(&k);
        actonce();
        return s;
    });
    r.define("evil_add", [](VALUE **args, int) {
        VALUE a = keyof(args[0]), b = keyof(args[1]), s;
        addvalue(&a, &b, &s);
        freevalue(&a);
        freevalue(&b);
        actonce();
        return s;
    });
    // The list is list(evil 5, 1, list(evil 2, 3)); poly takes it as coefficients
    // in x = 10 with the nested list a polynomial in y = 2. The first routine to run
    // acts: for avg and poly an add, for hmean an inv, for ssq a square. avg and
    // hmean count the elements (4) before they sum.
    struct { const char *how, *name, *value; } rows[] = {
        {"assign", "min", "1"}, {"assign", "max", "5"}, {"assign", "sum", "11"},
        {"assign", "ssq", "39"}, {"assign", "avg", "11/4"}, {"assign", "hmean", "120/61"},
        {"assign", "poly", "815"},
        {"pop", "min", "5"}, {"pop", "max", "5"}, {"pop", "sum", "5"}, {"pop", "ssq", "25"},
        {"pop", "avg", "3/2"}, {"pop", "hmean", "20"}, {"pop", "poly", "8"},
        {"inner", "min", "1"}, {"inner", "max", "5"}, {"inner", "sum", "8"},
        {"inner", "ssq", "30"}, {"inner", "avg", "2"}, {"inner", "hmean", "40/17"},
        {"inner", "poly", "815"},
        {"push", "min", "1"}, {"push", "max", "100"}, {"push", "sum", "111"},
        {"push", "ssq", "10039"}, {"push", "avg", "111/4"}, {"push", "hmean", "1200/613"},
        {"push", "poly", "815"},
        {"none", "min", "1"}, {"none", "max", "5"}, {"none", "sum", "11"}, {"none", "ssq", "39"},
        {"none", "avg", "11/4"}, {"none", "hmean", "120/61"}, {"none", "poly", "815"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(std::string(row.how) + " " + row.name);
        how = row.how;
        acts = 0;
        var = listof({obj(t, "a", "5"), vnum("1"), listof({obj(t, "b", "2"), vnum("3")})});
        LIST *l = var.v_list;
        // the dispatcher hands the handler the variable itself
        VALUE args[3] = {vaddr(&var), vnum("10"), vnum("2")};
        bool poly = strcmp(row.name, "poly") == 0;
        VALUE v = callbuiltin(findbuiltin(row.name), poly ? 3 : 1, poly ? &args[2] : &args[0]);
        ASSERT_EQ(v.type, V_RATIONAL);
        EXPECT_TRUE(qeq(v.v_num, row.value)) << qstr(v.v_num);
        EXPECT_EQ(acts > 0, true);
        freevalue(&v);
        if (how != "assign") {
            EXPECT_EQ(l->holds, 0);
            EXPECT_EQ(l->morgue, nullptr);
        }
        freevalue(&var);
        freevalue(&args[1]);
        freevalue(&args[2]);
    }
}

} // namespace
