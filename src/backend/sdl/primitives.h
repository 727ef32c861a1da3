#pragma once
// Triangle meshes of the primitive shapes, built on the CPU once per shape and size.
#include <cstdint>
#include <vector>

#include "platform/mesh.h"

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
MeshData buildPrimitive(engine::MeshPrimitive primitive, engine::Vec3 size);

}  // namespace sdl
