// The version text made from the four build numbers. verinfo compiles this file
// on its own, so it may use nothing of the library but the program name.
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(VELK_MAJOR_VER) || !defined(VELK_MINOR_VER) || !defined(VELK_SUBMINOR_VER) || \
    !defined(VELK_PATCH_VER)
#error "the four build numbers come from the build (CMake cache variables VELK_*_VER)"
#endif

namespace velk {

static char *version_text = nullptr;   // made once, never freed

// Returns the library's text; the process ends with status 70 when it cannot be made.
const char *version(void) {
    if (version_text != nullptr)
        return version_text;
    char buf[1024];
    int n = snprintf(buf, sizeof(buf), "%d.%d.%d.%d", VELK_MAJOR_VER, VELK_MINOR_VER,
                     VELK_SUBMINOR_VER, VELK_PATCH_VER);
    size_t len = n < 0 ? 0 : strlen(buf);
    char *text = static_cast<char *>(malloc(len + 1));
    if (text == nullptr) {
        fprintf(stderr, "%s: cannot malloc version string\n", program ? program : "velk");
        exit(70);
    }
    memcpy(text, buf, len);
    text[len] = '\0';
    version_text = text;
    return version_text;
}

} // namespace velk
