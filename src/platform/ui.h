#pragma once
// The UI model: canvases with a reference resolution, rects resolved from anchors, images,
// text labels and buttons. Drawing order is sibling order; a tap calls the operation of the
// topmost button under the pointer once. Taps do not swallow the pointer: the game still sees
// the press through Input.
//
// Rects: an outermost canvas covers the screen. A child's size is (anchorMax - anchorMin) × the
// parent's size + sizeDelta; its pivot sits at the parent's min corner + lerp(anchorMin,
// anchorMax, pivot) × the parent's size + anchoredPosition (x, y), in canvas units times the
// canvas scale, scaled about the pivot by the local scales on the way. An object without a rect
// covers its parent's rect. Objects outside any canvas have an empty rect.
// Taps: a press that goes down over a button and comes up over the same button (also within one
// frame) calls its bindings in the events phase. Only buttons take part: other images do not
// block them, a button whose Image is not a raycast target (or is disabled) is skipped, and
// hidden objects never receive taps.
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

/// A screen rectangle in pixels, origin bottom-left.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

/// Root of a UI tree. Designer fields: "referenceResolution" [w, h], "matchWidthOrHeight" (0..1),
/// "sortingOrder". An outermost canvas covers the screen; the UI system drives its rect every
/// frame (anchors and pivot at the bottom-left and centre, size delta = the screen in canvas
/// units, anchored position = half of that), so layout code can read the screen's extent there.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    /// Pixels per canvas unit for a screen of this size.
    float scaleFactor(Vec2 screen) const;
    void awake() override;
    void onDestroy() override;
    static void describe(TypeBuilder<Canvas>& t);
};

/// Designer fields: "color", "fillAmount" (0..1, horizontal fill from the left), "sprite",
/// "raycastTarget".
class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    float fillAmount = 1;
    Sprite sprite;
    bool raycastTarget = true;
    static void describe(TypeBuilder<Image>& t);
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// Designer fields: "text", "fontSize", "color", "alignment".
class Text : public Component {
public:
    std::string text;
    int fontSize = 24;
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::MiddleCenter;
    static void describe(TypeBuilder<Text>& t);
};

/// A button bound to named operations. Designer field "onClick": a list of
/// {"target": object path, "operation": name, "argument": optional number or text}.
class Button : public Component {
public:
    struct Binding {
        ObjectRef target;
        std::string operation;
        OpArg argument;
        static void describe(RecordBuilder<Binding>& r);
    };
    std::vector<Binding> onClick;
    bool interactable = true;
    /// Calls every binding once (what a tap does).
    void press();
    static void describe(TypeBuilder<Button>& t);
};

/// Rect resolution and hit testing.
class UiSystem : public System {
public:
    /// Screen rectangle of an object under a canvas (the canvas itself covers the screen).
    ScreenRect screenRect(const GameObject& o) const;
    /// Topmost active, interactable button whose rect contains `p`, or nullptr.
    Button* buttonAt(Vec2 p) const;
    /// Image and text elements of active canvases in drawing order (for renderers and tests).
    void drawList(std::vector<GameObject*>& out) const;
    /// Input phase: drives the outermost canvases' rects; events phase: taps.
    void phase(Phase p) override;
    void sceneLoaded() override;
    bool runsWhilePaused() const override { return true; }

private:
    friend class Canvas;
    void collectRootCanvases() const;
    void driveCanvasRects();
    void finishTap(Vec2 releasePosition);
    std::vector<Canvas*> registered_;        // every canvas alive, in creation order
    mutable std::vector<Canvas*> canvases_;  // reused scratch: outermost canvases in drawing order
    Ref<Button> pressedButton_;              // the button under the current press, if any
};

}  // namespace engine

SD_ENUM_NAMES(engine::TextAlign, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");
