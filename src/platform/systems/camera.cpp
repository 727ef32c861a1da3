/*
 * Ties the camera's fields to the names designers write and registers the component; the default
 * values live in the header, and nothing here runs per frame or checks a range.
 */
#include "platform/systems/camera.h"

#include "platform/scene/describe.h"

namespace engine {

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("gradeSaturation", &Camera::gradeSaturation)
        .field("gradeVignette", &Camera::gradeVignette);
}

SD_REGISTER_COMPONENT(Camera);

}  // namespace engine
