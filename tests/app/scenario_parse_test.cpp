// The scenario script parser: every line form, texts and comments, and every kind of bad line
// reported with its line number.
#include <gtest/gtest.h>

#include "app/scenario.h"

namespace {

using app::Command;
using app::Condition;
using app::parseScript;
using app::ScriptValue;
using K = Command::Kind;

// Parses a script of a single line and hands back its only command. The two checks are EXPECTs
// because a fatal ASSERT returns without a value and can't be used in a function that returns one.
// When the line gives no command, a default Command comes back, so the caller's field checks still
// run instead of indexing an empty list.
Command parseOne(const std::string& line) {
    app::Script s = parseScript(line);
    EXPECT_TRUE(s.errors.empty()) << line << ": " << (s.errors.empty() ? "" : s.errors[0].message);
    EXPECT_EQ(s.commands.size(), 1u) << line;
    return s.commands.empty() ? Command{} : s.commands[0];
}

// Each block pins which fields of Command a line form fills. A pair of coordinates lands in from,
// and drag also fills to. A length of time lands in seconds.
TEST(ScenarioParse, EveryLineForm) {
    Command c = parseOne("save int MyMoney -250");
    EXPECT_EQ(c.kind, K::SaveInt);
    EXPECT_EQ(c.name, "MyMoney");
    EXPECT_EQ(c.integer, -250);

    // The quotes are not part of the stored values. They let a key hold a space, and the comma is
    // an ordinary character of the text.
    c = parseOne("save text \"Stage 1\" \"H0001,UB0001\"");
    EXPECT_EQ(c.kind, K::SaveText);
    EXPECT_EQ(c.name, "Stage 1");
    EXPECT_EQ(c.text, "H0001,UB0001");

    // This is the largest value a save int line takes: 2147483647 fits in 32 bits, while
    // 2147483648 is among the refused lines further down.
    c = parseOne("save int Init 2147483647");
    EXPECT_EQ(c.integer, 2147483647);

    c = parseOne("scene Mainmenu");
    EXPECT_EQ(c.kind, K::Scene);
    EXPECT_EQ(c.name, "Mainmenu");

    // Zero is a valid count, the lower end of the range; -1 is refused.
    c = parseOne("frames 0");
    EXPECT_EQ(c.kind, K::Frames);
    EXPECT_EQ(c.frames, 0);

    c = parseOne("seconds 2.5");
    EXPECT_EQ(c.kind, K::Seconds);
    EXPECT_DOUBLE_EQ(c.seconds, 2.5);

    c = parseOne("press 640 360.5");
    EXPECT_EQ(c.kind, K::Press);
    EXPECT_FLOAT_EQ(c.from.x, 640);
    EXPECT_FLOAT_EQ(c.from.y, 360.5f);

    // Coordinates may be negative and may use an exponent, so 1e2 is read as 100.
    c = parseOne("move -10 1e2");
    EXPECT_EQ(c.kind, K::Move);
    EXPECT_FLOAT_EQ(c.from.x, -10);
    EXPECT_FLOAT_EQ(c.from.y, 100);

    EXPECT_EQ(parseOne("release").kind, K::Release);

    // The order is start point, end point, then duration. Five different numbers are used so that
    // a swapped pair of fields would show up.
    c = parseOne("drag 100 200 300 400 0.25");
    EXPECT_EQ(c.kind, K::Drag);
    EXPECT_FLOAT_EQ(c.from.x, 100);
    EXPECT_FLOAT_EQ(c.from.y, 200);
    EXPECT_FLOAT_EQ(c.to.x, 300);
    EXPECT_FLOAT_EQ(c.to.y, 400);
    EXPECT_DOUBLE_EQ(c.seconds, 0.25);

    c = parseOne("click Canvas/Panel/ButtonPlay");
    EXPECT_EQ(c.kind, K::Click);
    EXPECT_EQ(c.name, "Canvas/Panel/ButtonPlay");

    c = parseOne("key escape down");
    EXPECT_EQ(c.kind, K::Key);
    EXPECT_EQ(c.name, "escape");
    EXPECT_TRUE(c.down);
    // Both directions are checked, since a parser that left the flag at one fixed value would pass
    // one of them.
    EXPECT_FALSE(parseOne("key escape up").down);

    c = parseOne("pad leftshoulder down");
    EXPECT_EQ(c.kind, K::Pad);
    EXPECT_EQ(c.name, "leftshoulder");
    EXPECT_TRUE(c.down);
    EXPECT_FALSE(parseOne("pad a up").down);
    // The stick's two axes reuse from. Both ends of the range -1 to 1 are inclusive: 1 is taken
    // here, while 1.5 and -1.01 are refused below.
    c = parseOne("stick -0.71 1");
    EXPECT_EQ(c.kind, K::Stick);
    EXPECT_FLOAT_EQ(c.from.x, -0.71f);
    EXPECT_FLOAT_EQ(c.from.y, 1);
    c = parseOne("expect focus Canvas/ButtonPlay");
    EXPECT_EQ(c.condition.kind, app::Condition::Kind::Focus);
    EXPECT_EQ(c.condition.subject, "Canvas/ButtonPlay");

    // One row for each word that may follow print, with the selector it must give.
    struct PrintCase {
        const char* line;
        Command::Print what;
    };
    for (auto [line, what] : {PrintCase{"print log", Command::Print::Log}, PrintCase{"print save", Command::Print::Save},
                              PrintCase{"print texts", Command::Print::Texts}, PrintCase{"print scene", Command::Print::Scene},
                              PrintCase{"print object Canvas/Money", Command::Print::Object}}) {
        c = parseOne(line);
        EXPECT_EQ(c.kind, K::Print) << line;
        EXPECT_EQ(c.print, what) << line;
    }
    // The loop compares only the kind and the selector, so the path that print object carries is
    // checked here on its own.
    EXPECT_EQ(parseOne("print object Canvas/Money").name, "Canvas/Money");
}

// A condition has the same fields after expect and after until. The thing looked at (a save key,
// an object path, a scene name) goes into subject, and a quoted text to compare or search for goes
// into text. The value of a save or field condition goes into value, which also records its type.
TEST(ScenarioParse, ConditionsOfExpectAndUntil) {
    Command c = parseOne("expect log \"SaveSelectItem : H0002\"");
    EXPECT_EQ(c.kind, K::Expect);
    EXPECT_EQ(c.condition.kind, Condition::Kind::Log);
    EXPECT_EQ(c.condition.text, "SaveSelectItem : H0002");

    c = parseOne("expect nolog \"not found\"");
    EXPECT_EQ(c.condition.kind, Condition::Kind::NoLog);

    // A saved value keeps the type it was written with: 100 without quotes is an Integer, while
    // the quoted list below is a Text. The runner relies on this to tell a saved 5 from a saved
    // "5".
    c = parseOne("expect save MyMoney 100");
    EXPECT_EQ(c.condition.kind, Condition::Kind::Save);
    EXPECT_EQ(c.condition.subject, "MyMoney");
    EXPECT_EQ(c.condition.value.kind, ScriptValue::Kind::Integer);
    EXPECT_EQ(c.condition.value.integer, 100);

    c = parseOne("expect save Inventory \"H0001,UB0001\"");
    EXPECT_EQ(c.condition.value.kind, ScriptValue::Kind::Text);
    EXPECT_EQ(c.condition.value.text, "H0001,UB0001");

    // The expected label is held in text, not in value, even when it looks like a number.
    c = parseOne("expect text Canvas/Money \"150\"");
    EXPECT_EQ(c.condition.kind, Condition::Kind::Text);
    EXPECT_EQ(c.condition.subject, "Canvas/Money");
    EXPECT_EQ(c.condition.text, "150");

    c = parseOne("expect scene Match");
    EXPECT_EQ(c.condition.kind, Condition::Kind::Scene);
    EXPECT_EQ(c.condition.subject, "Match");

    // The spelling alone decides a field value's kind. Bare 12 is an Integer, -0.5 a Number, true
    // a Bool and null a Null. Another bare word such as Up_Left is a Word, and the same word in
    // quotes is a Text.
    struct ValueCase {
        const char* word;
        ScriptValue::Kind kind;
    };
    for (auto [word, kind] : {ValueCase{"12", ScriptValue::Kind::Integer}, ValueCase{"-0.5", ScriptValue::Kind::Number},
                              ValueCase{"true", ScriptValue::Kind::Bool}, ValueCase{"null", ScriptValue::Kind::Null},
                              ValueCase{"Up_Left", ScriptValue::Kind::Word}, ValueCase{"\"Up_Left\"", ScriptValue::Kind::Text}}) {
        // The std::string is needed here because two plain character pointers can't be joined with
        // +.
        c = parseOne(std::string("expect field @Enemy hp ") + word);
        EXPECT_EQ(c.condition.kind, Condition::Kind::Field) << word;
        EXPECT_EQ(c.condition.subject, "@Enemy");
        EXPECT_EQ(c.condition.field, "hp");
        EXPECT_EQ(c.condition.value.kind, kind) << word;
    }

    // Without a number at the end, the time limit is 60 seconds.
    c = parseOne("until scene Match");
    EXPECT_EQ(c.kind, K::Until);
    EXPECT_EQ(c.condition.kind, Condition::Kind::Scene);
    EXPECT_DOUBLE_EQ(c.seconds, 60);
    c = parseOne("until text Canvas/Result \"WIN\" 12.5");
    EXPECT_EQ(c.condition.kind, Condition::Kind::Text);
    EXPECT_DOUBLE_EQ(c.seconds, 12.5);
    // With two numbers in a row the first belongs to the condition and the last is the limit: hp
    // is compared with 0, for at most 30 seconds.
    c = parseOne("until field @Player hp 0 30");
    EXPECT_EQ(c.condition.value.integer, 0);
    EXPECT_DOUBLE_EQ(c.seconds, 30);
}

TEST(ScenarioParse, TextsCommentsAndLineNumbers) {
    app::Script s = parseScript(
        "# a whole-line comment\n"
        "\n"
        "   \t  \n"
        "save text Note \"say \\\"hi\\\" \\\\ # not a comment\"   # a trailing comment\r\n"
        "frames 3#no space needed? no: this is part of the word\n");
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[0].text, "say \"hi\" \\ # not a comment");
    // The source is the raw line: the escapes and the trailing comment stay, and only the line
    // ending, carriage return included, is gone.
    EXPECT_EQ(s.commands[0].source, "save text Note \"say \\\"hi\\\" \\\\ # not a comment\"   # a trailing comment");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].line, 5);

    // An empty pair of quotes is a value, not a missing one. Text beyond ASCII comes through
    // unchanged, and the last line is read although no newline ends it.
    s = parseScript("save text K \"\"\nexpect text A/B \"\"\nsave text K \"名前 ⚔\"");
    ASSERT_TRUE(s.errors.empty());
    EXPECT_EQ(s.commands[0].text, "");
    EXPECT_EQ(s.commands[1].condition.text, "");
    EXPECT_EQ(s.commands[2].text, "名前 ⚔");
    EXPECT_EQ(s.commands[2].line, 3);
}

// Each bad line is reported with its own line number, and the rest of the script is still read.
TEST(ScenarioParse, BadLinesNameTheirLine) {
    // One bad line and what its error must say. Matching only a part leaves the rest of the
    // message free to change.
    struct Case {
        std::string line;
        std::string message;  // a part of the message
    };
    // The order of the rows matters, because the row at index i is expected to be reported on line
    // i + 2. A new row must give exactly one error and no command.
    const std::vector<Case> cases = {
        {"jump 3", "unknown command \"jump\""},
        {"\"frames\" 3", "unknown command"},
        {"Frames 3", "unknown command \"Frames\""},
        {"save", "missing int or text"},
        {"save float K 1", "neither int nor text"},
        {"save int K", "missing the value"},
        {"save int K 1.5", "not a whole number"},
        {"save int K 2147483648", "32-bit"},
        {"save int K \"1\"", "not a whole number"},
        {"save text K unquoted", "must be a quoted text"},
        {"save text K \"open", "unterminated text"},
        {"save text K \"bad \\n escape\"", "unknown escape \\n"},
        {"save text K \"a\"b", "followed by a space"},
        {"save text K \"a\" extra", "unexpected \"extra\""},
        {"save text \"\" \"v\"", "the key is empty"},
        {"scene", "missing the scene name"},
        {"scene A B", "unexpected \"B\""},
        {"frames", "missing the frame count"},
        {"frames -1", "must not be negative"},
        {"frames 2.5", "not a whole number"},
        {"frames ten", "not a whole number"},
        {"seconds", "missing the seconds"},
        {"seconds -1", "must not be negative"},
        {"seconds inf", "not a number"},
        {"seconds nan", "not a number"},
        {"seconds 1e300", "the seconds must be at most 86400"},
        {"seconds 86400.5", "the seconds must be at most 86400"},
        {"frames 86400001", "the frame count must be at most 86400000"},
        {"drag 0 0 10 10 1e300", "the seconds must be at most 86400"},
        {"until scene Match 1e300", "the time limit must be at most 86400"},
        {"press 10", "missing Y"},
        {"press x 10", "not a number"},
        {"move 1 2 3", "unexpected \"3\""},
        {"release now", "unexpected \"now\""},
        {"drag 0 0 10 10", "missing the seconds"},
        {"drag 0 0 10 10 -1", "must not be negative"},
        {"click", "missing the object path"},
        {"key escape", "missing down or up"},
        {"key escape pressed", "neither down nor up"},
        {"key averyveryverylongkeyname down", "at most 23"},
        {"pad a", "missing down or up"},
        {"pad a held", "neither down nor up"},
        {"pad averyverylongbuttonname down", "at most 19"},
        {"stick 0.5", "missing Y"},
        {"stick 1.5 0", "-1 to 1"},
        {"stick 0 -1.01", "-1 to 1"},
        {"stick 0 0 0", "unexpected \"0\""},
        {"expect focus", "missing the object path"},
        {"until", "missing a condition"},
        {"until scene Match 0", "must be positive"},
        {"until scene Match soon", "not a number"},
        {"until frames 3", "unknown condition \"frames\" (the forms: log"},
        {"print", "missing what to print"},
        {"print everything", "cannot print \"everything\""},
        {"print object", "missing the object path"},
        {"expect", "missing a condition"},
        {"expect log unquoted", "must be a quoted text"},
        {"expect save MyMoney", "missing the value"},
        {"expect save MyMoney 1.5", "32-bit whole number or a quoted text"},
        {"expect save MyMoney lots", "32-bit whole number or a quoted text"},
        {"expect text Canvas/Money 150", "must be a quoted text"},
        {"expect scene", "missing the scene name"},
        {"expect field @Enemy hp", "missing the value"},
        {"expect field @Enemy", "missing the field name"},
        {"expect quit now", "unexpected \"now\""},
        {"expect text A \"x\" \"y\"", "unexpected \"y\""},
        {"frames 1 \"", "unterminated text"},
        {"frames a\"b", "a quote inside a word"},
        {"screen 1280", "missing HEIGHT"},
        {"screen 0 720", "1 to 65536 pixels"},
        {"screen 1280 1e9", "1 to 65536 pixels"},
        {"seed 3", "comes before every command"},  // after the first line's frames
        {"start Title", "comes before every command"},
    };
    std::string script = "frames 1\n";  // a good line first, so the bad ones start at line 2
    for (const auto& c : cases) script += c.line + "\n";
    app::Script s = parseScript(script);
    // This is fatal because the loop indexes errors by the row number. Equal sizes also mean that
    // a bad line is reported once, even if more than one thing is wrong with it.
    ASSERT_EQ(s.errors.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(s.errors[i].line, static_cast<int>(i) + 2);
        EXPECT_NE(s.errors[i].message.find(cases[i].message), std::string::npos) << s.errors[i].message;
    }
    // Only the good first line became a command; a refused line leaves no half-filled one behind.
    ASSERT_EQ(s.commands.size(), 1u);
}

TEST(ScenarioParse, RunSettingsComeBeforeEveryCommand) {
    // The seed is the largest unsigned 64-bit number, so a parser that went through a signed or
    // floating-point type would fail here.
    app::Script s = parseScript("seed 18446744073709551615\nfps 30\nstart \"Main menu\"\nsave int MyMoney 5\nscreen 800 600\nframes 2\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors.front().message;
    // Comparing with a filled optional checks both that the setting was given and that its value
    // is right.
    EXPECT_EQ(s.settings.seed, std::optional<uint64_t>(UINT64_MAX));
    EXPECT_EQ(s.settings.fps, std::optional<int>(30));
    EXPECT_EQ(s.settings.firstScene, std::optional<std::string>("Main menu"));
    // Six lines give three settings and three commands, so screen is at index 1, after save.
    ASSERT_EQ(s.commands.size(), 3u) << "the settings are no commands";
    EXPECT_EQ(s.commands[1].kind, app::Command::Kind::Screen);
    // The width is stored in x and the height in y.
    EXPECT_EQ(s.commands[1].from, engine::Vec2(800, 600));
    EXPECT_FALSE(parseScript("frames 1\n").settings.seed) << "without the lines, the command line decides";

    // The numeric rows sit just outside the ranges: one past the largest 64-bit seed, and 0 and
    // 1001 around the 1 to 1000 of fps.
    const std::pair<const char*, const char*> bad[] = {
        {"seed -1", "the seed is a whole number"},
        {"seed 18446744073709551616", "the seed is a whole number"},
        {"seed 1 2", "unexpected \"2\""},
        {"fps 0", "1 to 1000"},
        {"fps 1001", "1 to 1000"},
        {"start", "missing the scene name"},
    };
    // Each line is a script of its own. After a command it would be refused for its position, and
    // the message about its value would never be seen.
    for (const auto& [line, message] : bad) {
        app::Script b = parseScript(line);
        ASSERT_EQ(b.errors.size(), 1u) << line;
        EXPECT_NE(b.errors[0].message.find(message), std::string::npos) << line << ": " << b.errors[0].message;
    }
}

TEST(ScenarioParse, MessagesShowTheUsage) {
    // Two of the five numbers are given, so the message has to spell out the whole form.
    app::Script s = parseScript("drag 1 2");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_NE(s.errors[0].message.find("usage: drag X1 Y1 X2 Y2 S"), std::string::npos) << s.errors[0].message;
}

}  // namespace
