// Printing a file value, and the listing of the open files for the show
// statement, where several opens of one file are grouped together.
#include "host/files.h"

#include <sys/stat.h>

namespace velk {

static constexpr int FILE_QUOTED = 2;   // the long form, value printing's quoted flag

// 0 the id is open, 1 not. Short form: the name in double quotes; long form:
// "FILE id "name" (mode, pos n[, error][, eof])", then the descriptor number
// straight to standard output.
int printfileid(long id, int flags) {
    FILEIO *f = findid(id, -1);
    if (!(flags & FILE_QUOTED)) {
        if (f == nullptr) {
            math_str("\"\"");
            return 1;
        }
        math_fmt("\"%s\"", f->name);
        return 0;
    }
    if (f == nullptr) {
        math_fmt("FILE %ld closed", id);
        return 1;
    }
    math_fmt("FILE %ld \"%s\" (%s", id, f->name, f->mode);
    int fd = fileno(f->fp);
    off_t pos = ftello(f->fp);
    if (pos < 0) {
        if (fd > 2)
            math_str("Error while determining file position!");
        math_chr(')');
        return 0;
    }
    math_fmt(", pos %lld", static_cast<long long>(pos));
    if (ferror(f->fp))
        math_str(", error");
    if (feof(f->fp))
        math_str(", eof");
    math_chr(')');
    printf(" fileno: %d ", fd);
    return 0;
}

void showfiles(void) {
    struct stat st[MAXFILES];
    bool known[MAXFILES], listed[MAXFILES];
    int n = numopen;
    for (int i = 0; i < n; i++) {
        FILEIO *f = &filetable[fileorder[i]];
        flushwrites(f);
        known[i] = fstat(fileno(f->fp), &st[i]) == 0;
        listed[i] = false;
        if (!known[i])
            printf("Bad fstat for file %ld\n", long(f->id));
    }
    for (int i = 0; i < n; i++) {
        if (listed[i])
            continue;
        long id = long(filetable[fileorder[i]].id);
        putchar('\t');
        printfileid(id, FILE_QUOTED);
        if (!known[i]) {
            math_chr('\n');
            continue;
        }
        printf(" size = %lld\n", static_cast<long long>(st[i].st_size));
        // One file reached under several ids: the same device and inode.
        for (int k = i + 1; k < n; k++) {
            if (known[k] && !listed[k] && st[k].st_dev == st[i].st_dev &&
                st[k].st_ino == st[i].st_ino) {
                printf("\t  = ");
                printfileid(long(filetable[fileorder[k]].id), FILE_QUOTED);
                putchar('\n');
                listed[k] = true;
            }
        }
    }
    printf("\tNumber open = %d\n", numopen);
    printf("\tLastid = %ld\n", lastid);
}

} // namespace velk
