// Environment settings: search paths, start-up files, pager, shell and help
// directories, read once per process by start-up, or taken from the defaults.
#include "host/host.h"
#include "integer/zmath.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace velk {

const char *velkpath = DEFAULTVELKPATH;
const char *velkrc = DEFAULTVELKRC;
const char *velkbindings = DEFAULTVELKBINDINGS;
const char *home = nullptr;
const char *pager = DEFAULTVELKPAGER;
const char *shell = DEFAULTSHELL;
const char *velkhistfile = nullptr;
const char *velkhelpdir = HELPDIR;
const char *velkcustomhelpdir = CUSTOMHELPDIR;

namespace {

enum EnvKind {
    ENV_KEEP_EMPTY,   // a set variable is taken even when empty
    ENV_NONEMPTY,     // an empty variable counts as unset
    ENV_HOME,         // non-empty, else the user database, else "."
};

struct EnvSetting {
    const char **value;
    const char *var;
    const char *dflt;   // null: no default
    EnvKind kind;
};

// In the order start-up reads them; velkrc's length is checked as soon as it is set.
constexpr EnvSetting envsettings[] = {
    {&velkpath, "VELKPATH", DEFAULTVELKPATH, ENV_KEEP_EMPTY},
    {&velkrc, "VELKRC", DEFAULTVELKRC, ENV_KEEP_EMPTY},
    {&velkbindings, "VELKBINDINGS", DEFAULTVELKBINDINGS, ENV_KEEP_EMPTY},
    {&home, "HOME", nullptr, ENV_HOME},
    {&pager, "PAGER", DEFAULTVELKPAGER, ENV_NONEMPTY},
    {&shell, "SHELL", DEFAULTSHELL, ENV_NONEMPTY},
    {&velkhistfile, "VELKHISTFILE", nullptr, ENV_NONEMPTY},
    {&velkhelpdir, "VELKHELP", HELPDIR, ENV_NONEMPTY},
    {&velkcustomhelpdir, "VELKCUSTOMHELP", CUSTOMHELPDIR, ENV_NONEMPTY},
};
constexpr int NENVSETTINGS = sizeof(envsettings) / sizeof(envsettings[0]);

// Which settings hold heap copies of ours, so a second reading frees the first.
bool envowned[NENVSETTINGS];

void setenvsetting(int i, const char *text, bool owned) {
    if (envowned[i])
        free(const_cast<char *>(*envsettings[i].value));
    *envsettings[i].value = text;
    envowned[i] = owned;
}

// The effective user's home directory from the user database, else ".".
void sethomefromuserdb(int i) {
    const struct passwd *pw = getpwuid(geteuid());
    if (pw == nullptr || pw->pw_dir == nullptr) {
        setenvsetting(i, ".", false);
        return;
    }
    char *copy = strdup(pw->pw_dir);
    if (copy == nullptr)
        math_error("Unable to allocate string for $HOME");
    setenvsetting(i, copy, true);
}

} // namespace

// Fills every environment setting from its variable, or from its default when
// noenv_flag is set. Fatal when VELKRC is too long or the home text cannot be copied.
void read_envsettings(void) {
    for (int i = 0; i < NENVSETTINGS; i++) {
        const EnvSetting &s = envsettings[i];
        const char *env = noenv_flag ? nullptr : getenv(s.var);
        bool usable = env != nullptr && (s.kind == ENV_KEEP_EMPTY || env[0] != '\0');
        char *copy = usable ? strdup(env) : nullptr;
        if (copy != nullptr)
            setenvsetting(i, copy, true);
        else if (s.kind == ENV_HOME)
            sethomefromuserdb(i);
        else
            setenvsetting(i, s.dflt, false);

        if (s.value == &velkrc && strlen(velkrc) > size_t(MAX_VELKRC))
            math_error("The $VELKRC variable is longer than %d chars", MAX_VELKRC);
    }
}

} // namespace velk
