// Host environment: library start-up and shutdown, the host settings a host
// writes before start-up, run states, environment settings, the version text,
// the terminal modes the library changes, the input stack with script search,
// permissions and start-up scripts, and shell commands. The file table has its
// own header, host/files.h.
#pragma once

#include <cstdio>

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
constexpr long VELKDBG_SHELL = 1;  // velk_debug bit that echoes shell commands
constexpr long VELKDBG_TTY = 16;   // velk_debug bit that traces terminal, editor and input

extern int tty_slots;
extern int *tty_fd;
extern struct ::termios *tty_orig;
extern struct ::termios *tty_cur;
extern int input_waiting;

int find_tty_slot(int fd);
int velk_tty(int fd);
int orig_tty(int fd);

// Input stack: the levels the scanner reads from (script files, strings being
// evaluated, the terminal), innermost on top. Every open of a named file for the
// language goes through f_permopen; a refused or failed open leaves the stack as
// it was.
constexpr int MAXDEPTH = 255;        // levels of the input stack
constexpr int TTYSIZE = 262144;      // terminal line buffer, NUL included

int opensearchfile(const char *name, const char *path, const char *extension, int once);
int openinputfile(const char *name);
int openinputstring(const char *text, long length);
int openinputtty(void);
void closeinput(void);
void closeallinput(void);
void setinputprompt(const char *text);
int nextinputchar(void);
void unreadinputchar(void);
char *nextinputline(void);
int inputfromterminal(void);
int inputdepth(void);
const char *inputfilename(void);
long inputlinenumber(void);
FILE *inputstream(void);

// Permission-checked opening, home expansion and opening along a search path.
// A refused open sets errno to EACCES.
FILE *f_permopen(const char *name, const char *mode);
const char *permrefusal(const char *mode);
void permrefused(const char *name, const char *mode, const char *why);
FILE *f_pathopen(const char *name, const char *mode, const char *path, char **openpath);
const char *pathcandidate(const char *elem, const char *name, size_t nlen, char *buf, char **end);
char *expandhome(const char *name);
int pathignored(const char *name);

void runstartupfiles(void);

// Seams to layers built later: the line editor sets the first two and the command
// reader the third when they start. Until then a terminal level reads plain lines
// (after writing the prompt), no history is kept, and runstartupfiles stops with a
// fatal error when it has a script to run.
extern int (*hist_readline_hook)(const char *prompt, char *buf, int size);
extern void (*hist_addline_hook)(const char *line, int len);
extern void (*readcommands_hook)(int toplevel);
int plain_readline(const char *prompt, char *buf, int size);

// Shell commands, run through "sh -c" with SIGPIPE at its default in the child.
// While a child runs, descriptor 0 is out of character mode when the library had
// put it there, and back in it afterwards.
struct SHELLPROC {
    int pid;        // the child, or -1
    FILE *pipe;     // our end of the pipe, or null
    int ttyback;    // descriptor 0 goes back to character mode when the child ends
};
int shell_start(const char *cmd, const char *pipemode, SHELLPROC *sp);
int shell_finish(SHELLPROC *sp);
int shell_system(const char *cmd);

// Start-up and shutdown
void libvelk_call_me_last(void);

} // namespace velk
