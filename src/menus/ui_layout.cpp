#include "menus/ui_layout.h"

#include <vector>

#include "platform/systems/camera.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"

namespace {

// The rect of an object, or a default one for an object placed without a rect.
engine::RectTransform rectOf(const engine::GameObject& o) {
    const engine::RectTransform* r = o.rectIfAny();
    return r ? *r : engine::RectTransform{};
}

}  // namespace

// --- UIGrid -----------------------------------------------------------------------------------

void UIGrid::start() {
    mRectTrans = &gameObject();
    SetObject();
}

void UIGrid::SetObject() {
    const auto& children = mRectTrans->children();
    if (children.size() < 2) return;
    const engine::RectTransform first = rectOf(*children[0]);
    const float x0 = first.anchoredPosition.x;
    const float y0 = first.anchoredPosition.y;
    const engine::Vec2 screen = rootCanvas ? rectOf(*rootCanvas).sizeDelta : engine::Vec2(0, 0);
    const float W = screen.x;
    const float H = screen.y;
    // The count is read again before every child, as children may come and go meanwhile.
    for (size_t i = 1; i < mRectTrans->children().size(); ++i) {
        engine::RectTransform& r = mRectTrans->children()[i]->rect();
        r.anchorMin = first.anchorMin;
        r.anchorMax = first.anchorMax;
        r.sizeDelta = first.sizeDelta;
        const float step = space * static_cast<float>(i);
        if (direct == Direct::Horizontal) r.anchoredPosition = engine::Vec3(x0 + step, y0, 0);
        else r.anchoredPosition = engine::Vec3(x0, y0 - step, 0);

        engine::RectTransform& container = mRectTrans->rect();
        const float xi = r.anchoredPosition.x;
        const float yi = r.anchoredPosition.y;
        if (direct == Direct::Horizontal) {
            if (xi > W) container.sizeDelta = engine::Vec2(xi + W - x0, container.sizeDelta.y);
        } else {
            // All three terms are summed before the sign changes: not the mirror of the row rule.
            if (yi < -H) container.sizeDelta = engine::Vec2(container.sizeDelta.x, -(yi + H + y0));
        }
    }
}

void UIGrid::describe(engine::TypeBuilder<UIGrid>& t) {
    t.field("rootCanvas", &UIGrid::rootCanvas).field("direct", &UIGrid::direct).field("space", &UIGrid::space);
}
SD_REGISTER_COMPONENT(UIGrid);

// --- Canvas3dCamera ---------------------------------------------------------------------------

void Canvas3dCamera::update() {
    auto* camera = getComponent<engine::Camera>();
    if (!camera || !rootCanvas) return;
    const engine::Vec3 a = rectOf(*rootCanvas).anchoredPosition;
    if (camera->orthographicSize == a.y) return;
    // 300 units back along the world forward axis.
    gameObject().setPosition(engine::Vec3(a.x, a.y, a.z - 300));
    camera->orthographicSize = a.y;
}

void Canvas3dCamera::describe(engine::TypeBuilder<Canvas3dCamera>& t) {
    t.field("rootCanvas", &Canvas3dCamera::rootCanvas);
}
SD_REGISTER_COMPONENT(Canvas3dCamera);

// --- CanvasObject -----------------------------------------------------------------------------

void CanvasObject::describe(engine::TypeBuilder<CanvasObject>& t) { t.reusable(); }

void CanvasObject::awake() {
    // Not itself nor one under it: re-parenting there would make a loop.
    if (engine::Canvas* canvas = world().system<engine::UiSystem>().firstCanvasOutside(gameObject())) {
        gameObject().setParent(&canvas->gameObject(), /*keepWorld=*/true);
        gameObject().rect().anchoredPosition = engine::Vec3(0, 0, 0);
        return;
    }
    engine::logError("CanvasObject: no active canvas to attach \"" + gameObject().path() + "\" to");
}
SD_REGISTER_COMPONENT(CanvasObject);
