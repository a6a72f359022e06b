// The builtin listing of the show statement.
#include "builtins/builtins.h"

#include <cstdio>
#include <unistd.h>

namespace velk {

// Waiting for a key makes sense only for a person at a terminal: from a pipe or a
// file, standard input may be the very script being run, and reading it there
// would eat its next characters.
void listbuiltins(void) {
    bool pause = isatty(fileno(stdin));
    fputs("\nName\tArgs\tDescription\n\n", stdout);
    for (long i = 0; i < NBUILTINS; i++) {
        const BUILTINENTRY &b = builtintable[i];
        printf("%-14s ", b.b_name);
        if (b.b_maxargs == MAXBUILTINARGS)
            printf("%d+    ", b.b_minargs);
        else if (b.b_minargs == b.b_maxargs)
            printf("%-6d", b.b_minargs);
        else
            printf("%d-%-4d", b.b_minargs, b.b_maxargs);
        printf("%s\n", b.b_desc);
        if (pause && i >= 32 && i % 32 == 0) {
            fflush(stdout);
            if (getchar() == 27)
                break;
        }
    }
    putchar('\n');
}

} // namespace velk
