/*
 * Turns each button press into a one-frame pulse: the operation starts a CancelButton routine,
 * which raises the button's flag, waits a frame and lowers it. The flags are all that a reader
 * sees, so it has to poll every frame or it misses presses.
 */
#include "combat/input_manager.h"

#include "platform/scene/describe.h"

InputManager* InputManager::instance = nullptr;

void InputManager::describe(engine::TypeBuilder<InputManager>& t) {
    t.state("btnEvadeLeft", &InputManager::btnEvadeLeft)
        .state("btnEvadeRight", &InputManager::btnEvadeRight)
        .state("btnBlock", &InputManager::btnBlock)
        .op("EnterEvadeLeft", &InputManager::EnterEvadeLeft)
        .op("EnterEvadeRight", &InputManager::EnterEvadeRight)
        .op("EnterBlock", &InputManager::EnterBlock);
}
SD_REGISTER_COMPONENT(InputManager);

void InputManager::start() { instance = this; }

InputManager::~InputManager() {
    // Leaves the pointer alone when another manager has already replaced this one.
    if (instance == this) instance = nullptr;
}

void InputManager::EnterEvadeLeft() { startRoutine(CancelButton(ButtonStat::BtnEvadeLeft)); }
void InputManager::EnterEvadeRight() { startRoutine(CancelButton(ButtonStat::BtnEvadeRight)); }
void InputManager::EnterBlock() { startRoutine(CancelButton(ButtonStat::BtnBlock)); }

bool* InputManager::flag(ButtonStat btnStat) {
    switch (btnStat) {
    case ButtonStat::BtnEvadeLeft: return &btnEvadeLeft;
    case ButtonStat::BtnEvadeRight: return &btnEvadeRight;
    case ButtonStat::BtnBlock: return &btnBlock;
    }
    return nullptr;  // a value outside the three buttons names no flag
}

engine::Routine InputManager::CancelButton(ButtonStat btnStat) {
    bool* f = flag(btnStat);
    // Raised before the wait and lowered after it; a button without a flag passes through without
    // effect.
    if (f) *f = true;
    co_await engine::nextFrame();
    // Overlapping presses of one button share the flag: the earliest routine to resume clears it.
    if (f) *f = false;
}
