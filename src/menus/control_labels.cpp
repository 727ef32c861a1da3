/*
 * Each component polls its control every frame and compares it with the state last written, so it
 * needs no change event from the control. If either reference is null, the frame is skipped and
 * nothing is recorded as shown.
 */
#include "menus/control_labels.h"

#include <charconv>
#include <cmath>

#include "platform/scene/describe.h"

void ToggleLabel::update() {
    const engine::Toggle* t = toggle.get();
    engine::Text* l = label.get();
    if (!t || !l) return;
    const int state = t->isOn ? 1 : 0;
    if (state == shown_) return;
    shown_ = state;
    l->text = t->isOn ? onText : offText;
}

void ToggleLabel::describe(engine::TypeBuilder<ToggleLabel>& t) {
    t.field("toggle", &ToggleLabel::toggle).required()
        .field("label", &ToggleLabel::label).required()
        .field("onText", &ToggleLabel::onText)
        .field("offText", &ToggleLabel::offText);
}
SD_REGISTER_COMPONENT(ToggleLabel);

void SliderLabel::update() {
    const engine::Slider* s = slider.get();
    engine::Text* l = label.get();
    if (!s || !l) return;
    // Rounds to the nearest whole number, so 49.6 shows as 50; movement within the same whole
    // number leaves the text alone.
    const long value = std::lround(s->value);
    if (value == shown_) return;
    shown_ = value;
    // A 64-bit long needs at most 20 characters with its sign, so the conversion always fits.
    // to_chars writes no terminator, hence the assignment by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    l->text.assign(digits, end);
}

void SliderLabel::describe(engine::TypeBuilder<SliderLabel>& t) {
    t.field("slider", &SliderLabel::slider).required().field("label", &SliderLabel::label).required();
}
SD_REGISTER_COMPONENT(SliderLabel);
