// Start-up scripts: each element of velkrc run through the command reader.
#include "engine/engine.h"
#include "host/host.h"
#include "integer/zmath.h"

#include <cstdlib>
#include <cstring>

namespace velk {

void (*readcommands_hook)(int toplevel) = readcommands;

// Called by a host, never by the library. Empty elements are skipped; an element
// is opened as given (a leading "~" expanded), without path search or extension.
// A fatal error or abort in a script leaves its level to the library reset.
void runstartupfiles(void) {
    const char *p = velkrc != nullptr ? velkrc : "";
    while (*p != '\0') {
        const char *colon = strchr(p, ':');
        size_t len = colon ? size_t(colon - p) : strlen(p);
        const char *next = colon ? colon + 1 : p + len;
        if (len == 0) {
            p = next;
            continue;
        }
        char *elem = static_cast<char *>(malloc(len + 1));
        if (elem == nullptr)
            math_error("Cannot allocate rcfile name");
        memcpy(elem, p, len);
        elem[len] = '\0';
        p = next;
        const int depth = inputdepth();
        if (openinputfile(elem) != 0) {
            if (keepgoing_flag && !quiet_flag)
                fprintf(stderr, "Unable to open rcfile \"%s\"\n", elem);
            free(elem);
            continue;
        }
        free(elem);
        if (readcommands_hook == nullptr) {
            closeinput();
            math_error("runstartupfiles: no command reader (readcommands) to run the start-up scripts");
        }
        readcommands_hook(0);
        // A quit in the script has closed its level already: the level below is
        // the host's.
        if (inputdepth() > depth)
            closeinput();
    }
}

} // namespace velk
