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

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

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
    static constexpr size_t kRoomForAttached = 16;  // children made room for beyond its own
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

/// Designer fields: "text", "fontSize", "color", "alignment", "bestFit" (default true: a label
/// too big for its rect is drawn smaller, down to "minFontSize", so that it fits).
class Text : public Component {
public:
    std::string text;
    int fontSize = 24;
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bestFit = true;
    int minFontSize = 8;
    static void describe(TypeBuilder<Text>& t);
};

/// The glyph metrics that text is laid out with: the drawing backend's font. Every figure that
/// depends on how big a text is (fitting it to its rect) comes from here, so what is drawn and
/// what is computed agree.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    /// Width in pixels of the widest line of `utf8` ("\n" breaks lines) at `pixelSize`.
    virtual float textWidth(std::string_view utf8, float pixelSize) const = 0;
    /// Distance between two baselines at `pixelSize`.
    virtual float lineHeight(float pixelSize) const = 0;
};

/// The largest pixel size, at most `pixelSize` and at least `minPixelSize`, at which `utf8` fits a
/// box of `width` x `height` pixels (every line, and the lines together). Widths and heights scale
/// linearly with the size, so this is one division, not a search.
float fitPixelSize(const TextMeasure& measure, std::string_view utf8, float pixelSize, float minPixelSize, float width,
                   float height);

/// A control the pointer works: tapped (Button, Toggle) or dragged (Slider). The press that goes
/// down on the topmost control under the pointer belongs to it until the pointer comes up.
/// Designer fields "interactable" (false: the pointer passes it by) and "tapCue" (the interface
/// sound a tap raises, "Tap" unless set; empty: none, for controls whose action has its own sound).
class Selectable : public Component {
public:
    bool interactable = true;
    std::string tapCue = "Tap";
    /// Designer field "keys": keys (gamepad buttons as "pad:x") whose press works this control as
    /// a tap does, wherever the focus is, while it could be tapped (the battle's defence buttons).
    std::vector<std::string> keys;
    /// Designer field "focusFirst": where the focus ring starts on its screen (else the control
    /// nearest the screen's centre); an ad's close button, so that Enter never clicks the ad.
    bool focusFirst = false;
    /// What a tap does, for the keys: Enter, Space or gamepad A on the focused control, or one of
    /// its own keys (Button: its bindings; Toggle: the flip; Slider: nothing).
    virtual void activate() {}
    /// Left or right (-1, +1) on the focused control: true when the control took it (a slider
    /// steps a tenth of its range); false lets the focus move on.
    virtual bool step(int direction) {
        (void)direction;
        return false;
    }
    /// The press went down on this control at `p`; `r` is its screen rectangle.
    virtual void pointerDown(Vec2 p, const ScreenRect& r) { (void)p, (void)r; }
    /// The held pointer is at `p` (every frame of the press after the first).
    virtual void pointerDrag(Vec2 p, const ScreenRect& r) { (void)p, (void)r; }
    /// The press ended; `over` tells whether the pointer came up over this control (a tap).
    virtual void pointerUp(bool over) { (void)over; }
};

/// A button bound to named operations. Designer field "onClick": a list of
/// {"target": object path, "operation": name, "argument": optional number or text}.
class Button : public Selectable {
public:
    struct Binding {
        ObjectRef target;
        std::string operation;
        OpArg argument;
        static void describe(RecordBuilder<Binding>& r);
    };
    std::vector<Binding> onClick;
    /// Calls every binding once (what a tap does).
    void press();
    void activate() override { press(); }
    void pointerUp(bool over) override;
    static void describe(TypeBuilder<Button>& t);
};

/// Calls each binding's operation once, in order (what a tap on a button does).
void callBindings(const std::vector<Button::Binding>& bindings);

/// An operation that receives a control's value: {"target": object path, "operation": name}; the
/// operation takes a number.
struct ValueBinding {
    ObjectRef target;
    std::string operation;
    static void describe(RecordBuilder<ValueBinding>& r);
};

/// An on/off switch. A tap flips "isOn", shows "graphic" (the check mark) while on, and calls
/// "onValueChanged" with 1 or 0.
class Toggle : public Selectable {
public:
    bool isOn = false;
    ObjectRef graphic;
    std::vector<ValueBinding> onValueChanged;
    /// Sets the state and its check mark now, without calling onValueChanged.
    void set(bool on);
    void update() override;
    void pointerUp(bool over) override;
    void activate() override { pointerUp(true); }
    static void describe(TypeBuilder<Toggle>& t);
};

/// A horizontal slider from "minValue" (left edge of its rect) to "maxValue" (right edge). The
/// press and every drag set "value" from the pointer's x ("wholeNumbers" rounds it); when the press
/// ends with a changed value, "onValueChanged" is called with it once. "fillRect" shows the value
/// as its fill amount, "handleRect" (an object with a rect) sits at the value.
class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1, value = 0;
    bool wholeNumbers = false;
    Ref<Image> fillRect;
    ObjectRef handleRect;
    std::vector<ValueBinding> onValueChanged;
    /// The value as a share of the range, 0..1.
    float normalized() const;
    /// Sets the value and its fill and handle now, without calling onValueChanged.
    void set(float v);
    void update() override;
    void pointerDown(Vec2 p, const ScreenRect& r) override;
    void pointerDrag(Vec2 p, const ScreenRect& r) override;
    void pointerUp(bool over) override;
    bool step(int direction) override;
    static void describe(TypeBuilder<Slider>& t);

private:
    void setFromPointer(Vec2 p, const ScreenRect& r);
    float valueAtPress_ = 0;
};

/// Rect resolution and hit testing, and the focus of keys and gamepads.
///
/// Focus: the arrow keys (or the D-pad) move the focus to the nearest control in their direction,
/// Tab (Shift+Tab) to the next (previous) control in drawing order, and Enter, Space or gamepad A
/// work the focused control as a tap does. The controls that can take the focus are those a tap
/// could reach at their centre (so a panel's backdrop hides what lies under it), but not buttons
/// without bindings. The first such key only shows the focus ring, on the control nearest the
/// screen's centre; a pointer press hides it. A control's own "keys" work it from anywhere and
/// are read first.
class UiSystem : public System {
public:
    /// Screen rectangle of an object under a canvas (the canvas itself covers the screen).
    ScreenRect screenRect(const GameObject& o) const;
    /// Topmost active, interactable button whose rect contains `p`, or nullptr.
    Button* buttonAt(Vec2 p) const;
    /// Topmost active, interactable control (button, toggle, slider) whose rect contains `p`.
    Selectable* selectableAt(Vec2 p) const;
    /// The control that the held pointer went down on, while the pointer is over it (drawn pressed).
    const Selectable* pressedControl() const;
    /// Image and text elements of active canvases in drawing order (for renderers and tests).
    void drawList(std::vector<GameObject*>& out) const;
    /// The metrics labels are fitted with (the drawing backend's font); none headless.
    /// Warning: the measure must outlive the world, or be unset before it goes.
    void setTextMeasure(const TextMeasure* measure) { measure_ = measure; }
    const TextMeasure* textMeasure() const { return measure_; }
    /// The pixel size a label is drawn at in `rect`: its font size times its canvas's scale,
    /// shrunk to fit when it has bestFit and a measure is set.
    float labelPixelSize(const Text& label, const ScreenRect& rect) const;
    /// The first canvas on an active object in hierarchy order that is neither on `o` nor under
    /// it, or nullptr: where an element made outside any canvas goes.
    Canvas* firstCanvasOutside(const GameObject& o) const;
    /// The control the keys and the gamepad are on while its focus ring shows, else nullptr.
    const Selectable* focusedControl() const;
    /// Input phase: drives the outermost canvases' rects; events phase: taps, keys and focus.
    void phase(Phase p) override;
    void sceneLoaded() override;
    bool runsWhilePaused() const override { return true; }

private:
    friend class Canvas;
    void collectRootCanvases() const;
    void driveCanvasRects();
    void finishTap(Vec2 releasePosition);
    void keys();
    /// The controls that can take the focus, in drawing order, into focusable_.
    void collectFocusable();
    bool canTakeFocus(const Selectable& s) const;
    void work(Selectable& s);
    Ref<Selectable> focused_;
    bool focusShown_ = false;
    std::vector<Selectable*> focusable_;     // reused scratch of collectFocusable
    std::vector<Canvas*> registered_;        // every canvas alive, in creation order
    mutable std::vector<Canvas*> canvases_;  // reused scratch: outermost canvases in drawing order
    mutable std::vector<Canvas*> found_;     // reused scratch of firstCanvasOutside's search
    Ref<Selectable> pressed_;                // the control under the current press, if any
    const TextMeasure* measure_ = nullptr;
    bool pressedOver_ = false;               // the held pointer is over it
};

}  // namespace engine

SD_ENUM_NAMES(engine::TextAlign, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");
