// Host settings: process-wide flags and texts a host sets before start-up, and
// the run state with its names.
#include "host/host.h"

namespace velk {

const char *program = "velk";
const char *base_name = "velk";
int start_oldstd = 0;
int quiet_flag = 0;
int notab_flag = 0;
int noenv_flag = 0;
int keepgoing_flag = 0;
int tty_input = 0;
int allow_custom = 0;
int perm_read = 1;
int perm_write = 1;
int perm_exec = 1;
int printscanerrors = 1;
int printscanwarnings = 1;
long stoponerror = 0;
const char *velk_debug_arg = nullptr;
const char *resource_debug_arg = nullptr;
const char *user_debug_arg = nullptr;
int script_argc = 0;
char **script_argv = nullptr;
char *argv0_name = nullptr;
char cmdbuf[MAXCMD + 1] = "";
volatile int interruptlevel = 0;

int run_state = RUN_ZERO;

// Indexed by run state; grep "enum RunState" if you change these.
static constexpr const char *runstate_names[] = {
    "ZERO", "BEGIN", "RCFILES", "PRE_CMD_ARGS", "CMD_ARGS",
    "PRE_TOP_LEVEL", "TOP_LEVEL", "EXIT", "EXIT_WITH_ERROR",
};
static_assert(sizeof(runstate_names) / sizeof(runstate_names[0]) == RUN_EXIT_WITH_ERROR + 1);

const char *runstate_text(int state) {
    if (state < RUN_ZERO || state > RUN_EXIT_WITH_ERROR)
        return "RUN_invalid";
    return runstate_names[state];
}

} // namespace velk
