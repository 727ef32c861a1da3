// The renderer, off screen on the machine's OpenGL (llvmpipe without a GPU): a fixture scene
// draws its meshes, shadows, UI images and labels where the data puts them.
#include <gtest/gtest.h>

#include "desktop_fixture.h"

#ifdef SD_HAS_DESKTOP
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "backend/sdl/desktop_backend.h"
#include "backend/gl/gl_util.h"
#include "backend/gl/screenshot.h"
#include "platform/media/mesh.h"
#include "platform/systems/ui.h"

namespace {

// The same numbers as the reference resolution in canvasWith(), so one canvas unit is one pixel
// and the tests can use rect coordinates directly as pixel coordinates. Change them together.
constexpr int kWidth = 640, kHeight = 360;

struct Rgb {
    int r, g, b;
};

// One picture read back from the backend: four bytes a pixel, top row first. at() does no bounds
// check, so callers keep x below width and y below height.
class Frame {
public:
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // (x, y) in pixels from the bottom left, as the UI places things.
    Rgb at(int x, int y) const {
        // The rows are flipped here because the buffer starts at the top while y counts from the
        // bottom: in a 640 × 360 frame, at(0, 0) reads row 359, byte 359 * 640 * 4 = 919040.
        size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// Each channel is held to the tolerance by itself, bounds included, so one channel that is too far
// off makes the colours differ however well the other two agree.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// An off-screen desktop backend on a world of the fixture's assets.
class RenderFixture : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, but TearDown() still runs, then with
    // a backend and no world.
    void SetUp() override {
        // Set before the backend opens, since SDL picks its video driver when video starts; the 1
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::BackendOptions options;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        options.offscreen = true;
        backend = std::make_unique<sdl::DesktopBackend>(options);
        std::string error;
        ASSERT_TRUE(backend->open(error)) << error;
    }
    // The order matters: the scene file has to exist before it is loaded, and the backend is
    // attached before the load so that it is there when the objects appear. Tests write other
    // assets they need, such as controllers and pictures, before calling this.
    void start(const std::string& sceneJson) {
        assets.write("scenes/Fixture.json", sceneJson);
        world = desktoptest::makeWorld(assets);
        backend->attach(*world);
        ASSERT_TRUE(world->loadSceneNow("Fixture"));
        ASSERT_TRUE(backend->frame(*world));
    }
    // Draws the world as it stands, without running a frame. Two grabs around a change to a
    // component therefore differ only by that change, which the comparisons below rely on.
    Frame grab() {
        Frame f;
        backend->draw(*world);
        backend->readPixels(f.rgba, f.width, f.height);
        return f;
    }
    // The world is detached while both it and the backend are still alive, then released before
    // the backend. It is null when the test never got as far as start(), hence the check.
    void TearDown() override {
        if (world) backend->detach(*world);
        world.reset();
        backend.reset();
    }

    // Declared first and so destroyed last: the asset files outlast the world and the backend that
    // use them.
    desktoptest::TempAssets assets;
    std::unique_ptr<sdl::DesktopBackend> backend;
    std::unique_ptr<engine::World> world;
};

// Looks 15 degrees down from 3 up and 8 back. The middle ray drops about 0.27 per unit, so at z =
// -0.75, the front of a 1.5 deep crate at the origin, it is at 3 - 7.25 * 0.27, about 1.06: the
// centre pixel lands on the crate.
const char* kCamera = R"({"name": "Camera", "position": [0, 3, -8], "rotation": [15, 0, 0],
    "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#203040"}]})";

// `children` is a list of JSON objects joined by commas, without the brackets, which are added
// here.
std::string canvasWith(const std::string& children) {
    return R"({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [640, 360], "matchWidthOrHeight": 0}],
               "children": [)" + children + "]}";
}

// The floor casts no shadow itself, so the crate is the only caster and turning it off later
// removes every shadow in the scene.
TEST_F(RenderFixture, SceneAndUiImageOfKnownColourInItsRect) {
    start(std::string(R"({"objects": [)") + kCamera + R"(,
        {"name": "Floor", "components": [{"type": "MeshRenderer", "primitive": "box", "size": [20, 0.2, 20],
                                          "offset": [0, -0.1, 0], "color": "#C8C8C8", "castShadows": false}]},
        {"name": "Crate", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "primitive": "box",
                                          "size": [1.5, 2, 1.5], "color": "#D02020"}]},
        )" + canvasWith(R"({"name": "Badge", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                             "anchoredPosition": [40, 40], "sizeDelta": [120, 60]},
                   "components": [{"type": "Image", "color": "#00FF00"}]})") + "]}");
    Frame f = grab();
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);

    // The image covers exactly its rect: x 40..160, y 40..100 from the bottom left.
    for (auto [x, y] : {std::pair{42, 42}, {100, 70}, {157, 97}}) EXPECT_TRUE(near(f.at(x, y), {0, 255, 0}, 2)) << x << "," << y;
    // These points lie 4 px outside each of the four edges. The wide tolerance makes the check
    // stricter, as even a colour within 60 of the green counts as the image spilling over.
    for (auto [x, y] : {std::pair{36, 70}, {164, 70}, {100, 104}, {100, 36}}) EXPECT_FALSE(near(f.at(x, y), {0, 255, 0}, 60)) << x << "," << y;

    // The crate stands in the middle of the picture, red with its lit side brighter than ambient.
    Rgb centre = f.at(kWidth / 2, kHeight / 2);
    // Lighting changes how bright the crate is, so only a floor for red and the ratio are checked:
    // #D02020 has 208 red to 32 green, far below half.
    EXPECT_GT(centre.r, 90);
    EXPECT_LT(centre.g, centre.r / 2);
    // The top of the frame shows the camera's background, the bottom the grey floor.
    EXPECT_TRUE(near(f.at(kWidth / 2, kHeight - 2), {0x20, 0x30, 0x40}, 3));
    // Far to the left and in the lower part of the picture, clear of the crate. Red and blue are
    // compared with each other because lighting keeps the floor from showing exactly #C8C8C8.
    Rgb floor = f.at(20, kHeight / 4);
    EXPECT_GT(floor.r, 90);
    EXPECT_TRUE(std::abs(floor.r - floor.b) < 40) << "the floor is grey";

    EXPECT_GE(backend->lastFrameStats().meshes, 2);
    EXPECT_GE(backend->lastFrameStats().drawCalls, 4);  // floor, crate, crate's shadow, UI

    // The crate's shadow: without it, some floor pixels get lighter and none darker.
    world->find("Crate")->getComponent<engine::MeshRenderer>()->castShadows = false;
    Frame unshadowed = grab();
    int lighter = 0, darker = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Green is enough to judge by: the grey floor has plenty of it, so a shadow on the
            // floor shows clearly. Steps of 10 or less are ignored.
            int before = f.at(x, y).g, after = unshadowed.at(x, y).g;
            lighter += after > before + 10;
            darker += after < before - 10;
        }
    EXPECT_GT(lighter, 300) << "the shadow covers a patch of floor";
    // Taking a caster away can only add light, so a single darker pixel would mean the change
    // touched something besides the shadow.
    EXPECT_EQ(darker, 0);
}

// A floor that receives no shadows is drawn as if nothing cast one on it, while the caster still
// shadows what does receive them (a second floor beside it); the choice can change while running.
TEST_F(RenderFixture, MeshesThatReceiveNoShadowsShowNone) {
    start(std::string(R"({"objects": [)") + kCamera + R"(,
        {"name": "Floor", "components": [{"type": "MeshRenderer", "primitive": "box", "size": [20, 0.2, 20],
                                          "offset": [0, -0.1, 0], "color": "#C8C8C8", "castShadows": false}]},
        {"name": "Crate", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "primitive": "box",
                                          "size": [1.5, 2, 1.5], "color": "#D02020"}]}]})");
    auto* floor = world->find("Floor")->getComponent<engine::MeshRenderer>();
    auto* crate = world->find("Crate")->getComponent<engine::MeshRenderer>();
    // Counts the pixels where some channel is off by more than 2. Zero means the two pictures
    // match over the whole frame, crate included.
    auto changed = [](const Frame& a, const Frame& b) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += !near(a.at(x, y), b.at(x, y), 2);
        return n;
    };
    Frame shadowed = grab();
    crate->castShadows = false;
    Frame unshadowed = grab();
    // Fatal on purpose: if the shadow were not visible in the first place, both comparisons with
    // zero below would pass without proving anything.
    ASSERT_GT(changed(shadowed, unshadowed), 300) << "the crate's shadow falls on the floor";

    crate->castShadows = true;
    // The crate casts again at this point, so only the floor's own setting can keep the picture
    // equal to the one without a caster.
    floor->receiveShadows = false;
    EXPECT_EQ(changed(grab(), unshadowed), 0) << "no shadow on a floor that receives none";
    floor->receiveShadows = true;
    EXPECT_EQ(changed(grab(), shadowed), 0) << "the shadow is back once it receives them again";
}

// Receivers look their shadow up only where the casters' shadows may fall: the picture is the
// same as when they look it up everywhere (here forced by a wide slab that casts from under the
// floor, so that the casters' outline seen from the light covers all of it).
TEST_F(RenderFixture, ShadowsLookedUpOnlyWhereCastersReachLookTheSame) {
    // The slab lies at y = -4, below the floor, and neither casts nor receives at first. Letting
    // it cast later widens the casters' outline without putting a shadow on top of the floor.
    start(std::string(R"({"objects": [)") + kCamera + R"(,
        {"name": "Floor", "components": [{"type": "MeshRenderer", "primitive": "box", "size": [20, 0.2, 20],
                                          "offset": [0, -0.1, 0], "color": "#C8C8C8", "castShadows": false}]},
        {"name": "Crate", "position": [1, 1, 0], "rotation": [0, 30, 0], "components": [{"type": "MeshRenderer", "primitive": "box",
                                          "size": [1, 2, 1], "color": "#D02020"}]},
        {"name": "Post", "position": [-2.5, 0.75, 2], "components": [{"type": "MeshRenderer", "primitive": "cylinder",
                                          "size": [0.4, 1.5, 0.4], "color": "#2050D0"}]},
        {"name": "Deep", "position": [0, -4, 0], "components": [{"type": "MeshRenderer", "primitive": "box",
                                          "size": [60, 0.2, 60], "color": "#303030", "castShadows": false, "receiveShadows": false}]}]})");
    Frame part = grab();
    // Copied now, because the next grab() replaces the last frame's numbers.
    const int partCalls = backend->lastFrameStats().drawCalls;
    world->find("Deep")->getComponent<engine::MeshRenderer>()->castShadows = true;
    Frame everywhere = grab();
    // With the slab casting, the outline covers the whole floor and no split is needed, so this
    // frame takes fewer calls even though it has one more caster. Were the counts equal, the
    // picture comparison below would not be testing the split at all.
    EXPECT_LT(backend->lastFrameStats().drawCalls, partCalls) << "the floor's lookup was split into parts of the screen";
    int differ = 0, shadowed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            differ += !near(part.at(x, y), everywhere.at(x, y), 2);
            shadowed += part.at(x, y).g < 60 && part.at(x, y).r < 60;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(shadowed, 300) << "the crate and the post cast shadows on the floor";
}

TEST_F(RenderFixture, WritesAPngOfTheFrame) {
    start(std::string(R"({"objects": [)") + kCamera + "]}");
    std::string path = assets.path() + "/shot.png";
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Reads without a grab(), so the pixels are those left by the frame that start() ran.
    backend->readPixels(rgba, w, h);
    std::string error;
    ASSERT_TRUE(sdl::writePng(path, w, h, rgba, error)) << error;
    std::ifstream in(path, std::ios::binary);
    // Zeroed, so a file that is too short fails the comparison instead of comparing stray bytes. A
    // PNG starts with one non-text byte followed by the letters, hence the + 1 below.
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // A folder that does not exist has to be reported through the return value, with the path in
    // the message, so that a user can tell which file failed.
    EXPECT_FALSE(sdl::writePng(assets.path() + "/no/such/folder/shot.png", w, h, rgba, error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);
}

TEST_F(RenderFixture, AnimatorPosesMoveTheirPartsOnlyWhereDrawn) {
    // A single key at time 0 is held for the whole loop, so the offset is the same whatever time
    // the animator has reached when the frame is drawn.
    assets.write("animation/Poser.json", R"({"defaultState": "Idle", "states": [
        {"name": "Idle", "length": 1, "loop": true, "poses": [{"time": 0, "part": "Block", "offset": [2, 0, 0]}]}]})");
    start(R"({"objects": [
        {"name": "Camera", "position": [0, 1, -6], "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#000000"}]},
        {"name": "Fighter", "components": [{"type": "Animator", "controller": "Poser"}],
         "children": [{"name": "Block", "position": [0, 1, 0],
                       "components": [{"type": "MeshRenderer", "size": [1, 1, 1], "color": "#FF0000", "castShadows": false}]}]}
    ]})");
    Frame f = grab();
    // Two units to the right at six units' depth, with a 50 degree view 360 px high: ~128 px.
    EXPECT_TRUE(near(f.at(kWidth / 2, kHeight / 2), {0, 0, 0}, 2)) << "the part is no longer at its rest place";
    // Half the view is 6 * tan(25°), about 2.8 units, over 180 px: some 64 px a unit, so two units
    // are 128 px. The block is one unit wide, which leaves room for the perspective of its nearer
    // front face.
    EXPECT_GT(f.at(kWidth / 2 + 128, kHeight / 2).r, 100) << "it is drawn at the posed place";
    // The pose is applied while drawing only. If it were written back to the transform, game logic
    // reading positions would see the animation.
    EXPECT_EQ(world->find("Fighter/Block")->localPosition, engine::Vec3(0, 1, 0)) << "the simulation's transform is untouched";
}

// The visual hooks the game drives: a mesh's emission glows on top of its lit colour (the parry
// cue's blade), and the camera's grade greys the picture and darkens its corners (bullet time).
TEST_F(RenderFixture, EmissionAndTheCameraGradeChangeThePicture) {
    start(R"({"objects": [
        {"name": "Camera", "position": [0, 1, -6], "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#000000"}]},
        {"name": "Wall", "position": [0, 1, 4], "components": [{"type": "MeshRenderer", "size": [40, 40, 0.2], "color": "#B0B0B0",
                                                                 "castShadows": false}]},
        {"name": "Block", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "size": [2, 2, 2], "color": "#A02020",
                                                                  "castShadows": false}]}
    ]})");
    auto* block = world->find("Block")->getComponent<engine::MeshRenderer>();
    auto* camera = world->find("Camera")->getComponent<engine::Camera>();
    const int cx = kWidth / 2, cy = kHeight / 2;
    Frame plain = grab();
    // The references for all three effects: the middle of the block, and a corner where only the
    // wall shows.
    Rgb centre = plain.at(cx, cy), corner = plain.at(4, 4);
    ASSERT_GT(centre.r, centre.g + 40) << "the block shows red";
    ASSERT_GT(corner.r, 40) << "the wall fills the corners";

    // Green, because the block has little of its own (0x20) and the increase has room to show
    // before the channel is full.
    block->emission = {0, 0.8f, 0, 1};
    Frame glowing = grab();
    EXPECT_GT(glowing.at(cx, cy).g, centre.g + 80) << "emission adds its colour";
    EXPECT_NEAR(glowing.at(4, 4).g, corner.g, 3) << "only on its own mesh";
    // Each effect is put back before the next one is tried, so that each is measured alone against
    // the plain picture.
    block->emission = {0, 0, 0, 0};

    camera->gradeSaturation = 0;
    Rgb grey = grab().at(cx, cy);
    // Without saturation the three channels should be equal; a spread of 4 allows for rounding.
    EXPECT_LE(std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b}), 4) << "no saturation is grey";
    camera->gradeSaturation = 1;

    camera->gradeVignette = 1;
    Frame vignetted = grab();
    EXPECT_LT(vignetted.at(4, 4).r, corner.r * 0.75) << "the corners darken";
    EXPECT_NEAR(vignetted.at(cx, cy).r, centre.r, 4) << "the middle keeps its light";
}

// Every root's tree is drawn in a few calls (and once more into the shadow map), however many
// meshes it holds: a fighter, the arena.
TEST_F(RenderFixture, EachRootsMeshesAreDrawnInAFewCalls) {
    // Forty children in rows of eight, each with a box and a sphere: number 13 stands at x = -4 +
    // 5 = 1, y = 1. That makes 80 meshes under each root.
    auto crates = [](const std::string& root, float z) {
        std::string children;
        for (int i = 0; i < 40; ++i)
            children += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) + R"(", "position": [)" +
                        std::to_string(-4 + (i % 8)) + ", " + std::to_string(i / 8) + R"(, 0],
                "components": [{"type": "MeshRenderer", "size": [0.5, 0.5, 0.5], "color": "#808080"},
                               {"type": "MeshRenderer", "primitive": "sphere", "size": [0.3, 0.3, 0.3], "color": "#A04040",
                                "offset": [0, 0.4, 0]}]})";
        return R"({"name": ")" + root + R"(", "position": [0, 0, )" + std::to_string(z) + R"(], "children": [)" + children + "]}";
    };
    start(std::string(R"({"objects": [)") + kCamera + "," + crates("Near", 0) + "," + crates("Far", 3) + "]}");
    grab();
    const auto& s = backend->lastFrameStats();
    // Two roots of 40 children with two renderers each. The batches follow the roots, not the
    // meshes or their shapes, so there are two.
    EXPECT_EQ(s.meshes, 160);
    EXPECT_EQ(s.batches, 2);
    // At most 13 calls for 160 meshes. Drawing them one by one would far exceed this, so the bound
    // catches batching that quietly stops working.
    EXPECT_LE(s.drawCalls, 2 + 2 * 5 + 1) << "two batches in the shadow map; in the scene each batch's receivers of shadows in at "
                                              "most five parts (where shadows may fall, and the strips around it); the picture";
    // An average above 40 a mesh, which plain boxes of 12 triangles could not reach alone: the
    // spheres have to be in the batches too.
    EXPECT_GT(s.triangles, 160 * 40);
}

// A skinned body's shapes follow their bone's pose, as drawn, like rigid parts do.
TEST_F(RenderFixture, SkinnedBodiesFollowTheirBonesPoses) {
    // The bone has no mesh of its own, so all the red in the picture comes from the body. Camera
    // and offset are those of the animator test, and so is the 128 px shift.
    assets.write("animation/Poser.json", R"({"defaultState": "Idle", "states": [
        {"name": "Idle", "length": 1, "loop": true, "poses": [{"time": 0, "part": "Bone", "offset": [2, 0, 0]}]}]})");
    start(R"({"objects": [
        {"name": "Camera", "position": [0, 1, -6], "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#000000"}]},
        {"name": "Fighter", "components": [{"type": "Animator", "controller": "Poser"},
            {"type": "SkinnedBody", "blendRadius": 0, "shapes": [{"bone": "Bone", "from": [0, -0.5, 0], "to": [0, 0.5, 0],
             "profile": [[0, 0.3, 0.3], [0.5, 0.5, 0.5], [1, 0.3, 0.3]], "color": "#FF0000"}]}],
         "children": [{"name": "Bone", "position": [0, 1, 0]}]}
    ]})");
    Frame f = grab();
    EXPECT_LT(f.at(kWidth / 2, kHeight / 2).r, 20) << "the body is no longer at its bone's rest place";
    EXPECT_GT(f.at(kWidth / 2 + 128, kHeight / 2).r, 100) << "it is drawn where the pose puts the bone";
}

// Columns (from the left) that hold a pixel brighter than `threshold` inside the rows y0..y1.
std::pair<int, int> inkColumns(const Frame& f, int y0, int y1, int threshold = 128) {
    // Both stay -1 when no pixel is bright enough, so a label that is missing altogether fails the
    // checks on its first column.
    int first = -1, last = -1;
    for (int x = 0; x < f.width; ++x)
        for (int y = y0; y <= y1; ++y)
            if (f.at(x, y).r > threshold) {
                if (first < 0) first = x;
                last = x;
                // One bright pixel settles the column; this leaves only the loop over rows and
                // goes on with the next column.
                break;
            }
    return {first, last};
}

// Both corners are included, so a rect 60 high from y = 120 is asked for as rows 120 to 179. Only
// red is read, which is enough for white on black.
int inkPixels(const Frame& f, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) n += f.at(x, y).r > 128;
    return n;
}

// The rect spans x 20 to 620 and 60 rows up from `y`. The strings go into the JSON unescaped, so
// they must not hold quotes or backslashes.
std::string label(const std::string& name, int y, const std::string& text, const std::string& alignment) {
    return R"({"name": ")" + name + R"(", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [20, )" + std::to_string(y) + R"(], "sizeDelta": [600, 60]},
        "components": [{"type": "Text", "text": ")" + text + R"(", "fontSize": 40, "color": "#FFFFFF", "alignment": ")" +
           alignment + R"("}]})";
}

TEST_F(RenderFixture, LabelsAreSetFromTheGlyphAtlasWhereTheyAreAligned) {
    // Black background; white labels in 600 × 60 rects from x = 20.
    start(std::string(R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},)") +
          canvasWith(label("Left", 280, "Sword Duel", "MiddleLeft") + "," + label("Right", 200, "Sword Duel", "MiddleRight") + "," +
                     label("Narrow", 120, "I", "MiddleCenter") + "," + label("Wide", 40, "WWWW", "MiddleCenter")) +
          "]}");
    // Checked first, so that a font that failed to load is reported as such and not as a row of
    // misplaced labels.
    ASSERT_TRUE(backend->font().loaded());
    Frame f = grab();

    auto [leftFirst, leftLast] = inkColumns(f, 280, 339);
    EXPECT_GE(leftFirst, 20);
    EXPECT_LT(leftFirst, 30);
    EXPECT_GT(leftLast, 150) << "a ten-letter label at 40 px is wider than 130 px";
    EXPECT_LT(leftLast, 320);

    auto [rightFirst, rightLast] = inkColumns(f, 200, 259);
    EXPECT_GT(rightLast, 610);
    EXPECT_LE(rightLast, 620);
    // Width is compared rather than position, which ties the two alignments together without
    // knowing the font's exact metrics. Two pixels allow for where the glyph edges fall on the
    // grid.
    EXPECT_NEAR(rightLast - rightFirst, leftLast - leftFirst, 2) << "the same text has the same width";

    // Glyphs stand inside their rect's rows, and more letters leave more ink.
    int narrow = inkPixels(f, 0, 120, kWidth - 1, 179), wide = inkPixels(f, 0, 40, kWidth - 1, 99);
    EXPECT_GT(narrow, 20);
    // Four letters against one, so more than four times the ink also means that a W leaves more
    // than an I: the glyphs really differ.
    EXPECT_GT(wide, narrow * 4);
    auto [narrowFirst, narrowLast] = inkColumns(f, 120, 179);
    // The middle of a rect that starts at 20 and is 600 wide.
    EXPECT_NEAR((narrowFirst + narrowLast) / 2.0, 320, 3) << "centred";
    EXPECT_EQ(inkPixels(f, 0, 0, kWidth - 1, 38), 0) << "nothing below the lowest rect";
}

TEST_F(RenderFixture, ImageFillAmountAndPicture) {
    // The background is fully transparent, so only the circle should cover what lies behind the
    // image.
    assets.write("ui/dot.json", R"({"size": [64, 64], "color": "#00000000",
        "shapes": [{"shape": "circle", "center": [32, 32], "radius": 24, "color": "#FF0000"}]})");
    std::string bar = R"({"name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [100, 100], "sizeDelta": [200, 40]}, "components": [{"type": "Image", "color": "#0000FF", "fillAmount": 0.25}]})";
    std::string dot = R"({"name": "Dot", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [400, 100], "sizeDelta": [128, 128]}, "components": [{"type": "Image", "sprite": "dot"}]})";
    start(std::string(R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},)") +
          canvasWith(bar + "," + dot) + "]}");
    Frame f = grab();
    EXPECT_TRUE(near(f.at(110, 120), {0, 0, 255}, 2));
    // A quarter of 200 px ends at x = 150; this point and the next lie 5 px on either side of that
    // edge.
    EXPECT_TRUE(near(f.at(145, 120), {0, 0, 255}, 2)) << "a quarter of 200 px is filled";
    EXPECT_TRUE(near(f.at(155, 120), {0, 0, 0}, 2)) << "the rest is empty";
    // 64 px shown at 128 doubles everything: the circle's centre comes to (400 + 64, 100 + 64) and
    // its radius to 48. The corner point below is about 85 px from the centre, well outside.
    EXPECT_TRUE(near(f.at(464, 164), {255, 0, 0}, 2)) << "the circle fills the middle of the stretched picture";
    EXPECT_TRUE(near(f.at(404, 104), {0, 0, 0}, 2)) << "the picture's transparent corner shows what is behind";
}

TEST_F(RenderFixture, PicturesShownLargerThanTheirPixelsKeepSharpEdges) {
    // A 16 px picture of a disc, shown at 256 px: stretching its pixels would smear each edge
    // over some 16 px; drawn again from its shapes the edge stays a pixel or two wide.
    assets.write("ui/tiny.json", R"({"size": [16, 16], "color": "#00000000",
        "shapes": [{"shape": "circle", "center": [8, 8], "radius": 6, "color": "#FF0000"}]})");
    start(std::string(R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},)") +
          canvasWith(R"({"name": "Big", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [100, 50], "sizeDelta": [256, 256]}, "components": [{"type": "Image", "sprite": "tiny"}]})") +
          "]}");
    Frame f = grab();
    int blurred = 0;
    // Row 178 is the middle of the image, 50 + 128. The disc's radius grows from 6 to 96 px there,
    // so the scan crosses two edges, at about x = 132 and 324.
    for (int x = 100; x < 356; ++x) {
        int r = f.at(x, 178).r;
        blurred += r > 30 && r < 225;
    }
    EXPECT_TRUE(near(f.at(228, 178), {255, 0, 0}, 2));
    // Three pixels for each of the two edges. Smearing over some 16 px would go well past this.
    EXPECT_LE(blurred, 6) << "pixels part-way between the disc and the background along its middle row";
}

// CPU rasterisers shade every sample, so they draw without multisampling unless SD_MSAA asks.
TEST(Multisampling, SamplesFollowTheSettingAndTheRenderer) {
    // A null setting stands for an unset variable, and an empty one gives the same result. A
    // number wins over the renderer's default in both directions, "yes" leaves the default of 4,
    // and a renderer with an empty name is treated like a GPU.
    struct Case {
        const char* setting;
        const char* renderer;
        int samples;
    } cases[] = {
        {nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {nullptr, "softpipe", 0},
        {nullptr, "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", 0},
        {nullptr, "Mali-G78", 4},
        {nullptr, "", 4},
        {"", "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {"4", "llvmpipe (LLVM 15.0.6, 256 bits)", 4},
        {"0", "AMD Radeon RX 6600", 0},
        {"4", "AMD Radeon RX 6600", 4},
        {"yes", "AMD Radeon RX 6600", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::multisamplesFor(c.setting, c.renderer), c.samples)
            << (c.setting ? c.setting : "(unset)") << " on " << c.renderer;
}

// A skinned body model stands where its parts are and follows them; a model whose joints do
// not rest where the parts do is one error line, and the body is left out.
TEST_F(RenderFixture, ABodyModelIsDrawnOnItsPartsAndOneThatDoesNotFitIsOneErrorLine) {
    std::filesystem::create_directories(assets.path() + "/models");
    std::filesystem::copy_file(std::string(SD_SOURCE_DIR) + "/assets/models/PlayerModel.glb", assets.path() + "/models/Knight.glb");
    const std::string knight = std::string(SD_SOURCE_DIR) + "/assets/templates/PlayerModel.json";
    std::ifstream in(knight);
    engine::Json body = engine::Json::parse(in);
    body["name"] = "Knight";
    body["components"] = engine::Json::array({{{"type", "SkinnedBody"}, {"model", "Knight"}, {"blendRadius", 0.09}}});
    auto sceneWith = [&](const engine::Json& fighter) {
        return std::string(R"({"objects": [{"name": "Camera", "position": [0, 1.1, -3.2], "components": [{"type": "Camera",
            "fieldOfView": 45, "backgroundColor": "#203040"}]}, )") + fighter.dump() + "]}";
    };
    engine::Log::instance().clear();
    start(sceneWith(body));
    Frame f = grab();
    // The knight stands in the middle of the picture, his back to the camera, the background
    // beside him.
    EXPECT_FALSE(near(f.at(kWidth / 2, kHeight / 2), {0x20, 0x30, 0x40}, 12)) << "the body is drawn";
    EXPECT_TRUE(near(f.at(40, kHeight / 2), {0x20, 0x30, 0x40}, 12));
    EXPECT_EQ(engine::Log::instance().count("does not fit"), 0);
    const int drawn = backend->lastFrameStats().triangles;
    EXPECT_GT(drawn, 4000) << "the model's triangles";

    // The head moved 20 cm up: its joint no longer rests where the part does.
    engine::GameObject* head = world->find("Knight/Hips/Torso/Head");
    ASSERT_NE(head, nullptr);
    head->localPosition.y += 0.2f;
    engine::Log::instance().clear();
    Frame without = grab();
    EXPECT_EQ(engine::Log::instance().count("the model \"Knight\" does not fit the parts: the joint \"Head\" rests 20 cm from its part"), 1);
    EXPECT_TRUE(near(without.at(kWidth / 2, kHeight / 2), {0x20, 0x30, 0x40}, 12)) << "the body is left out";
}

}  // namespace
#else
// Keeps one test in builds without the backend, so the run reports a skip with its reason instead
// of showing nothing.
TEST(DesktopRendering, NeedsTheDesktopBackend) { GTEST_SKIP() << "built without SD_DESKTOP"; }
#endif
