// Configuration parameters by name: ids, setting and reading back, refusals with
// their texts, "all", comparing and printing whole configurations.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "values/vtest.h"
#include "support/qgmp.h"
#include "host/host.h"

using namespace velk;
using namespace velktest;

namespace {

// A current configuration that is a real copy (own texts, own epsilon reference),
// as start-up makes it, freed at the end of the scope.
struct Current {
    CONFIG *saved;
    explicit Current(const CONFIG &base = newstd) : saved(conf) { conf = config_copy(&base); }
    ~Current() {
        config_free(conf);
        conf = saved;
    }
};

VALUE vconfig(CONFIG *c) {
    VALUE v = vnull();
    v.type = V_CONFIG_STATE;
    v.v_config = c;
    return v;
}

// Reads a parameter of conf as text: numbers as fractions, strings bare.
std::string get(const char *name) {
    VALUE v;
    config_value(conf, configtype(name), &v);
    std::string s;
    if (v.type == V_RATIONAL)
        s = qstr(v.v_num);
    else if (v.type == V_STRING)
        s = std::string(v.v_str->text, (size_t)v.v_str->len);
    else
        s = "type " + std::to_string(v.type);
    EXPECT_EQ(v.subtype, 0);
    freevalue(&v);
    return s;
}

// Sets a parameter, taking over the value; returns the fatal text or "<returned>".
std::string set(const char *name, VALUE v) {
    std::string r = fatal([&] { setconfig(configtype(name), &v); });
    freevalue(&v);
    return r;
}

TEST(ConfigParam, EveryNameHasItsId) {
    const char *names[] = {"all", "mode", "display", "epsilon", "trace", "maxprint", "mul2",
                           "sq2", "pow2", "redc2", "tilde", "tab", "quomod", "quo", "mod",
                           "sqrt", "appr", "cfappr", "cfsim", "outround", "round", "leadzero",
                           "fullzero", "maxscan", "prompt", "more", "blkmaxprint",
                           "blkverbose", "blkbase", "blkfmt", "resource_debug", "velk_debug",
                           "user_debug", "verbose_quit", "ctrl_d", "program", "basename",
                           "version", "windows", "mode2", "cygwin", "compile_custom",
                           "allow_custom", "baseb", "redecl_warn", "dupvar_warn", "hz"};
    for (int id = 0; id < 47; id++)
        EXPECT_EQ(configtype(names[id]), id) << names[id];
    EXPECT_EQ(configtype("maxerr"), CONFIG_MAXSCAN);
    EXPECT_EQ(configtype("lib_debug"), CONFIG_RESOURCE_DEBUG);
    EXPECT_EQ(configtype("ctrl-d"), CONFIG_CTRL_D);
    for (const char *bad : {"", "Mode", "modes", "mod ", "oldstd", "x"})
        EXPECT_EQ(configtype(bad), -1) << bad;
    EXPECT_EQ(configtype("mode\0", 5), -1);   // a NUL is an octet like any other
    EXPECT_EQ(configtype("mode\0", 4), CONFIG_MODE);
    int rows = 0;
    for (const NAMETYPE *r = confignames; r->name; r++)
        rows++;
    EXPECT_EQ(rows, 50);
}

TEST(ConfigParam, SetAndReadBack) {
    Current cur;
    struct {
        const char *name;
        VALUE v;
        const char *back;
    } cases[] = {
        {"mode", vstr("frac"), "fraction"},
        {"mode", vstr("float"), "real"},
        {"mode", vstr("eng"), "engineering"},
        {"mode2", vstr("hex"), "hexadecimal"},
        {"mode2", vstr("off"), "off"},
        {"display", vnum("0"), "0"},
        {"display", vnum("2147483647"), "2147483647"},
        {"epsilon", vnum("1/100"), "1/100"},
        {"trace", vnum("15"), "15"},
        {"trace", vnum("0"), "0"},
        {"maxprint", vnum("0"), "0"},
        {"mul2", vnum("0"), "28"},
        {"mul2", vnum("2"), "2"},
        {"sq2", vnum("0"), "28"},
        {"pow2", vnum("0"), "20"},
        {"redc2", vnum("0"), "25"},
        {"redc2", vnum("2147483647"), "2147483647"},
        {"tilde", vnum("7"), "1"},
        {"tilde", vnum("0"), "0"},
        {"tilde", vstr("yes"), "1"},
        {"tilde", vstr("unset"), "0"},
        {"tab", vnum("-1/2"), "1"},
        {"tab", vstr("0"), "0"},
        {"quomod", vnum("31"), "31"},
        {"quo", vnum("1"), "1"},
        {"mod", vnum("3"), "3"},
        {"sqrt", vnum("0"), "0"},
        {"appr", vnum("5"), "5"},
        {"cfappr", vnum("16"), "16"},
        {"cfsim", vnum("9"), "9"},
        {"outround", vnum("0"), "0"},
        {"round", vnum("2"), "2"},
        {"leadzero", vstr("f"), "0"},
        {"fullzero", vstr("on"), "1"},
        {"maxscan", vnum("4294967295"), "4294967295"},
        {"maxerr", vnum("5"), "5"},
        {"prompt", vstr("abc> "), "abc> "},
        {"more", vstr(""), ""},
        {"blkmaxprint", vnum("2147483647"), "2147483647"},
        {"blkverbose", vstr("true"), "1"},
        {"blkbase", vstr("none"), "raw"},
        {"blkbase", vstr("default"), "hexadecimal"},
        {"blkfmt", vstr("od"), "od_style"},
        {"blkfmt", vstr("default"), "hd_style"},
        {"resource_debug", vnum("-4294967295"), "-4294967295"},
        {"lib_debug", vnum("12"), "12"},
        {"velk_debug", vnum("-1"), "-1"},
        {"user_debug", vnum("4294967295"), "4294967295"},
        {"verbose_quit", vstr("y"), "1"},
        {"ctrl_d", vstr("never"), "never_eof"},
        {"ctrl-d", vstr("emptyeof"), "empty_eof"},
        {"redecl_warn", vnum("0"), "0"},
        {"dupvar_warn", vstr("n"), "0"},
    };
    for (auto &c : cases) {
        std::string value = show(&c.v);
        EXPECT_EQ(set(c.name, c.v), "<returned>") << c.name << " " << value;
        EXPECT_EQ(get(c.name), c.back) << c.name << " " << value;
    }
    EXPECT_EQ(conf->maxscan, 5);
    EXPECT_EQ(conf->resource_debug, 12);
    EXPECT_EQ(conf->ctrl_d, 2);
    EXPECT_TRUE(qeq(conf->epsilon, "1/100"));
    EXPECT_EQ(conf->epsilonprec, qprecision(conf->epsilon));
}

TEST(ConfigParam, RefusalsLeaveTheConfigurationAlone) {
    Current cur;
    CONFIG *before = config_copy(conf);
    struct {
        const char *name;
        VALUE v;
        const char *text;
    } cases[] = {
        {"mode", vnum("3"), "Non-string for mode"},
        {"mode", vstr("REAL"), "Unknown mode \"REAL\""},
        {"mode", vstrn("real\0", 5), "Unknown mode \"real\""},
        {"mode", vstr("off"), "Setting illegal output mode"},
        {"mode2", vstr("nope"), "Unknown mode \"nope\""},
        {"display", vnum("-1"), "Bad value for display"},
        {"display", vstr("20"), "Bad value for display"},
        {"display", vnum("2147483648"), "Bad value for display"},
        {"epsilon", vstr("1e-5"), "Non-numeric for epsilon"},
        {"epsilon", vnum("0"), "Epsilon value must be greater than zero"},
        {"trace", vnum("16"), "Bad trace value"},
        {"trace", vnum("1/2"), "Bad trace value"},
        {"trace", vnum("-1"), "Bad trace value"},
        {"trace", vstr("1"), "Non-numeric for trace"},
        {"maxprint", vnum("-1"), "Bad value for maxprint"},
        {"mul2", vnum("1"), "Bad value for mul2"},
        {"mul2", vnum("-3"), "Bad value for mul2"},
        {"mul2", vnum("2147483648"), "Bad value for mul2"},
        {"sq2", vnum("1"), "Bad value for sq2"},
        {"pow2", vnum("1/2"), "Bad value for pow2"},
        {"redc2", vstr("2"), "Bad value for redc2"},
        {"tilde", vstr("maybe"), "Illegal truth value for tilde"},
        {"tab", vstr("TRUE"), "Illegal truth value for tab"},
        {"quomod", vnum("-1"), "Illegal value for quomod"},
        {"quo", vnum("1/2"), "Illegal value for quo"},
        {"mod", vstr("0"), "Illegal value for mod"},
        {"sqrt", vnum("4294967296"), "Illegal value for sqrt"},
        {"appr", vnum("-24"), "Illegal value for appr"},
        {"cfappr", vnull(), "Illegal value for cfappr"},
        {"cfsim", vnum("-1"), "Illegal value for cfsim"},
        {"outround", vnum("-1"), "Illegal value for outround"},
        {"round", vnum("-1"), "Illegal value for round"},
        {"leadzero", vstr(""), "Illegal truth value for leadzero"},
        {"fullzero", vstr("nil"), "Illegal truth value for fullzero"},
        {"maxscan", vnum("-1"), "Maxscan value is out of range"},
        {"maxscan", vnum("4294967296"), "Maxscan value is out of range"},
        {"maxerr", vstr("5"), "Non-numeric for maxscancount"},
        {"prompt", vnum("1"), "Non-string for prompt"},
        {"more", vnull(), "Non-string for more prompt"},
        {"blkmaxprint", vnum("2147483648"), "Blkmaxprint value is out of range"},
        {"blkmaxprint", vnum("-1"), "Blkmaxprint value is out of range"},
        {"blkmaxprint", vstr("1"), "Non-numeric for blkmaxprint"},
        {"blkverbose", vstr("x"), "Illegal truth value for blkverbose"},
        {"blkbase", vnum("0"), "Non-string for blkbase"},
        {"blkbase", vstr("hexa"), "Unknown mode \"hexa\" for blkbase"},
        {"blkfmt", vstr("od-style"), "Unknown mode \"od-style\" for blkfmt"},
        {"blkfmt", vnull(), "Non-string for blkfmt"},
        {"resource_debug", vstr("3"), "Non numeric for resource_debug"},
        {"lib_debug", vnum("1/2"), "Illegal resource_debug parameter value"},
        {"velk_debug", vnum("4294967296"), "Illegal velk_debug parameter value"},
        {"user_debug", vnum("-4294967296"), "Illegal user_debug parameter value"},
        {"user_debug", vnull(), "Non numeric for user_debug"},
        {"verbose_quit", vstr("ja"), "Illegal truth value for verbose_quit"},
        {"ctrl_d", vstr("virgin-eof"), "Unknown mode \"virgin-eof\" for ctrl_d"},
        {"ctrl-d", vnum("1"), "Non-string for ctrl_d"},
        {"redecl_warn", vstr("2"), "Illegal truth value for redecl_warn"},
        {"dupvar_warn", vstr("no!"), "Illegal truth value for dupvar_warn"},
        {"program", vstr("x"), "The program config parameter is read-only"},
        {"basename", vstr("x"), "The basename config parameter is read-only"},
        {"version", vstr("x"), "The version config parameter is read-only"},
        {"windows", vnum("1"), "The windows config parameter is read-only"},
        {"cygwin", vnum("1"), "The cygwin config parameter is read-only"},
        {"compile_custom", vnum("0"), "The custom config parameter is read-only"},
        {"allow_custom", vnum("1"), "The allow_custom config parameter is read-only"},
        {"baseb", vnum("32"), "The baseb config parameter is read-only"},
        {"hz", vnum("0"), "The clock tick rate config parameter is read-only"},
        {"all", vnum("1"), "non-CONFIG for all"},
        {"all", vstr("stdold"), "CONFIG alias not oldstd or newstd"},
        {"all", vstrn("oldstd\0", 7), "CONFIG alias not oldstd or newstd"},
    };
    for (auto &c : cases) {
        std::string value = show(&c.v);
        EXPECT_EQ(set(c.name, c.v), c.text) << c.name << " " << value;
        EXPECT_EQ(config_cmp(conf, before), 0) << c.name << " " << value;
    }
    for (int id : {-1, 47, 1000, INT_MIN}) {
        VALUE v = vnum("1");
        EXPECT_EQ(fatal([&] { setconfig(id, &v); }), "Setting illegal config parameter");
        VALUE r;
        EXPECT_EQ(fatal([&] { config_value(conf, id, &r); }), "Getting illegal CONFIG element");
        freevalue(&v);
    }
    config_free(before);
}

TEST(ConfigParam, OtherTypesLeaveATruthParameterAlone) {
    Current cur;
    StandIns s;
    conf->tilde = 1;
    EXPECT_EQ(set("tilde", vlist({vnum("0")})), "<returned>");
    EXPECT_EQ(set("tilde", verr(10001)), "<returned>");
    EXPECT_EQ(set("tilde", vnull()), "<returned>");
    EXPECT_EQ(conf->tilde, 1);
}

TEST(ConfigParam, ReadOnlyFactsAndFilledNames) {
    Current cur;
    EXPECT_EQ(get("baseb"), "32");
    EXPECT_EQ(get("hz"), "0");
    EXPECT_EQ(get("windows"), "0");
    EXPECT_EQ(get("compile_custom"), "1");
    EXPECT_EQ(get("program"), program);
    EXPECT_EQ(get("basename"), base_name);
    EXPECT_EQ(get("version"), version());
    allow_custom = 1;
    EXPECT_EQ(get("allow_custom"), "1");
    allow_custom = 0;
    EXPECT_EQ(get("allow_custom"), "0");
    conf->allow_custom = nullptr;   // learnt on first reading
    EXPECT_EQ(get("allow_custom"), "0");
    EXPECT_EQ(conf->allow_custom, &allow_custom);
    // Records without the names read the current ones.
    VALUE v;
    config_value(&oldstd, CONFIG_PROGRAM, &v);
    EXPECT_STREQ(v.v_str->text, program);
    freevalue(&v);
    config_value(&newstd, CONFIG_PROMPT, &v);
    EXPECT_STREQ(v.v_str->text, "; ");
    freevalue(&v);
    config_value(&oldstd, CONFIG_ALL, &v);   // "all" copies the current record
    EXPECT_EQ(v.type, V_CONFIG_STATE);
    EXPECT_EQ(config_cmp(v.v_config, conf), 0);
    freevalue(&v);
    conf->mode = 12;
    EXPECT_EQ(fatal([&] { get("mode"); }), "invalid output mode: 12");
    conf->mode2 = 0;
    EXPECT_EQ(fatal([&] { get("mode2"); }), "invalid secondary output mode: 0");
    conf->blkbase = 5;
    EXPECT_EQ(fatal([&] { get("blkbase"); }), "invalid block base: 5");
    conf->blkfmt = -1;
    EXPECT_EQ(fatal([&] { get("blkfmt"); }), "invalid block format: -1");
    conf->ctrl_d = 3;
    EXPECT_EQ(fatal([&] { get("ctrl_d"); }), "invalid Control-D: 3");
}

TEST(ConfigParam, AllInstallsACopy) {
    Current cur;
    conf->trace = 3;
    EXPECT_EQ(set("all", vstr("oldstd")), "<returned>");
    EXPECT_EQ(get("prompt"), "> ");
    EXPECT_EQ(get("more"), ">> ");
    EXPECT_EQ(conf->outround, 2);
    EXPECT_EQ(conf->leadzero, 0);
    EXPECT_EQ(conf->trace, 0);
    EXPECT_STREQ(conf->program, program);
    EXPECT_STREQ(conf->version, version());
    EXPECT_EQ(set("all", vstr("newstd")), "<returned>");
    EXPECT_EQ(get("prompt"), "; ");
    EXPECT_EQ(conf->outround, 24);

    // A saved configuration comes back as it was, in a copy of its own.
    conf->display = 7;
    VALUE saved;
    config_value(conf, CONFIG_ALL, &saved);
    conf->display = 30;
    EXPECT_EQ(set("prompt", vstr("new> ")), "<returned>");
    VALUE again;
    copyvalue(&saved, &again);
    EXPECT_EQ(set("all", again), "<returned>");
    EXPECT_EQ(conf->display, 7);
    EXPECT_EQ(get("prompt"), "; ");
    EXPECT_NE(conf, saved.v_config);
    EXPECT_EQ(config_cmp(conf, saved.v_config), 0);
    freevalue(&saved);
}

// The copy is made before the old record goes: a copy that fails leaves conf
// whole (and math_error, which reads it, finds it).
TEST(ConfigParam, AFailingAllKeepsTheOldRecord) {
    Current cur;
    CONFIG *old = conf;
    CONFIG bad = *conf;
    bad.prompt = nullptr;
    VALUE v = vconfig(&bad);
    EXPECT_EQ(fatal([&] { setconfig(CONFIG_ALL, &v); }), "bad CONFIG value");
    EXPECT_EQ(conf, old);
    EXPECT_EQ(get("prompt"), "; ");
}

TEST(ConfigParam, NoCurrentConfiguration) {
    CONFIG *saved = conf;
    conf = nullptr;
    VALUE v = vnum("5");
    EXPECT_EQ(fatal([&] { setconfig(CONFIG_TRACE, &v); }), "bad CONFIG value");
    EXPECT_EQ(fatal([&] { setconfig(CONFIG_ALL, &v); }), "bad CONFIG value");
    VALUE r;
    EXPECT_EQ(fatal([&] { config_value(conf, CONFIG_TRACE, &r); }), "bad CONFIG value");
    // The built-in sets are valid records before start-up.
    CONFIG *c = config_copy(&oldstd);
    EXPECT_EQ(c->epsilon, &_qinitepsilon_);
    EXPECT_STREQ(c->prompt, "> ");
    EXPECT_STREQ(c->basename, base_name);
    config_value(&oldstd, CONFIG_EPSILON, &r);
    EXPECT_TRUE(qeq(r.v_num, "1/4294967296"));
    freevalue(&r);
    config_free(c);
    config_free(nullptr);
    conf = saved;
    freevalue(&v);
    CONFIG bad = newstd;
    bad.more = nullptr;
    EXPECT_EQ(fatal([&] { config_copy(&bad); }), "bad CONFIG value");
    EXPECT_EQ(fatal([&] { config_copy(nullptr); }), "bad CONFIG value");
    EXPECT_EQ(fatal([&] { config_cmp(&bad, &newstd); }), "CONFIG #1 value is invalid");
    EXPECT_EQ(fatal([&] { config_cmp(&newstd, &bad); }), "CONFIG #2 value is invalid");
    EXPECT_EQ(fatal([&] { config_print(&bad); }), "CONFIG value is invalid");
}

TEST(ConfigParam, CompareSeesEveryField) {
    const std::function<void(CONFIG *)> changes[] = {
        [](CONFIG *c) { c->mode = 1; }, [](CONFIG *c) { c->mode2 = 5; },
        [](CONFIG *c) { c->display = 21; },
        [](CONFIG *c) { qrelease(c->epsilon); c->epsilon = toq("1/3"); },
        [](CONFIG *c) { c->epsilonprec++; }, [](CONFIG *c) { c->trace = 1; },
        [](CONFIG *c) { c->maxprint = 1; }, [](CONFIG *c) { c->mul2 = 2; },
        [](CONFIG *c) { c->sq2 = 2; }, [](CONFIG *c) { c->pow2 = 2; },
        [](CONFIG *c) { c->redc2 = 2; }, [](CONFIG *c) { c->tilde = 0; },
        [](CONFIG *c) { c->tab = 0; }, [](CONFIG *c) { c->quomod = 1; },
        [](CONFIG *c) { c->quo = 1; }, [](CONFIG *c) { c->mod = 1; },
        [](CONFIG *c) { c->sqrt = 1; }, [](CONFIG *c) { c->appr = 1; },
        [](CONFIG *c) { c->cfappr = 1; }, [](CONFIG *c) { c->cfsim = 1; },
        [](CONFIG *c) { c->outround = 1; }, [](CONFIG *c) { c->round = 1; },
        [](CONFIG *c) { c->leadzero = 0; }, [](CONFIG *c) { c->fullzero = 1; },
        [](CONFIG *c) { c->maxscan = 1; }, [](CONFIG *c) { c->prompt[0] = '%'; },
        [](CONFIG *c) { c->more[1] = '%'; }, [](CONFIG *c) { c->blkmaxprint = 1; },
        [](CONFIG *c) { c->blkverbose = 1; }, [](CONFIG *c) { c->blkbase = 1; },
        [](CONFIG *c) { c->blkfmt = 1; }, [](CONFIG *c) { c->velk_debug = 1; },
        [](CONFIG *c) { c->resource_debug = 1; }, [](CONFIG *c) { c->user_debug = 1; },
        [](CONFIG *c) { c->verbose_quit = 1; }, [](CONFIG *c) { c->ctrl_d = 1; },
        [](CONFIG *c) { c->program[0] = '%'; },
        [](CONFIG *c) { free(c->program); c->program = nullptr; },
        [](CONFIG *c) { c->basename[0] = '%'; },
        [](CONFIG *c) { free(c->basename); c->basename = nullptr; },
        [](CONFIG *c) { c->windows = 1; }, [](CONFIG *c) { c->cygwin = 1; },
        [](CONFIG *c) { c->compile_custom = 0; },
        [](CONFIG *c) { static int other = 1; c->allow_custom = &other; },
        [](CONFIG *c) { c->allow_custom = nullptr; },
        [](CONFIG *c) { c->version[0] = '%'; },
        [](CONFIG *c) { free(c->version); c->version = nullptr; },
        [](CONFIG *c) { c->baseb = 64; }, [](CONFIG *c) { c->redecl_warn = 0; },
        [](CONFIG *c) { c->dupvar_warn = 0; },
    };
    CONFIG *base = config_copy(&newstd);
    for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); i++) {
        CONFIG *c = config_copy(base);
        EXPECT_EQ(config_cmp(c, base), 0);
        changes[i](c);
        EXPECT_EQ(config_cmp(c, base), 1) << "change " << i;
        EXPECT_EQ(config_cmp(base, c), 1) << "change " << i;
        config_free(c);
    }
    // Equal epsilons in different records, both names missing, both flags missing.
    CONFIG a = newstd, b = newstd;
    b.epsilon = iitoq(1, 4294967296L);
    a.allow_custom = b.allow_custom = nullptr;
    EXPECT_EQ(config_cmp(&a, &b), 0);
    qrelease(b.epsilon);
    config_free(base);
}

TEST(ConfigParam, PrintListsEveryRowByteForByte) {
    Current cur;
    std::string want =
        "mode            \"real\"\n"
        "\tmode2           \"off\"\n"
        "\tdisplay         20\n"
        "\tepsilon         ~0.00000000023283064365\n"
        "\ttrace           0\n"
        "\tmaxprint        16\n"
        "\tmul2            28\n"
        "\tsq2             28\n"
        "\tpow2            20\n"
        "\tredc2           25\n"
        "\ttilde           1\n"
        "\ttab             1\n"
        "\tquomod          0\n"
        "\tquo             2\n"
        "\tmod             0\n"
        "\tsqrt            24\n"
        "\tappr            24\n"
        "\tcfappr          0\n"
        "\tcfsim           8\n"
        "\toutround        24\n"
        "\tround           24\n"
        "\tleadzero        1\n"
        "\tfullzero        0\n"
        "\tmaxscan         20\n"
        "\tprompt          \"; \"\n"
        "\tmore            \";; \"\n"
        "\tblkmaxprint     256\n"
        "\tblkverbose      0\n"
        "\tblkbase         \"hexadecimal\"\n"
        "\tblkfmt          \"hd_style\"\n"
        "\tresource_debug  3\n"
        "\tlib_debug       3\n"
        "\tvelk_debug      0\n"
        "\tuser_debug      0\n"
        "\tverbose_quit    0\n"
        "\tctrl_d          \"virgin_eof\"\n"
        "\tprogram         \"" + std::string(program) + "\"\n"
        "\tbasename        \"" + std::string(base_name) + "\"\n"
        "\twindows         0\n"
        "\tcygwin          0\n"
        "\tcompile_custom  1\n"
        "\tallow_custom    0\n"
        "\tversion         \"" + std::string(version()) + "\"\n"
        "\tbaseb           32\n"
        "\tredecl_warn     1\n"
        "\tdupvar_warn     1\n"
        "\thz              0";
    VALUE v;
    config_value(conf, CONFIG_ALL, &v);
    EXPECT_EQ(printed(&v, 0), want);
    size_t rows = 1;
    for (char ch : want)
        rows += ch == '\n';
    EXPECT_EQ(rows, 47u);

    // The tab comes from the current configuration, not from the one printed.
    conf->tab = 0;
    std::string notab = want;
    for (size_t p; (p = notab.find("\n\t")) != std::string::npos;)
        notab.erase(p + 1, 1);
    EXPECT_EQ(printed(&v, 0), notab);
    freevalue(&v);
}

} // namespace
