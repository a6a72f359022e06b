// Environment settings read from the environment, from the defaults, and with
// noenv_flag; the VELKRC length limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "host/host.h"
#include "support/catch.h"

using namespace velk;

namespace {

struct Setting {
    const char *var;
    const char *const *value;
    const char *dflt;   // null: none (VELKHISTFILE) or the user database (HOME)
    bool keeps_empty;   // an empty value is taken as it is
};

const Setting settings[] = {
    {"VELKPATH", &velkpath, DEFAULTVELKPATH, true},
    {"VELKRC", &velkrc, DEFAULTVELKRC, true},
    {"VELKBINDINGS", &velkbindings, DEFAULTVELKBINDINGS, true},
    {"HOME", &home, nullptr, false},
    {"PAGER", &pager, DEFAULTVELKPAGER, false},
    {"SHELL", &shell, DEFAULTSHELL, false},
    {"VELKHISTFILE", &velkhistfile, nullptr, false},
    {"VELKHELP", &velkhelpdir, HELPDIR, false},
    {"VELKCUSTOMHELP", &velkcustomhelpdir, CUSTOMHELPDIR, false},
};

std::string userdb_home() {
    const struct passwd *pw = getpwuid(geteuid());
    return pw && pw->pw_dir ? pw->pw_dir : ".";
}

// What a setting holds when its variable is unset.
const char *unset_value(const Setting &s) {
    static std::string h;
    if (std::string(s.var) == "HOME") {
        h = userdb_home();
        return h.c_str();
    }
    return s.dflt;
}

void expect_value(const Setting &s, const char *got, const char *want) {
    if (want == nullptr)
        EXPECT_EQ(got, nullptr) << s.var;
    else if (got == nullptr)
        ADD_FAILURE() << s.var << " is null, expected \"" << want << "\"";
    else
        EXPECT_STREQ(got, want) << s.var;
}

void expect_setting(const Setting &s, const char *want) { expect_value(s, *s.value, want); }

// The settings as the process started, before any test read the environment.
struct AtLoad {
    const char *values[std::size(settings)];
    AtLoad() {
        for (size_t i = 0; i < std::size(settings); i++)
            values[i] = *settings[i].value;
    }
};
const AtLoad at_load;

bool read_settings(std::string *msg = nullptr) {
    auto f = [] { read_envsettings(); };
    return velktest::catching(f, msg);
}

// Each test starts with the variables unset and ends with them as they were, and
// with the settings back at their defaults.
class EnvSettings : public ::testing::Test {
protected:
    std::optional<std::string> saved[std::size(settings)];
    int saved_noenv = 0;

    void SetUp() override {
        for (size_t i = 0; i < std::size(settings); i++) {
            if (const char *v = getenv(settings[i].var))
                saved[i] = v;
            unsetenv(settings[i].var);
        }
        saved_noenv = noenv_flag;
        noenv_flag = 0;
    }
    void TearDown() override {
        noenv_flag = 1;
        read_settings();
        noenv_flag = saved_noenv;
        for (size_t i = 0; i < std::size(settings); i++) {
            if (saved[i])
                setenv(settings[i].var, saved[i]->c_str(), 1);
            else
                unsetenv(settings[i].var);
        }
    }
};

TEST_F(EnvSettings, DefaultsBeforeStartUp) {
    for (size_t i = 0; i < std::size(settings); i++)
        expect_value(settings[i], at_load.values[i], settings[i].dflt);  // HOME: none
}

TEST_F(EnvSettings, UnsetVariablesGiveDefaults) {
    ASSERT_TRUE(read_settings());
    for (const Setting &s : settings)
        expect_setting(s, unset_value(s));
}

TEST_F(EnvSettings, SetVariablesAreCopied) {
    for (const Setting &s : settings)
        setenv(s.var, (std::string("/from/") + s.var).c_str(), 1);
    ASSERT_TRUE(read_settings());
    // Copies, not the environment's own storage: changing a variable afterwards
    // leaves the setting as it was read.
    for (const Setting &s : settings)
        setenv(s.var, "changed", 1);
    for (const Setting &s : settings)
        expect_setting(s, (std::string("/from/") + s.var).c_str());
}

TEST_F(EnvSettings, EmptyVariables) {
    for (const Setting &s : settings)
        setenv(s.var, "", 1);
    ASSERT_TRUE(read_settings());
    for (const Setting &s : settings)
        expect_setting(s, s.keeps_empty ? "" : unset_value(s));
}

TEST_F(EnvSettings, EachVariableAlone) {
    // Reading again replaces every setting, so one variable at a time shows that
    // no setting reads another's variable.
    for (const Setting &set : settings) {
        SCOPED_TRACE(set.var);
        setenv(set.var, "only-this", 1);
        ASSERT_TRUE(read_settings());
        for (const Setting &s : settings)
            expect_setting(s, &s == &set ? "only-this" : unset_value(s));
        unsetenv(set.var);
    }
}

TEST_F(EnvSettings, NoenvFlagIgnoresTheEnvironment) {
    for (const Setting &s : settings)
        setenv(s.var, "/from/env", 1);
    noenv_flag = 1;
    ASSERT_TRUE(read_settings());
    for (const Setting &s : settings)
        expect_setting(s, unset_value(s));
}

TEST_F(EnvSettings, VelkrcLengthLimit) {
    const struct {
        size_t len;
        bool accepted;
    } cases[] = {{0, true}, {1023, true}, {1024, true}, {1025, false}, {5000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.len);
        std::string rc(c.len, 'r');
        setenv("VELKRC", rc.c_str(), 1);
        std::string msg;
        EXPECT_EQ(read_settings(&msg), c.accepted);
        if (c.accepted)
            EXPECT_STREQ(velkrc, rc.c_str());
        else
            EXPECT_EQ(msg, "The $VELKRC variable is longer than 1024 chars");
    }
    // The limit holds for VELKRC alone: other settings may be longer.
    std::string rc(1024, 'r');
    std::string path(5000, 'p');
    setenv("VELKRC", rc.c_str(), 1);
    setenv("VELKPATH", path.c_str(), 1);
    EXPECT_TRUE(read_settings());
    EXPECT_EQ(std::string(velkpath), path);
}

} // namespace
