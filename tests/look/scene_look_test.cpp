// What a player sees in each shipped scene, drawn off screen (llvmpipe without a GPU) at a desktop
// size, at a wide phone's and at a portrait phone's (the landscape canvas letterboxed): a frame
// that is not blank, the buttons and bars drawn where the scene's layout puts them, every label's
// glyphs inside its rect, and the characters visible in their half of the screen, in their own
// colours and clear of the UI. The frames are kept as PNGs in <build>/screenshots/.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "backend/sdl/desktop_backend.h"
#include "backend/gl/screenshot.h"
#include "platform/systems/animation.h"
#include "backend/gl/font_atlas.h"
#include "platform/base/log.h"
#include "platform/media/mesh.h"
#include "platform/media/picture.h"
#include "platform/media/skinned_body.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "platform/store/display_settings.h"
#include "combat/battle_calls.h"
#include "hud/tutorial.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Frame {
    std::vector<uint8_t> rgba;  // rows from the top
    int width = 0, height = 0;
    // (x, y) in pixels from the bottom left, as the UI places things.
    Rgb at(int x, int y) const {
        size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// The part of a window's frame inside `area` (in window pixels from the bottom left).
Frame canvasOf(const Frame& window, const engine::CanvasArea& area) {
    Frame c;
    c.width = static_cast<int>(area.size.x);
    c.height = static_cast<int>(area.size.y);
    const int left = static_cast<int>(area.origin.x);
    const int top = window.height - static_cast<int>(area.origin.y) - c.height;  // rows run from the top
    c.rgba.resize(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4);
    for (int row = 0; row < c.height; ++row) {
        const auto from = window.rgba.begin() + ((static_cast<long>(top + row) * window.width + left) * 4);
        std::copy(from, from + static_cast<long>(c.width) * 4, c.rgba.begin() + static_cast<long>(row) * c.width * 4);
    }
    return c;
}

// A window size, and the canvas the game must draw in inside it (the whole window unless the
// window is narrower than the landscape layout).
struct Size {
    int width, height;
    int canvasY = 0, canvasHeight = 0;  // 0: the window's own height
};

// A character of the scene, the half of the screen it must stand in, and the least share of the
// screen's height it must fill (0: any).
struct Figure {
    const char* path;
    bool leftHalf;
    double minHeight = 0;
};

struct SceneCase {
    const char* scene;
    double at;                            // seconds after the scene opens
    std::vector<const char*> drawn;       // images that must show their colour in their rects
    std::vector<const char*> keepClear;   // rects that must not overlap, nor hide the figures
    std::vector<Figure> figures;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene << " at " << c.at << " s"; }
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

std::string assetsDir() {
    const char* dir = std::getenv("SD_ASSETS_DIR");
    return dir ? dir : std::string(SD_SOURCE_DIR) + "/assets";
}

// <build>/screenshots, beside the tests' folder of executables (SD_SCREENSHOT_DIR overrides).
fs::path screenshotDir() {
    if (const char* dir = std::getenv("SD_SCREENSHOT_DIR")) return dir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::temp_directory_path() / "screenshots" : exe.parent_path().parent_path() / "screenshots";
}

// A frame is blank when one colour fills nearly all of it or it holds hardly any colours.
std::string blankness(const Frame& f) {
    std::vector<int> counts(1 << 15, 0);
    for (size_t i = 0; i + 3 < f.rgba.size(); i += 4)
        ++counts[(f.rgba[i] >> 3) << 10 | (f.rgba[i + 1] >> 3) << 5 | (f.rgba[i + 2] >> 3)];
    int distinct = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; }));
    int most = *std::max_element(counts.begin(), counts.end());
    double share = static_cast<double>(most) / (static_cast<double>(f.width) * f.height);
    if (distinct < 60 || share > 0.9) {
        std::ostringstream s;
        s << distinct << " colours, the commonest covering " << share * 100 << "%";
        return s.str();
    }
    return "";
}

// The colour an image shows where its picture has no shapes: the picture's fill tinted by the
// image's colour, over whatever lies behind by its alpha.
struct ImageColour {
    Rgb colour;
    float alpha;
};

ImageColour expectedColour(const engine::Image& image) {
    engine::Color fill{1, 1, 1, 1};
    if (!image.sprite.name.empty()) fill = engine::loadPicture(assetsDir(), image.sprite.name).color;
    auto channel = [](float a, float b) { return static_cast<int>(a * b * 255.0f + 0.5f); };
    return {{channel(fill.r, image.color.r), channel(fill.g, image.color.g), channel(fill.b, image.color.b)},
            fill.a * image.color.a};
}

bool showsImage(Rgb p, const ImageColour& e) {
    const int tolerance = 10;
    auto ok = [&](int got, int want) {
        float over = want * e.alpha;  // the image's share of the pixel; the rest is what lies behind
        return got >= over - tolerance && got <= over + (1 - e.alpha) * 255 + tolerance;
    };
    return ok(p.r, e.colour.r) && ok(p.g, e.colour.g) && ok(p.b, e.colour.b);
}

// A pixel shows a material when it is that colour under some light: the renderer's Lambert light
// and hemisphere ambient scale each channel by roughly the same factor.
bool showsMaterial(Rgb p, const std::vector<Rgb>& materials) {
    for (const Rgb& m : materials) {
        double mm = m.r * m.r + m.g * m.g + m.b * m.b;
        if (mm < 300) {
            if (p.r < 40 && p.g < 40 && p.b < 40) return true;
            continue;
        }
        double k = std::clamp((p.r * m.r + p.g * m.g + p.b * m.b) / mm, 0.15, 1.4);
        auto close = [&](int got, int want) { return std::abs(got - k * want) <= 16 + 0.18 * k * want; };
        if (close(p.r, m.r) && close(p.g, m.g) && close(p.b, m.b)) return true;
    }
    return false;
}

std::vector<Rgb> materialsOf(const engine::GameObject& figure) {
    std::vector<engine::MeshRenderer*> meshes;
    figure.getComponentsInChildren(meshes);
    std::vector<Rgb> out;
    auto add = [&](const engine::Color& c) {
        out.push_back({static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)});
    };
    for (const auto* m : meshes)
        if (m->gameObject().activeInHierarchy()) add(m->color);
    std::vector<engine::SkinnedBody*> bodies;
    figure.getComponentsInChildren(bodies);
    for (const auto* b : bodies)
        for (const auto& shape : b->shapes) add(shape.color);
    return out;
}

// The pixels a figure covers: those that change when it is hidden, show one of its materials,
// and are not just its shadow on the floor (the same colour, darkened).
struct Silhouette {
    int pixels = 0;
    double centreX = 0;  // of the screen's width
    double height = 0;   // from its lowest to its highest row, of the screen's height
    int underUi = 0;
};

Silhouette silhouette(const Frame& with, const Frame& without, const std::vector<Rgb>& materials,
                      const std::vector<engine::ScreenRect>& keepClear) {
    Silhouette s;
    double sumX = 0;
    int lowest = with.height, highest = -1;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            Rgb a = with.at(x, y), b = without.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 30) continue;
            auto shaded = [](int got, int floor) { return std::abs(got - floor * 0.65) <= 8; };
            if (shaded(a.r, b.r) && shaded(a.g, b.g) && shaded(a.b, b.b)) continue;
            if (!showsMaterial(a, materials)) continue;
            ++s.pixels;
            sumX += x;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            engine::Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (std::any_of(keepClear.begin(), keepClear.end(), [&](const engine::ScreenRect& r) { return r.contains(p); })) ++s.underUi;
        }
    if (s.pixels > 0) {
        s.centreX = sumX / s.pixels / with.width;
        s.height = static_cast<double>(highest - lowest + 1) / with.height;
    }
    return s;
}

// An off-screen desktop backend of a given window size and a world of the shipped assets on it.
class LookFixture {
protected:
    // Opens the window; a screenshot path makes the backend run in fixed steps and keep the
    // frame at `at` seconds as a PNG.
    void open(Size size, const std::string& screenshot = {}, double at = 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::BackendOptions options;
        options.windowWidth = size.width;
        options.windowHeight = size.height;
        options.offscreen = true;
        options.screenshotPath = screenshot;
        options.screenshotAt = at;
        backend = std::make_unique<sdl::DesktopBackend>(options);
        std::string error;
        ASSERT_TRUE(backend->open(error)) << error;
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = assetsDir();
        world = std::make_unique<engine::World>(std::move(cfg));
        backend->attach(*world);
    }
    void close() {
        if (world) backend->detach(*world);
        world.reset();
        backend.reset();
    }
    // The window's pixels as the backend drew them, bars included.
    Frame windowFrame() {
        Frame f;
        backend->readPixels(f.rgba, f.width, f.height);
        return f;
    }
    // What the world looks like now, in its canvas (the part of the window the game draws in).
    Frame redraw() {
        backend->draw(*world);
        return canvasOf(windowFrame(), world->input().canvas());
    }

    std::unique_ptr<sdl::DesktopBackend> backend;
    std::unique_ptr<engine::World> world;
};

class SceneLook : public LookFixture, public ::testing::TestWithParam<std::tuple<SceneCase, Size>> {
protected:
    void SetUp() override {
        const auto& [c, size] = GetParam();
        fs::create_directories(screenshotDir());
        shotPath = (screenshotDir() / (std::string(c.scene) + "-" + std::to_string(size.width) + "x" +
                                       std::to_string(size.height) + ".png")).string();
        fs::remove(shotPath);  // an earlier run's picture must not stand in for this one's
        open(size, shotPath, c.at);
    }
    void TearDown() override { close(); }
    // Runs the scene to the case's time; the last frame goes through the backend, which draws it
    // and writes the PNG. The whole window's frame, bars included.
    Frame runTo(const SceneCase& c) {
        // The screens as a player sees them after the first run's difficulty offer.
        world->store().setInt("Settings.DifficultyChosen", 1);
        if (!world->loadSceneNow(c.scene)) return {};
        const int frames = static_cast<int>(c.at / world->fixedDelta() + 0.5);
        for (int i = 1; i < frames; ++i) world->step();
        backend->frame(*world);
        return windowFrame();
    }
    engine::ScreenRect rectOf(const char* path) const {
        const engine::GameObject* o = world->find(path);
        return o ? world->system<engine::UiSystem>().screenRect(*o) : engine::ScreenRect{};
    }

    std::string shotPath;
};

TEST_P(SceneLook, ShowsItsUiAndCharactersWhereTheSceneWantsThem) {
    const auto& [c, size] = GetParam();
    const Frame window = runTo(c);
    ASSERT_EQ(window.width, size.width) << c.scene << " did not load or draw";
    ASSERT_EQ(window.height, size.height);
    EXPECT_TRUE(fs::exists(shotPath)) << shotPath;

    // The canvas: the whole window, or a centred landscape strip with black bars above and below,
    // drawn to its edges. Every other check looks at the canvas alone.
    const engine::CanvasArea area = world->input().canvas();
    const int canvasHeight = size.canvasHeight ? size.canvasHeight : size.height;
    ASSERT_EQ(area.origin, engine::Vec2(0, size.canvasY));
    ASSERT_EQ(area.size, engine::Vec2(size.width, canvasHeight));
    auto unlit = [&](int y) {
        int n = 0;
        for (int x = 0; x < window.width; ++x) {
            Rgb p = window.at(x, y);
            n += p.r + p.g + p.b == 0;
        }
        return n;
    };
    int barPixelsLit = 0;
    for (int y = 0; y < window.height; ++y)
        if (y < size.canvasY || y >= size.canvasY + canvasHeight) barPixelsLit += window.width - unlit(y);
    EXPECT_EQ(barPixelsLit, 0) << "the bars around the canvas are black";
    for (int y : {size.canvasY, size.canvasY + canvasHeight - 1})
        EXPECT_LT(unlit(y), window.width / 2) << "the canvas's edge row " << y << " is drawn";
    const Frame f = canvasOf(window, area);
    EXPECT_EQ(blankness(f), "") << c.scene << " looks blank";

    // Buttons and bars: their colour well inside their rects, left and right of their labels.
    for (const char* path : c.drawn) {
        const engine::GameObject* o = world->find(path);
        ASSERT_NE(o, nullptr) << path;
        const auto* image = o->getComponent<engine::Image>();
        ASSERT_NE(image, nullptr) << path;
        ImageColour want = expectedColour(*image);
        EXPECT_GE(want.alpha, 0.5f) << path << " is drawn nearly transparent";
        engine::ScreenRect r = rectOf(path);
        for (float fx : {0.08f, 0.92f})
            for (float fy : {0.35f, 0.5f, 0.65f}) {
                int x = static_cast<int>(r.x + r.width * fx), y = static_cast<int>(r.y + r.height * fy);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < f.width && y < f.height) << path << " lies off the screen";
                Rgb got = f.at(x, y);
                EXPECT_TRUE(showsImage(got, want)) << path << " at (" << x << ", " << y << ") shows " << got.r << "," << got.g
                                                   << "," << got.b << ", not its " << want.colour.r << "," << want.colour.g
                                                   << "," << want.colour.b << " at alpha " << want.alpha;
            }
    }

    // Panels, buttons and bars that share the screen leave each other room at every size.
    std::vector<engine::ScreenRect> keepClear;
    for (const char* path : c.keepClear) {
        ASSERT_NE(world->find(path), nullptr) << path;
        keepClear.push_back(rectOf(path));
    }
    for (size_t i = 0; i < keepClear.size(); ++i)
        for (size_t j = i + 1; j < keepClear.size(); ++j) {
            const engine::ScreenRect &a = keepClear[i], &b = keepClear[j];
            bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << c.keepClear[i] << " and " << c.keepClear[j] << " overlap";
        }
    // Every label's glyphs inside its rectangle, at the size it is drawn (fitted with the font's
    // own metrics, as the renderer does).
    sdl::FontAtlas font;
    std::string fontError;
    ASSERT_TRUE(font.load(sdl::kDefaultFontPath, fontError)) << fontError;
    auto& ui = world->system<engine::UiSystem>();
    const engine::TextMeasure* drawnWith = ui.textMeasure();
    ui.setTextMeasure(&font);
    std::vector<engine::GameObject*> drawn;
    ui.drawList(drawn);
    std::vector<sdl::GlyphQuad> glyphs;
    for (const engine::GameObject* o : drawn) {
        const auto* label = o->getComponent<engine::Text>();
        if (!label || !label->enabled || label->text.empty()) continue;
        const engine::ScreenRect r = ui.screenRect(*o);
        glyphs.clear();
        // Laid out as the renderer lays labels out: wrapping at the rect's width.
        font.layout(label->text, ui.labelPixelSize(*label, r), r, label->alignment, true, glyphs);
        const float slack = 1.5f;  // a glyph's antialiased edge
        for (const sdl::GlyphQuad& g : glyphs)
            EXPECT_TRUE(g.x0 >= r.x - slack && g.x1 <= r.x + r.width + slack && g.y0 >= r.y - slack && g.y1 <= r.y + r.height + slack)
                << o->path() << " (\"" << label->text << "\") spills out of its " << r.width << " x " << r.height << " rect";
    }
    ui.setTextMeasure(drawnWith);
    if (c.figures.empty()) return;

    // Characters, with the UI out of the way: what each one covers, where, and whether the
    // UI would hide it.
    std::vector<engine::Canvas*> canvases;
    world->findAll(canvases);
    for (auto* canvas : canvases) canvas->gameObject().setActive(false);
    Frame scene = redraw();
    const double screen = static_cast<double>(f.width) * f.height;
    for (const Figure& figure : c.figures) {
        engine::GameObject* o = world->find(figure.path);
        ASSERT_NE(o, nullptr) << figure.path;
        std::vector<Rgb> materials = materialsOf(*o);
        o->setActive(false);
        Frame without = redraw();
        o->setActive(true);
        Silhouette s = silhouette(scene, without, materials, keepClear);
        EXPECT_GT(s.pixels, screen * 0.005) << figure.path << " covers too little of the screen to be seen";
        if (figure.leftHalf) EXPECT_LT(s.centreX, 0.5) << figure.path << " should stand in the left half";
        else EXPECT_GT(s.centreX, 0.5) << figure.path << " should stand in the right half";
        EXPECT_LE(s.underUi, s.pixels / 50) << figure.path << ": " << s.underUi << " of its " << s.pixels
                                            << " pixels lie under the UI";
        EXPECT_GE(s.height, figure.minHeight) << figure.path << " stands " << s.height * 100 << "% of the screen's height";
    }
}

const SceneCase kScenes[] = {
    {"Title", 3.0, {"Canvas/Buttons/ButtonPlay", "Canvas/Buttons/ButtonRate"},
     {"Canvas/Title", "Canvas/Buttons/ButtonPlay", "Canvas/Buttons/ButtonFacebook", "Canvas/Buttons/ButtonTwitter",
      "Canvas/Buttons/ButtonRate", "Canvas/Buttons/ButtonMore"},
     {}},
    {"Mainmenu", 1.0, {"Canvas/ButtonPlay", "Canvas/ButtonShop", "Canvas/ButtonSettings"},
     {"Canvas/Panel", "Canvas/ButtonPlay", "Canvas/ButtonShop", "Canvas/ButtonSettings"},
     {{"Character", true}}},
    {"GameScene", 1.0, {"Canvas/Rows/Row1/Stage1", "Canvas/ButtonBack"},
     {"Canvas/Heading", "Canvas/Rows/Row1/Stage1", "Canvas/Rows/Row2/Stage4", "Canvas/ButtonBack"}, {}},
    {"Shop", 1.0, {"Canvas/ButtonBack", "Canvas/Detail/ButtonBuy"},
     {"Canvas/Groups/Head", "Canvas/Detail", "Canvas/ButtonBack", "Canvas/TextMoney", "Canvas/Tabs/TabHead", "Canvas/Tabs/TabShield"},
     {{"Preview", true}}},
    {"Match", 3.0,
     {"Canvas/PlayerHud/HpPlayer", "Canvas/EnemyHud/HpEnemy", "Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock",
      "Canvas/Controls/ButtonEvadeRight"},
     {"Canvas/PlayerHud", "Canvas/EnemyHud", "Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock",
      "Canvas/Controls/ButtonEvadeRight", "Canvas/ButtonPause"},
     {{"@Player", true}, {"@Enemy", false, 0.40}}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLook,
                         ::testing::Combine(::testing::ValuesIn(kScenes),
                                            // a portrait phone: a 720 x 405 canvas from y = 437
                                            ::testing::Values(Size{1280, 720}, Size{2400, 1080}, Size{720, 1280, 437, 405})),
                         [](const auto& info) {
                             const SceneCase& c = std::get<0>(info.param);
                             const Size& size = std::get<1>(info.param);
                             return std::string(c.scene) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

// The battle with the 3D view at half of each side ("Low"): the stretched scene fills the canvas
// to its edges without a seam (the outermost rows and columns no further from their neighbours
// than those are from theirs) and stays the picture drawn at the full resolution, only softer;
// the UI is still drawn at the full resolution (inside the opaque buttons, labels included, the
// same pixels as at scale 1), at a desktop size and letterboxed in a portrait window.
class ScaledLook : public LookFixture, public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override { open(GetParam()); }
    void TearDown() override { close(); }
    Frame drawnAt(engine::display::Quality quality) {
        engine::display::saveQuality(world->store(), quality);
        return redraw();
    }
};

// The mean difference per channel between two rows (dy) or columns of a frame.
double lineDifference(const Frame& f, bool rows, int a, int b) {
    const int n = rows ? f.width : f.height;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        Rgb p = rows ? f.at(i, a) : f.at(a, i), q = rows ? f.at(i, b) : f.at(b, i);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / (3.0 * n);
}

TEST_P(ScaledLook, HalfScaleKeepsTheUiSharpAndTheEdgesWhole) {
    ASSERT_TRUE(world->loadSceneNow("Match"));
    for (int i = 0; i < 180; ++i) world->step();
    const Frame full = drawnAt(engine::display::Quality::High);
    ASSERT_FLOAT_EQ(backend->renderScale(), 1.0f);
    const Frame half = drawnAt(engine::display::Quality::Low);
    ASSERT_FLOAT_EQ(backend->renderScale(), 0.5f);
    ASSERT_EQ(half.width, full.width);
    ASSERT_EQ(half.height, full.height);

    double meanDifference = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x) {
            Rgb p = full.at(x, y), q = half.at(x, y);
            meanDifference += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    meanDifference /= 3.0 * full.width * full.height;
    EXPECT_GT(meanDifference, 0.05) << "the half-scale frame is the full one: the scale did not apply";
    EXPECT_LT(meanDifference, 6.0) << "the stretched scene is not the same picture";

    for (bool rows : {true, false}) {
        const int last = (rows ? half.height : half.width) - 1;
        for (auto [edge, next, after] : {std::tuple{0, 1, 2}, std::tuple{last, last - 1, last - 2}}) {
            EXPECT_LE(lineDifference(half, rows, edge, next), lineDifference(half, rows, next, after) + 4.0)
                << (rows ? "row " : "column ") << edge << " stands out from its neighbours: a seam";
        }
    }

    auto& ui = world->system<engine::UiSystem>();
    int checked = 0;
    for (const char* path : {"Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock", "Canvas/Controls/ButtonEvadeRight",
                             "Canvas/ButtonPause"}) {
        const engine::GameObject* o = world->find(path);
        ASSERT_NE(o, nullptr) << path;
        const auto* image = o->getComponent<engine::Image>();
        if (!image || expectedColour(*image).alpha < 0.99f) continue;
        const engine::ScreenRect r = ui.screenRect(*o);
        int differing = 0, pixels = 0;
        for (int y = static_cast<int>(r.y + r.height * 0.2f); y < static_cast<int>(r.y + r.height * 0.8f); ++y)
            for (int x = static_cast<int>(r.x + r.width * 0.2f); x < static_cast<int>(r.x + r.width * 0.8f); ++x) {
                Rgb p = full.at(x, y), q = half.at(x, y);
                ++pixels;
                differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6;
            }
        ++checked;
        EXPECT_LE(differing, pixels / 100) << path << ": " << differing << " of " << pixels << " pixels changed with the scene's scale";
    }
    EXPECT_GT(checked, 0) << "no opaque button to compare";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledLook, ::testing::Values(Size{1280, 720}, Size{720, 1280, 437, 405}),
                         [](const auto& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

// During each enemy's wind-up in each of the eight directions, its blade reads against what
// lies around it on the screen: the tell a player must see to parry. The blade is found by
// hiding what the enemy holds and comparing; its contrast is the median colour difference
// between the pixels just outside its outline and the blade pixels next to them.
struct WindUpContrast {
    int pixels = 0;
    double contrast = 0;
};

WindUpContrast bladeContrast(const Frame& with, const Frame& without) {
    const int w = with.width, h = with.height;
    std::vector<uint8_t> blade(static_cast<size_t>(w) * h, 0);
    WindUpContrast out;
    auto diff = [](Rgb a, Rgb b) { return (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (diff(with.at(x, y), without.at(x, y)) > 10) {
                blade[static_cast<size_t>(y) * w + x] = 1;
                ++out.pixels;
            }
    std::vector<int> edges;
    const int reach = 3;
    for (int y = reach; y < h - reach; ++y)
        for (int x = reach; x < w - reach; ++x) {
            if (blade[static_cast<size_t>(y) * w + x]) continue;
            // The nearest blade pixel in the neighbourhood, if any.
            int best = -1, bestDistance = 1 << 30;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (blade[static_cast<size_t>(y + dy) * w + x + dx] && dx * dx + dy * dy < bestDistance) {
                        bestDistance = dx * dx + dy * dy;
                        best = (y + dy) * w + x + dx;
                    }
            if (best >= 0) edges.push_back(diff(with.at(x, y), with.at(best % w, best / w)));
        }
    if (!edges.empty()) {
        std::nth_element(edges.begin(), edges.begin() + static_cast<long>(edges.size() / 2), edges.end());
        out.contrast = edges[edges.size() / 2];
    }
    return out;
}

class EnemyWindUp : public LookFixture, public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { open({1280, 720}); }
    void TearDown() override { close(); }
};

TEST_P(EnemyWindUp, TheBladeStandsOutInEveryDirection) {
    const int enemy = GetParam();
    world->store().setInt("IndexEnemy", enemy);
    ASSERT_TRUE(world->loadSceneNow("Match"));
    for (int i = 0; i < 120; ++i) world->step();  // the fighters are spawned and stand idle
    engine::GameObject* fighter = world->find("@Enemy");
    ASSERT_NE(fighter, nullptr);
    auto* animator = fighter->getComponent<engine::Animator>();
    engine::GameObject* hand = fighter->findChild("Hips/Torso/ArmR/SwordHand");
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(hand, nullptr);
    // The UI is not part of what the blade is seen against here.
    std::vector<engine::Canvas*> canvases;
    world->findAll(canvases);
    for (auto* canvas : canvases) canvas->gameObject().setActive(false);

    const char* directions[] = {"UP", "Down", "Left", "Right", "Left_UP", "Right_UP", "Left_Down", "Right_Down"};
    // From the screenshots (docs/PERFORMANCE.md has the figures): at 21 the thin blade of the
    // earlier look was lost against the dark wall; today's blades measure 29 and more.
    const double minContrast = 25;
    const fs::path dir = screenshotDir();
    for (const char* direction : directions) {
        const std::string state = std::string("Slash_") + direction;
        animator->Play(state);
        animator->speed = 1;
        // Into the wind-up: the blade is cocked from 0.45 s and drawn back until 0.88 s.
        while (!(animator->CurrentStateName() == state && animator->stateTime() >= 0.7f)) {
            world->step();
            ASSERT_LT(world->time().unscaledTime, 200.0) << state << " never reached its wind-up";
        }
        Frame with = redraw();
        std::string error;
        sdl::writePng((dir / ("WindUp-Enemy" + std::to_string(enemy + 1) + "-" + direction + ".png")).string(), with.width,
                      with.height, with.rgba, error);
        std::vector<engine::GameObject*> held;
        for (engine::GameObject* c : hand->children())
            if (c->activeSelf()) held.push_back(c);
        for (auto* c : held) c->setActive(false);
        Frame without = redraw();
        for (auto* c : held) c->setActive(true);
        WindUpContrast b = bladeContrast(with, without);
        EXPECT_GT(b.pixels, 300) << "Enemy" << enemy + 1 << " " << state << ": the blade hardly shows";
        EXPECT_GE(b.contrast, minContrast) << "Enemy" << enemy + 1 << " " << state << ": the blade's contrast with what surrounds it";
        std::printf("Enemy%d %-16s blade %6d px, contrast %5.1f\n", enemy + 1, state.c_str(), b.pixels, b.contrast);
    }
}

INSTANTIATE_TEST_SUITE_P(Enemies, EnemyWindUp, ::testing::Range(0, 5),
                         [](const auto& info) { return "Enemy" + std::to_string(info.param + 1); });

// The battle on a small phone held sideways (800 x 360 CSS pixels): the tutorial's prompts each
// fit on one line at about their own size, and no text (the tutorial's panel, the damage numbers
// and result texts over their whole rise) lies over the parry cue with its ring, the move cue's
// marks or a button.
class PhoneBattle : public LookFixture, public ::testing::Test {
protected:
    void SetUp() override { open({800, 360}); }
    void TearDown() override { close(); }
};

bool overlaps(const engine::ScreenRect& a, const engine::ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(PhoneBattle, PromptsFitOneLineAndNoTextLiesOverACueOrAButton) {
    world->store().setText("CurrentStageName", "Stage1");
    world->store().setInt("Settings.DifficultyChosen", 1);
    ASSERT_TRUE(world->loadSceneNow("Match"));
    for (int i = 0; i < 10; ++i) world->step();
    auto& ui = world->system<engine::UiSystem>();
    sdl::FontAtlas font;
    std::string fontError;
    ASSERT_TRUE(font.load(sdl::kDefaultFontPath, fontError)) << fontError;
    const engine::TextMeasure* drawnWith = ui.textMeasure();
    ui.setTextMeasure(&font);
    auto rectOf = [&](const char* path) {
        const engine::GameObject* o = world->findIncludingInactive(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? ui.screenRect(*o) : engine::ScreenRect{};
    };
    // The cues: the parry cue's disc, the circle its ring closes onto, and the move cue's heavy-blow
    // and feint marks.
    const std::pair<const char*, engine::ScreenRect> cues[] = {
        {"the parry cue", rectOf("Canvas/ParryCue")},
        {"the ring", rectOf("Canvas/BlowTelegraph/Target")},
        {"the heavy blow's mark", rectOf("Canvas/MoveCue/Heavy")},
        {"the feint's mark", rectOf("Canvas/MoveCue/Feint")}};
    const char* const buttons[] = {"Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock",
                                   "Canvas/Controls/ButtonEvadeRight", "Canvas/ButtonPause", "Canvas/Tutorial/Panel/ButtonSkip"};
    auto keepsClear = [&](const engine::ScreenRect& r, const std::string& what, const char* own) {
        for (const auto& [cue, c] : cues) EXPECT_FALSE(overlaps(r, c)) << what << " lies over " << cue;
        for (const char* b : buttons) {
            if (own && std::string(b) == own) continue;
            EXPECT_FALSE(overlaps(r, rectOf(b))) << what << " lies over " << b;
        }
    };

    auto* tutorial = world->find("Canvas/Tutorial")->getComponent<BattleTutorial>();
    ASSERT_NE(tutorial, nullptr);
    engine::GameObject* panel = world->findIncludingInactive("Canvas/Tutorial/Panel");
    panel->setActive(true);
    keepsClear(rectOf("Canvas/Tutorial"), "the tutorial's panel", "Canvas/Tutorial/Panel/ButtonSkip");
    engine::Text* prompt = tutorial->prompt.get();
    ASSERT_NE(prompt, nullptr);
    const engine::ScreenRect promptRect = rectOf("Canvas/Tutorial/Panel/Prompt");
    std::vector<sdl::GlyphQuad> glyphs;
    for (const std::string* words : {&tutorial->slashPrompt, &tutorial->dodgePrompt, &tutorial->blockPrompt,
                                     &tutorial->parryPrompt, &tutorial->stunPrompt}) {
        prompt->text = *words;
        const float drawn = ui.labelPixelSize(*prompt, promptRect);
        const float designed = static_cast<float>(prompt->fontSize) *
                               world->find("Canvas")->getComponent<engine::Canvas>()->scaleFactor(world->input().screenSize());
        EXPECT_GE(drawn, designed * 0.9f) << "\"" << *words << "\" is shrunk to fit";
        glyphs.clear();
        font.layout(prompt->text, drawn, promptRect, prompt->alignment, true, glyphs);
        ASSERT_FALSE(glyphs.empty());
        float top = glyphs.front().y0, bottom = glyphs.front().y0;
        for (const sdl::GlyphQuad& g : glyphs) top = std::min(top, g.y0), bottom = std::max(bottom, g.y0);
        EXPECT_LT(bottom - top, font.lineHeight(drawn) * 0.5f) << "\"" << *words << "\" wraps onto a second line";
    }
    ui.setTextMeasure(drawnWith);

    for (const char* name : {"TextDamagePlayer", "TextDamageEnemy", "TextDamageBlock", "TextParry", "TextBlocked",
                             "TextPerfectParry", "TextPerfectDodge", "TextPerfectBlock"}) {
        engine::GameObject* text = battle::spawnAtOrigin(name);
        ASSERT_NE(text, nullptr) << name;
        const engine::ObjectRef alive(text);
        for (int frame = 0; frame < 120 && alive; ++frame) {
            keepsClear(ui.screenRect(*text), std::string(name) + " at frame " + std::to_string(frame), nullptr);
            world->step();
        }
    }
}

}  // namespace

#else

TEST(SceneLook, NeedsTheDesktopBackend) { GTEST_SKIP() << "built without the desktop backend (SD_DESKTOP=OFF)"; }

#endif
