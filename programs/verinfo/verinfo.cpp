// verinfo: prints the version text for a build, in four or three parts, or the
// first line of a release file, alone or joined to the version.
#include "host/host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The version routine is compiled in from the library's source; it reads only this.
namespace velk {
const char *program = "verinfo";
}

using velk::program;

enum {
    EXIT_WRITE = 76,        // standard output could not be written
    EXIT_USAGE = 75,
    EXIT_R_READ = 74,
    EXIT_R_OPEN = 73,
    EXIT_RR_READ = 72,
    EXIT_RR_OPEN = 71,
};

// The first line of file without its newline, at most 1023 characters; the process
// ends with open_status or read_status when the file cannot be opened or read.
static const char *first_line(const char *file, int open_status, int read_status) {
    static char line[1024];
    FILE *f = fopen(file, "r");
    if (f == nullptr) {
        fprintf(stderr, "%s: cannot open %s: %s\n", program, file, strerror(errno));
        exit(open_status);
    }
    errno = 0;
    if (fgets(line, sizeof(line), f) == nullptr) {
        fprintf(stderr, "%s: cannot read %s: %s\n", program, file, strerror(errno));
        exit(read_status);
    }
    line[strcspn(line, "\n")] = '\0';
    return line;
}

static void short_version() {
    printf("%d.%d.%d\n", VELK_MAJOR_VER, VELK_MINOR_VER, VELK_SUBMINOR_VER);
}

static void release_line(const char *file) {
    printf("%s\n", first_line(file, EXIT_R_OPEN, EXIT_R_READ));
}

static void version_release(const char *file) {
    const char *line = first_line(file, EXIT_RR_OPEN, EXIT_RR_READ);
    printf("%d.%d.%d.%d-%s\n", VELK_MAJOR_VER, VELK_MINOR_VER, VELK_SUBMINOR_VER,
           VELK_PATCH_VER, line);
}

int main(int argc, char *argv[]) {
    if (argc > 0 && argv[0] != nullptr)
        program = argv[0];

    if (argc == 3 && strcmp(argv[1], "-r") == 0) {
        version_release(argv[2]);
    } else if (argc == 3 && strcmp(argv[1], "-R") == 0) {
        release_line(argv[2]);
    } else if (argc == 2 && strcmp(argv[1], "-V") == 0) {
        short_version();
    } else if (argc <= 1) {
        printf("%s\n", velk::version());
    } else {
        fprintf(stderr, "usage: %s [-V] [-R release_file] [-r release_file]\n", program);
        exit(EXIT_USAGE);
    }

    // A build captures this output: a full disk or a closed pipe must not pass as success.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: cannot write standard output: %s\n", program, strerror(errno));
        return EXIT_WRITE;
    }
    return 0;
}
