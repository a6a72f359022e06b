// Objects: declarations and the registry, element positions, records, the routine
// call (user functions through the interpreter, integer results, stops, the checked
// push) and every default routine, walks whose script code releases the object,
// and both listings byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/objreg.h"

using namespace velk;
using namespace velktest;

namespace {

// Flushing before the capture keeps output buffered by earlier code out of the result. Flushing
// again after fn runs pushes fn's own buffered output into the capture before it is read.
std::string stdoutof(const std::function<void()> &fn) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// This counts the entries above the base of the value stack, and gives 0 while the stack pointer
// is null. Tests compare it before and after a call to check that a routine pops every argument it
// pushed.
long depth() {
    return stackptr == nullptr ? 0 : (long)(stackptr - valuestack);
}

// Calls made to the stub routines, in order.
std::vector<std::string> calls;

// The text element 0 of an object holds (its label), or "?" for anything else.
std::string label(VALUE *v) {
    // Anything other than an object whose element 0 is a string gives "?". So label can be called
    // on numbers and plain strings in the call logs without reading v_obj.
    if (v->type != V_OBJECT || v->v_obj->table[0].type != V_STRING)
        return "?";
    return v->v_obj->table[0].v_str->text;
}

// A new object of type t labelled text.
VALUE labelled(long t, const std::string &text) {
    // Only element 0 is supplied. The stubs and expectations in the cases below identify each
    // object by that string alone.
    return vobj(t, {vstr(text.c_str())});
}

// For example, name("e", 12) gives "e12". The registry tests use it to make thousands of distinct
// type and element names.
std::string name(const char *prefix, long i) {
    return std::string(prefix).append(std::to_string(i));
}

// The number goes through its decimal text, so vint(-3) builds the value from the string "-3".
VALUE vint(long n) {
    return vnum(std::to_string(n).c_str());
}

// Every case starts with no types and no element names, as a process does.
class Objects : public ::testing::Test {
protected:
    // Fields are built before each case body runs, so the registry state that the class comment
    // promises is in place before any definition in the case.
    ObjReg reg;
};
using ObjectTypes = Objects;
using ObjectRecords = Objects;
using ObjectCall = Objects;
using ObjectDefaults = Objects;
using ObjectWalks = Objects;
using ObjectListings = Objects;

// ---- registry

TEST_F(ObjectTypes, DefinitionsAndRedefinitions) {
    EXPECT_EQ(findobjtype("point"), -1);   // before any type exists
    EXPECT_EQ(findelement("x"), -1);
    // The case expects the element indexes to come out in the order the names were added.
    long x = addelement("x"), y = addelement("y"), z = addelement("z");
    EXPECT_EQ(addelement("y"), y);   // one list of names for all types
    EXPECT_EQ(findelement("z"), z);
    // These three lists cover the same two names in the other order, a shorter prefix of a list,
    // and a longer list. Each is used to check whether a redefinition of "point" is accepted.
    long xy[] = {x, y}, yx[] = {y, x}, xyz[] = {x, y, z};
    // A result of 0 means the definition was accepted, whether it was new or identical to the
    // stored one. A result of 1 means it was refused. The index column is what findobjtype must
    // give afterwards.
    struct Case {
        const char *name;
        const long *elements;
        long count;
        int result;
        long index;   // the type's index afterwards
    } cases[] = {
        {"point", xy, 2, 0, 0},
        {"point", xy, 2, 0, 0},    // the same again is accepted
        {"point", yx, 2, 1, 0},    // order matters
        {"point", xy, 1, 1, 0},
        {"point", xyz, 3, 1, 0},
        {"point", nullptr, 0, 1, 0},
        {"line", xyz, 3, 0, 1},
        {"empty", nullptr, 0, 0, 2},
        {"empty", nullptr, 0, 0, 2},
        {"empty", xy, 1, 1, 2},
        {"Point", yx, 2, 0, 3},    // names are case-sensitive
    };
    // The refused redefinitions of "point" leave it at index 0. The new names then take 1, 2 and 3
    // in order of first definition: "line", "empty" and "Point".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defineobject(c.name, c.elements, c.count), c.result);
        EXPECT_EQ(findobjtype(c.name), c.index);
        EXPECT_STREQ(objtypename(c.index), c.name);
    }
    // A redefinition changed nothing.
    ASSERT_EQ(objtypes[0]->count, 2);
    // Only the first definition, {x, y}, is stored. The refused orders and lengths left no trace.
    EXPECT_EQ(objtypes[0]->elements[0], x);
    EXPECT_EQ(objtypes[0]->elements[1], y);
    EXPECT_EQ(objtypes[0]->index, 0);
    // No routine of the type has been called yet, so every routine slot still holds -1.
    for (long r = 0; r < OBJ_ROUTINES; r++)
        EXPECT_EQ(objtypes[0]->indices[r], -1);
    // Exactly four types exist here ("point", "line", "empty" and "Point"), so slot 4 is the first
    // empty one.
    EXPECT_EQ(objtypes[4], nullptr);   // past the last type
    EXPECT_EQ(findobjtype("x"), -1);
    EXPECT_EQ(findelement("point"), -1);
    // An index past the last type and a negative index both give the empty string rather than a
    // failure.
    EXPECT_STREQ(objtypename(4), "");
    EXPECT_STREQ(objtypename(-1), "");
}

// Many types and element names: each keeps its index through the table's growth,
// and the lookups agree with the numbering.
TEST_F(ObjectTypes, ManyTypesKeepTheirIndexes) {
    // With 5000 types and 5001 element names, the tables must grow well past their first size.
    // This case checks that no index moves when that happens.
    const long n = 5000;
    for (long i = 0; i < n; i++) {
        std::string e = name("e", i), t = name("t", i);
        // "shared" is added first when i is 0, so it takes index 1. After that, e0 is 0, e1 is 2,
        // e2 is 3, and in general ei is i+1. The assertion on the next line checks this numbering.
        long idx[] = {addelement(e.c_str()), addelement("shared")};
        ASSERT_EQ(idx[0], i == 0 ? 0 : i + 1);
        // Every type t_i lists its own element and then "shared". This puts "shared" at offset 1
        // in every type.
        ASSERT_EQ(defineobject(t.c_str(), idx, 2), 0);
    }
    // A step of 97 samples about 52 types spread across the whole range instead of checking all
    // 5000.
    for (long i = 0; i < n; i += 97) {
        std::string e = name("e", i), t = name("t", i);
        EXPECT_EQ(findobjtype(t.c_str()), i);
        EXPECT_EQ(objtypes[i]->index, i);
        EXPECT_EQ(findelement(e.c_str()), i == 0 ? 0 : i + 1);
        OBJECT *o = objalloc(i);
        // The shared name is looked up by name, and its offset is 1 in whichever type is sampled.
        EXPECT_EQ(objoffset(o, findelement("shared")), 1);
        objfree(o);
    }
    // The capacity must have grown to at least the number of types defined, and the slot just past
    // the last type must still be null.
    EXPECT_GE(maxobjtypes, n);
    EXPECT_EQ(objtypes[n], nullptr);
}

// The names' side indexes number as a scan of the names in order would.
TEST_F(ObjectTypes, LookupsAgreeWithAScan) {
    // A fixed seed makes the 3000 steps the same on every run, so a failure can be reproduced.
    std::mt19937 gen(19);
    std::vector<std::string> elements, types;
    // This is the reference model: the position of the first occurrence of n in the list, or -1 if
    // it is absent.
    auto scan = [](const std::vector<std::string> &v, const std::string &n) {
        for (size_t i = 0; i < v.size(); i++)
            if (v[i] == n)
                return (long)i;
        return -1L;
    };
    // Two prefixes and 400 numbers give at most 800 names. Over 3000 steps many names repeat,
    // which exercises both adding and finding names that already exist.
    for (int step = 0; step < 3000; step++) {
        std::string n = name(gen() % 2 ? "n" : "m", (long)(gen() % 400));
        switch (gen() % 4) {
        case 0:
            // The model only appends names it has not seen before. This mirrors addelement, which
            // must return the existing index for a duplicate.
            if (scan(elements, n) < 0)
                elements.push_back(n);
            ASSERT_EQ(addelement(n.c_str()), scan(elements, n));
            break;
        case 1:
            ASSERT_EQ(findelement(n.c_str()), scan(elements, n));
            break;
        case 2: {
            long e = (long)(gen() % 3);
            if (scan(types, n) < 0)
                types.push_back(n);
            // The result is ignored on purpose. A redefinition with a different element may be
            // refused, but the type's lookup must still give the index from its first definition.
            defineobject(n.c_str(), &e, 1);
            ASSERT_EQ(findobjtype(n.c_str()), scan(types, n));
            break;
        }
        case 3:
            ASSERT_EQ(findobjtype(n.c_str()), scan(types, n));
            break;
        }
    }
}

TEST_F(ObjectTypes, Offsets) {
    long a = addelement("a"), b = addelement("b"), c = addelement("c");
    // Element a appears twice in type t. This shows which of its two positions objoffset reports.
    long aba[] = {a, b, a};
    defineobject("t", aba, 3);
    defineobject("u", &c, 1);
    OBJECT *o = objalloc(findobjtype("t"));
    struct Case {
        long element;
        long offset;
    } cases[] = {
        {a, 2},     // searched from the last element down
        {b, 1},
        {c, -1},    // an element of another type
        {99, -1},   // no such element name at all
        {-1, -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(objoffset(o, k.element), k.offset) << k.element;
    objfree(o);
}

// ---- records

TEST_F(ObjectRecords, ANewObjectHoldsZeros) {
    // Six element names are made so that two types can share a prefix of them.
    const char *names[] = {"a", "b", "c", "d", "e", "f"};
    long idx[6];
    for (int i = 0; i < 6; i++)
        idx[i] = addelement(names[i]);
    // "six" becomes type 0 with all six elements, and "two" becomes type 1 with only a and b.
    defineobject("six", idx, 6);
    defineobject("two", idx, 2);
    for (long t : {0L, 1L}) {
        long count = t == 0 ? 6 : 2;
        // Each element of a new object takes one link on the shared zero. So after the allocation
        // the count must have risen by exactly the number of elements: 6, then 2.
        long links = _qzero_.links;
        OBJECT *o = objalloc(t);
        EXPECT_EQ(o->actions, objtypes[t]);
        for (long i = 0; i < count; i++) {
            EXPECT_EQ(o->table[i].type, V_RATIONAL);
            EXPECT_EQ(o->table[i].subtype, 0);
            EXPECT_EQ(o->table[i].v_num, &_qzero_);
        }
        EXPECT_EQ(_qzero_.links, links + count);
        // The bare record is wrapped in a value so that the value-layer functions, which expect a
        // VALUE, can be run on it.
        VALUE v = vnull();
        v.type = V_OBJECT;
        v.v_obj = o;
        EXPECT_EQ(elm_count(&v), count);
        EXPECT_EQ(lsizeof(&v), 0);
        // Freeing the object must give back every link its zero elements took.
        freevalue(&v);
        EXPECT_EQ(_qzero_.links, links);
    }
}

TEST_F(ObjectRecords, AllocationRefusals) {
    long a = addelement("a");
    defineobject("one", &a, 1);
    // The rows show that indexes 0 to 15 are accepted as in range, and that 1 to 15 are refused
    // here only because no such type exists. A negative index, 16, and 2^40 are refused as bad
    // indexes.
    struct Case {
        long index;
        const char *message;
    } cases[] = {
        {-1, "Allocating bad object index"},
        {1, "Object type not defined"},
        {15, "Object type not defined"},
        {16, "Allocating bad object index"},
        {1L << 40, "Allocating bad object index"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fatal([&] { objalloc(c.index); }), c.message) << c.index;
}

TEST_F(ObjectRecords, CopiesAreDeepAndFreedWhole) {
    ConfCopy cc;
    // This is a four-element type used to hold a number, a string, a list and a nested object in
    // turn.
    long t = tobjtype("rec", {"n", "s", "l", "o"});
    Live before = live();
    // Only element 0 of the inner object is set. Its other three elements stay zero, which is why
    // they print as 7,0,0,0.
    VALUE inner = vobj(t, {vint(7)});
    VALUE v = vobj(t, {vnum("1/3"), vstr("text"), vlist({vint(1), vint(2)}), inner});
    VALUE c = vnull();
    copyvalue(&v, &c);
    ASSERT_EQ(c.type, V_OBJECT);
    OBJECT *o = v.v_obj, *k = c.v_obj;
    EXPECT_NE(k, o);
    EXPECT_EQ(k->actions, o->actions);
    // The number and the string in the copy point at the same records as the original. The list
    // and the nested object are new records, as the next two checks show.
    EXPECT_EQ(k->table[0].v_num, o->table[0].v_num);   // shared by reference
    EXPECT_EQ(k->table[1].v_str, o->table[1].v_str);
    EXPECT_NE(k->table[2].v_list, o->table[2].v_list);   // owned, copied
    EXPECT_NE(k->table[3].v_obj, o->table[3].v_obj);
    // A result of 0 means the copy compares equal to the original.
    EXPECT_EQ(comparevalue(&v, &c), 0);
    EXPECT_EQ(estr(&c), "obj rec={1/3,\"text\",list(1,2),obj rec={7,0,0,0}}");
    // Freeing the original must not disturb the copy. The copy's list and nested object are its
    // own, and it holds its own references to the shared number and string.
    freevalue(&v);
    EXPECT_EQ(estr(&c), "obj rec={1/3,\"text\",list(1,2),obj rec={7,0,0,0}}");
    freevalue(&c);
    // After both values are freed, every count returns to the snapshot. This includes the inner
    // object and the list in both trees.
    EXPECT_EQ(live(), before);
}

// A fatal error while an element is copied leaves the part-made copy to the reset,
// which releases what it holds (the sanitizer build sees the list copy freed).
TEST_F(ObjectRecords, AFailedCopyIsReleasedByTheReset) {
    long t = tobjtype("bad", {"a", "b", "c"});
    VALUE bad = vnull();
    // The type number is chosen so that the copy fails on this element with the message below.
    bad.type = 22;
    // The list and the string come before the bad element. The string's link count below shows
    // they were already copied when the failure happened.
    VALUE v = vobj(t, {vlist({vint(1)}), vstr("s"), bad});
    STRING *s = v.v_obj->table[1].v_str;
    VALUE d = vnull();
    EXPECT_EQ(fatal([&] { copyvalue(&v, &d); }), "Copying unknown value type");
    // The destination was never written, so it stays null. Only the reset can reach the part-made
    // copy.
    EXPECT_EQ(d.type, V_NULL);
    EXPECT_EQ(s->links, 2);   // the part-made copy holds the string
    nest_reset();
    EXPECT_EQ(s->links, 1);
    // The bad element is replaced by null before the free, so freevalue never meets the unknown
    // type.
    v.v_obj->table[2] = vnull();
    freevalue(&v);
}

// ---- objcall: the user function

TEST_F(ObjectCall, RoutinesRunTheUserFunctionWithAddresses) {
    StandIns s;
    calls.clear();
    // Routines are looked up as the type's name, "_", and the routine's name, so the add routine
    // of type "pt" is "pt_add".
    long t = tobjtype("pt", {"x"});
    // The routine receives the addresses of the caller's values. Writing to args[1] therefore
    // changes n, which the check on show(&n) confirms.
    s.functions["pt_add"] = [](VALUE **args, int argc) {
        EXPECT_EQ(argc, 2);
        calls.push_back(label(args[0]) + "+" + show(args[1]));
        // The old value is freed first so that overwriting it does not leak it.
        freevalue(args[1]);   // the routine may change its arguments
        *args[1] = vint(42);
        return vstr("sum");
    };
    s.functions["pt_quo"] = [](VALUE **args, int argc) {
        EXPECT_EQ(argc, 3);
        calls.push_back(show(args[0]) + "/" + label(args[1]) + "," + show(args[2]));
        return vint(3);
    };
    VALUE p = labelled(t, "p"), n = vint(5);
    long before = depth();
    // The first operand is an object, so its type picks pt_add.
    VALUE r = objcall(OBJ_ADD, &p, &n, nullptr);
    EXPECT_EQ(show(&r), "type 5 \"sum\"");
    EXPECT_EQ(show(&n), "type 2 42");
    // With a number first, the second operand's type selects the routine; a third
    // operand the routine takes but the caller has not is passed as null.
    VALUE q = objcall(OBJ_QUO, &n, &p, nullptr);
    EXPECT_EQ(show(&q), "type 2 3");
    // The second entry shows n already holding 42 from the add, and the missing third operand
    // shown as a null value.
    EXPECT_EQ(calls, (std::vector<std::string>{"p+type 2 5", "type 2 42/p,type 0"}));
    // The call popped everything it pushed.
    EXPECT_EQ(depth(), before);
    // After a call, the type's routine slot holds the index of the function the call looked up.
    // Later calls use that index instead of looking the name up again.
    EXPECT_EQ(objtypes[t]->indices[OBJ_ADD], funcindex("pt_add"));
    for (VALUE *v : {&p, &n, &r, &q})
        freevalue(v);
}

// A right shift passes the negated count in a value of its own, which the routine
// may replace like any argument.
TEST_F(ObjectCall, ARightShiftReleasesTheCountAsTheRoutineLeftIt) {
    StandIns s;
    s.functions["sh_shift"] = [](VALUE **args, int) {
        calls.push_back(show(args[1]));
        freevalue(args[1]);
        *args[1] = vstr("replaced");
        return vint(9);
    };
    VALUE p = vobj(tobjtype("sh", {"x"}), {}), n = vint(3), r;
    Live before = live();
    calls.clear();
    // For a count of 3, the routine sees -3 in a value of its own. It frees that value and puts a
    // string in its place. The live check after r is freed shows the string was released, and that
    // neither the count nor the replacement leaked.
    shiftvalue(&p, &n, 1, &r);
    EXPECT_EQ(show(&r), "type 2 9");
    EXPECT_EQ(calls, (std::vector<std::string>{"type 2 -3"}));
    freevalue(&r);
    EXPECT_EQ(live(), before);
    freevalue(&p);
    freevalue(&n);
}

// Each type and routine is looked up once: the name registered by the first failed
// call gets the later definition.
TEST_F(ObjectCall, ARoutineDefinedAfterAFailedCallIsFound) {
    StandIns s;
    VALUE p = labelled(tobjtype("late", {"x"}), "p");
    // The first call fails, but it has already registered the name "late_neg" and stored its index
    // in the type's slot.
    EXPECT_EQ(fatal([&] { objcall(OBJ_NEG, &p, nullptr, nullptr); }),
              "Function \"late_neg\" is undefined");
    // The type is slot 0 because it is the only type defined in this case.
    long idx = objtypes[0]->indices[OBJ_NEG];
    EXPECT_EQ(idx, funcindex("late_neg"));
    // The name is registered but has no body, so the stored index leads to nothing yet.
    EXPECT_EQ(funcbyindex(idx), nullptr);
    s.functions["late_neg"] = [](VALUE **, int) { return vint(-1); };
    // The second call goes through the stored index and finds the function defined since the first
    // call.
    VALUE r = objcall(OBJ_NEG, &p, nullptr, nullptr);
    EXPECT_EQ(show(&r), "type 2 -1");
    freevalue(&p);
}

TEST_F(ObjectCall, Refusals) {
    long t = tobjtype("ref", {"x"});
    VALUE p = vobj(t, {}), n = vint(1);
    struct Case {
        int action;
        VALUE *v1, *v2;
        const char *message;
    } cases[] = {
        {-1, &p, nullptr, "Illegal action for object call"},
        {OBJ_ROUTINES, &p, nullptr, "Illegal action for object call"},
        {OBJ_ADD, &n, &n, "Object routine called with non-object"},
        {OBJ_NEG, nullptr, nullptr, "Object routine called with non-object"},
        {OBJ_ADD, &n, &p, "Function \"ref_add\" is undefined"},
        {OBJ_SETMINUS, &p, &n, "Function \"ref_setminus\" is undefined"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fatal([&] { objcall(c.action, c.v1, c.v2, nullptr); }), c.message);
    freevalue(&p);
    freevalue(&n);
}

// The function name is built in a buffer of 258 characters: the type's name may
// take what the routine's name and "_" leave of 256.
TEST_F(ObjectCall, LongTypeNames) {
    ConfCopy cc;
    // The arithmetic for the name lengths is as follows. 250 + 1 + "print" (5) = 256, which fits.
    // 251 + 1 + 5 = 257, which is refused. 251 + 1 + "neg" (3) = 255, which fits. 250 + 1 +
    // "setminus" (8) = 259, which is refused.
    std::string fits(250, 'a'), over(251, 'b');
    VALUE a = vobj(tobjtype(fits.c_str(), {"x"}), {});
    VALUE b = vobj(tobjtype(over.c_str(), {"x"}), {});
    EXPECT_EQ(fatal([&] { objcall(OBJ_PRINT, &b, nullptr, nullptr); }),
              "namestr returned a strong too long!!!");
    // "neg" is shorter than "print": the same name fits.
    EXPECT_EQ(fatal([&] { objcall(OBJ_NEG, &b, nullptr, nullptr); }),
              "Function \"" + over + "_neg\" is undefined");
    EXPECT_EQ(fatal([&] { objcall(OBJ_SETMINUS, &a, nullptr, nullptr); }),
              "namestr returned a strong too long!!!");
    // The print name for a is exactly 256 characters, so the lookup goes ahead. With no such
    // function, the default prints the elements.
    EXPECT_EQ(printed(&a, 0), "obj " + fits + " {0}");
    // The registered print name is 250 + 1 + 5 = 256 characters long.
    EXPECT_EQ(strlen(funcnameat(objtypes[0]->indices[OBJ_PRINT])), 256u);
    freevalue(&a);
    freevalue(&b);
}

// "test" and "cmp" must give integers; the value is handed back as a V_INT and the
// returned value is released either way.
TEST_F(ObjectCall, IntegerResults) {
    StandIns s;
    long t = tobjtype("ir", {"x"});
    // The value is static so that the stubs, which capture nothing, can read it.
    static VALUE give;
    s.functions["ir_test"] = [](VALUE **, int) {
        VALUE v;
        // The stub hands back a copy. This leaves give owned by the case loop, which frees it once
        // both actions have run.
        copyvalue(&give, &v);
        return v;
    };
    // The compare routine shares the test stub, so both actions return the same value for each
    // row.
    s.functions["ir_cmp"] = s.functions["ir_test"];
    VALUE p = vobj(t, {});
    Live before = live();
    struct Case {
        VALUE value;
        long result;   // -999: "Integer return value required"
    } cases[] = {
        {vint(0), 0},
        {vint(-3), -3},
        {vnum("4611686018427387904"), 4611686018427387904L},
        {vnum("1/2"), -999},
        {vstr("1"), -999},
        {vcom("1", "1"), -999},
        {vnull(), -999},
        {vobj(t, {}), -999},
    };
    for (Case &c : cases) {
        // give takes over the row's value, and the freevalue at the end of the loop body releases
        // it.
        give = c.value;
        for (int action : {OBJ_TEST, OBJ_CMP}) {
            SCOPED_TRACE(show(&give) + (action == OBJ_TEST ? " test" : " cmp"));
            long d = depth();
            VALUE r = vnull();
            // fatal gives "<returned>" when the call finished without an error, as the branch
            // below expects.
            std::string msg = fatal([&] { r = objcall(action, &p, &p, nullptr); });
            if (c.result == -999) {
                EXPECT_EQ(msg, "Integer return value required");
            } else {
                EXPECT_EQ(msg, "<returned>");
                EXPECT_EQ(r.type, V_INT);
                EXPECT_EQ(r.v_int, c.result);
            }
            // Whether the call returned or failed, the stack depth is back where it started.
            EXPECT_EQ(depth(), d);
        }
        freevalue(&give);
    }
    // No returned value leaked, whether it was accepted as an integer or refused.
    EXPECT_EQ(live(), before);
    // Through the value layer: the integer is the truth or the difference.
    give = vint(2);
    // With the routines returning 2, testvalue and comparevalue both give 1.
    EXPECT_EQ(testvalue(&p), 1);
    EXPECT_EQ(comparevalue(&p, &p), 1);
    freevalue(&give);
    freevalue(&p);
}

// Routines push their arguments through the checked push.
TEST_F(ObjectCall, AFullStackIsAFatalError) {
    StandIns s;
    s.functions["fs_quo"] = [](VALUE **, int) { return vint(1); };
    VALUE p = vobj(tobjtype("fs", {"x"}), {}), n = vint(2);
    // One entry is pushed first, then the loop fills the stack up to slot STACKSIZE-2. This leaves
    // fewer free slots than the three arguments a quo routine pushes.
    pushentry();
    while (stackptr < &valuestack[STACKSIZE - 2])
        pushentry();
    EXPECT_EQ(fatal([&] { objcall(OBJ_QUO, &p, &n, &n); }), "Evaluation stack depth exceeded");
    // The refused push left the pointer within the stack.
    EXPECT_LE(stackptr, &valuestack[STACKSIZE - 1]);
    // After the reset, the same call has room and runs the stub.
    resetvaluestack();
    VALUE r = objcall(OBJ_QUO, &p, &n, &n);
    EXPECT_EQ(show(&r), "type 2 1");
    freevalue(&p);
    freevalue(&n);
}

// ---- stops

// A routine stopped by a quit gives null: no result is taken, its arguments are
// popped, and the walk that called it runs no more script.
TEST_F(ObjectCall, AStoppedRoutineGivesNullAndEndsTheWalk) {
    StandIns s;
    ConfCopy cc;
    calls.clear();
    // The type indexes are static because the stub lambdas capture nothing and must reach them.
    static long t;
    t = tobjtype("st", {"x", "y"});
    static long qt;
    qt = tobjtype("sq", {"x"});
    auto quit = [](VALUE **args, int) {
        calls.push_back("quit " + label(args[0]));
        // Clearing keeprunning is what the stopped routine does. Every later expectation in this
        // case follows from it.
        keeprunning = 0;
        return vint(1);
    };
    s.functions["sq_cmp"] = quit;
    s.functions["sq_print"] = quit;
    s.functions["st_square"] = quit;
    s.functions["st_mul"] = [](VALUE **, int) {
        calls.push_back("mul");
        return vint(1);
    };
    s.functions["outer"] = [](VALUE **, int) {
        long d = depth();
        VALUE p = labelled(t, "p"), e = vint(5);
        // The square routine stops the run and returns 1. The call still gives null, and the depth
        // check shows its arguments were popped.
        VALUE r = objcall(OBJ_SQUARE, &p, nullptr, nullptr);
        EXPECT_EQ(r.type, V_NULL);
        EXPECT_EQ(depth(), d);
        EXPECT_TRUE(execstopping());
        // Nothing runs while the stop unwinds, defaults included.
        r = objcall(OBJ_POW, &p, &e, nullptr);
        EXPECT_EQ(r.type, V_NULL);
        r = objcall(OBJ_NEG, &p, nullptr, nullptr);   // not even the undefined error
        EXPECT_EQ(r.type, V_NULL);
        EXPECT_EQ(depth(), d);
        freevalue(&p);
        freevalue(&e);
        return vnull();
    };
    // The stop reaches the caller of "outer" as USERFUNC_STOPPED.
    EXPECT_EQ(calluserfunc("outer", 0, nullptr, nullptr), USERFUNC_STOPPED);
    // Only the square ran. The power and the negation that followed called nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"quit p"}));

    // Inside the defaults: the power stops after the first square, the comparison
    // and the print after the first element.
    static std::string out;
    s.functions["outer"] = [](VALUE **, int) {
        VALUE p = labelled(t, "p"), e = vint(5);
        // The default power for 5 starts with a square. The square quits, so no multiply follows.
        VALUE r = objcall(OBJ_POW, &p, &e, nullptr);
        EXPECT_EQ(r.type, V_NULL);
        freevalue(&p);
        freevalue(&e);
        return vnull();
    };
    calls.clear();
    EXPECT_EQ(calluserfunc("outer", 0, nullptr, nullptr), USERFUNC_STOPPED);
    EXPECT_EQ(calls, (std::vector<std::string>{"quit p"}));
    s.functions["outer"] = [](VALUE **, int) {
        // Each element of a and b is an "sq" object whose compare and print routines quit.
        VALUE a = vobj(t, {labelled(qt, "a1"), labelled(qt, "a2")});
        VALUE b = vobj(t, {labelled(qt, "b1"), labelled(qt, "b2")});
        VALUE r = objcall(OBJ_CMP, &a, &b, nullptr);
        EXPECT_EQ(r.type, V_NULL);
        EXPECT_EQ(comparevalue(&a, &b), 0);   // null, no integer
        out = printed(&a, 0);
        freevalue(&a);
        freevalue(&b);
        return vnull();
    };
    calls.clear();
    EXPECT_EQ(calluserfunc("outer", 0, nullptr, nullptr), USERFUNC_STOPPED);
    // The default comparison starts from the last element. So the pair a2 and b2 is compared
    // first, and its quit ends the walk.
    EXPECT_EQ(calls, (std::vector<std::string>{"quit a2"}));
    // Nothing was printed while the stop unwound.
    EXPECT_EQ(out, "");
    EXPECT_EQ(depth(), 0);

    // Printing outside a stop: the first element's print quits, the rest is not
    // printed.
    calls.clear();
    // This time the stop starts inside the print itself.
    s.functions["outer"] = [](VALUE **, int) {
        VALUE a = vobj(t, {labelled(qt, "a1"), labelled(qt, "a2")});
        out = printed(&a, 0);
        freevalue(&a);
        return vnull();
    };
    EXPECT_EQ(calluserfunc("outer", 0, nullptr, nullptr), USERFUNC_STOPPED);
    // Printing runs from the first element, so a1's print quits. The text written before it, "obj
    // st {", is all that comes out.
    EXPECT_EQ(calls, (std::vector<std::string>{"quit a1"}));
    EXPECT_EQ(out, "obj st {");
}

// ---- defaults

TEST_F(ObjectDefaults, PrintShowsTheElements) {
    ConfCopy cc;
    long t = tobjtype("pr", {"a", "b", "c", "d", "e"});
    long u = tobjtype("in", {"x"});
    long none = tobjtype("none", {});
    // The elements are a fraction, a string containing a quote, a null, a one-element list, and an
    // object of another type with no print routine.
    VALUE v = vobj(t, {vnum("3/2"), vstr("s\"t"), vnull(), vlist({vint(1)}), vobj(u, {})});
    // The fraction prints as 1.5 and the string's quote is printed as it stands. The list prints
    // as a summary, and the nested object prints through its own default.
    EXPECT_EQ(printed(&v, 0), "obj pr {1.5, \"s\"t\", NULL, list (1 element, 1 nonzero), obj in {0}}");
    VALUE e = vobj(none, {});
    EXPECT_EQ(printed(&e, 0), "obj none {}");
    // The print action itself hands back null.
    VALUE r = objcall(OBJ_PRINT, &e, nullptr, nullptr);
    EXPECT_EQ(r.type, V_NULL);
    // A print routine's result is released and nothing is handed back.
    StandIns s;
    Live before = live();
    // The stub writes its own text. The string it returns must be released, which the live check
    // confirms.
    s.functions["none_print"] = [](VALUE **, int) {
        math_str("mine");
        return vstr("dropped");
    };
    EXPECT_EQ(printed(&e, 0), "mine");
    EXPECT_EQ(live(), before);
    freevalue(&v);
    freevalue(&e);
}

TEST_F(ObjectDefaults, OneIncDecSquareCopies) {
    StandIns s;
    calls.clear();
    long t = tobjtype("dd", {"x"});
    s.functions["dd_add"] = [](VALUE **args, int) {
        calls.push_back("add " + label(args[0]) + " " + show(args[1]));
        // The add stub overwrites its second argument, the 1 that the increment passed, with a
        // list. The live and link checks after the loop show both were released.
        freevalue(args[1]);    // writing to the 1 it was given is harmless
        *args[1] = vlist({vstr("w")});
        return vstr("added");
    };
    s.functions["dd_sub"] = [](VALUE **args, int) {
        calls.push_back("sub " + label(args[0]) + " " + show(args[1]));
        return vstr("subtracted");
    };
    s.functions["dd_mul"] = [](VALUE **args, int) {
        // The square default passes the same address as both operands.
        calls.push_back(std::string("mul ") + (args[0] == args[1] ? "same" : "other"));
        return vstr("product");
    };
    VALUE p = labelled(t, "p");
    Live before = live();
    struct Case {
        int action;
        const char *result;
    } cases[] = {
        {OBJ_ONE, "type 2 1"},
        {OBJ_INC, "type 5 \"added\""},
        {OBJ_DEC, "type 5 \"subtracted\""},
        {OBJ_SQUARE, "type 5 \"product\""},
    };
    // The increment and decrement pass a rational 1 and release it afterwards. The link count on
    // the shared one is therefore back where it started.
    long links = _qone_.links;
    for (const Case &c : cases) {
        VALUE r = objcall(c.action, &p, nullptr, nullptr);
        EXPECT_EQ(show(&r), c.result);
        freevalue(&r);
    }
    EXPECT_EQ(_qone_.links, links);
    // The one routine's default called nothing and gave the rational 1. Increment called add with
    // 1, decrement called sub with 1, and square called mul with the object twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"add p type 2 1", "sub p type 2 1", "mul same"}));
    // The min, max and sum defaults each give a new record that is a copy of the object.
    for (int action : {OBJ_MIN, OBJ_MAX, OBJ_SUM}) {
        VALUE r = objcall(action, &p, nullptr, nullptr);
        ASSERT_EQ(r.type, V_OBJECT);
        EXPECT_NE(r.v_obj, p.v_obj);
        EXPECT_EQ(label(&r), "p");
        freevalue(&r);
    }
    EXPECT_EQ(live(), before);
    EXPECT_EQ(depth(), 0);
    freevalue(&p);
}

TEST_F(ObjectDefaults, AssignCopiesAndKeepsTheProtection) {
    long t = tobjtype("as", {"x"});
    VALUE x = labelled(t, "old"), y = labelled(t, "new");
    // x carries one protection bit and y the other. The assignment must leave x with both and y
    // with only its own.
    x.subtype = V_NOCOPYTO;
    y.subtype = V_NOASSIGNTO;
    Live before = live();
    VALUE r = objcall(OBJ_ASSIGN, &x, &y, nullptr);
    EXPECT_EQ(r.type, V_NULL);
    ASSERT_EQ(x.type, V_OBJECT);
    // x becomes a new copy of y, not another reference to y's record.
    EXPECT_NE(x.v_obj, y.v_obj);
    EXPECT_EQ(label(&x), "new");
    EXPECT_EQ(x.subtype, V_NOCOPYTO | V_NOASSIGNTO);
    EXPECT_EQ(y.subtype, V_NOASSIGNTO);
    Live after = live();
    // The label "new" is shared by the copy. The only string that goes away is "old", released
    // with x's old record.
    EXPECT_EQ(after.strings, before.strings - 1);   // "old" went with the old object
    // An object assigned a number through its default.
    VALUE n = vint(5);
    // The default assignment also accepts a non-object on the right. x then holds the number, and
    // it keeps both protection bits.
    objcall(OBJ_ASSIGN, &x, &n, nullptr);
    EXPECT_EQ(show(&x), "type 2 5");
    EXPECT_EQ(x.subtype, V_NOCOPYTO | V_NOASSIGNTO);
    for (VALUE *v : {&x, &y, &n})
        freevalue(v);
}

// The comparison: differing value or object types differ; otherwise the elements
// decide, compared from the last to the first and stopping at the first difference.
TEST_F(ObjectDefaults, CompareAndTestWalkFromTheLastElement) {
    StandIns s;
    long t = tobjtype("cw", {"a", "b", "c"});
    long u = tobjtype("cv", {"a", "b", "c"});
    long el = tobjtype("el", {"name"});
    s.functions["el_cmp"] = [](VALUE **args, int) {
        calls.push_back("cmp " + label(args[0]) + " " + label(args[1]));
        // The stub reports a difference when the labels' first letters differ. So "c" and "c2"
        // compare equal, and "b" and "y" differ.
        return vint(label(args[0])[0] != label(args[1])[0]);
    };
    // The test is true only for labels beginning with "T".
    s.functions["el_test"] = [](VALUE **args, int) {
        calls.push_back("test " + label(args[0]));
        return vint(label(args[0])[0] == 'T');
    };
    // This builds an object of the given type whose three elements are "el" objects, labelled a, b
    // and c in order.
    auto three = [&](long type, const char *a, const char *b, const char *c) {
        return vobj(type, {labelled(el, a), labelled(el, b), labelled(el, c)});
    };
    struct Case {
        VALUE x, y;
        long result;
        std::vector<std::string> calls;
    } cases[] = {
        {three(t, "a", "b", "c"), three(t, "a2", "b2", "c2"), 0,
         {"cmp c c2", "cmp b b2", "cmp a a2"}},
        {three(t, "a", "b", "c"), three(t, "x", "y", "c2"), 1, {"cmp c c2", "cmp b y"}},
        {three(t, "a", "b", "c"), three(u, "a", "b", "c"), 1, {}},
        {three(t, "a", "b", "c"), vint(0), 1, {}},
        {vstr("s"), three(t, "a", "b", "c"), 1, {}},
    };
    for (Case &c : cases) {
        calls.clear();
        VALUE r = objcall(OBJ_CMP, &c.x, &c.y, nullptr);
        EXPECT_EQ(r.type, V_INT);
        EXPECT_EQ(r.v_int, c.result);
        EXPECT_EQ(calls, c.calls);
        freevalue(&c.x);
        freevalue(&c.y);
    }
    struct TestCase {
        VALUE x;
        long result;
        std::vector<std::string> calls;
    } tests[] = {
        {three(t, "a", "b", "c"), 0, {"test c", "test b", "test a"}},
        {three(t, "T1", "b", "c"), 1, {"test c", "test b", "test T1"}},
        {three(t, "T1", "T2", "c"), 1, {"test c", "test T2"}},
        {vobj(t, {}), 0, {}},
        {vobj(t, {vint(0), vint(0), vstr("x")}), 1, {}},
        {vobj(t, {vstr(""), vint(0), vint(0)}), 0, {}},
    };
    for (TestCase &c : tests) {
        calls.clear();
        VALUE r = objcall(OBJ_TEST, &c.x, nullptr, nullptr);
        EXPECT_EQ(r.type, V_INT);
        EXPECT_EQ(r.v_int, c.result);
        EXPECT_EQ(calls, c.calls);
        freevalue(&c.x);
    }
}

// The default power: stub routines build the expression they were asked for, so
// the result shows the order of the calls and their operands.
class ObjectPower : public ::testing::Test {
protected:
    // The registry is declared before t. Members are initialized in declaration order, so the
    // registry exists when t's initializer defines "pw".
    ObjReg reg;
    StandIns s;
    long t = tobjtype("pw", {"e"});
    // This is static so that the capture-less stubs can build their results. It finds the type by
    // name each time.
    static VALUE result(const std::string &text) {
        return labelled(findobjtype("pw"), text);
    }
    void stubs(bool withone) {
        s.functions["pw_square"] = [](VALUE **a, int) {
            calls.push_back("square");
            return result(std::string("(").append(label(a[0])).append(")^2"));
        };
        s.functions["pw_mul"] = [](VALUE **a, int) {
            calls.push_back("mul");
            return result(label(a[0]) + "*" + label(a[1]));
        };
        s.functions["pw_inv"] = [](VALUE **a, int) {
            calls.push_back("inv");
            return result("1/(" + label(a[0]) + ")");
        };
        if (withone)
            s.functions["pw_one"] = [](VALUE **, int) {
                calls.push_back("one");
                return result("one");
            };
    }
    // This builds x and the exponent, runs the power, and returns the result's label or its shown
    // form. It adds " (x itself)" when the result is x's own record, then frees everything so that
    // each row starts clean.
    std::string power(const char *e) {
        VALUE x = labelled(t, "x"), y = vnum(e);
        calls.clear();
        VALUE r = objcall(OBJ_POW, &x, &y, nullptr);
        std::string out = r.type == V_OBJECT ? label(&r) : show(&r);
        if (r.type == V_OBJECT && r.v_obj == x.v_obj)
            out += " (x itself)";
        freevalue(&r);
        freevalue(&x);
        freevalue(&y);
        return out;
    }
};

TEST_F(ObjectPower, SquaresMultipliesAndInverts) {
    stubs(true);
    Live before = live();
    struct Case {
        const char *e;
        const char *result;
        std::vector<std::string> calls;
    } cases[] = {
        {"5", "((x)^2)^2*x", {"square", "square", "mul"}},
        {"-3", "1/((x)^2*x)", {"square", "mul", "inv"}},
        {"0", "one", {"one"}},
        {"1", "x", {}},
        {"2", "(x)^2", {"square"}},
        {"-1", "1/(x)", {"inv"}},
        {"-2", "1/((x)^2)", {"square", "inv"}},
        {"3", "(x)^2*x", {"square", "mul"}},
        {"6", "((x)^2*x)^2", {"square", "mul", "square"}},
        {"-8", "1/((((x)^2)^2)^2)", {"square", "square", "square", "inv"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(power(c.e), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(live(), before);   // every intermediate released
        EXPECT_EQ(depth(), 0);
    }
}

TEST_F(ObjectPower, ZeroWithoutOneIsTheRationalOne) {
    stubs(false);
    // Without a pw_one routine, the zero power falls back to the rational 1.
    EXPECT_EQ(power("0"), "type 2 1");
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectPower, LargestExponentAndRefusals) {
    stubs(true);
    // 2^31-1 has 31 one bits. The top bit starts from x and each of the other 30 costs a square
    // and a mul, giving 60 calls. The label is "x" (1 character) plus 4 characters per square for
    // "(" and ")^2", plus 2 per mul for "*x": 1 + 120 + 60 = 181.
    std::string r = power("2147483647");   // 31 bits: 30 squares and 30 products
    EXPECT_EQ(calls.size(), 60u);
    EXPECT_EQ(r.size(), 1u + 30 * 4 + 30 * 2);
    struct Case {
        VALUE y;
        const char *message;
    } cases[] = {
        {vstr("2"), "Non-real power"},
        {vcom("2", "1"), "Non-real power"},
        {vnull(), "Non-real power"},
        {vnum("1/2"), "Raising object to non-integral power"},
        {vnum("2147483648"), "Raising object to very large power"},
        {vnum("-2147483648"), "Raising object to very large power"},
        {vnum("18446744073709551616"), "Raising object to very large power"},
    };
    VALUE x = labelled(t, "x");
    for (Case &c : cases) {
        EXPECT_EQ(fatal([&] { objcall(OBJ_POW, &x, &c.y, nullptr); }), c.message);
        freevalue(&c.y);
    }
    freevalue(&x);
}

// A fatal error inside a routine the power called leaves its intermediate value on
// the value stack, where the reset frees it.
TEST_F(ObjectPower, AFatalErrorMidwayLeavesNothingBehind) {
    stubs(true);
    // The multiply fails with a fatal error, so an exponent of 5 fails after its two squares.
    s.functions["pw_mul"] = [](VALUE **, int) -> VALUE { math_error("mul failed"); };
    Live before = live();
    EXPECT_EQ(power("1"), "x");   // warm the lookups
    VALUE x = labelled(t, "x"), y = vint(5);
    // The value ((x)^2)^2 made before the failing multiply is still live at this point. The two
    // resets below release it.
    EXPECT_EQ(fatal([&] { objcall(OBJ_POW, &x, &y, nullptr); }), "mul failed");
    resetvaluestack();
    nest_reset();
    freevalue(&x);
    freevalue(&y);
    EXPECT_EQ(live(), before);
}

// ---- walks that run script code hold the object

TEST_F(ObjectWalks, ScriptCodeThatReleasesTheObjectMidwalk) {
    StandIns s;
    ConfCopy cc;
    calls.clear();
    // The target is static so that the capture-less stubs can free it while a walk over it is
    // running.
    static VALUE target;
    long t = tobjtype("ho", {"a", "b"});
    static long q;
    q = tobjtype("hq", {"x"});
    auto release = [](VALUE **, int) {
        calls.push_back("release");
        freevalue(&target);
        return vint(0);
    };
    s.functions["hq_print"] = [](VALUE **a, int) {
        // The first element's print frees the whole object while the print walk is still over it.
        // The second element is still printed, which shows that the walk's hold kept the record
        // until the walk ended.
        if (target.type == V_OBJECT)
            freevalue(&target);
        math_str(label(a[0]).c_str());
        return vnull();
    };
    s.functions["hq_cmp"] = release;
    s.functions["hq_test"] = release;
    auto make = [&] { return vobj(t, {labelled(q, "A"), labelled(q, "B")}); };
    Live before = live();

    target = make();
    EXPECT_EQ(printed(&target, 0), "obj ho {A, B}");
    // The target variable is null at once, and the record goes when the walk ends, as the live
    // check shows.
    EXPECT_EQ(target.type, V_NULL);
    EXPECT_EQ(live(), before);

    target = make();
    VALUE other = make();
    EXPECT_EQ(comparevalue(&target, &other), 0);
    EXPECT_EQ(target.type, V_NULL);
    // The first compare frees the target, yet the walk still compares the second pair.
    EXPECT_EQ(calls.size(), 2u);   // both pairs compared
    freevalue(&other);
    EXPECT_EQ(live(), before);

    target = make();
    EXPECT_EQ(testvalue(&target), 0);
    // The test walk likewise visits both elements after the first one frees the target, bringing
    // the count to 4.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(live(), before);

    // Released while two walks hold it: the outer walk's end frees it.
    target = make();
    // The inner walk's hold takes the release; its end hands it to the outer one.
    s.functions["hq_test"] = [](VALUE **, int) {
        calls.push_back("nested");
        // The outer walk tests B first, which is call 5. That runs an inner test of the same
        // record: B is call 6, which frees the target, and A is call 7. The outer walk then tests
        // A as call 8.
        if (calls.size() == 5) {
            // This is a plain struct copy, not copyvalue, so the inner test walks the very record
            // the outer walk holds.
            VALUE same = target;   // the same record, tested again inside
            EXPECT_EQ(testvalue(&same), 0);
        } else if (calls.size() == 6) {
            freevalue(&target);
        }
        return vint(0);
    };
    EXPECT_EQ(testvalue(&target), 0);
    EXPECT_EQ(target.type, V_NULL);
    EXPECT_EQ(calls.size(), 8u);
    EXPECT_EQ(live(), before);

    // A fatal error after the release: the reset lets the hold go and frees it.
    target = make();
    s.functions["hq_test"] = [](VALUE **, int) -> VALUE {
        freevalue(&target);
        math_error("stopped midwalk");
    };
    EXPECT_EQ(fatal([] { testvalue(&target); }), "stopped midwalk");
    // The record is still held by the interrupted walk, so the counts differ until the resets let
    // it go.
    EXPECT_NE(live(), before);
    resetvaluestack();
    nest_reset();
    EXPECT_EQ(live(), before);
}

// ---- listings

TEST_F(ObjectListings, Routines) {
    // The expected text is the whole listing: every routine name padded to a column, its argument
    // count, a tab, and its comment.
    const char *expect =
        "\nThe following object routines are definable.\n"
        "Note: xx represents the actual object type name.\n\n"
        "Name\tArgs\tComments\n"
        "xx_print    1\tprint value, default prints elements\n"
        "xx_one      1\tmultiplicative identity, default is 1\n"
        "xx_test     1\tlogical test (false,true => 0,1), default tests elements\n"
        "xx_add      2\t\n"
        "xx_sub      2\t\n"
        "xx_neg      1\tnegative\n"
        "xx_mul      2\t\n"
        "xx_div      2\tnon-integral division\n"
        "xx_inv      1\tmultiplicative inverse\n"
        "xx_abs      2\tabsolute value within given error\n"
        "xx_norm     1\tsquare of absolute value\n"
        "xx_conj     1\tconjugate\n"
        "xx_pow      2\tinteger power, default does multiply, square, inverse\n"
        "xx_sgn      1\tsign of value (-1, 0, 1)\n"
        "xx_cmp      2\tequality (equal,nonequal => 0,1), default tests elements\n"
        "xx_rel      2\trelative order, positive for >, etc.\n"
        "xx_quo      3\tinteger quotient\n"
        "xx_mod      3\tremainder of division\n"
        "xx_int      1\tinteger part\n"
        "xx_frac     1\tfractional part\n"
        "xx_inc      1\tincrement, default adds 1\n"
        "xx_dec      1\tdecrement, default subtracts 1\n"
        "xx_square   1\tdefault multiplies by itself\n"
        "xx_scale    2\tmultiply by power of 2\n"
        "xx_shift    2\tshift left by n bits (right if negative)\n"
        "xx_round    3\tround to given number of decimal places\n"
        "xx_bround   3\tround to given number of binary places\n"
        "xx_root     3\troot of value within given error\n"
        "xx_sqrt     3\tsquare root within given error\n"
        "xx_or       2\tbitwise or\n"
        "xx_and      2\tbitwise and\n"
        "xx_not      1\tlogical not\n"
        "xx_fact     1\tfactorial or postfix !\n"
        "xx_min      1\tvalue for min(...)\n"
        "xx_max      1\tvalue for max(...)\n"
        "xx_sum      1\tvalue for sum(...)\n"
        "xx_assign   2\tassign, defaults to a = b\n"
        "xx_xor      2\tvalue for binary ~\n"
        "xx_comp     1\tvalue for unary ~\n"
        "xx_content  1\tunary hash op\n"
        "xx_hashop   2\tbinary hash op\n"
        "xx_backslash 1\tunary backslash op\n"
        "xx_setminus 2\tbinary backslash op\n"
        "xx_plus     1\tunary + op\n"
        "\n";
    EXPECT_EQ(stdoutof(showobjfuncs), expect);
}

TEST_F(ObjectListings, Types) {
    // With no types defined, the listing prints a single notice line.
    EXPECT_EQ(stdoutof(showobjtypes), "No object types defined\n");
    tobjtype("point", {"x", "y"});
    tobjtype("none", {});
    tobjtype("line", {"from", "to", "x"});
    // Each type gets one line: a tab, its name, a tab, and its element names in braces, in the
    // order the types were defined. A type without elements shows "{}".
    EXPECT_EQ(stdoutof(showobjtypes), "\tpoint\t{x,y}\n\tnone\t{}\n\tline\t{from,to,x}\n");
}

TEST_F(ObjectListings, VariableTypeNamesTheObjectType) {
    VALUE v = vobj(tobjtype("shown", {"x"}), {});
    // For an object, the type is printed as its type name followed by " object", with no newline.
    EXPECT_EQ(stdoutof([&] { printvaluetype(&v); }), "shown object");
    freevalue(&v);
}

} // namespace
