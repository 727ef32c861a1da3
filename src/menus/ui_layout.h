#pragma once
// UI layout components: a row or column of a container's children, an orthographic camera that
// follows the root canvas, and UI elements that attach themselves to the scene's canvas.
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {
class Canvas;
}

/// Lines up the children of its object once, when started, and enlarges the container when the
/// children run past the screen (the root canvas's size delta).
class UIGrid : public engine::Component {
public:
    enum class Direct : int32_t { Vertical = 0, Horizontal = 1 };

    engine::ObjectRef rootCanvas;
    Direct direct = Direct::Vertical;
    float space = 0;

    void start() override;
    static void describe(engine::TypeBuilder<UIGrid>& t);

private:
    /// The layout pass: child 0 stays put, every later child is placed `space` × index from it.
    void SetObject();
    engine::GameObject* mRectTrans = nullptr;  // the container, valid from start() within the pass
};
SD_ENUM_NAMES(UIGrid::Direct, "Vertical", "Horizontal");

/// Keeps the orthographic camera on its object aligned with the root canvas every frame.
class Canvas3dCamera : public engine::Component {
public:
    engine::ObjectRef rootCanvas;

    void update() override;
    static void describe(engine::TypeBuilder<Canvas3dCamera>& t);
};

/// Moves a UI element made outside any canvas under the scene's first active canvas when created.
class CanvasObject : public engine::Component {
public:
    void awake() override;
    static void describe(engine::TypeBuilder<CanvasObject>& t);
};
