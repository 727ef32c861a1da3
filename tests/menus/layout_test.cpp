// The layout components: the grid's placing and enlarging rules, the canvas camera, and UI
// elements attaching themselves to the first canvas.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/ui_layout.h"
#include "platform/systems/camera.h"
#include "platform/systems/ui.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Builds small object trees in a World and checks what UIGrid, Canvas3dCamera and CanvasObject do
// to them. Each test makes its own temporary assets and world, so no object carries over. Grid and
// camera results are read after world->step(), because those components act during a frame;
// CanvasObject results are read straight after addComponent or the scene load, because it attaches
// at once. The grid and first-canvas rules are table-driven: a case struct feeds one TEST_P body,
// and the lambda closing each table turns the case's name into the test's name.
struct GridCase {
    const char* name;
    UIGrid::Direct direct;
    float space;
    // Stays fixed and serves as the origin: child i lands space * i to its right in a row, or
    // below it in a column, with z 0 whatever this z is.
    Vec3 first;       // child 0's anchored position
    int children;
    Vec2 screen;      // the root canvas's size delta
    // A row changes the width and a column the height. The new value replaces the designed one and
    // may be smaller, as 90 against 300 in ColumnPastTheScreen.
    Vec2 expectSize;  // the container's size delta afterwards (designed as 400 x 300)
};
// Test names from the case's name, not from its bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTest, PlacesChildrenFromTheFirstAndEnlargesPastTheScreen) {
    const GridCase& c = GetParam();
    menutest::TempAssets assets;
    auto world = menutest::makeWorld(assets.path());
    // At one pixel per canvas unit the canvas's rect, driven by the UI, carries the screen's size.
    world->input().setNarrowestAspect(0);  // any screen's shape, tall ones too
    world->input().setScreenSize(c.screen);
    GameObject& canvas = world->createObject("Canvas");
    // Equal to the screen size, which is what makes the scale 1; another value would scale the
    // rect and shift the point where a child counts as past the screen.
    canvas.addComponent<engine::Canvas>().referenceResolution = c.screen;
    GameObject& container = world->createObject("Grid", &canvas);
    container.rect().sizeDelta = Vec2(400, 300);
    for (int i = 0; i < c.children; ++i) {
        auto& r = world->createObject("Item" + std::to_string(i), &container).rect();
        r.anchorMin = Vec2(0.1f * i, 0);  // each child designed differently: the grid must overwrite
        r.anchorMax = Vec2(0.1f * i, 1);
        r.sizeDelta = Vec2(10.0f * i, 5);
        r.anchoredPosition = Vec3(-1000.0f * i, 7, 3);
    }
    // Child 0 gets the anchors and size its siblings must copy. The guard keeps the case without
    // children from indexing an empty list.
    if (c.children > 0) {
        auto& first = container.children()[0]->rect();
        first.anchorMin = Vec2(0, 1);
        first.anchorMax = Vec2(0, 1);
        first.sizeDelta = Vec2(80, 60);
        first.anchoredPosition = c.first;
    }

    auto& grid = container.addComponent<UIGrid>();
    grid.rootCanvas = &canvas;
    grid.direct = c.direct;
    grid.space = c.space;
    world->step();

    EXPECT_EQ(container.rect().sizeDelta, c.expectSize);
    if (c.children > 0) {
        EXPECT_EQ(container.children()[0]->rect().anchoredPosition, c.first) << "child 0 is left untouched";
    }
    for (int i = 1; i < c.children; ++i) {
        const auto& r = container.children()[i]->rect();
        const float step = c.space * i;
        // The expected z is 0, not child 0's: SpaceZeroStacksOnChildZero has 4 there and the items
        // were made with 3, so a copied or a kept z would fail.
        Vec3 expected = c.direct == UIGrid::Direct::Horizontal ? Vec3(c.first.x + step, c.first.y, 0)
                                                               : Vec3(c.first.x, c.first.y - step, 0);
        EXPECT_EQ(r.anchoredPosition, expected) << "child " << i;
        EXPECT_EQ(r.anchorMin, Vec2(0, 1));
        EXPECT_EQ(r.anchorMax, Vec2(0, 1));
        EXPECT_EQ(r.sizeDelta, Vec2(80, 60));
    }
}

// In RowWithinTheScreen the last child is at 210, short of 1280, so the width stays 400. With
// space 0 the children sit at x = 10, past W = 5, and the width becomes 10 + 5 - 10 = 5.
// OneChildChangesNothing has its child at 9000 on a screen 10 wide and still keeps 400, so child 0
// does not count as passing the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridTest,
    ::testing::Values(
        // Row: children at x = 110, 210, 310; the last passes W = 250: width 310 + 250 - 10.
        GridCase{"RowPastTheScreen", UIGrid::Direct::Horizontal, 100, Vec3(10, 20, 0), 4, Vec2(250, 100), Vec2(550, 300)},
        GridCase{"RowWithinTheScreen", UIGrid::Direct::Horizontal, 100, Vec3(10, 20, 0), 3, Vec2(1280, 720), Vec2(400, 300)},
        // Column: y = -70, -170, -270 against H = 150; -170 gives -(-170 + 150 + 30) = -10, the last
        // -(-270 + 150 + 30) = 90. The mirrored row rule would give 270 + 150 + 30 = 450.
        GridCase{"ColumnPastTheScreen", UIGrid::Direct::Vertical, 100, Vec3(5, 30, 0), 4, Vec2(100, 150), Vec2(400, 90)},
        GridCase{"ColumnWithinTheScreen", UIGrid::Direct::Vertical, 100, Vec3(5, 30, 0), 3, Vec2(100, 720), Vec2(400, 300)},
        GridCase{"SpaceZeroStacksOnChildZero", UIGrid::Direct::Horizontal, 0, Vec3(10, 20, 4), 3, Vec2(5, 5), Vec2(5, 300)},
        GridCase{"OneChildChangesNothing", UIGrid::Direct::Horizontal, 100, Vec3(9000, 20, 0), 1, Vec2(10, 10), Vec2(400, 300)},
        GridCase{"NoChildChangesNothing", UIGrid::Direct::Vertical, 100, Vec3(0, 0, 0), 0, Vec2(10, 10), Vec2(400, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

// The size 5 differs from the canvas's y of 360, so the first step places the camera; from then on
// both are 360 and the second step must leave it alone.
TEST(Canvas3dCamera, FollowsTheCanvasOnlyWhenTheSizeDiffersFromItsY) {
    menutest::TempAssets assets;
    auto world = menutest::makeWorld(assets.path());
    world->input().setScreenSize(Vec2(1280, 720));
    GameObject& canvas = world->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    canvas.rect().anchoredPosition.z = 2;
    GameObject& camObject = world->createObject("UICamera");
    auto& camera = camObject.addComponent<engine::Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 5;
    camObject.addComponent<Canvas3dCamera>().rootCanvas = &canvas;

    world->step();  // the canvas sits at half the screen: (640, 360)
    EXPECT_EQ(camObject.position(), Vec3(640, 360, 2 - 300));
    EXPECT_FLOAT_EQ(camera.orthographicSize, 360);

    // Moved by hand so that following again would show: it would bring back 640 and 360, with a
    // depth of 50 - 300 = -250.
    camObject.setPosition(Vec3(1, 2, 3));
    canvas.rect().anchoredPosition.z = 50;  // z alone changed: the size still equals y
    world->step();
    EXPECT_EQ(camObject.position(), Vec3(1, 2, 3));
}

TEST(CanvasObject, AttachesToTheFirstCanvasKeepingRotationAndScale) {
    menutest::TempAssets assets;
    auto world = menutest::makeWorld(assets.path());
    GameObject& first = world->createObject("First");
    first.addComponent<engine::Canvas>();
    first.localScale = Vec3(2, 2, 2);
    GameObject& second = world->createObject("Second");
    second.addComponent<engine::Canvas>();

    GameObject& element = world->createObject("Stray");
    element.localScale = Vec3(4, 4, 4);
    element.localRotation = engine::eulerDegrees(Vec3(0, 90, 0));
    element.rect().anchoredPosition = Vec3(300, 200, 7);
    // Taken before the component is added, because adding it changes the parent at once.
    const engine::Quat worldRotation = element.rotation();
    element.addComponent<CanvasObject>();

    EXPECT_EQ(element.parent(), &first);
    EXPECT_EQ(element.rect().anchoredPosition, Vec3(0, 0, 0));
    // Keeping a world scale of 4 under a parent scaled by 2 takes a local scale of 2; a local
    // scale left at 4 would read 8 here.
    EXPECT_NEAR(element.lossyScale().x, 4, 1e-5);
    // A quaternion and its negative are the same rotation, so the absolute value is compared: 1
    // means equal whichever sign comes back.
    EXPECT_NEAR(std::abs(glm::dot(element.rotation(), worldRotation)), 1, 1e-5);
}

// Which canvas an element goes to: the first active one in hierarchy order (an object before
// its children, siblings in order) that is not on the element or under it, whatever order the
// canvases were made in.
struct FirstCanvasCase {
    const char* name;
    void (*build)(engine::World& world, GameObject& element);  // the element is a root, made first
    const char* expectParent;
};
void PrintTo(const FirstCanvasCase& c, std::ostream* os) { *os << c.name; }

class FirstCanvas : public ::testing::TestWithParam<FirstCanvasCase> {};

// Adds the canvas as soon as the object exists, so the order of calls is the order the canvases
// are made in; the cases set that against the hierarchy order.
GameObject& canvasObject(engine::World& world, const char* name, GameObject* parent = nullptr) {
    GameObject& o = world.createObject(name, parent);
    o.addComponent<engine::Canvas>();
    return o;
}

TEST_P(FirstCanvas, IsTheFirstInHierarchyOrderOutsideTheElement) {
    const FirstCanvasCase& c = GetParam();
    menutest::TempAssets assets;
    auto world = menutest::makeWorld(assets.path());
    GameObject& element = world->createObject("Stray");
    // The canvases must be in place before CanvasObject is added, since the search runs then and
    // no frame is stepped afterwards.
    c.build(*world, element);
    element.addComponent<CanvasObject>();
    ASSERT_NE(element.parent(), nullptr);
    EXPECT_EQ(element.parent()->name(), c.expectParent);
}

INSTANTIATE_TEST_SUITE_P(
    CanvasObject, FirstCanvas,
    ::testing::Values(
        FirstCanvasCase{"MadeLaterButPlacedFirst",
                        [](engine::World& w, GameObject&) {
                            canvasObject(w, "Early");
                            canvasObject(w, "Late").setAsFirstSibling();
                        },
                        "Late"},
        FirstCanvasCase{"UnderAnEarlierRootBeforeALaterRoot",
                        [](engine::World& w, GameObject&) {
                            GameObject& holder = w.createObject("Holder");
                            canvasObject(w, "Second");
                            // Made after Second, yet first in order: Holder is the earlier root
                            // and its children come before the next root. A search level by level
                            // would pick Second.
                            canvasObject(w, "Inner", &holder);
                        },
                        "Inner"},
        FirstCanvasCase{"AnOuterCanvasBeforeTheOneInsideIt",
                        [](engine::World& w, GameObject&) {
                            GameObject& outer = w.createObject("Outer");
                            canvasObject(w, "Nested", &outer);
                            // Outer gets its canvas after Nested has one, so an order by age of
                            // the component would pick Nested.
                            outer.addComponent<engine::Canvas>();
                        },
                        "Outer"},
        FirstCanvasCase{"NotTheElementsOwnNorOneUnderIt",
                        [](engine::World& w, GameObject& element) {
                            // The element is the first root, so its own canvas and Below both
                            // precede Elsewhere; taking either would put the element under itself.
                            element.addComponent<engine::Canvas>();
                            canvasObject(w, "Below", &element);
                            canvasObject(w, "Elsewhere");
                        },
                        "Elsewhere"},
        FirstCanvasCase{"NotAHiddenOne",
                        [](engine::World& w, GameObject&) {
                            canvasObject(w, "Hidden").setActive(false);
                            canvasObject(w, "Shown");
                        },
                        "Shown"}),
    [](const ::testing::TestParamInfo<FirstCanvasCase>& i) { return std::string(i.param.name); });

// In a scene the element may wake before the canvas listed after it: it still finds that canvas.
TEST(CanvasObject, InASceneFindsACanvasListedAfterIt) {
    menutest::TempAssets assets;
    assets.write("scenes/Layout.json", R"({"objects": [
        {"name": "Stray", "components": [{"type": "CanvasObject"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}]}]})");
    auto world = menutest::makeWorld(assets.path());
    // No step follows the load: the element must be attached by the time loadSceneNow returns.
    ASSERT_TRUE(world->loadSceneNow("Layout"));
    GameObject* stray = world->find("Stray");
    ASSERT_NE(stray, nullptr);
    ASSERT_NE(stray->parent(), nullptr);
    EXPECT_EQ(stray->parent()->name(), "Canvas");
}

TEST(CanvasObject, WithoutACanvasStaysWhereItIsAndSaysSo) {
    menutest::TempAssets assets;
    auto world = menutest::makeWorld(assets.path());
    GameObject& hidden = world->createObject("HiddenCanvas");
    hidden.addComponent<engine::Canvas>();
    hidden.setActive(false);  // inactive canvases are not found
    GameObject& element = world->createObject("Stray");
    element.addComponent<CanvasObject>();
    EXPECT_EQ(element.parent(), nullptr);
    EXPECT_TRUE(engine::Log::instance().contains("CanvasObject: no active canvas"));
}

}  // namespace
