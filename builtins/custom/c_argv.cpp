// The custom functions that take any arguments: argv describes each one, devnull
// ignores them.
#include "builtins/custom/custom.h"
#include "host/files.h"

#include <cstdio>

namespace velk {

// The count of arguments, as a number.
VALUE c_argv(const char *, int count, VALUE **vals) {
    const char *prefix = curconf()->tab ? "\t" : "";
    for (int i = 0; i < count; i++) {
        VALUE *v = vals[i];
        printf("%sarg[%d]", prefix, i);
        printf("\t%-16s", typenamestr(v->type));
        if (v->type != V_FILE) {
            printf("\tsize=%ld\tsizeof=%ld\n", elm_count(v), lsizeof(v));
            continue;
        }
        ZVALUE size;
        if (getsize(v->v_file, &size) != 0) {
            printf("\tsize=unknown");
        } else {
            // The size goes through the output channel, like every number.
            printf("\tsize=");
            fflush(stdout);
            zprintval(size, 0, 0);
            math_flush();
            zrelease(size);
        }
        printf("\tsizeof=%ld\n", lsizeof(v));
    }
    VALUE res{};
    res.type = V_RATIONAL;
    res.v_num = itoq(count);
    return res;
}

VALUE c_devnull(const char *, int, VALUE **) {
    VALUE res{};
    return res;
}

} // namespace velk
