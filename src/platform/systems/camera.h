#pragma once
// A camera: perspective or orthographic; the renderer draws the scene from the active one.
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// A camera. Designer fields: "fieldOfView" (degrees), "orthographic", "orthographicSize",
/// "nearClip", "farClip", "backgroundColor", and the colour grade of the whole picture:
/// "gradeSaturation" (1 normal colour, 0 grey) and "gradeVignette" (0 none, 1 strong darkening
/// toward the corners).
class Camera : public Component {
public:
    float fieldOfView = 50;
    bool orthographic = false;
    float orthographicSize = 5;
    float nearClip = 0.1f;
    float farClip = 200;
    Color backgroundColor{0.2f, 0.25f, 0.35f, 1};
    float gradeSaturation = 1;
    float gradeVignette = 0;
    static void describe(TypeBuilder<Camera>& t);
};

}  // namespace engine
