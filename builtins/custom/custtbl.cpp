// The custom function table, its dispatcher, its listing, and the custom help
// topics with the function that shows them.
#include "builtins/custom/custom.h"
#include "engine/engine.h"
#include "host/host.h"
#include "integer/zmath.h"
#include "values/str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

// Each row gives a name, a description, the fewest and most arguments and the handler. The row
// with a null name ends the table, and both callcustom and listcustom stop at it.
const CUSTOMENTRY cust[] = {
    {"argv", "information about its args, returns arg count", 0, MAXCUSTOMARGS, c_argv},
    {"devnull", "does nothing", 0, MAXCUSTOMARGS, c_devnull},
    {"help", "help for custom functions", 1, 1, c_help},
    {"sysinfo", "return a velk #define value", 0, 1, c_sysinfo},
    {"pzasusb8", "print ZVALUE as USB8", 0, 1, c_pzasusb8},
    {"pmodm127", "calculate q mod 2^(2^127-1)", 1, 1, c_pmodm127},
    {"register", "get or set customer registers", 1, 2, c_register},
    {nullptr, nullptr, 0, 0, nullptr},
};

VALUE callcustom(const char *name, int count, VALUE **vals) {
    const CUSTOMENTRY *p = cust;
    // A linear search by exact name, so the first row with a matching name is the one used.
    while (p->name != nullptr && strcmp(name, p->name) != 0)
        p++;
    // An unknown name is not reported through math_error; it comes back as a VALUE whose type
    // field holds the E_UNK_CUSTOM error code.
    if (p->name == nullptr) {
        VALUE err{};
        err.type = error_value(E_UNK_CUSTOM);
        return err;
    }
    // The count is checked against the row's bounds before the handler runs, so a handler can
    // index vals up to its own minargs.
    if (count < p->minargs)
        math_error("Too few arguments for custom function \"%s\"", p->name);
    if (count > p->maxargs)
        math_error("Too many arguments for custom function \"%s\"", p->name);
    return p->func(name, count, vals);
}

void listcustom(void) {
    // Without -C the list is refused; the message is indented with a tab when the configuration's
    // tab flag is set.
    if (!allow_custom) {
        fprintf(stderr, "%sVelk must be run with a -C argument to show custom functions\n",
                curconf()->tab ? "\t" : "");
        return;
    }
    printf("\nName\tArgs\tDescription\n\n");
    for (const CUSTOMENTRY *p = cust; p->name != nullptr; p++) {
        printf("%-9s ", p->name);
        // Every branch fills six columns so the descriptions line up: 0 and MAXCUSTOMARGS print
        // "0+    ", 1 and 1 print "1     ", and 1 and 2 print "1-2   ".
        if (p->maxargs == MAXCUSTOMARGS)
            printf("%d+    ", p->minargs);
        else if (p->minargs == p->maxargs)
            printf("%-6d", p->minargs);
        else
            printf("%d-%-4d", p->minargs, p->maxargs);
        printf("%s\n", p->desc);
    }
    printf("\n");
}

void customhelp(const char *name) {
    // A null name shows the topic "custhelp/help".
    if (name == nullptr)
        name = "help";
    // "custhelp/" and the terminator take 10 bytes, so 12 leaves room; for "argv" the size is 16
    // and the topic "custhelp/argv" uses 14 of them.
    size_t size = strlen(name) + 12;
    char *topic = static_cast<char *>(malloc(size));
    if (topic == nullptr)
        math_error("bad malloc of customname");
    snprintf(topic, size, "custhelp/%s", name);
    givehelp(topic);
    free(topic);
}

VALUE c_help(const char *, int, VALUE **vals) {
    // The table fixes help at exactly one argument, so vals[0] exists when callcustom dispatches
    // here.
    if (vals[0]->type != V_STRING)
        math_error("custom help arg 1 must be a string");
    customhelp(vals[0]->v_str->text);
    // The result is a value-initialised VALUE.
    VALUE res{};
    return res;
}

} // namespace velk
