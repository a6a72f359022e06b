// Host environment: library start-up and shutdown, the host settings a host
// writes before start-up, run states, environment settings, the version text,
// the terminal modes the library changes, the input stack with script search,
// permissions and start-up scripts, shell commands, the line editor with its
// history, and the help viewer. The file table has its own header, host/files.h.
#pragma once

#include <cstdio>

struct termios;

namespace velk {

// Host settings: a host writes them before libvelk_call_me_first, which reads
// the first group; the others are read whenever they matter and may change at
// any time. Texts are borrowed: the host keeps them alive while the library runs.
// (math_abort_request lives with the integer core, integer/zmath.h.)
constexpr int MAXCMD = 16384;

extern const char *program;        // the program name ("velk"); start-up copies it, refuses null
extern const char *base_name;      // program after its last '/', set by start-up
extern int start_oldstd;           // start from the configuration set oldstd, not newstd
extern int quiet_flag;             // resource_debug and tilde 0; runstartupfiles quiet
extern int notab_flag;             // start with tab 0
extern int noenv_flag;             // ignore the environment (read once per process)
extern const char *velk_debug_arg;     // texts for the debug fields (strtol base 0), or null
extern const char *resource_debug_arg;
extern const char *user_debug_arg;
extern int allow_custom;           // custom functions allowed; read at start-up and by custom

// A compile error abandons the compilation (a jump with 60) while stoponerror is
// above 0, or is 0 with keepgoing_flag clear (the defaults); below 0, never.
extern int keepgoing_flag;
extern long stoponerror;
extern int printscanerrors;        // compile errors are printed on standard error (1)
extern int printscanwarnings;      // compile warnings likewise (1)
extern int tty_input;              // terminal levels read lines through the line editor
// What scripts may do outside the library (all 1): read files, write or remove
// files, run shell commands. A refused open fails with errno EACCES.
extern int perm_read;
extern int perm_write;
extern int perm_exec;
// The script arguments: argv(0) is argv0_name, argv(n) for 1 <= n < script_argc is
// script_argv[n - 1]. argv0_name is the host's heap text, which shutdown frees.
extern int script_argc;
extern char **script_argv;
extern char *argv0_name;
extern char cmdbuf[MAXCMD + 1];    // the host's command text, for the cmdbuf builtin
// Raised by a host, typically from a signal handler, to stop a computation with
// a fatal error: at 1 at the next statement ("Calculation aborted at statement
// boundary"), at 2 or more at the next opcode ("Calculation aborted in opcode").
// reinit_library and each line the terminal level reads with tty_input set it
// back to 0.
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
// The host's phase. Start-up sets RUN_BEGIN; the host sets the others as it
// passes through them (refused opens are reported from RUN_RCFILES on); an abort
// or a quit at the terminal sets RUN_EXIT or RUN_PRE_TOP_LEVEL.
extern int run_state;
const char *runstate_text(int state);   // "BEGIN" ...; "RUN_invalid" outside 0 to 8

// Environment settings: start-up fills them once per process (read_envsettings).
// Each holds its default until then, except home, which is null. Values are never
// freed by shutdown. A host may point them at texts of its own after start-up;
// the library borrows those and never frees them.
constexpr int MAX_VELKRC = 1024;   // longest velkrc accepted
inline constexpr char DEFAULTVELKPATH[] = ".:./vlk:~/.vlk:/usr/share/velk:/usr/share/velk/custom";
inline constexpr char DEFAULTVELKRC[] = "./.velkinit:~/.velkrc:/usr/share/velk/startup";
inline constexpr char DEFAULTVELKBINDINGS[] = "bindings";
inline constexpr char DEFAULTVELKPAGER[] = "less";
inline constexpr char DEFAULTSHELL[] = "sh";
inline constexpr char HELPDIR[] = "/usr/share/velk/help";
inline constexpr char CUSTOMHELPDIR[] = "/usr/share/velk/custhelp";
inline constexpr char DEFAULTVELKHELP[] = "help";   // the topic of help without a name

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

// Each open pushes a level; whoever pushes one pops it with closeinput once it
// has been read (readcommands does not), unless a quit has closed it already:
// compare inputdepth() with its value before the push. Levels left open fill
// the stack, and every later open returns -2.
//
// opensearchfile: the script name along path (":"-separated, null for none;
// names beginning with "/", "~", "./" or "../" are opened as given), each
// candidate tried as it is and with extension (null for none) appended. With once
// set, a file already read through opensearchfile (same device and inode) is not
// pushed again. 0 pushed; 1 once set and read before, nothing pushed; -1 cannot be
// opened (not found, refused by perm_read, out of memory); -2 the stack is full;
// -3, -4 the opened file has no stream or status. A null name is a fatal error.
int opensearchfile(const char *name, const char *path, const char *extension, int once);
// The file name as given, no search: 0 pushed, -1 cannot be opened, -2 stack full.
int openinputfile(const char *name);
// A private copy of length octets of text (NULs included; the caller's text may
// go at once): 0 pushed, -1 out of memory or negative length, -2 null text or
// stack full.
int openinputstring(const char *text, long length);
// The terminal (standard input; lines through the line editor when tty_input is
// set): 0 pushed, -2 stack full.
int openinputtty(void);
// Pops the top level, closing its file and freeing its copies; nothing when the
// stack is empty.
void closeinput(void);
void closeallinput(void);
void setinputprompt(const char *text);
int nextinputchar(void);
void unreadinputchar(void);
char *nextinputline(void);
int inputfromterminal(void);
int inputdepth(void);                // levels - 1: -1 empty, 0 one level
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

// Runs each script of velkrc (":"-separated, empty elements skipped; no path
// search, "~" expanded) through readcommands, popping its level afterwards. A
// script that cannot be opened is skipped, reported only with keepgoing_flag set
// and quiet_flag clear. Errors inside a script leave as from readcommands. Set
// run_state to RUN_RCFILES first so that refused opens are reported.
void runstartupfiles(void);

// Seams between the input stack and the layers above it: they point at
// hist_readline, hist_addline and readcommands; tests point them at stand-ins.
// With the third null, runstartupfiles stops with a fatal error when it has a
// script to run.
extern int (*hist_readline_hook)(const char *prompt, char *buf, int size);
extern void (*hist_addline_hook)(const char *line, int len);
extern void (*readcommands_hook)(int toplevel);
// The prompt, then one line of standard input (at most size - 1 octets, NULs
// included) with its newline; its length, 0 at the end of input.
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

// Line editor. Keys are looked up in one of two maps that a binding file fills;
// each binding names an edit function and the map for the next key.
typedef void (*EDITFUNC)(int key);
struct KEYMAP;
struct KEYBIND {
    EDITFUNC func;
    KEYMAP *next;       // the map for the next key, or null
};
struct KEYMAP {
    const char *name;
    EDITFUNC defaultfunc;      // for unbound keys, or null
    KEYMAP *defaultmap;        // next map after an unbound key, or null
    KEYBIND *map[256];         // per octet; null when unbound
};
constexpr int MAXKEYBINDS = 60;        // bindings of both maps together
inline constexpr char HIST_BINDING_FILE[] = "/usr/lib/hist.bind";
extern KEYMAP base_map;
extern KEYMAP esc_map;

// Reads the binding file filename (HIST_BINDING_FILE when null) along velkpath and
// puts descriptor 0 in character mode: 0 editing; 1 started already; 2 no binding
// file, or one that cannot be read as one (a directory, an empty file, one that
// binds nothing), so lines are read plainly; 3 descriptor 0 is no terminal.
int hist_init(const char *filename);
int hist_readline(const char *prompt, char *buf, int size);
void hist_term(void);
EDITFUNC lookup_edit_func(const char *name);

// History: entered lines, oldest first, without their newlines. Equal lines are
// kept once; past HIST_SIZE lines the oldest goes.
constexpr int HIST_SIZE = 32768;
struct HISTLINE {
    int len;
    char *data;         // len octets, not NUL-terminated
    HISTLINE *prev;     // older
    HISTLINE *next;     // newer
};
extern int hist_position;   // 0 the oldest, hist_count() past the newest
void hist_addline(const char *text, int len);
int hist_count(void);
const HISTLINE *hist_at(int index);   // 0 the oldest; null outside the history
void hist_free(void);

// Help viewer: a topic's file from the help or custom help directory, through
// the pager.
void givehelp(const char *name);
void page_helpfile(FILE *fp);

// Start-up and shutdown. lib_started is set from start-up to shutdown; lib_inited
// once the once-per-process part (init_library) has run.
extern int lib_started;
extern int lib_inited;
// Starts the library; nothing when started already. Reads the host settings,
// makes conf from newstd (or oldstd), and the first time in a process reads the
// environment, adopts descriptors 0 to 19 as files, empties the input stack and
// sets the output channel to standard output; ignores SIGPIPE; run_state becomes
// RUN_BEGIN. A null program exits with status 80 ("libvelk_call_me_first: FATAL:
// program is NULL"), failed copies with 81, 83, 84 or 85; a VELKRC longer than
// MAX_VELKRC is a fatal error. The conversions of integer/zmath.h work before it.
void libvelk_call_me_first(void);
void init_library(void);
// After every jump back to one of the host's buffers, before the library is used
// again: clears interruptlevel and math_abort_request, drops output diversions,
// sets output back to standard output, resets the scopes and the scanner, and
// closes every input level, leaving the terminal as the only one. The library
// stays started.
void reinit_library(void);
// Shuts the library down; nothing unless started. Puts back every terminal mode
// the library changed, ends the line editor, frees conf (null until the next
// start), the Blum generator state and argv0_name. It does not flush output, and
// values, symbols, functions, files and the environment settings stay. A later
// libvelk_call_me_first starts again without rereading the environment.
void libvelk_call_me_last(void);
void cvmalloc_error(const char *msg);   // offered to hosts; nothing in the library calls it

// Seams of start-up and reinit_library: the scanner's reset (resetscanner by
// default), and anything else an eval a fatal error interrupted had changed, so
// that it does not outlive the jump (nothing by default).
extern void (*resetscanner_hook)(void);
extern void (*evalreset_hook)(void);

// eval's stop-on-error setting: evalstop_enter sets stoponerror to -1 for an
// evaluation and returns the value that evalstop_leave puts back when it ends.
// reinit_library puts back what the outermost evaluation a jump cut short found.
extern int evalnest;          // evaluations running
extern long evalstopsaved;    // stoponerror as the outermost found it
long evalstop_enter(void);
void evalstop_leave(long old);

} // namespace velk
