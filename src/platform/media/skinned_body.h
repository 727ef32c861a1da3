#pragma once
// A fighter's smooth body: shapes turned about an axis (lathed), each riding on one bone of the
// object's part tree. The renderer builds one mesh of all of them and skins it to the bones, so a
// posed arm bends the shoulder with it instead of showing a seam. Headless runs keep it as data.
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// One lathed shape. Designer fields: "bone" (the part it rides on), "from" and "to" (the ends of
/// its axis in the bone's space), "profile" (points [t, radius across, radius front-to-back],
/// t from 0 at "from" to 1 at "to"; a smooth curve runs through them, and the ends close),
/// "squareness" (0 round cross-sections .. 1 nearly square ones), "color", "metallic" (0..1).
struct BodyShape {
    std::string bone;
    Vec3 from{0, 0, 0};
    Vec3 to{0, 1, 0};
    std::vector<Vec3> profile;
    float squareness = 0;
    Color color{1, 1, 1, 1};
    float metallic = 0;
    static void describe(RecordBuilder<BodyShape>& r);
};

/// Designer fields: "shapes" (list of BodyShape), "blendRadius" (metres around each joint in which
/// a vertex follows both bones that meet there, so the joint bends smoothly), "model" (a skinned
/// model under assets/models/, without ".glb", drawn with the shapes: its joints are bones too,
/// and each must rest where the part of its name rests, in this object's space).
/// Bones are the nearest descendants of this object with the shapes' bone names.
class SkinnedBody : public Component {
public:
    std::vector<BodyShape> shapes;
    float blendRadius = 0.1f;
    std::string model;
    static void describe(TypeBuilder<SkinnedBody>& t);
};

}  // namespace engine
