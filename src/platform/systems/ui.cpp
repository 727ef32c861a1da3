#include "platform/systems/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"

namespace engine {

// --- Canvas -----------------------------------------------------------------------------------

float Canvas::scaleFactor(Vec2 screen) const {
    // Log-average of the width and height ratios: a canvas that matches width (0) scales with the
    // screen's width, one that matches height (1) with its height, and 0.5 sits between the two.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float match = std::fmax(0.0f, std::fmin(1.0f, matchWidthOrHeight));
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::awake() {
    UiSystem& ui = world().system<UiSystem>();
    ui.registered_.push_back(this);
    ui.canvases_.reserve(ui.registered_.size());  // room made as canvases come, not at a first tap
    // Copies attach themselves to a canvas (damage numbers, banners): room for them made now.
    gameObject().reserveChildren(gameObject().children().size() + kRoomForAttached);
    ui.driveCanvasRects();  // layout code that runs before the next frame sees the screen already
}

void Canvas::onDestroy() {
    auto& list = world().system<UiSystem>().registered_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Not reusable: copies holding a canvas are never pooled, so every canvas in the hierarchy has
// woken outside the wake-ups of new objects (UiSystem::firstCanvasOutside counts on it).
void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

// --- Image and Text ---------------------------------------------------------------------------

void Image::describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color)
        .field("fillAmount", &Image::fillAmount)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget);
}


void Text::describe(TypeBuilder<Text>& t) {
    t.reusable()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("bestFit", &Text::bestFit)
        .field("minFontSize", &Text::minFontSize);
}

float fitPixelSize(const TextMeasure& measure, std::string_view utf8, float pixelSize, float minPixelSize, float width,
                   float height) {
    if (pixelSize <= 0 || utf8.empty()) return pixelSize;
    int lines = 1;
    for (char c : utf8) lines += c == '\n';
    const float w = measure.textWidth(utf8, pixelSize);
    const float h = measure.lineHeight(pixelSize) * static_cast<float>(lines);
    // A hair of room: a line that fills its rect exactly would wrap where the renderer wraps.
    constexpr float kSlack = 0.99f;
    float k = 1;
    if (w > width && w > 0) k = std::min(k, width * kSlack / w);
    if (h > height && h > 0) k = std::min(k, height / h);
    return std::max(std::min(minPixelSize, pixelSize), pixelSize * k);
}

// --- Button -----------------------------------------------------------------------------------

namespace {

const char* kindName(OpArg::Kind k) { return k == OpArg::Kind::Text ? "a text" : "a number"; }

// Load-time check of one binding, once its target exists: some component of the target must
// answer the operation, with an argument of the kind it takes.
void checkBinding(const std::string& operation, OpArg arg, const GameObject& target, LoadContext& ctx) {
    if (operation.empty()) ctx.fail("the binding names no operation");
    bool answered = false;
    for (const auto& c : target.components()) {
        const ComponentType* type = c->type();
        if (!type) continue;
        const OperationInfo* op = type->operation(operation, arg.kind);
        if (!op) continue;
        answered = true;
        if (op->arg != OpArg::Kind::None && op->arg != arg.kind)
            ctx.fail("operation \"" + operation + "\" of " + type->name + " takes " + kindName(op->arg) + " argument");
    }
    if (!answered) ctx.fail("nothing on \"" + target.path() + "\" answers the operation \"" + operation + "\"");
}

// The argument a binding sends: a button's its own, a value binding's the control's number.
OpArg sentArgument(const Button::Binding& b) { return b.argument; }
OpArg sentArgument(const ValueBinding&) { return OpArg::of(0.0); }

// Reads a binding's "target" path and resolves it once the tree exists; the same fix-up checks
// that the target answers the operation (JSON keys arrive in any order, so the operation and the
// argument are read by then).
template <class B>
void readBindingTarget(B& b, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected an object path");
    std::string path = j.get<std::string>();
    ctx.defer([&b, path](LoadContext& c) {
        GameObject* o = c.resolvePath(path);
        if (!o) c.fail("no object at path \"" + path + "\"");
        b.target = o;
        checkBinding(b.operation, sentArgument(b), *o, c);
    });
}

}  // namespace

void Button::Binding::describe(RecordBuilder<Binding>& r) {
    using Field = RecordBuilder<Binding>::Field;
    r.fields.push_back(Field{
        "target",
        [](Binding& b, const Json& j, LoadContext& ctx) {
            if (j.is_null()) ctx.fail("a button binding needs a target object");
            readBindingTarget(b, j, ctx);
        },
        [](const Binding& b) { return FieldCodec<ObjectRef>::write(b.target); },
        nullptr,
        {}});
    r.fields.push_back(Field{
        "operation",
        [](Binding& b, const Json& j, LoadContext& ctx) {
            FieldCodec<std::string>::read(j, b.operation, ctx);
            // A binding without a "target" key never reaches the target's fix-up: check once every
            // first-round fix-up (the target's among them) has run.
            ctx.defer([&b](LoadContext& c) {
                c.defer([&b](LoadContext& c2) {
                    if (!b.target) c2.fail("a button binding needs a target object");
                });
            });
        },
        [](const Binding& b) { return FieldCodec<std::string>::write(b.operation); },
        nullptr,
        {}});
    r.fields.push_back(Field{
        "argument",
        [](Binding& b, const Json& j, LoadContext& ctx) {
            if (j.is_number()) b.argument = OpArg::of(j.get<double>());
            else if (j.is_string()) b.argument = OpArg::of(j.get<std::string>());
            else if (j.is_null()) b.argument = OpArg::none();
            else ctx.fail("expected null, a number or a text");
        },
        [](const Binding& b) -> Json {
            switch (b.argument.kind) {
            case OpArg::Kind::Number: {
                // Whole numbers are written back as integers, as designers write them.
                const double n = b.argument.number;
                if (n == std::trunc(n) && std::fabs(n) < 9.0e15) return static_cast<int64_t>(n);
                return n;
            }
            case OpArg::Kind::Text: return b.argument.text;
            case OpArg::Kind::None: break;
            }
            return nullptr;
        },
        nullptr,
        {}});
}

void ValueBinding::describe(RecordBuilder<ValueBinding>& r) {
    using Field = RecordBuilder<ValueBinding>::Field;
    r.fields.push_back(Field{
        "target",
        [](ValueBinding& b, const Json& j, LoadContext& ctx) { readBindingTarget(b, j, ctx); },
        [](const ValueBinding& b) { return FieldCodec<ObjectRef>::write(b.target); },
        nullptr,
        {}});
    r.field("operation", &ValueBinding::operation);
}

namespace {
void callValueBindings(const std::vector<ValueBinding>& bindings, float value) {
    for (size_t i = 0; i < bindings.size(); ++i) {
        GameObject* target = bindings[i].target.get();
        if (target && !target->destroyed()) sendMessage(*target, bindings[i].operation, OpArg::of(value));
    }
}
}  // namespace

void Button::pointerUp(bool over) {
    if (over) press();
}

void Toggle::set(bool on) {
    isOn = on;
    update();
}

void Toggle::update() {
    if (GameObject* g = graphic.get()) g->setActive(isOn);
}

void Toggle::pointerUp(bool over) {
    if (!over) return;
    isOn = !isOn;
    update();
    callValueBindings(onValueChanged, isOn ? 1.0f : 0.0f);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn)
        .field("graphic", &Toggle::graphic)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("interactable", static_cast<bool Toggle::*>(&Toggle::interactable))
        .field("tapCue", static_cast<std::string Toggle::*>(&Toggle::tapCue))
        .field("keys", static_cast<std::vector<std::string> Toggle::*>(&Toggle::keys))
        .field("focusFirst", static_cast<bool Toggle::*>(&Toggle::focusFirst));
}

float Slider::normalized() const {
    if (maxValue <= minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::set(float v) {
    value = v;
    update();
}

void Slider::update() {
    const float t = normalized();
    if (Image* fill = fillRect.get()) fill->fillAmount = t;
    if (GameObject* handle = handleRect.get()) {
        RectTransform& r = handle->rect();
        r.anchorMin.x = r.anchorMax.x = t;
    }
}

void Slider::setFromPointer(Vec2 p, const ScreenRect& r) {
    const float t = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
    value = minValue + (maxValue - minValue) * t;
    if (wholeNumbers) value = std::round(value);
    update();
}

void Slider::pointerDown(Vec2 p, const ScreenRect& r) {
    valueAtPress_ = value;
    setFromPointer(p, r);
}

void Slider::pointerDrag(Vec2 p, const ScreenRect& r) { setFromPointer(p, r); }

void Slider::pointerUp(bool) {
    // Once per drag, not once per frame of it: the operation may write the saved settings.
    if (value != valueAtPress_) callValueBindings(onValueChanged, value);
}

bool Slider::step(int direction) {
    if (maxValue <= minValue) return true;
    float v = value + static_cast<float>(direction) * (maxValue - minValue) / 10.0f;
    if (wholeNumbers) v = std::round(v);
    v = std::clamp(v, minValue, maxValue);
    if (v != value) {
        set(v);
        callValueBindings(onValueChanged, value);
    }
    return true;
}

void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("interactable", static_cast<bool Slider::*>(&Slider::interactable))
        .field("tapCue", static_cast<std::string Slider::*>(&Slider::tapCue))
        .field("keys", static_cast<std::vector<std::string> Slider::*>(&Slider::keys))
        .field("focusFirst", static_cast<bool Slider::*>(&Slider::focusFirst));
}

void callBindings(const std::vector<Button::Binding>& bindings) {
    // By index: an operation may not add bindings, but it may do anything else (load a scene,
    // destroy this button), and destroyed objects stay in memory until the frame's late phase.
    for (size_t i = 0; i < bindings.size(); ++i) {
        GameObject* target = bindings[i].target.get();
        if (!target || target->destroyed()) continue;
        sendMessage(*target, bindings[i].operation, bindings[i].argument);
    }
}

void Button::press() { callBindings(onClick); }

void Button::describe(TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick)
        .field("interactable", static_cast<bool Button::*>(&Button::interactable))
        .field("tapCue", static_cast<std::string Button::*>(&Button::tapCue))
        .field("keys", static_cast<std::vector<std::string> Button::*>(&Button::keys))
        .field("focusFirst", static_cast<bool Button::*>(&Button::focusFirst));
}

// --- UiSystem ---------------------------------------------------------------------------------

namespace {

// A resolved placement: where the pivot sits on screen, the rect's size in canvas units, and the
// pixels per canvas unit along x and y (the canvas scale times every local scale on the way).
struct Frame {
    Vec2 pivotPx{0, 0};
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};
};

bool hasCanvas(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c != nullptr;
}

// The outermost canvas at or above `o`, or nullptr when `o` is not under a canvas.
const GameObject* rootCanvasOf(const GameObject& o) {
    const GameObject* found = nullptr;
    for (const GameObject* p = &o; p; p = p->parent())
        if (hasCanvas(*p)) found = p;
    return found;
}

Frame canvasFrame(const GameObject& canvasObject, Vec2 screen) {
    const Canvas* canvas = canvasObject.getComponent<Canvas>();
    float k = canvas->scaleFactor(screen);
    Frame f;
    f.pivotPx = screen * 0.5f;
    f.size = screen / k;
    f.pivot = {0.5f, 0.5f};
    f.scale = {k, k};
    return f;
}

Frame childFrame(const Frame& parent, const GameObject& child) {
    Frame f;
    const RectTransform* r = child.rectIfAny();
    Vec2 localScale(child.localScale.x, child.localScale.y);
    if (!r) {
        // An object without a rect (a plain grouping object) covers its parent's rect.
        f = parent;
        f.scale = parent.scale * localScale;
        return f;
    }
    Vec2 parentMin = -parent.pivot * parent.size;  // in the parent's units, from its pivot
    Vec2 anchorRef = parentMin + (r->anchorMin + (r->anchorMax - r->anchorMin) * r->pivot) * parent.size;
    Vec2 pivotLocal = anchorRef + Vec2(r->anchoredPosition.x, r->anchoredPosition.y);
    f.pivotPx = parent.pivotPx + pivotLocal * parent.scale;
    f.size = (r->anchorMax - r->anchorMin) * parent.size + r->sizeDelta;
    f.pivot = r->pivot;
    f.scale = parent.scale * localScale;
    return f;
}

ScreenRect toScreenRect(const Frame& f) {
    Vec2 sizePx = f.size * f.scale;
    Vec2 minPx = f.pivotPx - f.pivot * sizePx;
    ScreenRect out{minPx.x, minPx.y, sizePx.x, sizePx.y};
    // A negative size (a mirroring scale, or a size delta that eats the anchor span) still names
    // the area between its edges.
    if (out.width < 0) {
        out.x += out.width;
        out.width = -out.width;
    }
    if (out.height < 0) {
        out.y += out.height;
        out.height = -out.height;
    }
    return out;
}

Frame resolveFrame(const GameObject& o, const GameObject& canvasRoot, Vec2 screen) {
    if (&o == &canvasRoot) return canvasFrame(o, screen);
    return childFrame(resolveFrame(*o.parent(), canvasRoot, screen), o);
}

bool visible(const GameObject& o) { return o.activeSelf() && !o.destroyed(); }

}  // namespace

float UiSystem::labelPixelSize(const Text& label, const ScreenRect& rect) const {
    const GameObject* canvasRoot = rootCanvasOf(label.gameObject());
    const Canvas* canvas = canvasRoot ? canvasRoot->getComponent<Canvas>() : nullptr;
    const float scale = canvas ? canvas->scaleFactor(world().input().screenSize()) : 1.0f;
    const float size = static_cast<float>(label.fontSize) * scale;
    if (!label.bestFit || !measure_) return size;
    return fitPixelSize(*measure_, label.text, size, static_cast<float>(label.minFontSize) * scale, rect.width, rect.height);
}

ScreenRect UiSystem::screenRect(const GameObject& o) const {
    const GameObject* canvasRoot = rootCanvasOf(o);
    if (!canvasRoot) return {};
    return toScreenRect(resolveFrame(o, *canvasRoot, world().input().screenSize()));
}

namespace {

// Whether `a` comes before `b` in hierarchy order (depth-first, an object before its children,
// siblings in order).
bool hierarchyBefore(const GameObject& a, const GameObject& b) {
    constexpr size_t kMaxDepth = 64;
    std::array<const GameObject*, kMaxDepth> pa{}, pb{};
    size_t na = 0, nb = 0;
    for (const GameObject* o = &a; o && na < kMaxDepth; o = o->parent()) pa[na++] = o;
    for (const GameObject* o = &b; o && nb < kMaxDepth; o = o->parent()) pb[nb++] = o;
    // Walk down from the roots to the first pair of ancestors that differ: siblings.
    while (na > 0 && nb > 0 && pa[na - 1] == pb[nb - 1]) {
        --na;
        --nb;
    }
    if (na == 0 || nb == 0) return na == 0 && nb > 0;  // an ancestor comes first
    return pa[na - 1]->siblingIndex() < pb[nb - 1]->siblingIndex();
}

bool drawsBefore(const Canvas& a, const Canvas& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return hierarchyBefore(a.gameObject(), b.gameObject());
}

}  // namespace

Canvas* UiSystem::firstCanvasOutside(const GameObject& o) const {
    Canvas* first = nullptr;
    if (world().wakingNewObjects()) {
        // A canvas built with the objects being woken may not have woken (and registered) yet:
        // the hierarchy itself is searched.
        found_.clear();
        world().findAll(found_);
        for (Canvas* c : found_)
            if (!c->gameObject().isSelfOrBelow(o)) return c;
        return nullptr;
    }
    // Every canvas in the hierarchy has woken, so the registered ones are all of them (a pooled
    // copy, woken outside awakeAll, holds none: Canvas is not reusable).
    for (Canvas* c : registered_) {
        const GameObject& co = c->gameObject();
        if (!co.activeInHierarchy() || co.isSelfOrBelow(o)) continue;
        if (!first || hierarchyBefore(co, first->gameObject())) first = c;
    }
    return first;
}

void UiSystem::collectRootCanvases() const {
    canvases_.clear();
    for (Canvas* c : registered_) {
        const GameObject& o = c->gameObject();
        // A nested canvas draws as part of the canvas it sits in.
        if (!c->enabled || o.destroyed() || !o.activeInHierarchy() || rootCanvasOf(o) != &o) continue;
        canvases_.push_back(c);
    }
    // Insertion sort: stable, allocation-free, and there are only a few canvases.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        for (; j > 0 && drawsBefore(*c, *canvases_[j - 1]); --j) canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
}

void UiSystem::driveCanvasRects() {
    Vec2 screen = world().input().screenSize();
    for (Canvas* c : registered_) {
        GameObject& o = c->gameObject();
        if (o.destroyed() || rootCanvasOf(o) != &o) continue;
        RectTransform& r = o.rect();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0.5f, 0.5f};
        r.sizeDelta = screen / c->scaleFactor(screen);
        r.anchoredPosition = Vec3(r.sizeDelta * 0.5f, r.anchoredPosition.z);
    }
}

namespace {

void collectDrawn(const GameObject& o, std::vector<GameObject*>& out) {
    if (!visible(o)) return;
    const Image* image = o.getComponent<Image>();
    const Text* text = o.getComponent<Text>();
    if ((image && image->enabled) || (text && text->enabled)) out.push_back(const_cast<GameObject*>(&o));
    for (const GameObject* child : o.children()) collectDrawn(*child, out);
}

// Depth-first in drawing order; the last control hit is the topmost. In a paused frame only the
// pause layer's controls take the pointer.
void hitButtons(const GameObject& o, const Frame& frame, Vec2 p, Selectable*& hit) {
    if (!visible(o)) return;
    Selectable* button = o.getComponent<Selectable>();
    const World& w = o.world();
    if (button && button->enabled && button->interactable && (!w.pausedFrame() || w.inPauseLayer(o)) &&
        toScreenRect(frame).contains(p)) {
        const Image* image = o.getComponent<Image>();
        if (!image || (image->enabled && image->raycastTarget)) hit = button;
    }
    for (const GameObject* child : o.children()) hitButtons(*child, childFrame(frame, *child), p, hit);
}

}  // namespace

Button* UiSystem::buttonAt(Vec2 p) const { return dynamic_cast<Button*>(selectableAt(p)); }

const Selectable* UiSystem::pressedControl() const { return pressedOver_ ? pressed_.get() : nullptr; }

Selectable* UiSystem::selectableAt(Vec2 p) const {
    collectRootCanvases();
    Vec2 screen = world().input().screenSize();
    Selectable* hit = nullptr;
    for (Canvas* c : canvases_) {
        const GameObject& root = c->gameObject();
        if (!root.activeInHierarchy()) continue;
        hitButtons(root, canvasFrame(root, screen), p, hit);
    }
    return hit;
}

void UiSystem::drawList(std::vector<GameObject*>& out) const {
    out.clear();
    collectRootCanvases();
    for (Canvas* c : canvases_) {
        const GameObject& root = c->gameObject();
        if (root.activeInHierarchy()) collectDrawn(root, out);
    }
}

void UiSystem::phase(Phase p) {
    if (p == Phase::Input) driveCanvasRects();
    if (p != Phase::Events) return;
    const Input& in = world().input();
    bool pressed = in.pointerPressed();
    bool released = in.pointerReleased();
    // A frame can hold a release and a press together: press-then-release (a quick tap, the
    // pointer is up at the end) or release-then-press (a new touch began after the old ended).
    bool tapWithinFrame = pressed && released && !in.pointerHeld();
    if (released && !tapWithinFrame) finishTap(in.pointerPosition());
    if (!pressed && in.pointerHeld()) {
        if (Selectable* down = pressed_.get()) {
            down->pointerDrag(in.pointerPosition(), screenRect(down->gameObject()));
            pressedOver_ = selectableAt(in.pointerPosition()) == down;
        }
    }
    if (pressed) {
        pressed_ = selectableAt(in.pressPosition());
        pressedOver_ = static_cast<bool>(pressed_);
        if (Selectable* down = pressed_.get()) down->pointerDown(in.pressPosition(), screenRect(down->gameObject()));
    }
    if (tapWithinFrame) finishTap(in.pointerPosition());
    // A touch or the mouse hides the ring; a swipe made from a key or the stick does not.
    if (pressed && !in.syntheticSwipe()) focusShown_ = false;
    keys();
}

namespace {

// Focus moves: the keys of each way, and the keys that work the focused control.
constexpr const char* kUpKeys[] = {"up", "pad:dpup"};
constexpr const char* kDownKeys[] = {"down", "pad:dpdown"};
constexpr const char* kLeftKeys[] = {"left", "pad:dpleft"};
constexpr const char* kRightKeys[] = {"right", "pad:dpright"};
constexpr const char* kWorkKeys[] = {"return", "keypad enter", "space", "pad:a"};

template <size_t N> bool takeAny(Input& in, const char* const (&names)[N]) {
    bool taken = false;
    for (const char* n : names) taken = in.takeKeyPress(n) || taken;
    return taken;
}

Vec2 centreOf(const ScreenRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

void collectControls(const GameObject& o, std::vector<Selectable*>& out) {
    if (!visible(o)) return;
    if (Selectable* s = const_cast<GameObject&>(o).getComponent<Selectable>()) out.push_back(s);
    for (const GameObject* child : o.children()) collectControls(*child, out);
}

}  // namespace

const Selectable* UiSystem::focusedControl() const { return focusShown_ ? focused_.get() : nullptr; }

bool UiSystem::canTakeFocus(const Selectable& s) const {
    if (!s.enabled || !s.interactable || s.gameObject().destroyed() || !s.gameObject().activeInHierarchy()) return false;
    if (const auto* b = dynamic_cast<const Button*>(&s); b && b->onClick.empty()) return false;
    const ScreenRect r = screenRect(s.gameObject());
    if (r.width <= 0 || r.height <= 0) return false;
    return selectableAt(centreOf(r)) == &s;
}

void UiSystem::collectFocusable() {
    collectRootCanvases();
    focusable_.clear();
    for (Canvas* c : canvases_)
        if (c->gameObject().activeInHierarchy()) collectControls(c->gameObject(), focusable_);
    size_t kept = 0;
    for (Selectable* s : focusable_)
        if (canTakeFocus(*s)) focusable_[kept++] = s;
    focusable_.resize(kept);
}

void UiSystem::work(Selectable& s) {
    if (!s.tapCue.empty()) world().system<AudioSystem>().playInterface(s.tapCue);
    s.activate();
}

void UiSystem::keys() {
    Input& in = world().input();
    if (!in.anyKeyPressed()) {
        // The ring leaves a control that is gone or covered.
        if (focusShown_ && focused_ && !canTakeFocus(*focused_)) focused_ = nullptr;
        if (!focusShown_ || focused_) return;
    }
    collectFocusable();
    // A control's own keys first (while it could be tapped).
    for (Selectable* s : focusable_)
        for (const std::string& k : s->keys)
            if (in.takeKeyPress(k)) {
                work(*s);
                return;  // its work may change the screen: the rest waits for the next frame
            }
    if (focused_ && std::find(focusable_.begin(), focusable_.end(), focused_.get()) == focusable_.end()) focused_ = nullptr;
    if (focusShown_ && !focused_ && !focusable_.empty()) {
        // The control nearest the screen's centre: the screen's main action, mostly.
        const Vec2 mid = world().input().screenSize() * 0.5f;
        float best = 0;
        for (Selectable* s : focusable_) {
            const Vec2 d = centreOf(screenRect(s->gameObject())) - mid;
            const float dist = s->focusFirst ? -1.0f : d.x * d.x + d.y * d.y;
            if (!focused_ || dist < best) focused_ = s, best = dist;
        }
    }
    const bool up = takeAny(in, kUpKeys), down = takeAny(in, kDownKeys);
    const bool left = takeAny(in, kLeftKeys), right = takeAny(in, kRightKeys);
    const bool tab = in.takeKeyPress("tab");
    const bool workKey = takeAny(in, kWorkKeys);
    if (!(up || down || left || right || tab || workKey)) return;
    if (!focusShown_ || !focused_) {
        // The first key shows where the focus is; the next ones move or work it.
        focusShown_ = true;
        focused_ = nullptr;
        if (!focusable_.empty()) keys();
        return;
    }
    Selectable& from = *focused_;
    if (workKey) {
        work(from);
        return;
    }
    if ((left || right) && !up && !down && from.step(right ? 1 : -1)) return;
    if (tab) {
        const auto at = std::find(focusable_.begin(), focusable_.end(), &from) - focusable_.begin();
        const auto n = static_cast<std::ptrdiff_t>(focusable_.size());
        const bool back = in.keyHeld("left shift") || in.keyHeld("right shift");
        focused_ = focusable_[static_cast<size_t>(((at + (back ? -1 : 1)) % n + n) % n)];
        return;
    }
    // The nearest control whose centre lies in the way pressed (within 60 degrees either side of
    // it), sideways distance weighing double.
    const Vec2 way{right ? 1.0f : left ? -1.0f : 0.0f, up ? 1.0f : down ? -1.0f : 0.0f};
    const Vec2 c = centreOf(screenRect(from.gameObject()));
    Selectable* next = nullptr;
    float best = 0;
    for (Selectable* s : focusable_) {
        if (s == &from) continue;
        const Vec2 d = centreOf(screenRect(s->gameObject())) - c;
        const float along = d.x * way.x + d.y * way.y;
        const float side = std::abs(d.x * way.y - d.y * way.x);
        if (along <= 0 || side > along * 1.74f) continue;
        const float score = along + 2 * side;
        if (!next || score < best) next = s, best = score;
    }
    if (next) focused_ = next;
}

void UiSystem::finishTap(Vec2 releasePosition) {
    Selectable* down = pressed_.get();
    pressed_ = nullptr;
    pressedOver_ = false;
    if (!down) return;
    const bool over = selectableAt(releasePosition) == down;
    if (over && !down->tapCue.empty()) world().system<AudioSystem>().playInterface(down->tapCue);
    down->pointerUp(over);
}

void UiSystem::sceneLoaded() {
    pressed_ = nullptr;
    focused_ = nullptr;  // a shown ring moves to the new screen's nearest control
    pressedOver_ = false;
    driveCanvasRects();
}

SD_REGISTER_COMPONENT(Canvas);
SD_REGISTER_COMPONENT(Image);
SD_REGISTER_COMPONENT(Text);
SD_REGISTER_COMPONENT(Button);
SD_REGISTER_COMPONENT(Toggle);
SD_REGISTER_COMPONENT(Slider);
SD_REGISTER_SYSTEM(UiSystem);

}  // namespace engine
