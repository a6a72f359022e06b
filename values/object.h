// Objects: script-declared types of named elements, the process-wide registry of
// types and element names, the object record, and objcall, which performs an object
// routine through the user function named after the type and the routine, or falls
// back to the routine's built-in default. All failures are fatal errors through
// math_error.
#pragma once

#include "values/str.h"
#include "values/value.h"

#include <cstdint>

namespace velk {

constexpr long USUAL_ELEMENTS = 4;           // element slots every object record has
constexpr int OBJ_ROUTINES = OBJ_MAXFUNC + 1; // object routines, numbered by OBJ_*

// One per type, shared by its objects, never freed.
struct OBJECTACTIONS {
    int32_t index;                   // the type's index in objectnames
    int32_t count;                   // elements
    int64_t indices[OBJ_ROUTINES];   // function index per routine; -1 before the lookup
    int32_t elements[];              // count element name indices, in declaration order
};

struct OBJECT {
    OBJECTACTIONS *actions;
    VALUE table[];   // max(count, USUAL_ELEMENTS) values, owned, in declaration order
};

// What a routine's user function must return.
enum : int {
    OBJRES_ANY = 0,    // any value, handed back as it is
    OBJRES_INT = 1,    // an integer, handed back as a V_INT
    OBJRES_NONE = 2,   // nothing used: the result is released and null handed back
};

// The built-in action when a routine's user function is not defined.
enum : int {
    OBJDEF_UNDEFINED = 0,   // fatal: the function is undefined
    OBJDEF_PRINT = 1,       // prints the elements
    OBJDEF_CMP = 2,         // compares types and elements
    OBJDEF_TEST = 3,        // tests the elements
    OBJDEF_POW = 4,         // squares and multiplies, inverts for negative powers
    OBJDEF_ONE = 5,         // the rational 1
    OBJDEF_INC = 6,         // add 1
    OBJDEF_DEC = 7,         // subtract 1
    OBJDEF_SQUARE = 8,      // multiply by itself
    OBJDEF_COPY = 9,        // a copy of the operand (min, max, sum)
    OBJDEF_ASSIGN = 10,     // copies the second operand into the first
};

struct OBJFUNC {
    const char *name;      // the routine's part of the function name; null ends the table
    int args;              // values passed to the user function
    int result;            // OBJRES_*
    int dflt;              // OBJDEF_*
    const char *comment;   // what showobjfuncs prints; null for none
};
// ORDER OBJ: one row per routine number, then an empty row.
extern const OBJFUNC objfuncs[OBJ_ROUTINES + 1];

// The registry. A type's index is its name's number in objectnames, and
// objtypes[index] its record; entries past the last type are null.
extern STRLIST objectnames;
extern STRLIST elementnames;
extern OBJECTACTIONS **objtypes;
extern long maxobjtypes;   // entries objtypes has room for

// Declares a type of count elements with these element name indices: 0 when it is
// new, or already declared with exactly these elements in this order; 1 when it is
// declared otherwise (nothing changes then).
int defineobject(const char *name, const long *indices, long count);
long findobjtype(const char *name);     // -1 when not a type
long addelement(const char *name);      // the element name's index, added when new
long findelement(const char *name);     // -1 when not an element name
const char *objtypename(long index);    // "" when not a type
// The element's position in the object, or -1 when its type has no such element.
long objoffset(OBJECT *op, long index);
// A new object whose elements are all the shared rational 0.
OBJECT *objalloc(long index);
void objfree(OBJECT *op);
OBJECT *objcopy(OBJECT *op);
// Performs routine action (OBJ_*) with operands v1, v2 and v3 (null for those the
// routine does not take); the operands are borrowed, and a user function may change
// them. The result belongs to the caller: a V_INT for the integer routines, null for
// those that return nothing, and null when a QUIT or ABORT stopped the routine.
VALUE objcall(int action, VALUE *v1, VALUE *v2, VALUE *v3);
// The listings of routines and of types, on standard output.
void showobjfuncs(void);
void showobjtypes(void);

} // namespace velk
