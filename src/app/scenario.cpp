// Scenario scripts: the parser (whole script first, every bad line reported) and the runner.
#include "app/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/options.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "platform/scene/registry.h"
#include "platform/base/text_escape.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace app {

namespace {

// Saved texts and data files need not be valid UTF-8: such bytes are shown as U+FFFD instead of
// stopping the run with an exception. The dump writes C0 control characters as \u00XX but leaves
// DEL and the C1 characters (U+0080..U+009F, the bytes C2 80..C2 9F) raw: they are written out
// the same way, so no printed value can send the terminal an escape sequence. Outside strings a
// dump holds only ASCII, and in valid UTF-8 a C2 byte always starts a character.
template <class J> std::string showJson(const J& j) {
    std::string dumped = j.dump(-1, ' ', false, J::error_handler_t::replace);
    // Without a 7f or c2 byte there is nothing to rewrite, so the usual value is returned as
    // dumped.
    if (dumped.find_first_of("\x7f\xc2") == std::string::npos) return dumped;
    // Plain char may be signed, and then a byte such as c2 would be negative and never equal 0xc2;
    // the comparisons and the shift below need the unsigned value.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(dumped[i]); };
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(dumped.size() + 16);
    for (size_t i = 0; i < dumped.size(); ++i) {
        unsigned char control = byte(i);
        if (control == 0xc2 && i + 1 < dumped.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) {
            control = byte(++i);  // the C1 character itself
        } else if (control != 0x7f) {
            shown += dumped[i];
            continue;
        }
        shown += "\\u00";
        shown += digits[control >> 4];
        shown += digits[control & 15];
    }
    return shown;
}

// --- words of a line ----------------------------------------------------------------------------

struct Word {
    std::string text;
    // Keeps "5" apart from 5 after the quotes are stripped: valueOf reads the first as a text and
    // the second as an integer, and commands and keywords are refused when quoted.
    bool quoted = false;
};

// Thrown by everything that reads a line and caught in parseScript, which adds the line number.
// One bad line therefore costs only itself, and the lines after it are still checked.
struct BadLine {
    std::string message;
};

// Splits a line into words: bare words end at whitespace, quoted texts take \" and \\ escapes,
// and a word starting with '#' begins a comment.
std::vector<Word> splitWords(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (i < line.size()) {
        if (isSpace(line[i])) {
            ++i;
            continue;
        }
        // Looked at only where a word starts, so `a#b` stays one word while `a #b` is the word `a`
        // and a comment. A name that begins with # has to be quoted.
        if (line[i] == '#') break;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash at the very end escapes nothing; leaving the loop with `closed`
                    // still false reports the text as unterminated.
                    if (i >= line.size()) break;
                    char e = line[i++];
                    if (e != '"' && e != '\\')
                        throw BadLine{std::string("unknown escape \\") + e + " in a text (only \\\" and \\\\)"};
                    w.text += e;
                } else {
                    w.text += c;
                }
            }
            if (!closed) throw BadLine{"unterminated text (a closing \" is missing)"};
            // Refuses `"a"b`, which would otherwise split silently into the two words `a` and `b`.
            if (i < line.size() && !isSpace(line[i])) throw BadLine{"a text must be followed by a space or the end of the line"};
        } else {
            while (i < line.size() && !isSpace(line[i])) {
                if (line[i] == '"') throw BadLine{"a quote inside a word: put the whole text in quotes"};
                w.text += line[i++];
            }
        }
        // An empty quoted text still becomes a word, so `save text KEY ""` has its value; readers
        // that need a name reject the empty one themselves.
        words.push_back(std::move(w));
    }
    return words;
}

// The whole string must be consumed: `12x` and `12.5` stop early and fail, as do an empty string,
// a leading + and a value beyond 64 bits. `out` may already hold the leading digits after a
// failure, so callers must go by the result.
bool parseInt64(const std::string& s, int64_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool parseNumber(const std::string& s, double& out) {
    // Plain decimal forms only (no "inf", "nan" or hexadecimal); a leading '+' is allowed.
    if (s.empty()) return false;
    // Only one leading + is dropped before parsing, and a value that is not finite is refused, so
    // later range checks and casts never meet a NaN or an infinity.
    return engine::parseDecimal(std::string_view(s).substr(s[0] == '+' ? 1 : 0), out) && std::isfinite(out);
}

// Reads the words of one command, with messages that name what was expected.
class LineReader {
public:
    // `words` are those after the command's name, and `usage` is the text appended to each error
    // of this line.
    LineReader(std::vector<Word> words, std::string usage) : words_(std::move(words)), usage_(std::move(usage)) {}

    // Never returns, so the readers below can use their value right after the check without a
    // fallback path.
    [[noreturn]] void fail(const std::string& what) const { throw BadLine{what + " (usage: " + usage_ + ")"}; }

    bool more() const { return pos_ < words_.size(); }
    // The reference points into words_, which is not changed after construction, so it stays valid
    // as long as the reader does. Each call consumes one word, so the order of calls is the order
    // of the words on the line.
    const Word& next(const char* what) {
        if (!more()) fail("missing " + std::string(what));
        return words_[pos_++];
    }
    // Accepts both bare and quoted words, since a path or key with spaces can only be written in
    // quotes. Only `""` can be empty here.
    std::string name(const char* what) {
        const Word& w = next(what);
        if (w.text.empty()) fail(std::string(what) + " is empty");
        return w.text;
    }
    std::string quoted(const char* what) {
        const Word& w = next(what);
        if (!w.quoted) fail(std::string(what) + " must be a quoted text");
        return w.text;
    }
    // Quotes mark data, so a quoted word is refused where the grammar expects one of its own
    // words, as in `expect "log" "T"`.
    std::string keyword(const char* what) {
        const Word& w = next(what);
        if (w.quoted) fail(std::string(what) + " must not be quoted");
        return w.text;
    }
    double number(const char* what) {
        const Word& w = next(what);
        double v;
        if (w.quoted || !parseNumber(w.text, v)) fail("\"" + w.text + "\" is not a number (" + what + ")");
        return v;
    }
    // Zero is allowed here, for example for a drag that jumps to its end; `until` has its own
    // check because its limit must be positive.
    double duration(const char* what) {
        double v = number(what);
        if (v < 0) fail(std::string(what) + " must not be negative");
        if (v > kMaxRunSeconds) fail(std::string(what) + " must be at most " + std::to_string(kMaxRunSeconds));
        return v;
    }
    int64_t integer(const char* what) {
        const Word& w = next(what);
        int64_t v;
        if (w.quoted || !parseInt64(w.text, v)) fail("\"" + w.text + "\" is not a whole number (" + what + ")");
        return v;
    }
    // Has to be called after the last word of a command is read; without it surplus words, as in
    // `frames 10 20`, would be ignored silently.
    void end() const {
        if (more()) fail("unexpected \"" + words_[pos_].text + "\" at the end of the line");
    }

private:
    std::vector<Word> words_;
    std::string usage_;
    size_t pos_ = 0;
};

// The order of the tests decides the kind: quotes win over everything, and integers are tried
// before decimals. So "5" is Text, 5 is Integer, 5.0 is Number, and +5 is also Number because
// parseInt64 takes no plus sign. What fits nothing else is a Word.
ScriptValue valueOf(const Word& w) {
    ScriptValue v;
    if (w.quoted) {
        v.kind = ScriptValue::Kind::Text;
        v.text = w.text;
    } else if (w.text == "true" || w.text == "false") {
        v.kind = ScriptValue::Kind::Bool;
        v.boolean = w.text == "true";
    } else if (w.text == "null") {
        v.kind = ScriptValue::Kind::Null;
    } else if (parseInt64(w.text, v.integer)) {
        v.kind = ScriptValue::Kind::Integer;
        // The floating-point copy lets `matches` compare a whole number in the script with a field
        // that is stored as a fraction type.
        v.number = static_cast<double>(v.integer);
    } else if (parseNumber(w.text, v.number)) {
        v.kind = ScriptValue::Kind::Number;
    } else {
        v.kind = ScriptValue::Kind::Word;
        v.text = w.text;
    }
    return v;
}

// Named in the message for an unknown condition.
constexpr const char* kConditionForms =
    "log \"T\" | nolog \"T\" | save KEY V | text PATH \"T\" | scene NAME | field PATH FIELD V | focus PATH | quit";

// The condition forms shared by `expect` and `until`.
Condition readCondition(LineReader& r) {
    // Reads exactly the words of the condition and leaves the rest, because `until` may have a
    // time limit after it. The caller is the one to reject surplus words.
    Condition c;
    std::string form = r.keyword("a condition");
    if (form == "log" || form == "nolog") {
        c.kind = form == "log" ? Condition::Kind::Log : Condition::Kind::NoLog;
        c.text = r.quoted("the text");
    } else if (form == "save") {
        c.kind = Condition::Kind::Save;
        c.subject = r.name("the key");
        c.value = valueOf(r.next("the value"));
        // Saved values are texts or 32-bit integers, so a condition on anything else could never
        // hold; it is reported while parsing instead of failing during the run. `true`, `null`,
        // 1.5 and +5 are all refused.
        if (c.value.kind != ScriptValue::Kind::Text &&
            (c.value.kind != ScriptValue::Kind::Integer || c.value.integer < INT32_MIN || c.value.integer > INT32_MAX))
            r.fail("a saved value is a 32-bit whole number or a quoted text");
    } else if (form == "text") {
        c.kind = Condition::Kind::Text;
        c.subject = r.name("the object path");
        c.text = r.quoted("the text");
    } else if (form == "scene") {
        c.kind = Condition::Kind::Scene;
        c.subject = r.name("the scene name");
    } else if (form == "field") {
        c.kind = Condition::Kind::Field;
        c.subject = r.name("the object path");
        c.field = r.name("the field name");
        c.value = valueOf(r.next("the value"));
    } else if (form == "focus") {
        c.kind = Condition::Kind::Focus;
        c.subject = r.name("the object path");
    } else if (form == "quit") {
        c.kind = Condition::Kind::Quit;
    } else {
        r.fail("unknown condition \"" + form + "\" (the forms: " + kConditionForms + ")");
    }
    return c;
}

// Also the list of known commands: a name without an entry is unknown to parseLine. A new command
// needs both an entry here and a branch there. Returns nullptr for an unknown name; the other
// results are literals that live for the whole program.
const char* usageOf(const std::string& cmd) {
    static const std::pair<const char*, const char*> usages[] = {
        {"save", "save int KEY N | save text KEY \"T\""},
        {"scene", "scene NAME"},
        {"frames", "frames N"},
        {"seconds", "seconds S"},
        {"press", "press X Y"},
        {"move", "move X Y"},
        {"release", "release"},
        {"drag", "drag X1 Y1 X2 Y2 S"},
        {"click", "click PATH"},
        {"key", "key NAME down | key NAME up"},
        {"pad", "pad BUTTON down | pad BUTTON up"},
        {"stick", "stick X Y"},
        {"focus", "focus lost | focus gained"},
        {"screen", "screen WIDTH HEIGHT"},
        {"seed", "seed N"},
        {"fps", "fps N"},
        {"start", "start NAME"},
        {"until", "until COND [S], COND one of: log \"T\" | nolog \"T\" | save KEY V | text PATH \"T\" | scene NAME | field PATH FIELD V | focus PATH | quit"},
        {"print", "print log | print save | print texts | print scene | print object PATH"},
        {"expect", "expect log \"T\" | nolog \"T\" | save KEY V | text PATH \"T\" | scene NAME | field PATH FIELD V | focus PATH | quit"},
    };
    for (auto& [name, usage] : usages)
        if (cmd == name) return usage;
    return nullptr;
}

// Turns one line into a command or throws BadLine. `words` must not be empty. `seed`, `fps` and
// `start` have a usage text but no branch here, so readSetting must have had its turn first.
Command parseLine(std::vector<Word> words) {
    Command c;
    const Word first = words.front();
    // A quoted first word is never a command, so `"frames" 3` is reported as unknown.
    const char* usage = first.quoted ? nullptr : usageOf(first.text);
    if (!usage) throw BadLine{"unknown command \"" + first.text + "\""};
    LineReader r(std::vector<Word>(words.begin() + 1, words.end()), usage);
    const std::string& cmd = first.text;
    using K = Command::Kind;
    if (cmd == "save") {
        std::string kind = r.keyword("int or text");
        c.name = r.name("the key");
        if (kind == "int") {
            c.kind = K::SaveInt;
            int64_t v = r.integer("the value");
            if (v < INT32_MIN || v > INT32_MAX) r.fail("the value does not fit a 32-bit integer");
            // The range was checked while the value was still 64 bits wide, so the cast loses
            // nothing; checking after it would let a wrapped value through.
            c.integer = static_cast<int32_t>(v);
        } else if (kind == "text") {
            c.kind = K::SaveText;
            c.text = r.quoted("the value");
        } else {
            r.fail("\"" + kind + "\" is neither int nor text");
        }
    } else if (cmd == "scene") {
        c.kind = K::Scene;
        c.name = r.name("the scene name");
    } else if (cmd == "frames") {
        c.kind = K::Frames;
        c.frames = r.integer("the frame count");
        if (c.frames < 0) r.fail("the frame count must not be negative");
        // The bound is 86400 * 1000 = 86400000 frames, so a mistyped count is an error at once
        // instead of a run that practically never ends.
        if (c.frames > kMaxScriptFrames) r.fail("the frame count must be at most " + std::to_string(kMaxScriptFrames));
    } else if (cmd == "seconds") {
        c.kind = K::Seconds;
        c.seconds = r.duration("the seconds");
    } else if (cmd == "press" || cmd == "move") {
        c.kind = cmd == "press" ? K::Press : K::Move;
        c.from.x = static_cast<float>(r.number("X"));
        c.from.y = static_cast<float>(r.number("Y"));
    } else if (cmd == "release") {
        c.kind = K::Release;
    } else if (cmd == "drag") {
        c.kind = K::Drag;
        c.from.x = static_cast<float>(r.number("X1"));
        c.from.y = static_cast<float>(r.number("Y1"));
        c.to.x = static_cast<float>(r.number("X2"));
        c.to.y = static_cast<float>(r.number("Y2"));
        c.seconds = r.duration("the seconds");
    } else if (cmd == "click") {
        c.kind = K::Click;
        c.name = r.name("the object path");
    } else if (cmd == "key") {
        c.kind = K::Key;
        c.name = r.name("the key name");
        // The length is counted in bytes, so a character outside ASCII uses up more than one of
        // the 23.
        if (c.name.size() > 23) r.fail("key names have at most 23 characters");
        std::string dir = r.keyword("down or up");
        if (dir != "down" && dir != "up") r.fail("\"" + dir + "\" is neither down nor up");
        c.down = dir == "down";
    } else if (cmd == "pad") {
        c.kind = K::Pad;
        c.name = r.name("the button");
        if (c.name.size() > 19) r.fail("button names have at most 19 characters");
        std::string dir = r.keyword("down or up");
        if (dir != "down" && dir != "up") r.fail("\"" + dir + "\" is neither down nor up");
        c.down = dir == "down";
    } else if (cmd == "stick") {
        c.kind = K::Stick;
        c.from.x = static_cast<float>(r.number("X"));
        c.from.y = static_cast<float>(r.number("Y"));
        // Tested after narrowing to float, so 1.00000001, which rounds to 1, is accepted and 1.001
        // is not. The negated form would also refuse a NaN, for which each comparison is false.
        if (!(std::abs(c.from.x) <= 1 && std::abs(c.from.y) <= 1)) r.fail("the stick's X and Y are -1 to 1");
    } else if (cmd == "focus") {
        c.kind = K::Focus;
        std::string what = r.keyword("lost or gained");
        if (what != "lost" && what != "gained") r.fail("\"" + what + "\" is neither lost nor gained");
        // The field is shared with `key` and `pad`; for this command true means the focus was
        // lost, which is the case the runner acts on.
        c.down = what == "lost";
    } else if (cmd == "screen") {
        c.kind = K::Screen;
        c.from.x = static_cast<float>(r.number("WIDTH"));
        c.from.y = static_cast<float>(r.number("HEIGHT"));
        if (!(c.from.x >= 1 && c.from.y >= 1 && c.from.x <= 65536 && c.from.y <= 65536))
            r.fail("the screen size is 1 to 65536 pixels each way");
    } else if (cmd == "until") {
        c.kind = K::Until;
        c.condition = readCondition(r);
        // The limit in seconds when the line gives none. It is set before looking for more words,
        // so `until quit` waits 60 s and `until quit 5` waits 5 s.
        c.seconds = 60;
        if (r.more()) {
            c.seconds = r.number("the seconds");
            // `duration` would let 0 through, so the limit is read as a plain number and checked
            // here with its own messages.
            if (c.seconds <= 0) r.fail("the time limit must be positive");
            if (c.seconds > kMaxRunSeconds) r.fail("the time limit must be at most " + std::to_string(kMaxRunSeconds));
        }
    } else if (cmd == "print") {
        c.kind = K::Print;
        std::string what = r.keyword("what to print");
        using P = Command::Print;
        if (what == "log") c.print = P::Log;
        else if (what == "save") c.print = P::Save;
        else if (what == "texts") c.print = P::Texts;
        else if (what == "scene") c.print = P::Scene;
        else if (what == "object") {
            c.print = P::Object;
            c.name = r.name("the object path");
        } else {
            r.fail("cannot print \"" + what + "\"");
        }
    } else if (cmd == "expect") {
        c.kind = K::Expect;
        c.condition = readCondition(r);
    }
    // Shared by all branches: each has read just its own words, so whatever is left is an error.
    r.end();
    return c;
}

}  // namespace

// Texts come out quoted and escaped as JSON while bare words come out as written, so a reader can
// still tell "true" from true.
std::string ScriptValue::show() const {
    switch (kind) {
        case Kind::Integer: return std::to_string(integer);
        case Kind::Number: {
            // The stream's default precision of six significant digits applies: 0.1234567 shows as
            // 0.123457. This is for display only; comparisons use the stored number.
            std::ostringstream s;
            s << number;
            return s.str();
        }
        case Kind::Bool: return boolean ? "true" : "false";
        case Kind::Null: return "null";
        case Kind::Text: return showJson(nlohmann::json(text));
        case Kind::Word: return text;
    }
    return {};
}

namespace {

// `seed N`, `fps N` and `start NAME`: true when `words` is one of them (read into the script's
// settings); they may only come before every command.
bool readSetting(const std::vector<Word>& words, Script& script) {
    const std::string& cmd = words.front().text;
    if (cmd != "seed" && cmd != "fps" && cmd != "start") return false;
    LineReader r(std::vector<Word>(words.begin() + 1, words.end()), usageOf(cmd));
    // Only commands that parsed are in the list, so settings may follow each other in any order at
    // the top of the script. When one is repeated the later value replaces the earlier.
    if (!script.commands.empty()) r.fail("\"" + cmd + "\" sets up the run: it comes before every command");
    RunSettings& s = script.settings;
    if (cmd == "seed") {
        // Taken as a name and parsed unsigned because the seed uses the full 64-bit range, the
        // upper half of which `integer` would reject. A minus sign fails in the unsigned parse.
        const std::string v = r.name("the seed");
        uint64_t seed = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
        if (ec != std::errc() || end != v.data() + v.size())
            r.fail("the seed is a whole number from 0 to 18446744073709551615, not \"" + v + "\"");
        s.seed = seed;
    } else if (cmd == "fps") {
        const int64_t fps = r.integer("the frames per second");
        if (fps < 1 || fps > 1000) r.fail("the frames per second are 1 to 1000");
        s.fps = static_cast<int>(fps);
    } else {
        s.firstScene = r.name("the scene name");
    }
    r.end();
    return true;
}

}  // namespace

// Does not stop at a bad line: the result holds the commands that parsed and an error for each
// line that did not. A caller has to look at `errors` before it treats the commands as the whole
// script.
Script parseScript(std::string_view text) {
    Script script;
    int lineNo = 0;
    size_t pos = 0;
    // One position past the end marks that the last line is done. For "a\nb" of length 3, `pos`
    // goes 0, 2, 4. A final line break gives one more, empty line, which adds no command, and an
    // empty text gives one empty line.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // Scripts with CRLF line ends are accepted; otherwise the carriage return would become
        // part of the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            std::vector<Word> words = splitWords(line);
            if (words.empty()) continue;
            // Tried before parseLine, which would accept these names without storing their values.
            // The words are passed by reference, so they are still there to be moved when this
            // returns false.
            if (!words.front().quoted && readSetting(words, script)) continue;
            Command c = parseLine(std::move(words));
            c.line = lineNo;
            // The line has at least one word, so both searches find something. The source is the
            // line as typed, a comment at its end included, and serves failure messages only.
            size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t");
            c.source = std::string(line.substr(a, b - a + 1));
            script.commands.push_back(std::move(c));
        } catch (const BadLine& e) {
            // Nothing was added to the commands for this line: the push is the last step of the
            // try block.
            script.errors.push_back({lineNo, e.message});
        }
    }
    return script;
}

// --- the runner ----------------------------------------------------------------------------------

namespace {

using engine::Json;

// A default outcome is a success, so `return {}` in `evaluate` means that the condition holds.
struct Outcome {
    bool ok = true;
    std::string detail;  // what was found instead, for the failure message
};

// The tolerance is absolute up to 1 and relative above it. A float field of 0.1, widened to
// double, differs from 0.1 by about 1.5e-9 and matches; near 1000 a difference of 0.005 passes,
// since up to 0.01 is allowed.
bool sameNumber(double a, double b) {
    return std::fabs(a - b) <= 1e-5 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Compares a field's written JSON with an expected script value.
Outcome matches(const Json& actual, const ScriptValue& want) {
    using K = ScriptValue::Kind;
    bool ok = false;
    switch (want.kind) {
        case K::Integer:
            // Integers are compared exactly, with no tolerance. Only a field stored as a fraction
            // type takes the tolerant path, so 5 in the script matches a field of 5.0.
            if (actual.is_number_integer()) ok = actual.get<int64_t>() == want.integer;
            else if (actual.is_number()) ok = sameNumber(actual.get<double>(), want.number);
            break;
        case K::Number: ok = actual.is_number() && sameNumber(actual.get<double>(), want.number); break;
        case K::Bool: ok = actual.is_boolean() && actual.get<bool>() == want.boolean; break;
        case K::Null: ok = actual.is_null(); break;
        // Quotes make no difference for a string field, so an enumeration-like name can be written
        // bare. Words that read as a number, true, false or null must be quoted to match a string.
        case K::Text:
        case K::Word: ok = actual.is_string() && actual.get<std::string>() == want.text; break;
    }
    // The detail is filled in on success as well; callers use it only when `ok` is false.
    return {ok, "it is " + showJson(actual)};
}

// An entry that exists without a value shows as null, distinct from an empty text and from 0.
Json savedValue(const engine::SettingsStore::Entry& e) {
    if (!e.hasValue) return Json(nullptr);
    return e.isText ? Json(e.textValue) : Json(e.intValue);
}

// What the script's log conditions need from the whole run. The log keeps only a window of recent
// lines in memory, so the runner reads every line once, through its cursor, after every frame and
// before every check: for each text that an `expect`/`until` looks for, whether some line had it
// (and the first such line); every line only when the script prints the log.
class LogWatch {
public:
    // The script is searched in advance because a line may leave the log's window long before the
    // command that asks for it is reached. Only texts known here can be found later.
    explicit LogWatch(const Script& script) {
        using K = Command::Kind;
        for (const Command& c : script.commands) {
            const bool logCondition = (c.kind == K::Expect || c.kind == K::Until) &&
                                      (c.condition.kind == Condition::Kind::Log || c.condition.kind == Condition::Kind::NoLog);
            // Each text is stored once however many conditions use it, and both vectors grow
            // together so that one index serves both.
            if (logCondition && std::find(texts_.begin(), texts_.end(), c.condition.text) == texts_.end()) {
                texts_.push_back(c.condition.text);
                firstLine_.emplace_back();
            }
            // Keeping the lines costs memory for the whole run, so it is done only for scripts
            // that will print them.
            if (c.kind == K::Print && c.print == Command::Print::Log) keepAll_ = true;
        }
        cursor_.next = engine::Log::instance().firstSequence();  // the lines of this run so far count too
    }

    /// Reads the lines written since the last call. Returns how many left the window unread.
    uint64_t catchUp() {
        return engine::Log::instance().read(cursor_, [this](const engine::LogLine& l) {
            // Each line is tested against the texts that have no match yet. The first match is
            // never replaced, so a failed `nolog` names the line that broke it first.
            for (size_t i = 0; i < texts_.size(); ++i)
                if (!firstLine_[i] && l.text.find(texts_[i]) != std::string::npos) firstLine_[i] = l.text;
            if (keepAll_) all_.push_back(l);
        });
    }
    /// The first line of the run that contains `text` (one the script looks for), or nullptr.
    const std::string* firstWith(std::string_view text) const {
        // The pointer leads into firstLine_, which no longer grows after construction. A text the
        // script does not look for gives nullptr just as one that was not found does, so it must
        // come from a condition of the same script.
        for (size_t i = 0; i < texts_.size(); ++i)
            if (texts_[i] == text) return firstLine_[i] ? &*firstLine_[i] : nullptr;
        return nullptr;
    }
    /// Every line of the run (kept only when the script prints the log).
    const std::vector<engine::LogLine>& all() const { return all_; }

private:
    engine::LogCursor cursor_;
    std::vector<std::string> texts_;
    std::vector<std::optional<std::string>> firstLine_;
    bool keepAll_ = false;
    std::vector<engine::LogLine> all_;
};

// Executes the commands in order against one world. Input commands only feed the world's input;
// frames advance through `step` alone, which keeps the frame limit and the log reading in one
// place. The arguments are held by reference and must outlive the runner.
class Runner {
public:
    Runner(engine::World& world, engine::Backend& backend, const Script& script, const ScenarioOptions& options,
           std::ostream& out, std::ostream& err)
        : world_(world), backend_(backend), options_(options), out_(out), err_(err), log_(script) {}

    // `save` commands at the top run before the first scene is loaded, so that the scene finds
    // those values. The first other command triggers the load, even if it is only an `expect`; a
    // script with nothing but saves loads no scene. The result is 0 only if nothing was reported.
    int run(const Script& script) {
        bool started = false;
        for (const Command& c : script.commands) {
            current_ = &c;
            bool isSave = c.kind == Command::Kind::SaveInt || c.kind == Command::Kind::SaveText;
            if (!started && !isSave) {
                started = true;
                // An empty name means the world is used as it is, without loading a scene.
                if (!options_.initialScene.empty() && !world_.loadSceneNow(options_.initialScene)) {
                    report("the first scene \"" + options_.initialScene + "\" cannot be loaded");
                    return 1;
                }
            }
            if (!execute(c)) return 1;
        }
        // Failures that do not stop the run, such as a failed `expect`, still turn the result into
        // 1 at the end.
        return failures_ == 0 ? 0 : 1;
    }

private:
    // Each call counts as a failure, so this is not for mere notes. Messages can quote the script
    // or the game's log, hence the escaping of control characters.
    void report(const std::string& message) {
        ++failures_;
        err_ << options_.file << ":" << (current_ ? current_->line : 0) << ": " << engine::escapeControl(message) << "\n";
    }

    // Advances one frame; false (with a failure) when the run must stop.
    bool step() {
        // Tested before the frame runs: with a limit of 10, ten frames run and the eleventh
        // request fails. A limit of 0 means none.
        if (options_.maxFrames > 0 && framesRun_ >= options_.maxFrames) {
            report("the run reached its time limit of " + std::to_string(options_.maxFrames) + " frames");
            return false;
        }
        ++framesRun_;
        const bool open = backend_.frame(world_);
        // Read after each frame so that the lines are seen before newer ones push them out of
        // memory. Lost lines are a failure, because a log condition could then be wrong, but the
        // run goes on.
        if (uint64_t missed = log_.catchUp())
            report(std::to_string(missed) + " log lines of one frame left the log's memory window unread");
        // A window's backend ends its frames when the game asks to quit (Escape in the main menu);
        // that is the game's own doing, which the script may go on to check, as headless.
        if (!open && !world_.application().quitRequested()) {
            report("the " + std::string(backend_.name()) +
                   " device closed the game: its window was closed, or the process was told to stop (an interrupt or a termination signal)");
            return false;
        }
        return true;
    }

    bool stepFrames(int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            if (!step()) return false;
        return true;
    }

    // Rounds to the nearest frame so that a quotient just below a whole number does not lose one.
    // With a delta of 1/60, 0.5 s is 30 frames, 0.01 s is 1 and 0.005 s is 0; callers that need at
    // least one frame enforce it.
    int64_t framesFor(double seconds) const { return std::llround(seconds / world_.fixedDelta()); }

    engine::GameObject* objectAt(const std::string& path, bool includeInactive) const {
        return includeInactive ? world_.findIncludingInactive(path) : world_.find(path);
    }

    // Runs no frame, so it can be repeated; it only catches up with the log. The detail of a
    // failed outcome completes the message of `expect` or `until`.
    Outcome evaluate(const Condition& c) const {
        using K = Condition::Kind;
        switch (c.kind) {
            case K::Log:
                // Commands that run no frame can also cause log lines, so the log is read again
                // here and not only after frames.
                log_.catchUp();
                if (log_.firstWith(c.text)) return {};
                return {false, "no log line contains it"};
            case K::NoLog:
                log_.catchUp();
                // Covers the run up to now. Once a line has matched, this can never hold again, so
                // `until nolog` either succeeds at once or fails at its limit.
                if (const std::string* l = log_.firstWith(c.text)) return {false, "the log has the line \"" + *l + "\""};
                return {};
            case K::Save: {
                auto& store = world_.store();
                if (!store.hasKey(c.subject)) return {false, "nothing is saved under it"};
                for (const auto& e : store.all())
                    if (e.key == c.subject) {
                        // The type has to agree as well: a saved text "5" does not equal the
                        // integer 5. readCondition lets only texts and integers through, so
                        // everything that is not a text is compared as an integer.
                        const bool same = e.hasValue && (c.value.kind == ScriptValue::Kind::Text
                                                             ? e.isText && e.textValue == c.value.text
                                                             : !e.isText && e.intValue == c.value.integer);
                        if (same) return {};
                        return {false, "it is " + showJson(savedValue(e))};
                    }
                return {false, "nothing is saved under it"};
            }
            case K::Text: {
                // A text counts only on an active object, since this checks what is shown; the
                // `field` condition below also reaches inactive objects.
                engine::GameObject* o = objectAt(c.subject, false);
                if (!o) return {false, "no active object at that path"};
                auto* label = o->getComponent<engine::Text>();
                if (!label) return {false, "the object has no text label"};
                if (label->text == c.text) return {};
                return {false, "it shows " + showJson(Json(label->text))};
            }
            case K::Scene:
                if (world_.activeSceneName() == c.subject) return {};
                return {false, "the active scene is \"" + world_.activeSceneName() + "\""};
            case K::Field: {
                engine::GameObject* o = objectAt(c.subject, true);
                if (!o) return {false, "no object at that path"};
                for (const auto& comp : o->components()) {
                    const engine::ComponentType* t = comp->type();
                    if (!t) continue;
                    // The first component that has the field decides, in component order; a field
                    // of the same name on a later component is not looked at.
                    if (const engine::FieldInfo* f = t->field(c.field)) return matches(f->write(*comp), c.value);
                }
                // Objects have no component for their own flag; "active" reads it.
                if (c.field == "active") return matches(Json(o->activeSelf()), c.value);
                return {false, "no component of the object has that field"};
            }
            case K::Focus: {
                const engine::Selectable* f = world_.system<engine::UiSystem>().focusedControl();
                const engine::GameObject* o = objectAt(c.subject, false);
                // Compared by identity, not by path text. A path that leads to no active object
                // gives a null pointer, which equals no control's object, so the condition fails.
                if (f && o == &f->gameObject()) return {};
                if (!f) return {false, "no control has the focus"};
                return {false, "the focus is on " + f->gameObject().path()};
            }
            case K::Quit:
                if (world_.application().quitRequested()) return {};
                return {false, "the game has not asked to quit"};
        }
        return {false, "unknown condition"};
    }

    void print(const Command& c) {
        using P = Command::Print;
        switch (c.print) {
            case P::Log:
                log_.catchUp();
                for (const auto& l : log_.all())
                    out_ << (l.level == engine::LogLevel::Error ? "[error] " : "[log] ") << l.text << "\n";
                break;
            case P::Save: {
                nlohmann::ordered_json all = nlohmann::ordered_json::object();
                // The ordered type keeps the entries in the order the store lists them, where the
                // plain one would sort by key.
                for (const auto& e : world_.store().all()) all[e.key] = savedValue(e);
                out_ << showJson(all) << "\n";
                break;
            }
            case P::Texts: {
                std::vector<engine::Text*> labels;
                world_.findAll(labels);
                nlohmann::ordered_json all = nlohmann::ordered_json::object();
                for (auto* t : labels) {
                    std::string key = t->gameObject().path();
                    // Several objects can share a path, and a second assignment to the same key
                    // would drop the first text. Three labels at `A` are printed as `A`, `A#2` and
                    // `A#3`.
                    for (int n = 2; all.contains(key); ++n) key = t->gameObject().path() + "#" + std::to_string(n);
                    all[key] = t->text;
                }
                out_ << showJson(all) << "\n";
                break;
            }
            case P::Scene: out_ << engine::escapeControl(world_.activeSceneName()) << "\n"; break;
            case P::Object: {
                engine::GameObject* o = objectAt(c.name, true);
                if (!o) {
                    // Counted as a failure, but the run continues: `execute` returns true after a
                    // print whatever happened here.
                    report("print object: no object at \"" + c.name + "\"");
                    return;
                }
                nlohmann::ordered_json obj = nlohmann::ordered_json::object();
                obj["path"] = o->path();
                obj["active"] = o->activeSelf();
                obj["components"] = nlohmann::ordered_json::array();
                for (const auto& comp : o->components()) {
                    const engine::ComponentType* t = comp->type();
                    if (!t) continue;
                    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
                    fields["type"] = t->name;
                    // Goes through text to get from the field's JSON to the ordered type. showJson
                    // has already replaced invalid UTF-8, so the parser receives valid input.
                    // Escapes it decodes here are written again when the whole object is shown.
                    for (const auto& f : t->fields) fields[f.name] = nlohmann::ordered_json::parse(showJson(f.write(*comp)));
                    obj["components"].push_back(std::move(fields));
                }
                out_ << showJson(obj) << "\n";
                break;
            }
        }
    }

    // Takes two frames, one that sees the press and one that sees the release, as a real click
    // does. With both in a single frame the game would have no frame in which the button is held.
    bool click(const Command& c) {
        engine::GameObject* o = world_.find(c.name);
        auto* button = o ? o->getComponent<engine::Selectable>() : nullptr;
        if (!button || !button->enabled) {
            report("no UI button at " + c.name);
            return false;
        }
        engine::ScreenRect r = world_.system<engine::UiSystem>().screenRect(*o);
        // The control's rectangle is in the UI's coordinates while the pointer functions take
        // window positions, hence the conversion. The point is computed once, so the release lands
        // there even if the control moves during the first frame.
        engine::Vec2 centre = world_.input().windowPoint({r.x + r.width / 2, r.y + r.height / 2});
        world_.input().pointerDown(centre);
        if (!step()) return false;
        world_.input().pointerUp(centre);
        return step();
    }

    // Leaves the pointer down at the end point, so the script can check the state while holding;
    // it needs a `release` of its own. It takes one frame for the press and then one for each
    // move.
    bool drag(const Command& c) {
        auto& input = world_.input();
        input.pointerDown(c.from);
        if (!step()) return false;
        // At least one move, so that a drag of 0 s still reaches its end point and the division
        // below has no zero.
        int64_t n = std::max<int64_t>(1, framesFor(c.seconds));
        for (int64_t i = 1; i <= n; ++i) {
            // Counting from 1 makes the last step exactly 1, so the end point is reached. For 0.05
            // s at a delta of 1/60 there are three moves, at 1/3, 2/3 and 1.
            float t = static_cast<float>(i) / static_cast<float>(n);
            input.pointerMove(c.from + (c.to - c.from) * t);
            if (!step()) return false;
        }
        return true;
    }

    bool until(const Command& c) {
        int64_t limit = std::max<int64_t>(1, framesFor(c.seconds));
        // Checked before any frame runs, so a condition that already holds costs no time and the
        // commands after it continue in the same frame.
        Outcome o = evaluate(c.condition);
        for (int64_t i = 0; !o.ok && i < limit; ++i) {
            // `step` has reported its own failure by then, so no second message about the
            // condition is added.
            if (!step()) return false;
            o = evaluate(c.condition);
        }
        if (o.ok) return true;
        std::ostringstream s;
        s << c.source << ": not reached within " << c.seconds << " s (" << o.detail << ")";
        report(s.str());
        // Stops the run, unlike a failed `expect`: the commands that follow were written for a
        // state that was not reached.
        return false;
    }

    // Runs one command; false when the run must stop.
    bool execute(const Command& c) {
        using K = Command::Kind;
        auto& input = world_.input();
        switch (c.kind) {
            case K::SaveInt: world_.store().setInt(c.name, c.integer); return true;
            case K::SaveText: world_.store().setText(c.name, c.text); return true;
            case K::Scene:
                if (!world_.loadSceneNow(c.name)) {
                    report("scene \"" + c.name + "\" cannot be loaded");
                    return false;
                }
                // This frame counts toward the run's limit and toward a script's timing: `scene A`
                // followed by `frames 10` advances eleven frames.
                return step();  // the start phase of this frame starts the new scene
            case K::Frames: return stepFrames(c.frames);
            case K::Seconds: return stepFrames(framesFor(c.seconds));
            // Only hands the input over; it takes a following command that runs frames for the
            // game to react. Several inputs in a row therefore belong to the same frame, which is
            // how a recorded frame with more than one event is replayed.
            case K::Press: input.pointerDown(c.from); return true;
            case K::Move: input.pointerMove(c.from); return true;
            case K::Release: input.pointerUp(); return true;
            case K::Drag: return drag(c);
            case K::Click: return click(c);
            case K::Key:
                if (c.down) input.keyDown(c.name);
                else input.keyUp(c.name);
                return true;
            case K::Pad:
                if (c.down) input.padDown(c.name);
                else input.padUp(c.name);
                return true;
            case K::Stick: input.stickMove(c.from); return true;
            case K::Screen: input.setScreenSize(c.from); return true;
            case K::Focus:
                // What a window or page reports; regaining focus resumes nothing by itself.
                if (c.down) world_.requestPause();
                return true;
            case K::Until: return until(c);
            case K::Print: print(c); return true;
            case K::Expect: {
                Outcome o = evaluate(c.condition);
                // The failure is counted in `report`, so the run's result is 1 even though the
                // script continues.
                if (!o.ok) report(c.source + ": failed, " + o.detail);
                return true;  // every failed expect is reported: go on
            }
        }
        return true;
    }

    engine::World& world_;
    engine::Backend& backend_;
    const ScenarioOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    // Points into the script's command list, which must not change during the run; it supplies the
    // line number of each report.
    const Command* current_ = nullptr;
    int failures_ = 0;
    // Counts the frames of all commands together, including those that `click`, `drag`, `scene`
    // and `until` run.
    int64_t framesRun_ = 0;
    // Built from the script before any command runs, so lines logged while the first scene loads
    // are seen too. Mutable because `evaluate` is const and still has to catch up with the log.
    mutable LogWatch log_;  // read while checking conditions too
};

}  // namespace

// Runs the commands that parsed and returns 0 when nothing failed, else 1. The script's errors and
// settings are not read here: the caller has to deal with the errors first and apply the seed, the
// frame rate and the first scene through the world and `options`.
int runScenario(engine::World& world, engine::Backend& backend, const Script& script, const ScenarioOptions& options,
                std::ostream& out, std::ostream& err) {
    Runner runner(world, backend, script, options, out, err);
    return runner.run(script);
}

}  // namespace app
