#pragma once
// Triangle meshes of the primitive shapes, built on the CPU once per shape and size.
#include <cstdint>
#include <vector>

#include "platform/media/mesh.h"

namespace sdl {

struct MeshVertex {
    float position[3];
    float normal[3];
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles, counter-clockwise seen from outside (right-hand rule)
};

/// The shape centred on the origin with the given extents (see MeshRenderer for their meaning).
/// Boxes and cylinders get their edges rounded over `bevel` metres (0: sharp; below 0: a radius
/// that suits the size, a quarter of the smallest half extent up to 2.5 cm).
MeshData buildPrimitive(engine::MeshPrimitive primitive, engine::Vec3 size, float bevel = 0);

/// The bevel radius actually used for a shape of these half extents.
float bevelRadius(engine::Vec3 half, float bevel);

}  // namespace sdl
