// Host environment: library start-up and shutdown, the host settings a host
// writes before start-up, run states, environment settings, the version text and
// the terminal modes the library changes.
#pragma once

struct termios;

namespace velk {

// Host settings: a host writes them before libvelk_call_me_first.
// (math_abort_request lives with the integer core, integer/zmath.h.)
constexpr int MAXCMD = 16384;

extern const char *program;        // the program name; start-up refuses null
extern const char *base_name;      // program after its last '/', set by start-up
extern int start_oldstd;
extern int quiet_flag;
extern int notab_flag;
extern int noenv_flag;
extern int keepgoing_flag;
extern int tty_input;
extern int allow_custom;
extern int perm_read;
extern int perm_write;
extern int perm_exec;
extern int printscanerrors;
extern int printscanwarnings;
extern long stoponerror;
extern const char *velk_debug_arg;     // texts for the debug fields, or null
extern const char *resource_debug_arg;
extern const char *user_debug_arg;
extern int script_argc;
extern char **script_argv;
extern char *argv0_name;           // heap copy handed out by argv(0); shutdown frees it
extern char cmdbuf[MAXCMD + 1];
extern volatile int interruptlevel;

// Run states
enum RunState : int {
    RUN_ZERO = 0,
    RUN_BEGIN = 1,
    RUN_RCFILES = 2,
    RUN_PRE_CMD_ARGS = 3,
    RUN_CMD_ARGS = 4,
    RUN_PRE_TOP_LEVEL = 5,
    RUN_TOP_LEVEL = 6,
    RUN_EXIT = 7,
    RUN_EXIT_WITH_ERROR = 8,
};
extern int run_state;
const char *runstate_text(int state);

// Environment settings: start-up fills them once per process (read_envsettings).
// Each holds its default until then, except home, which is null. Values are never
// freed by shutdown.
constexpr int MAX_VELKRC = 1024;   // longest velkrc accepted
inline constexpr char DEFAULTVELKPATH[] = ".:./vlk:~/.vlk:/usr/share/velk:/usr/share/velk/custom";
inline constexpr char DEFAULTVELKRC[] = "./.velkinit:~/.velkrc:/usr/share/velk/startup";
inline constexpr char DEFAULTVELKBINDINGS[] = "bindings";
inline constexpr char DEFAULTVELKPAGER[] = "less";
inline constexpr char DEFAULTSHELL[] = "sh";
inline constexpr char HELPDIR[] = "/usr/share/velk/help";
inline constexpr char CUSTOMHELPDIR[] = "/usr/share/velk/custhelp";

extern const char *velkpath;
extern const char *velkrc;
extern const char *velkbindings;
extern const char *home;
extern const char *pager;
extern const char *shell;
extern const char *velkhistfile;   // null when unset
extern const char *velkhelpdir;
extern const char *velkcustomhelpdir;
void read_envsettings(void);

// Version text "major.minor.subminor.patch", made at the first call and kept.
const char *version(void);

// Terminal modes: descriptors the library switched to character mode, with the
// attributes to put back. The three arrays have tty_slots entries; tty_fd is -1
// for a free slot.
constexpr long VELKDBG_TTY = 16;   // velk_debug bit that traces terminal changes

extern int tty_slots;
extern int *tty_fd;
extern struct ::termios *tty_orig;
extern struct ::termios *tty_cur;
extern int input_waiting;

int find_tty_slot(int fd);
int velk_tty(int fd);
int orig_tty(int fd);

// Start-up and shutdown
void libvelk_call_me_last(void);

} // namespace velk
