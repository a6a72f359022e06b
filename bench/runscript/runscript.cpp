// Runs a script file as the compiler's script fixture does until the command
// reader lands: each command (a line, or a braced block) is compiled into "*" and,
// when it compiled without errors, run at once. "-f NAME PARAM BODY" first defines
// the one-parameter function NAME from the statements in the file BODY, since a
// script cannot define functions before the reader lands. For the side-by-side
// timings of bench/script_compare.py.
#include "engine/compdrive.h"
#include "host/host.h"
#include "values/config.h"

#include <cstdio>
#include <cstring>

using namespace velk;

int main(int argc, char **argv) {
    static CONFIG cf;
    cf = newstd;
    conf = &cf;
    int a = 1;
    while (a + 4 < argc + 1 && strcmp(argv[a], "-f") == 0) {
        const char *params[] = {argv[a + 2]};
        if (openinputfile(argv[a + 3]) != 0 || etest::compilebody(argv[a + 1], params, 1) != 0) {
            fprintf(stderr, "cannot define %s from %s\n", argv[a + 1], argv[a + 3]);
            return 2;
        }
        a += 4;
    }
    if (a >= argc || openinputfile(argv[a]) != 0) {
        fprintf(stderr, "usage: %s [-f NAME PARAM BODY]... SCRIPT\n", argv[0]);
        return 2;
    }
    long errors;
    while ((errors = etest::compilecommand()) >= 0) {
        if (errors != 0)
            continue;
        resetvaluestack();
        if (execfunc(curfunc, 0))
            keepoldvalue(curfunc);
        freefunc(curfunc);
    }
    math_flush();
    return fflush(stdout) == 0 ? 0 : 1;
}
