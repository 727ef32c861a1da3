// The models under assets/models/: what the game reads from a .glb, the committed models against
// the templates that wear them (joints where the parts rest, every item's model present, the
// triangle budget), and damaged files refused with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/scene/describe.h"
#include "platform/media/model.h"
#include "platform/scene/registry.h"

using engine::Json;
using engine::LoadError;
using engine::ModelData;

namespace {

// Compares what the asset folder holds with what the game's model loader returns. A template's
// JSON is walked into a Wearer, which gathers the rest position of each part and the model ids its
// components name. Those ids go to the loader, and the loaded joints, weights, triangles and
// colours are checked against the Wearer or against fixed limits. The damage checks start from one
// good file, change its JSON chunk in memory and expect a LoadError of one line. Paths start at
// the source directory set at build time, so the committed assets must be present.
const std::string kAssets = SD_SOURCE_DIR "/assets";

// Opened as binary so that no line-end translation changes the bytes of a .glb. A file that cannot
// be opened comes back as an empty string, without an error here.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Json readJson(const std::string& path) { return Json::parse(readBytes(path)); }

// Every part's rest position in the template's own space, and the models its objects name.
struct Wearer {
    // Filled in walk order, a parent before its children. Objects that are no joint are listed
    // too, since joints are looked up here by name.
    std::vector<engine::PartRest> parts;
    // Stays empty when no SkinnedBody names a model, which then fails the comparison with the
    // expected name.
    std::string bodyModel;
    std::map<std::string, std::vector<std::string>> itemModels;  // by the part that wears them
};

// Goes depth first and hands down two things: the summed position so far and the name of the
// nearest enclosing part. An object's own renderer is filed under the part passed in; its own name
// counts as the part only for its children. So a sword under SwordHand is filed under "SwordHand",
// however many plain groups lie between.
void walk(const Json& o, engine::Vec3 origin, const std::string& part, Wearer& w, bool root) {
    (void)root;
    engine::Vec3 here = origin;
    // An object without a position rests where its parent does. With a parent at (0, 1, 0), a
    // child at (0, 0.08, 0) ends at (0, 1.08, 0).
    if (o.contains("position")) here += engine::Vec3(o["position"][0].get<float>(), o["position"][1].get<float>(), o["position"][2].get<float>());
    const std::string name = o.value("name", "");
    const bool joint = name == "Hips" || name == "Torso" || name == "Head" || name == "ArmL" || name == "ArmR" || name == "ShieldHand" ||
                       name == "SwordHand" || name == "LegL" || name == "LegR";
    // A turned or scaled joint would also turn or stretch the offsets of what hangs below it. The
    // plain sum above leaves that out, so the rest positions would be wrong without any other
    // sign.
    EXPECT_FALSE(joint && (o.contains("rotation") || o.contains("scale"))) << name << ": the check adds up positions only";
    if (!root) w.parts.push_back({name, here});
    for (const Json& c : o.value("components", Json::array())) {
        // A later SkinnedBody replaces an earlier one, so a template is expected to have one body.
        if (c["type"] == "SkinnedBody" && c.contains("model")) w.bodyModel = c["model"];
        if (c["type"] == "MeshRenderer" && c.contains("model")) w.itemModels[part].push_back(c["model"]);
    }
    // Five of the nine joints can own items. Arms and legs are not among them, so a model below
    // ArmL keeps the part that was passed down to ArmL.
    const bool isPart = name == "Head" || name == "Torso" || name == "Hips" || name == "SwordHand" || name == "ShieldHand";
    for (const Json& c : o.value("children", Json::array())) walk(c, here, isPart ? name : part, w, false);
}

Wearer wearer(const std::string& templateName) {
    Wearer w;
    const Json t = readJson(kAssets + "/templates/" + templateName + ".json");
    // The walk starts at the template's children with a zero origin. A position on the template's
    // own root is therefore left out, and the parts are measured in the root's space, as the
    // model's joints are.
    for (const Json& c : t.value("children", Json::array())) walk(c, engine::Vec3(0), "", w, false);
    // The walk does not visit the root's components, so a SkinnedBody placed there is picked up
    // here. Coming last, it wins over one found among the children.
    for (const Json& c : t.value("components", Json::array()))
        if (c["type"] == "SkinnedBody" && c.contains("model")) w.bodyModel = c["model"];
    return w;
}

TEST(Models, EveryFighterBodyFitsItsTemplatesParts) {
    // Each fighter wears the model of its name, but Enemy6, the last stage's enemy, wears Enemy4's.
    const std::pair<const char*, const char*> fighters[] = {{"PlayerModel", "PlayerModel"}, {"Enemy1", "Enemy1"},
                                                            {"Enemy2", "Enemy2"},           {"Enemy3", "Enemy3"},
                                                            {"Enemy4", "Enemy4"},           {"Enemy6", "Enemy4"}};
    for (const auto& [name, model] : fighters) {
        SCOPED_TRACE(name);
        const Wearer w = wearer(name);
        // An ASSERT leaves the whole test, so fighters after a wrong body name are not checked in
        // that run. The EXPECTs below let the loop go on.
        ASSERT_EQ(w.bodyModel, model);
        const ModelData body = engine::loadModel(kAssets, w.bodyModel);
        // An empty answer means that each joint has a part of its name close enough to its own
        // origin. The loop after it checks the other direction, that none of the animated parts
        // lacks a joint.
        EXPECT_EQ(engine::jointMismatch(body, w.parts), "");
        // Every part the animations move is a joint, so the whole body follows the clips.
        for (const char* part : {"Hips", "Torso", "Head", "ArmL", "ArmR", "ShieldHand", "SwordHand", "LegL", "LegR"})
            EXPECT_NE(std::find(body.joints.begin(), body.joints.end(), part), body.joints.end()) << part;
        // Skinned vertices: weights sum to 255, heaviest first, and name joints the skin has.
        for (const engine::ModelVertex& v : body.vertices) {
            // Weights are whole numbers whose full share is 255: a vertex on one joint has 255, 0,
            // 0, 0, and one shared almost evenly has 128, 127, 0, 0. Any other sum would shrink or
            // stretch the skin.
            ASSERT_EQ(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 255);
            ASSERT_GE(v.weights[0], v.weights[1]);
            // Slots with zero weight are held to this as well, since an index is looked up whether
            // or not its weight counts. With nine joints the allowed values are 0 to 8.
            for (int k = 0; k < 4; ++k) ASSERT_LT(v.joints[k], body.joints.size());
        }
    }
}

TEST(Models, EveryCatalogueItemHasAModelAndTheHeaviestGearStaysWithinTheBudget) {
    const Json catalogue = readJson(kAssets + "/Resources/EquipmentDataSetting.json");
    const Wearer w = wearer("PlayerModel");
    // A part seen for the first time starts at 0, so the max below needs no special case.
    std::map<std::string, size_t> heaviest;  // by the part that wears it
    size_t items = 0;
    for (const auto& [part, models] : w.itemModels)
        for (const std::string& id : models) {
            SCOPED_TRACE(id);
            const ModelData m = engine::loadModel(kAssets, id);
            EXPECT_TRUE(m.joints.empty()) << "an item rides on its part: no skin";
            EXPECT_GT(m.triangles(), 12u) << "more than a box";
            heaviest[part] = std::max(heaviest[part], m.triangles());
            ++items;
        }
    // This count and the loop below work together. The loop shows that no catalogue id is missing
    // from the player; the equal totals then leave no room for a model outside the catalogue or
    // for one listed twice, as long as the catalogue's ids are distinct.
    EXPECT_EQ(items, catalogue["itemID"].size());
    for (const Json& id : catalogue["itemID"]) {
        bool shown = false;
        for (const auto& [part, models] : w.itemModels) shown = shown || std::find(models.begin(), models.end(), id.get<std::string>()) != models.end();
        EXPECT_TRUE(shown) << id << " has no model on the player";
    }
    // One hand holds a one-hand or a two-hand weapon, never both: the heavier of the two counts.
    size_t total = engine::loadModel(kAssets, "PlayerModel").triangles();
    // Adds one maximum per part, not the sum of all items. If SwordHand offers models of 900 and
    // 1400 triangles, it adds 1400.
    for (const auto& [part, count] : heaviest) total += count;
    EXPECT_LE(total, 25000u) << "triangles of the fighter in its heaviest gear";
    // Enemy6 is not listed because it wears Enemy4's model.
    for (const char* enemy : {"Enemy1", "Enemy2", "Enemy3", "Enemy4"})
        EXPECT_LE(engine::loadModel(kAssets, enemy).triangles(), 25000u) << enemy;
}

TEST(Models, ReadsPositionsNormalsColoursAndTheSkin) {
    const ModelData m = engine::loadModel(kAssets, "1H0004");
    ASSERT_FALSE(m.vertices.empty());
    // The blade runs along +z from the hand, to the length the trail follows.
    EXPECT_GT(m.hi.z, 0.9f);
    EXPECT_LT(m.lo.z, -0.05f);  // the pommel behind the hand
    bool gold = false, steel = false;
    for (const engine::ModelVertex& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        // Each flag stays set once a vertex matches, so one vertex of each colour is enough. The
        // values are compared exactly: a colour conversion on loading that shifts a channel by one
        // would fail here.
        gold = gold || (v.color[0] == 212 && v.color[1] == 175 && v.color[2] == 55 && v.color[3] == 255);
        steel = steel || (v.color[0] == 226 && v.color[1] == 231 && v.color[2] == 235);
    }
    EXPECT_TRUE(gold && steel) << "the guard's gold and the blade's steel, in the game's colour values";
    // An index equal to the vertex count is already out of range: 100 vertices allow 0 to 99.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
}

TEST(Models, AJointThatFitsNoPartIsNamedInOneLine) {
    ModelData m;
    m.joints = {"Hips", "Tail"};
    // joints and jointOrigins run in parallel, entry by entry. Hips matches its part exactly, so
    // the message must come from the second joint.
    m.jointOrigins = {{0, 1, 0}, {0, 0.5f, -0.2f}};
    const std::vector<engine::PartRest> parts = {{"Hips", {0, 1, 0}}, {"Torso", {0, 1.08f, 0}}};
    EXPECT_EQ(engine::jointMismatch(m, parts), "the joint \"Tail\" is no part of the fighter");
    m.joints = {"Hips", "Torso"};
    // 1.2 - 1.08 = 0.12 units, reported as 12 cm: one unit is a metre.
    m.jointOrigins = {{0, 1, 0}, {0, 1.2f, 0}};
    EXPECT_EQ(engine::jointMismatch(m, parts), "the joint \"Torso\" rests 12 cm from its part");
    // 1.085 - 1.08 = 0.005, half a centimetre, which is within the tolerance.
    m.jointOrigins[1] = {0, 1.085f, 0};
    EXPECT_EQ(engine::jointMismatch(m, parts), "") << "within a centimetre";
}

// A .glb's JSON chunk, edited, with the binary chunk kept.
std::string withJson(const std::string& glb, const std::function<void(Json&)>& edit) {
    uint32_t jsonLength;
    // A .glb opens with a 12-byte header, then the first chunk's length at byte 12, its type at 16
    // and its data at 20. The input must be a whole file of at least 20 bytes, as nothing here
    // checks its size.
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    Json j = Json::parse(glb.substr(20, jsonLength));
    edit(j);
    // The glTF container wants chunks to end on a multiple of four, and spaces are the padding for
    // JSON. A text of 1001 characters grows to 1004.
    std::string text = j.dump();
    while (text.size() % 4) text += ' ';
    // Begins with the next chunk's own header, so the binary chunk needs no rebuilding.
    const std::string rest = glb.substr(20 + jsonLength);
    std::string out = glb.substr(0, 12);
    // The 20 covers the file header and the JSON chunk's header. Both lengths are written anew,
    // because a stale one could get the file refused for its size before the edited field is even
    // read.
    const uint32_t length = static_cast<uint32_t>(text.size()), total = static_cast<uint32_t>(20 + text.size() + rest.size());
    std::memcpy(out.data() + 8, &total, 4);
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append("JSON", 4);
    return out + text + rest;
}

TEST(Models, DamagedFilesAreOneLineLoadErrors) {
    const std::string good = readBytes(kAssets + "/models/PlayerModel.glb");
    // The unchanged file must load first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_NO_THROW(engine::parseModel(good, "body.glb"));
    // Returns a reference into the document, so an edit through it changes the JSON that withJson
    // writes out.
    auto primitive = [](Json& j) -> Json& { return j["meshes"][0]["primitives"][0]; };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a glb", "{\"asset\": {\"version\": \"2.0\"}}"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"no normals", withJson(good, [&](Json& j) { primitive(j)["attributes"].erase("NORMAL"); })},
        {"positions past the buffer", withJson(good, [&](Json& j) { j["accessors"][primitive(j)["attributes"]["POSITION"].get<int>()]["count"] = 1 << 20; })},
        {"an index past the vertices", withJson(good, [&](Json& j) {
             // Pairs of 16-bit indices read as one 32-bit index each: far past the vertices.
             Json& indices = j["accessors"][primitive(j)["indices"].get<int>()];
             // 5125 is glTF's code for unsigned 32-bit integers. The pair 1, 2 now reads as 2 *
             // 65536 + 1 = 131073.
             indices["componentType"] = 5125;
             // Half the count, rounded down to whole triangles: 300 becomes 150, and 303 also
             // becomes 150. The accessor still fits its buffer, so only the index values are
             // wrong.
             indices["count"] = indices["count"].get<int>() / 6 * 3;
         })},
        {"a joint with no node", withJson(good, [&](Json& j) { j["skins"][0]["joints"][0] = 999; })},
        {"lines, not triangles", withJson(good, [&](Json& j) { primitive(j)["mode"] = 1; })},
        {"no mesh", withJson(good, [&](Json& j) {
             // The mesh itself stays in the file; only the nodes stop referring to it.
             for (Json& n : j["nodes"]) n.erase("mesh");
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            engine::parseModel(c.bytes, "models/body.glb");
            // Reached only when damaged bytes are accepted. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, so this means
            // "begins with the name given to parseModel".
            EXPECT_EQ(message.rfind("models/body.glb: ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    try {
        engine::loadModel(kAssets, "NoSuchModel");
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        // The loader builds the path from the id, and the message must show it so that a wrong id
        // can be traced.
        EXPECT_NE(std::string(e.what()).find("models/NoSuchModel.glb"), std::string::npos) << e.what();
    }
}

}  // namespace
