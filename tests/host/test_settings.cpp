// Host settings as a host finds them before it writes any, run-state names and
// the version text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "host/host.h"

using namespace velk;

namespace {

// These checks read the globals as they are now, so they hold only while nothing earlier in the
// process has written them.
TEST(HostSettings, InitialValues) {
    EXPECT_STREQ(program, "velk");
    EXPECT_STREQ(base_name, "velk");
    const struct {
        const char *name;
        long value;
        long initial;
    } ints[] = {
        {"start_oldstd", start_oldstd, 0},   {"quiet_flag", quiet_flag, 0},
        {"notab_flag", notab_flag, 0},       {"noenv_flag", noenv_flag, 0},
        {"keepgoing_flag", keepgoing_flag, 0}, {"tty_input", tty_input, 0},
        {"allow_custom", allow_custom, 0},   {"perm_read", perm_read, 1},
        {"perm_write", perm_write, 1},       {"perm_exec", perm_exec, 1},
        {"printscanerrors", printscanerrors, 1}, {"printscanwarnings", printscanwarnings, 1},
        {"stoponerror", stoponerror, 0},     {"script_argc", script_argc, 0},
        {"interruptlevel", interruptlevel, 0}, {"run_state", run_state, 0},
        {"input_waiting", input_waiting, 0}, {"tty_slots", tty_slots, 0},
    };
    // The setting's name is streamed with each check so a failing row says which one it is.
    for (const auto &s : ints)
        EXPECT_EQ(s.value, s.initial) << s.name;
    EXPECT_EQ(velk_debug_arg, nullptr);
    EXPECT_EQ(resource_debug_arg, nullptr);
    EXPECT_EQ(user_debug_arg, nullptr);
    EXPECT_EQ(script_argv, nullptr);
    EXPECT_EQ(argv0_name, nullptr);
    EXPECT_EQ(cmdbuf[0], '\0');
    // The command buffer's size is fixed at 16385 bytes and it starts empty.
    EXPECT_EQ(sizeof(cmdbuf), size_t(16385));
    EXPECT_EQ(tty_fd, nullptr);
}

// States 0 to 8 have names; every other int, including INT_MIN and INT_MAX, gives "RUN_invalid".
TEST(HostSettings, RunStateText) {
    const struct {
        int state;
        const char *text;
    } cases[] = {
        {0, "ZERO"},         {1, "BEGIN"},         {2, "RCFILES"},
        {3, "PRE_CMD_ARGS"}, {4, "CMD_ARGS"},      {5, "PRE_TOP_LEVEL"},
        {6, "TOP_LEVEL"},    {7, "EXIT"},          {8, "EXIT_WITH_ERROR"},
        {9, "RUN_invalid"},  {-1, "RUN_invalid"},  {100, "RUN_invalid"},
        {INT_MAX, "RUN_invalid"}, {INT_MIN, "RUN_invalid"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(runstate_text(c.state), c.text) << c.state;
}

TEST(HostSettings, VersionIsMadeOnceFromTheBuildNumbers) {
    const char *v = version();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v), std::to_string(VELK_MAJOR_VER) + "." + std::to_string(VELK_MINOR_VER) +
                                  "." + std::to_string(VELK_SUBMINOR_VER) + "." +
                                  std::to_string(VELK_PATCH_VER));
    // The same pointer twice shows the text is made once and kept.
    EXPECT_EQ(version(), v);   // the same kept text, not a new one
}

} // namespace
