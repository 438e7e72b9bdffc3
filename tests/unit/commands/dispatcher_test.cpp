// The rules every command shares: the exact name, the argument types, the
// first bad input rejecting with nothing changed, one answer per request.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "command_harness.h"
#include "commands/args.h"
#include "commands/command_table.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

// The argument kinds the dispatcher checks. Each has one accepted value in good_value and several
// rejected JSON texts in bad_values.
enum class Type { Text, Bool, U64, F64, BoolList };
// The shape of a successful answer, checked by reply_is. None means the command resolved with JSON
// null.
enum class ReplyKind { None, Bool, U64, Text, Object };

// One argument of a command. good_text is read only for Text arguments; it defaults to "water" and
// is "custom_tea" for the custom-reminder commands, so a good call names a reminder that
// WithCustom put in the table.
struct Arg {
    const char* key;
    Type type;
    const char* good_text = "water";  // the value a good call sends, for Text
};

// uses_state marks the commands that must reject when no state is registered. The order of args
// matters, because with several bad arguments the error must name the first one listed here.
struct CommandSpec {
    const char* name;
    std::vector<Arg> args;
    bool uses_state;
    ReplyKind reply;
};

// The test's own list of the 37 commands. It is compared with command_table(), so a command added
// or dropped on only one side fails TableHoldsExactlyTheThirtySevenNames. It is built once, as a
// function-local static.
const std::vector<CommandSpec>& all_commands() {
    using T = Type;
    using R = ReplyKind;
    static const std::vector<CommandSpec> specs = {
        {"toggle_reminder", {{"name", T::Text}, {"enabled", T::Bool}}, true, R::None},
        {"set_interval", {{"name", T::Text}, {"interval", T::U64}}, true, R::None},
        {"add_custom_reminder",
         {{"name", T::Text, "custom_tea"}, {"title", T::Text}, {"subtitle", T::Text}, {"interval", T::U64}},
         true,
         R::None},
        {"update_custom_reminder",
         {{"name", T::Text, "custom_tea"}, {"title", T::Text}, {"subtitle", T::Text}, {"interval", T::U64}},
         true,
         R::None},
        {"remove_reminder", {{"name", T::Text}}, true, R::None},
        {"set_popup_duration", {{"secs", T::U64}}, true, R::None},
        {"set_popup_position", {{"position", T::Text}}, true, R::None},
        {"set_popup_size", {{"size", T::Text}}, true, R::None},
        {"set_sound", {{"enabled", T::Bool}}, true, R::None},
        {"set_sound_volume", {{"volume", T::F64}}, true, R::None},
        {"set_dark_mode", {{"enabled", T::Bool}}, true, R::None},
        {"set_snooze_duration", {{"minutes", T::U64}}, true, R::None},
        {"set_idle_pause", {{"enabled", T::Bool}}, true, R::None},
        {"set_idle_minutes", {{"minutes", T::U64}}, true, R::None},
        {"set_fullscreen_pause", {{"enabled", T::Bool}}, true, R::None},
        {"set_language", {{"lang", T::Text}}, true, R::None},
        {"set_autostart", {{"enabled", T::Bool}}, false, R::None},
        {"get_autostart", {}, false, R::Bool},
        {"get_saved_settings", {}, true, R::Text},
        {"start_tivolo", {}, true, R::None},
        {"stop_tivolo", {}, true, R::None},
        {"is_active", {}, true, R::Bool},
        {"set_dnd", {{"minutes", T::U64}}, true, R::None},
        {"get_dnd_remaining", {}, true, R::U64},
        {"set_outside_active", {{"active", T::Bool}}, true, R::None},
        {"set_schedule",
         {{"enabled", T::Bool}, {"start", T::Text}, {"end", T::Text}, {"days", T::BoolList}},
         true,
         R::None},
        {"test_popup", {}, true, R::None},
        {"show_once_popup", {{"title", T::Text}, {"subtitle", T::Text}}, true, R::None},
        {"snooze_popup", {{"rtype", T::Text}, {"title", T::Text}, {"subtitle", T::Text}}, true, R::None},
        {"skip_popup", {{"rtype", T::Text}}, true, R::None},
        {"hide_popup", {}, false, R::None},
        {"get_snoozed_reminders", {}, true, R::Text},
        {"unsnooze_reminder", {{"name", T::Text}}, true, R::None},
        {"set_today", {{"today", T::Text}}, true, R::None},
        {"get_tracking", {}, true, R::Text},
        {"get_last_done", {}, false, R::Object},
        {"get_timers", {}, false, R::Object},
    };
    return specs;
}

// Pages send JSON text; parse it so numbers keep the kind they were written in.
json parsed(const std::string& text) { return json::parse(text); }

// Numbers come through parsed so they keep nlohmann's kind: "60" becomes an unsigned integer and
// "0.25" a float. The list holds seven booleans, five true then two false.
json good_value(const Arg& arg) {
    switch (arg.type) {
        case Type::Text:
            return arg.good_text;
        case Type::Bool:
            return true;
        case Type::U64:
            return parsed("60");
        case Type::F64:
            return parsed("0.25");
        case Type::BoolList:
            return parsed("[true,true,true,true,true,false,false]");
    }
    return nullptr;
}

// JSON texts that are not a value of the type.
std::vector<std::string> bad_values(Type type) {
    // For U64 the rejected texts include an integral float ("60.0"), exponent forms ("1e3"), a
    // negative ("-1"), "-0", and 18446744073709551616, one past the largest 64-bit unsigned value,
    // which nlohmann no longer reads as an integer. For F64 only non-numbers are bad, since any
    // number is accepted. For a bool list, one non-bool entry makes the whole list bad.
    switch (type) {
        case Type::Text:
            return {"1", "null", "true", "[\"water\"]", "{}"};
        case Type::Bool:
            return {"1", "0", "\"true\"", "null", "[true]"};
        case Type::U64:
            return {"60.0", "-1", "\"60\"", "1e3", "1.5", "-0", "null", "true", "18446744073709551616",
                    "[60]"};
        case Type::F64:
            return {"\"0.5\"", "null", "true", "[0.5]"};
        case Type::BoolList:
            return {"[true,1]", "[null]", "\"true\"", "true", "null", "{}"};
    }
    return {};
}

// Builds an object with every key at its good value. Tests then erase or overwrite a single key,
// so exactly one argument is wrong.
json good_args(const CommandSpec& spec) {
    json args = json::object();
    for (const Arg& a : spec.args) args[a.key] = good_value(a);
    return args;
}

// A harness whose table also holds the custom reminder that good calls name.
struct WithCustom : CommandHarness {
    // Adds "custom_tea" with a 600-second interval, so the good calls of update_custom_reminder
    // and the other custom commands find an existing reminder and succeed.
    WithCustom() {
        Reminder tea;
        tea.custom_title = "Tea";
        tea.custom_subtitle = "A cup";
        tea.interval_secs = 600;
        state->reminders->lock()->emplace("custom_tea", tea);
    }
};

// U64 demands is_number_unsigned, so an answer held as a signed integer fails even when it is not
// negative.
bool reply_is(const json& value, ReplyKind kind) {
    switch (kind) {
        case ReplyKind::None:
            return value.is_null();
        case ReplyKind::Bool:
            return value.is_boolean();
        case ReplyKind::U64:
            return value.is_number_unsigned();
        case ReplyKind::Text:
            return value.is_string();
        case ReplyKind::Object:
            return value.is_object();
    }
    return false;
}

// A harness whose data files hold texts no save would write, so any write shows.
struct Watched {
    CommandHarness h;
    Watched() {
        // A save rewrites these files, so these texts are what expect_untouched reads back when no
        // save happened.
        write_file(h.settings_file, "settings sentinel");
        write_file(h.tracking_file, "tracking sentinel");
        // The snapshot is taken after the files are written and before any call, so it is the
        // baseline every later check compares against.
        before = snapshot(*h.state);
    }
    // The rejection left the state, both files and the windows alone.
    void expect_untouched(const std::string& label) {
        EXPECT_EQ(snapshot(*h.state), before) << label;
        EXPECT_EQ(read_file(h.settings_file), "settings sentinel") << label;
        EXPECT_EQ(read_file(h.tracking_file), "tracking sentinel") << label;
        // No recorded shell call and no spawned thread means no window was touched and no popup
        // was started.
        EXPECT_TRUE(h.shell.calls_snapshot().empty()) << label;
        EXPECT_EQ(h.shell.spawned_count(), 0u) << label;
    }
    StateSnapshot before;
};

// The error must quote both the key and the command in backticks, e.g. "`interval`" and
// "`set_interval`". The ASSERT returns early when there is no error, so the lookups below never
// read an empty optional.
void expect_rejected_naming(const Outcome& out, const std::string& key, const std::string& command,
                            const std::string& label) {
    EXPECT_TRUE(out.handled) << label;
    EXPECT_EQ(out.answers, 1u) << label;
    ASSERT_TRUE(out.error.has_value()) << label;
    EXPECT_NE(out.error->find("`" + key + "`"), std::string::npos) << label << ": " << *out.error;
    EXPECT_NE(out.error->find("`" + command + "`"), std::string::npos) << label << ": " << *out.error;
}

// The table's size is checked as well as the sets, because a set merges duplicate names and could
// hide a repeated entry.
TEST(Dispatcher, TableHoldsExactlyTheThirtySevenNames) {
    std::set<std::string> expected, actual;
    for (const CommandSpec& spec : all_commands()) expected.insert(spec.name);
    for (const CommandEntry& entry : command_table()) actual.insert(std::string(entry.name));
    EXPECT_EQ(expected.size(), 37u);
    EXPECT_EQ(command_table().size(), 37u);
    EXPECT_EQ(actual, expected);
}

// Each command gets its own WithCustom, so earlier commands such as remove_reminder or stop_tivolo
// cannot change what later ones see. The ASSERT ends the whole test at the first command that
// rejects.
TEST(Dispatcher, EveryCommandAnswersOnceWithItsReplyKind) {
    for (const CommandSpec& spec : all_commands()) {
        WithCustom h;
        Outcome out = h.call(spec.name, good_args(spec));
        EXPECT_TRUE(out.handled) << spec.name;
        EXPECT_EQ(out.answers, 1u) << spec.name;
        ASSERT_TRUE(out.value.has_value()) << spec.name << ": " << out.error.value_or("");
        EXPECT_TRUE(reply_is(*out.value, spec.reply)) << spec.name << " replied " << out.value->dump();
    }
}

// One Watched per command is shared by all six variants; the single expect_untouched afterwards
// shows none of them changed anything.
TEST(Dispatcher, NamesDifferingInCaseOrSpacesAreNotHandled) {
    for (const CommandSpec& spec : all_commands()) {
        std::string name = spec.name;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string capital = name;
        // Only the first letter is raised, e.g. "Set_dnd", so matching must be case-sensitive at
        // every position.
        capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        Watched w;
        for (const std::string& variant :
             {upper, capital, name + " ", " " + name, name.substr(0, name.size() - 1), name + "_"}) {
            Outcome out = w.h.call(variant, good_args(spec));
            EXPECT_FALSE(out.handled) << "'" << variant << "'";
            EXPECT_EQ(out.answers, 0u) << "'" << variant << "'";
        }
        w.expect_untouched(name);
    }
    // Names not built from the table: the empty name, an unknown one, and a real name followed by
    // a newline. Each is called with an empty object.
    for (const char* other : {"", "unknown", "invoke_dispatcher", "toggle_reminder\n"}) {
        CommandHarness h;
        EXPECT_FALSE(h.call(other).handled) << other;
    }
}

// Each erased key gets its own Watched, so one rejection's effects cannot hide another's. The
// error must also contain the word "missing".
TEST(Dispatcher, MissingArgumentRejectsNamingItsKey) {
    for (const CommandSpec& spec : all_commands()) {
        for (const Arg& arg : spec.args) {
            Watched w;
            json args = good_args(spec);
            args.erase(arg.key);
            std::string label = std::string(spec.name) + " without " + arg.key;
            Outcome out = w.h.call(spec.name, args);
            expect_rejected_naming(out, arg.key, spec.name, label);
            if (out.error) {
                EXPECT_NE(out.error->find("missing"), std::string::npos) << label;
            }
            w.expect_untouched(label);
        }
    }
}

TEST(Dispatcher, MistypedArgumentRejectsNamingItsKey) {
    for (const CommandSpec& spec : all_commands()) {
        for (const Arg& arg : spec.args) {
            // Each bad text goes through parsed, so what is tested is the JSON kind the page would
            // send, not a C++ value.
            for (const std::string& bad : bad_values(arg.type)) {
                Watched w;
                json args = good_args(spec);
                args[arg.key] = parsed(bad);
                std::string label = std::string(spec.name) + " with " + arg.key + "=" + bad;
                Outcome out = w.h.call(spec.name, args);
                expect_rejected_naming(out, arg.key, spec.name, label);
                w.expect_untouched(label);
            }
        }
    }
}

// The long value is the good text followed by kTextArgLimit 'x's, so it is over the limit by the
// good text's length, e.g. five characters for "water". The error is expected to state the limit
// as "at most 4096".
TEST(Dispatcher, TextLongerThanTheLimitRejectsNamingItsKey) {
    for (const CommandSpec& spec : all_commands()) {
        // The popup page's buttons send back what the popup showed; those
        // two end the popup whatever they get (see their own tests).
        const std::string name = spec.name;
        // Both commands are skipped as the comment above says; what they do with long texts is
        // checked in popup_commands_test.cpp.
        if (name == "snooze_popup" || name == "skip_popup") continue;
        for (const Arg& arg : spec.args) {
            if (arg.type != Type::Text) continue;
            Watched w;
            json args = good_args(spec);
            args[arg.key] = std::string(arg.good_text) + std::string(kTextArgLimit, 'x');
            std::string label = name + " with a long " + arg.key;
            Outcome out = w.h.call(spec.name, args);
            expect_rejected_naming(out, arg.key, spec.name, label);
            if (out.error) {
                EXPECT_NE(out.error->find("at most 4096"), std::string::npos) << label << ": " << *out.error;
            }
            w.expect_untouched(label);
        }
    }
}

// A case with a stored value must be accepted and stored. A case without one must be rejected and
// leave popup_duration at 5, the value a fresh harness starts with. 18446744073709551615, the
// largest 64-bit unsigned value, is accepted, while "6E1" shows that an uppercase exponent is
// refused too.
TEST(Dispatcher, UnsignedAcceptsOnlyPlainIntegers) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> stored;
    };
    const Case cases[] = {
        {"0", 0},
        {"60", 60},
        {"18446744073709551615", 18446744073709551615ull},
        {"60.0", std::nullopt},
        {"-1", std::nullopt},
        {"\"60\"", std::nullopt},
        {"1e3", std::nullopt},
        {"6E1", std::nullopt},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        Outcome out = h.call("set_popup_duration", parsed(std::string("{\"secs\":") + c.text + "}"));
        if (c.stored) {
            EXPECT_FALSE(out.error) << c.text;
            EXPECT_EQ(h.state->popup_duration->get(), *c.stored) << c.text;
        } else {
            EXPECT_TRUE(out.error) << c.text;
            EXPECT_EQ(h.state->popup_duration->get(), 5u) << c.text;
        }
    }
}

// Integers are accepted as floats. "-3" is accepted but stored as 0.0, and "1e-1" as 0.1.
TEST(Dispatcher, FloatAcceptsEveryNumber) {
    const std::pair<const char*, double> cases[] = {
        {"1", 1.0}, {"0", 0.0}, {"0.25", 0.25}, {"1e-1", 0.1}, {"-3", 0.0}};
    for (const auto& [text, stored] : cases) {
        CommandHarness h;
        Outcome out = h.call("set_sound_volume", parsed(std::string("{\"volume\":") + text + "}"));
        EXPECT_FALSE(out.error) << text;
        EXPECT_DOUBLE_EQ(h.state->sound_volume->get(), stored) << text;
    }
}

// The same call is made twice, on two harnesses: once with the good arguments and once with three
// extra keys. "Name" differs from "name" only in case, and "interval_secs" is null; both are
// ignored, so every answer, state, file and shell call must match.
TEST(Dispatcher, ExtraKeysAreIgnored) {
    for (const CommandSpec& spec : all_commands()) {
        WithCustom plain;
        json args = good_args(spec);
        Outcome a = plain.call(spec.name, args);
        // Made only now: a harness starts the process-wide tables (the popup
        // queue among them) afresh.
        WithCustom extra;
        args["unrelated"] = "x";
        args["Name"] = 5;
        args["interval_secs"] = nullptr;
        Outcome b = extra.call(spec.name, args);
        EXPECT_EQ(a.value, b.value) << spec.name;
        EXPECT_EQ(a.error, b.error) << spec.name;
        // The temporary folders differ, so compare what the files hold.
        StateSnapshot sa = snapshot(*plain.state), sb = snapshot(*extra.state);
        // The two harnesses' folders differ, so the stored paths are blanked before the snapshots
        // are compared.
        sa.settings_path = sb.settings_path = std::filesystem::path();
        sa.tracking_path = sb.tracking_path = std::filesystem::path();
        EXPECT_EQ(sa, sb) << spec.name;
        EXPECT_EQ(read_file(plain.settings_file), read_file(extra.settings_file)) << spec.name;
        EXPECT_EQ(plain.shell.calls_snapshot(), extra.shell.calls_snapshot()) << spec.name;
    }
}

// Every argument is sent as null, which is a value of no type. Only the first key in table order
// may appear in the error; the loop checks that no later key is quoted.
TEST(Dispatcher, TwoBadArgumentsNameTheFirstInTableOrder) {
    for (const CommandSpec& spec : all_commands()) {
        if (spec.args.size() < 2) continue;
        Watched w;
        json args = json::object();
        // Every argument wrong: a null is a value of no type.
        for (const Arg& a : spec.args) args[a.key] = nullptr;
        Outcome out = w.h.call(spec.name, args);
        expect_rejected_naming(out, spec.args[0].key, spec.name, spec.name);
        for (std::size_t i = 1; i < spec.args.size() && out.error; ++i) {
            EXPECT_EQ(out.error->find(std::string("`") + spec.args[i].key + "`"), std::string::npos);
        }
        w.expect_untouched(spec.name);
    }
    // The key order of the JSON text does not matter, only the table's.
    CommandHarness h;
    // nlohmann::json keeps object keys sorted by default, so "interval" comes before "name" in the
    // object as well. The error naming "name" shows the order comes from the command table, not
    // the JSON.
    Outcome out = h.call("set_interval", parsed(R"({"interval":"60","name":7})"));
    expect_rejected_naming(out, "name", "set_interval", "set_interval reordered");
}

// Commands without arguments answer even when given an object of unrelated keys, or plain JSON
// null in place of an object.
TEST(Dispatcher, CommandsWithoutArgumentsAcceptAnyObject) {
    for (const CommandSpec& spec : all_commands()) {
        if (!spec.args.empty()) continue;
        for (const char* text : {"{}", R"({"a":1,"b":[null]})", "null"}) {
            CommandHarness h;
            Outcome out = h.call(spec.name, parsed(text));
            EXPECT_TRUE(out.value.has_value()) << spec.name << " " << text;
        }
    }
}

// With the shell's state cleared, state commands must still answer exactly once, by rejecting with
// the command's name and "state is not registered", and must start no thread. Commands that do not
// use the state still resolve.
TEST(Dispatcher, WithoutStateStateCommandsRejectAndOthersAnswer) {
    for (const CommandSpec& spec : all_commands()) {
        CommandHarness h;
        h.shell.state = nullptr;
        Outcome out = h.call(spec.name, good_args(spec));
        EXPECT_TRUE(out.handled) << spec.name;
        EXPECT_EQ(out.answers, 1u) << spec.name;
        if (spec.uses_state) {
            ASSERT_TRUE(out.error.has_value()) << spec.name;
            EXPECT_NE(out.error->find(std::string("`") + spec.name + "`"), std::string::npos) << *out.error;
            EXPECT_NE(out.error->find("state is not registered"), std::string::npos) << *out.error;
            EXPECT_EQ(h.shell.spawned_count(), 0u) << spec.name;
        } else {
            EXPECT_TRUE(out.value.has_value()) << spec.name;
        }
    }
}

// Both the interval and the state are missing, but the error names the interval, so arguments are
// checked before the state is looked up.
TEST(Dispatcher, ArgumentsAreReadBeforeTheState) {
    CommandHarness h;
    h.shell.state = nullptr;
    Outcome out = h.call("set_interval", parsed(R"({"name":"water"})"));
    expect_rejected_naming(out, "interval", "set_interval", "no state and no interval");
}

}  // namespace
}  // namespace wempo::testing
