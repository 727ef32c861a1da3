// Scenes and templates from JSON: fields, references, templates, and the errors for bad data.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/scene/component.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "support/shipped.h"

namespace {

enum class Mood { Calm, Angry };
}  // namespace
// The names follow the order of the enumerators, so "Calm" stands for 0 and "Angry" for 1. A new
// enumerator needs its name at the same position, and it also changes the "0 to 1" expected in the
// table of bad content.
SD_ENUM_NAMES(Mood, "Calm", "Angry");

namespace {

// Serves as the element type of Holder's list. It describes its own fields, so a fault inside a
// list can be reported with its index, as in 'entries[1].nmae'.
struct Entry {
    std::string name;
    engine::TemplateRef pref;
    engine::ObjectRef point;
    static void describe(engine::RecordBuilder<Entry>& r) {
        r.field("name", &Entry::name).field("pref", &Entry::pref).field("point", &Entry::point);
    }
};

// Carries fields of the kinds that content can set: numbers, a flag, text, a vector, a colour, an
// enumeration, references to objects and components, and a list of records. The tests read them
// back after a load.
class Holder : public engine::Component {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    engine::Vec3 offset{0, 0, 0};
    engine::Color tint;
    Mood mood = Mood::Calm;
    engine::ObjectRef target;
    engine::Ref<Holder> peer;
    std::vector<Entry> entries;
    int awakeSawPeerCount = -1;
    // Three outcomes can be told apart: -1 means that awake() has not run, -2 that it ran with no
    // peer set, and another value is the peer's count as seen at that moment. This is how a test
    // learns whether references were resolved before waking.
    void awake() override { awakeSawPeerCount = peer ? peer->count : -2; }
    // The names given here are the keys that content uses. The last one is registered as state, so
    // it is known to the type, but a scene that sets it is refused.
    static void describe(engine::TypeBuilder<Holder>& t) {
        t.field("count", &Holder::count)
            .field("speed", &Holder::speed)
            .field("flag", &Holder::flag)
            .field("text", &Holder::text)
            .field("offset", &Holder::offset)
            .field("tint", &Holder::tint)
            .field("mood", &Holder::mood)
            .field("target", &Holder::target)
            .field("peer", &Holder::peer)
            .field("entries", &Holder::entries)
            .state("awakeSawPeerCount", &Holder::awakeSawPeerCount);
    }
};
SD_REGISTER_COMPONENT(Holder);

// A component whose registration declares a contract of every kind of rule.
class Contracted : public engine::Component {
public:
    struct Row {
        std::string name;
        engine::ObjectRef marker;
        int reward = 0;
        static void describe(engine::RecordBuilder<Row>& r) {
            // A rule applies to the field named just before it, so `reward` may be left out, since
            // its default of 0 meets the minimum, while `name` and `marker` must be given.
            r.field("name", &Row::name).required().field("marker", &Row::marker).required().field("reward", &Row::reward).atLeast(0);
        }
    };
    engine::ObjectRef target;
    std::string scene;
    float rate = 1;
    int percent = 50;
    Mood mood = Mood::Calm;
    std::vector<engine::TemplateRef> prefs;
    std::vector<Row> rows;
    // Like `rate` and `percent`, this default meets the field's own rule, so content that leaves
    // these fields out still keeps the contract.
    std::string key = "k";
    // Rules attach to the field named last before them. On the `prefs` list, required() and
    // nonEmpty() together refuse both an empty list and an unset element, which is reported as
    // 'prefs[1]'. The function given to refuse() returns true for a text to turn down, and the
    // words after it end the message: "MyMoney" is a fixed saved key. The plus sign turns the
    // lambda into a plain function pointer. `mood` and `rows` carry no rule of their own, though a
    // row's fields do.
    static void describe(engine::TypeBuilder<Contracted>& t) {
        t.field("target", &Contracted::target)
            .required()
            .field("scene", &Contracted::scene)
            .required()
            .names(engine::NameKind::Scene)
            .field("rate", &Contracted::rate)
            .positive()
            .field("percent", &Contracted::percent)
            .range(0, 100)
            .field("mood", &Contracted::mood)
            .field("prefs", &Contracted::prefs)
            .required()
            .nonEmpty()
            .field("rows", &Contracted::rows)
            .field("key", &Contracted::key)
            .refuse(+[](std::string_view k) { return k == "MyMoney"; }, "is a fixed saved key");
    }
};
SD_REGISTER_COMPONENT(Contracted);

// The world is made on empty assets and the tests write their files afterwards, which works
// because a scene or template is read when it is asked for.
class Content : public ::testing::Test {
protected:
    void SetUp() override { world = enginetest::makeWorld(assets); }
    enginetest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(Content, FieldsOfEveryKindAndForwardReferences) {
    // Paths inside a template start at its own root: "Glow" is the child and "." is the root
    // object itself.
    assets.write("templates/Spark.json", R"({"name": "Spark", "children": [{"name": "Glow"}],
        "components": [{"type": "Holder", "target": "Glow", "peer": "."}]})");
    // A refers to B and B/Inner, which come later in the text, so references cannot be resolved
    // while the objects are being read one by one. B is also inactive, which must not hide it from
    // a reference.
    assets.write("scenes/S.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "count": 3, "speed": 1.5, "flag": true, "text": "a \"q\"",
        "offset": [1, 2, 3], "tint": "#FF000080", "mood": "Angry", "target": "B/Inner", "peer": "B",
        "entries": [{"name": "e1", "pref": "Spark", "point": "B"}, {"name": "e2", "pref": null, "point": null}]}]},
      {"name": "B", "active": false, "components": [{"type": "Holder", "count": 7}],
       "children": [{"name": "Inner", "position": [0, 1, 0]}]}
    ]})");
    ASSERT_TRUE(world->loadSceneNow("S"));
    auto* a = world->find("A")->getComponent<Holder>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 3);
    EXPECT_FLOAT_EQ(a->speed, 1.5f);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->text, "a \"q\"");
    EXPECT_EQ(a->offset, engine::Vec3(1, 2, 3));
    // The last two hex digits are the alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(a->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(a->mood, Mood::Angry);
    ASSERT_TRUE(a->target);
    EXPECT_EQ(a->target->name(), "Inner");  // references may point at inactive objects
    ASSERT_TRUE(a->peer);
    EXPECT_EQ(a->peer->count, 7);
    EXPECT_EQ(a->awakeSawPeerCount, 7);  // references are resolved before anything wakes
    ASSERT_EQ(a->entries.size(), 2u);
    ASSERT_TRUE(a->entries[0].pref);
    EXPECT_EQ(a->entries[0].pref->name(), "Spark");
    EXPECT_EQ(a->entries[0].point->name(), "B");
    // A null in content leaves the reference unset and is no error where the field is not
    // required.
    EXPECT_FALSE(a->entries[1].pref);

    // A spawned template's references resolve inside the copy.
    auto* copy = world->spawn(a->entries[0].pref, {4, 0, 0}, engine::identityRotation(), nullptr);
    ASSERT_NE(copy, nullptr);
    auto* h = copy->getComponent<Holder>();
    // The pointers are compared with the copy's own parts, so a reference that still led to
    // something outside the copy would fail.
    EXPECT_EQ(h->target.get(), copy->findChild("Glow"));
    EXPECT_EQ(h->peer.get(), h);
    EXPECT_EQ(copy->position(), engine::Vec3(4, 0, 0));

    // Fields print back as they were read.
    auto json = a->type()->writeFields(*a);
    EXPECT_EQ(json["mood"], "Angry");
    // A reference is written as the path from the scene's root, while an enumeration and a
    // template are written by name, so the output has the form that a scene file takes.
    EXPECT_EQ(json["target"], "B/Inner");
    EXPECT_EQ(json["entries"][0]["pref"], "Spark");
}

TEST_F(Content, SceneObjectFromTemplateTakesOverridesAndExtraComponents) {
    assets.write("templates/Knight.json", R"({"name": "Knight", "position": [9, 9, 9],
        "components": [{"type": "Holder", "count": 1}], "children": [{"name": "Sword"}]})");
    // The scene's name and position replace the template's. The children are added to the
    // template's rather than replacing them, so Hero ends up with both Sword and Cape and keeps
    // the template's Holder.
    assets.write("scenes/S.json", R"({"objects": [{"name": "Hero", "template": "Knight", "position": [1, 0, 0],
        "children": [{"name": "Cape"}]}]})");
    ASSERT_TRUE(world->loadSceneNow("S"));
    auto* hero = world->find("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->position(), engine::Vec3(1, 0, 0));
    EXPECT_NE(hero->findChild("Sword"), nullptr);
    EXPECT_NE(hero->findChild("Cape"), nullptr);
    EXPECT_EQ(hero->getComponent<Holder>()->count, 1);
}

// A scene whose one Contracted component keeps its contract but for `field`, set to `value`.
std::string kContracted(const std::string& field, const std::string& value) {
    // This base meets the rules by itself: "A" is the one object in the scene, so both `target`
    // and `marker` resolve, and the fields left out have valid defaults. The one change is then
    // the only possible breach of the contract.
    engine::Json c = engine::Json::parse(R"({"type": "Contracted", "target": "A", "scene": "S", "prefs": ["Spark"],
        "rows": [{"name": "first", "marker": "A", "reward": 60}]})");
    // The value is JSON text, so a string needs its own quotes and "null" unsets a reference. A
    // key that the base lacks, such as "percent", is added; one that it has is replaced.
    c[field] = engine::Json::parse(value);
    return R"({"objects": [{"name": "A", "components": [)" + c.dump() + "]}]}";
}

// `expected` has to occur in an error line that also names Bad.json. Other lines may be logged
// besides it.
struct BadCase {
    const char* what;
    std::string scene;
    const char* expected;  // part of the error line
};
// GoogleTest finds this by the argument's type and prints the case's short name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadContent : public Content, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContent, FailsNamingFileObjectAndField) {
    // The same three files are written for each case, though most use just the scene. Spark serves
    // the contract cases, and Broken has a count that is text, for the case of a fault inside a
    // template.
    assets.write("scenes/Bad.json", GetParam().scene);
    assets.write("templates/Spark.json", R"({"name": "Spark"})");
    assets.write("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "Holder", "count": "x"}]})");
    EXPECT_FALSE(world->loadSceneNow("Bad"));
    bool found = false;
    // Both texts must be in the same line. For a fault inside a template this means that the line
    // names the template's file and also the scene that led to it.
    for (auto& l : engine::Log::instance().lines())
        if (l.level == engine::LogLevel::Error && l.text.find(GetParam().expected) != std::string::npos &&
            l.text.find("Bad.json") != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << GetParam().what << ": " << (engine::Log::instance().lines().empty() ? "" : engine::Log::instance().lines().back().text);
    EXPECT_EQ(world->roots().size(), 0u) << "a failed load leaves nothing half-built";
}

// The number cases sit just outside or far beyond a limit: 32 bits end at 2147483647 and
// -2147483648, and a float ends near 3.4e38, so 1e39 is too large. The name that is not UTF-8 is
// an ordinary string literal because a raw one would keep the escape as text: the byte C3 opens a
// two-byte character, and "(" cannot continue it. The contract cases go through kContracted, so a
// single rule is broken at a time.
INSTANTIATE_TEST_SUITE_P(
    Table, BadContent,
    ::testing::Values(
        BadCase{"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "object 'A': component 'Nope': unknown component type"},
        BadCase{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "cuont": 1}]}]})",
                "object 'A': component 'Holder': field 'cuont': unknown field"},
        BadCase{"wrong kind", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "count": 1.5}]}]}]})",
                "object 'A/B': component 'Holder': field 'count': expected an integer"},
        BadCase{"bad reference", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "Nowhere/X"}]}]})",
                "field 'target': no object at path \"Nowhere/X\""},
        BadCase{"reference without the component", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "peer": "B"}]}, {"name": "B"}]})",
                "field 'peer': the object at \"B\" has no component"},
        BadCase{"nested record field", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "entries": [{"name": "x"}, {"nmae": "y"}]}]}]})",
                "field 'entries[1].nmae': unknown field"},
        BadCase{"missing template", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "entries": [{"pref": "Ghost"}]}]}]})",
                "field 'entries[0].pref': template \"Ghost\""},
        BadCase{"bad template content", R"({"objects": [{"name": "A", "template": "Broken"}]})",
                "Broken.json: object 'Broken': component 'Holder': field 'count': expected a number"},
        BadCase{"unknown enum value", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "mood": "Sad"}]}]})",
                "field 'mood': unknown value \"Sad\""},
        BadCase{"unknown object key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
                "object 'A': field 'positon': unknown object key"},
        BadCase{"not JSON", R"({"objects": [)", "not valid JSON"},
        BadCase{"runtime state", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "awakeSawPeerCount": 1}]}]})",
                "runtime state, not a designer field"},
        BadCase{"an integer beyond 32 bits", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 3000000000}]}]})",
                "field 'count': is 3000000000, outside the 32-bit range"},
        BadCase{"an integer below 32 bits", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": -2147483649}]}]})",
                "field 'count': is -2147483649, outside the 32-bit range"},
        BadCase{"a float beyond its range", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": 1e300}]}]})",
                "field 'speed': is 1e+300, beyond the range of a float"},
        BadCase{"a position beyond a float's range", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
                "object 'A': field 'position': is 1e+39, beyond the range of a float"},
        // An object's name is one piece of a path, shown in lines and labels.
        BadCase{"a name with a NUL", R"({"objects": [{"name": "A\u0000B"}]})", "holds a control character"},
        BadCase{"a name with a right-to-left mark", R"({"objects": [{"name": "A\u202eB"}]})", "holds a bidirectional mark"},
        BadCase{"a name with a slash", R"({"objects": [{"name": "Canvas/Fake"}]})", "holds a \"/\", which separates the names of a path"},
        BadCase{"a name that is not UTF-8", "{\"objects\": [{\"name\": \"A\xc3(\"}]}", "not valid"},
        BadCase{"an enumeration integer that is no value", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "mood": 7}]}]})",
                "field 'mood': is 7, not one of the values 0 to 1"},
        // The contract: each declared rule broken by an otherwise whole Contracted component.
        BadCase{"a required reference left out", kContracted("target", "null"),
                "object 'A': component 'Contracted': field 'target': is required but not set"},
        BadCase{"a required text left empty", kContracted("scene", R"("")"), "field 'scene': is required but empty"},
        BadCase{"a rate that is not positive", kContracted("rate", "0"), "field 'rate': is 0; it must be positive"},
        BadCase{"a number outside its range", kContracted("percent", "101"), "field 'percent': is 101; it must be between 0 and 100"},
        BadCase{"a list that must not be empty", kContracted("prefs", "[]"), "field 'prefs': is required but the list is empty"},
        BadCase{"a list with an element unset", kContracted("prefs", R"(["Spark", null])"),
                "field 'prefs[1]': is required but names no template"},
        BadCase{"a record's required field", kContracted("rows", R"([{"name": "a", "marker": "A"}, {"name": "b"}])"),
                "field 'rows[1].marker': is required but not set"},
        BadCase{"a record's number below its minimum", kContracted("rows", R"([{"name": "a", "marker": "A", "reward": -60}])"),
                "field 'rows[0].reward': is -60; it must be at least 0"},
        BadCase{"a refused text", kContracted("key", R"("MyMoney")"), "field 'key': \"MyMoney\" is a fixed saved key"}));

TEST_F(Content, AKeptContractLoadsAndAnUnsetFieldOfATemplateFailsItsSpawn) {
    assets.write("templates/Spark.json", R"({"name": "Spark"})");
    // 100 is the upper end of the range and still allowed; the table above refuses 101.
    assets.write("scenes/S.json", kContracted("percent", "100"));
    EXPECT_TRUE(world->loadSceneNow("S"));
    EXPECT_EQ(engine::Log::instance().count(""), 0);

    // Two components of the same type sit on one object and just the second lacks its target, so
    // the error must come from that one. The reported path 'Half/Hand' starts at the template's
    // root.
    assets.write("templates/Half.json", R"({"name": "Half", "children": [{"name": "Hand", "components": [
        {"type": "Contracted", "target": ".", "scene": "S", "prefs": ["Spark"]},
        {"type": "Contracted", "scene": "S", "prefs": ["Spark"]}]}]})");
    EXPECT_EQ(world->spawn("Half", {0, 0, 0}, engine::identityRotation()), nullptr);
    EXPECT_EQ(engine::Log::instance().count("Half.json: object 'Half/Hand': component 'Contracted': field 'target': is required but not set"), 1);
}

TEST_F(Content, SpawnOfABrokenTemplateLogsAndReturnsNothing) {
    assets.write("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "Holder", "count": "x"}]})");
    // Three rounds with two faulty templates make six failed spawns, yet the log may hold just two
    // lines, one for each template.
    for (int hit = 0; hit < 3; ++hit) {  // a damage number spawned on every hit
        EXPECT_EQ(world->spawn("Broken", {0, 0, 0}, engine::identityRotation()), nullptr);
        EXPECT_EQ(world->spawn("Missing", {0, 0, 0}, engine::identityRotation()), nullptr);
    }
    EXPECT_EQ(engine::Log::instance().count("Broken.json: object 'Broken'"), 1) << "one line per fault";
    EXPECT_EQ(engine::Log::instance().count("Missing.json: cannot be read"), 1);
    // A frame is run before counting, so that an object waiting to enter the scene would show up.
    world->step();
    EXPECT_EQ(world->roots().size(), 0u);
}

// Objects nested `levels` deep, the innermost with `extra` keys.
std::string nested(int levels, const std::string& extra = "") {
    std::string s;
    for (int i = 1; i < levels; ++i) s += R"({"name": "L", "children": [)";
    // The extra keys follow the name, so the comma is written only when there are some.
    s += R"({"name": "L")" + (extra.empty() ? "" : ", " + extra) + "}";
    for (int i = 1; i < levels; ++i) s += "]}";
    return s;
}

// A case with an empty `expected` list is one that must load. Otherwise the load must fail with
// exactly one error line.
struct NestingCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* scene;                  // loaded when set, else the template "A" is spawned
    std::vector<std::string> expected;  // parts of the one error line, in order
};
void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.what; }

class Nesting : public Content, public ::testing::WithParamInterface<NestingCase> {};

// Content that would recurse without end, or deeper than the stack holds, is refused with the chain
// of files that leads there; content at the limit still loads.
TEST_P(Nesting, DeepOrCyclicContentIsRefusedNamingTheChainOfFiles) {
    // The files are written first because the load below may follow a chain from one to the next.
    for (const auto& [file, text] : GetParam().files) assets.write(file, text);
    bool loaded = GetParam().scene ? world->loadSceneNow(GetParam().scene)
                                   : world->spawn("A", {0, 0, 0}, engine::identityRotation()) != nullptr;
    const std::vector<std::string> errors = testsupport::errorLines();
    // The case at the limit ends here, since the checks that follow are about a refusal.
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(errors.empty()) << errors.front();
        return;
    }
    EXPECT_FALSE(loaded);
    ASSERT_EQ(errors.size(), 1u);
    size_t at = 0;
    for (const std::string& part : GetParam().expected) {
        // The search goes on from where the previous part was found, so a part that occurs only
        // before it counts as missing. This is what checks the order of the files in the chain.
        at = errors[0].find(part, at);
        ASSERT_NE(at, std::string::npos) << part << "\n" << errors[0];
    }
    world->step();
    EXPECT_TRUE(world->roots().empty()) << "nothing half-built is left";
}

// The limit counts levels across files. An object that takes a template and the root of that
// template count as one level each, so 41 + 60 = 101 is refused and 40 + 60 = 100 loads. The
// cycles come in three forms: through a child, through a second template and through the object's
// own template. In each of them the chain ends with the file that it would enter again.
INSTANTIATE_TEST_SUITE_P(
    Table, Nesting,
    ::testing::Values(
        NestingCase{"a template that names itself for a child",
                    {{"templates/A.json", R"({"name": "A", "children": [{"name": "Inner", "template": "A"}]})"}},
                    nullptr,
                    {"object 'A/Inner'", "template \"A\" contains itself: ", "templates/A.json -> ", "templates/A.json"}},
        NestingCase{"two templates that name each other",
                    {{"templates/A.json", R"({"name": "A", "children": [{"name": "Hand", "template": "B"}]})"},
                     {"templates/B.json", R"({"name": "B", "template": "A"})"}},
                    nullptr,
                    {"template \"A\" contains itself: ", "templates/A.json -> ", "templates/B.json -> ", "templates/A.json"}},
        NestingCase{"a scene object whose template contains itself",
                    {{"templates/A.json", R"({"name": "A", "template": "A"})"},
                     {"scenes/S.json", R"({"objects": [{"name": "Hero", "template": "A"}]})"}},
                    "S",
                    {"scene \"S\" cannot be loaded", "contains itself: ", "scenes/S.json -> ", "templates/A.json -> ",
                     "templates/A.json"}},
        NestingCase{"children 20,000 deep in a scene",
                    {{"scenes/S.json", R"({"objects": [)" + nested(20000) + "]}"}},
                    "S",
                    {"objects nested deeper than 100 levels, in ", "scenes/S.json"}},
        NestingCase{"children 20,000 deep in a template",
                    {{"templates/A.json", nested(20000)}},
                    nullptr,
                    {"templates/A.json", "objects nested deeper than 100 levels, in ", "templates/A.json"}},
        NestingCase{"levels of a scene and of its template that together pass the limit",
                    {{"templates/T.json", nested(60)}, {"scenes/S.json", R"({"objects": [)" + nested(41, R"("template": "T")") + "]}"}},
                    "S",
                    {"objects nested deeper than 100 levels, in ", "scenes/S.json -> ", "templates/T.json"}},
        NestingCase{"levels of a scene and of its template up to the limit",
                    {{"templates/T.json", nested(60)}, {"scenes/S.json", R"({"objects": [)" + nested(40, R"("template": "T")") + "]}"}},
                    "S",
                    {}}));

// Records its calls in order, so a test can see which form of an operation was chosen and with
// what argument.
class Answerer : public engine::Component {
public:
    std::vector<std::string> calls;
    void Plain() { calls.push_back("plain"); }
    // The number is cut to an integer for the record, so 2.0 is kept as "number 2".
    void Number(float v) { calls.push_back("number " + std::to_string(static_cast<int>(v))); }
    void Word(std::string s) { calls.push_back("word " + s); }
    static void describe(engine::TypeBuilder<Answerer>& t) {
        // "Both" is registered twice, once without an argument and once with a number, while
        // "Plain" and "Word" have one form each. The sender's argument decides between the two
        // forms.
        t.op("Plain", &Answerer::Plain).op("Both", &Answerer::Plain).op("Both", &Answerer::Number).op("Word", &Answerer::Word);
    }
};
SD_REGISTER_COMPONENT(Answerer);

TEST_F(Content, SendMessagePicksTheFormByArgument) {
    auto& o = world->createObject("o");
    auto& a1 = o.addComponent<Answerer>();
    // Two components of the same type on one object show that a message reaches both of them; the
    // value returned is the number that answered.
    auto& a2 = o.addComponent<Answerer>();
    EXPECT_EQ(engine::sendMessage(o, "Both", engine::OpArg::of(2.0)), 2);
    EXPECT_EQ(engine::sendMessage(o, "Both"), 2);
    EXPECT_EQ(engine::sendMessage(o, "Plain", engine::OpArg::of(5.0)), 2);  // the form without argument answers
    EXPECT_EQ(engine::sendMessage(o, "Word", engine::OpArg::of(std::string("Sword Swing 1"))), 2);
    // A name that no component knows is no failure: nothing answers, and the lists of calls below
    // stay as they were.
    EXPECT_EQ(engine::sendMessage(o, "Nobody"), 0);
    EXPECT_EQ(a1.calls, (std::vector<std::string>{"number 2", "plain", "plain", "word Sword Swing 1"}));
    // Equal lists mean that both components got the same forms in the same order.
    EXPECT_EQ(a2.calls, a1.calls);
}

}  // namespace
