#pragma once
// The look of an object: one primitive shape that the renderer draws at the object's world
// transform. Headless runs keep it as data only.
#include <string>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// Shapes the renderer can draw. Extents along the object's local axes (`size`):
/// box: full width, height, depth; sphere: diameters (an ellipsoid when they differ);
/// cylinder and capsule: stand along y, `size.y` is the full height (a capsule's caps included),
/// `size.x` and `size.z` the diameters.
enum class MeshPrimitive { Box, Sphere, Capsule, Cylinder };

/// Designer fields: "primitive" ("box" | "sphere" | "capsule" | "cylinder"), "size" [x, y, z],
/// "color", "offset" [x, y, z] (the shape's centre in the object's local space),
/// "castShadows" (false for floors and other shapes that only receive shadows), "receiveShadows"
/// (false where no shadow can fall, such as walls and hills far from anything that casts one: the
/// renderer then skips the shadow lookup for its pixels), "emission"
/// (rgb added unlit on top of the lit colour, e.g. a glowing blade; alpha unused), "metallic"
/// (0 cloth, skin, wood .. 1 polished metal: how much and how sharply it shines), "bevel" (metres
/// over which a box's or cylinder's edges are rounded; below 0, a radius that suits the size),
/// "model" (a model under assets/models/, without ".glb": drawn instead of the primitive, at the
/// object's place moved by "offset", its vertex colours multiplied by "color"; "size" is then unused).
class MeshRenderer : public Component {
public:
    MeshPrimitive primitive = MeshPrimitive::Box;
    Vec3 size{1, 1, 1};
    Color color{1, 1, 1, 1};
    Vec3 offset{0, 0, 0};
    bool castShadows = true;
    bool receiveShadows = true;
    Color emission{0, 0, 0, 0};
    float metallic = 0;
    float bevel = -1;
    std::string model;
    static void describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace engine

SD_ENUM_NAMES(engine::MeshPrimitive, "box", "sphere", "capsule", "cylinder");
