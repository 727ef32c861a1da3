#pragma once
// The battle screen's three defence buttons. A press raises its flag for one frame (a pulse),
// which the player fighter polls in its per-frame code.
#include <cstdint>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class InputManager : public engine::Component {
public:
    /// The flags, in the order of the buttons' operations below.
    enum class ButtonStat : int32_t {
        BtnEvadeLeft = 0,
        BtnEvadeRight = 1,
        BtnBlock = 2,
    };

    bool btnEvadeLeft = false;
    bool btnEvadeRight = false;
    bool btnBlock = false;

    /// The manager of the running battle scene (set when started; null outside a battle).
    static InputManager* instance;

    /// Bound to the left-evade button: raises `btnEvadeLeft` until the next frame's routines.
    void EnterEvadeLeft();
    /// Bound to the right-evade button.
    void EnterEvadeRight();
    /// Bound to the block button.
    void EnterBlock();

    void start() override;
    ~InputManager() override;
    static void describe(engine::TypeBuilder<InputManager>& t);

private:
    /// One press: the flag up now, down again when the routine resumes on the next frame.
    engine::Routine CancelButton(ButtonStat btnStat);
    bool* flag(ButtonStat btnStat);
};

SD_ENUM_NAMES(InputManager::ButtonStat, "BtnEvadeLeft", "BtnEvadeRight", "BtnBlock");
