#pragma once
// Labels that say what a control is set to: a toggle's "ON" or "OFF", a slider's value. Each
// writes its label only when the shown state changes.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class ToggleLabel : public engine::Component {
public:
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::Text> label;
    std::string onText = "ON";
    std::string offText = "OFF";

    void update() override;
    static void describe(engine::TypeBuilder<ToggleLabel>& t);

private:
    int shown_ = -1;  // the state on the label: -1 none yet, 0 off, 1 on
};

class SliderLabel : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Text> label;

    void update() override;
    static void describe(engine::TypeBuilder<SliderLabel>& t);

private:
    long shown_ = -1;  // the whole value on the label; -1 none yet
};
