// The animation controller loader on arbitrary file bytes: it either loads or throws LoadError,
// nothing else. A controller that loads then drives an Animator for a few frames, with a play
// request and a parameter change, as a fighter would.
#include "fuzz_support.h"
#include "platform/systems/animation.h"
#include "platform/scene/describe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string assets = fuzzing::assetsFolder({"animation"});
    fuzzing::writeFile(fuzzing::fs::path(assets) / "animation" / "Fuzz.json", data, size);
    fuzzing::freshLog();
    engine::World world(fuzzing::worldOn(assets));
    std::shared_ptr<const engine::AnimationController> controller;
    try {
        controller = engine::loadAnimationController(world, "Fuzz");
    } catch (const engine::LoadError&) {
        return 0;
    }
    if (controller->states.empty()) fuzzing::fail("a controller without states loaded");
    if (controller->stateIndex(controller->defaultState) < 0) fuzzing::fail("the default state is not a state");

    static const engine::Json fighterJson =
        engine::Json::parse(R"({"name": "Fighter", "components": [{"type": "Animator", "controller": "Fuzz"}]})");
    engine::GameObject* fighter = world.instantiateJson(fighterJson, "fuzz fighter", nullptr);
    auto& animator = *fighter->getComponent<engine::Animator>();
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 1) animator.Play(controller->states.back().name);
        if (frame == 2 && !controller->parameters.empty()) animator.SetBool(controller->parameters.front().first, true);
        world.step();
        if (animator.CurrentStateName().empty()) fuzzing::fail("no current state after an animation update");
    }
    fuzzing::checkLogLines();
    return 0;
}
