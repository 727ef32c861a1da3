// The primitive meshes: the extents the designer asked for, and faces wound and lit outward
// (a face wound the wrong way is culled and the shape shows holes).
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include "backend/gl/primitives.h"

namespace {

using engine::MeshPrimitive;
using engine::Vec3;

struct Case {
    MeshPrimitive primitive;
    Vec3 size;
    float bevel = 0;  // rounded edges (boxes and cylinders), -1 for the size's own radius
};

// Readable test names: "capsule 0.4x1.6x0.4" rather than the bytes of the case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << engine::enumName(c.primitive) << ' ' << c.size.x << 'x' << c.size.y << 'x' << c.size.z;
    if (c.bevel != 0) *os << " bevel " << c.bevel;
}

class Primitives : public ::testing::TestWithParam<Case> {};

TEST_P(Primitives, FitTheirSizeAndFaceOutward) {
    const Case c = GetParam();
    sdl::MeshData m = sdl::buildPrimitive(c.primitive, c.size, c.bevel);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);

    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        Vec3 p(v.position[0], v.position[1], v.position[2]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        Vec3 n(v.normal[0], v.normal[1], v.normal[2]);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        // Every shape is convex around its centre, so an outward normal points away from it.
        if (glm::length(p) > 1e-4f) {
            EXPECT_GT(glm::dot(n, p), 0.0f);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis] - lo[axis], c.size[axis], 1e-3f) << "axis " << axis;
        EXPECT_NEAR(hi[axis] + lo[axis], 0.0f, 1e-3f) << "centred on axis " << axis;
    }

    for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        auto pos = [&](size_t k) {
            const auto& v = m.vertices[m.indices[i + k]];
            return Vec3(v.position[0], v.position[1], v.position[2]);
        };
        Vec3 face = glm::cross(pos(1) - pos(0), pos(2) - pos(0));
        if (glm::length(face) < 1e-6f) continue;  // the empty triangles at a pole
        const auto& v = m.vertices[m.indices[i]];
        Vec3 n(v.normal[0], v.normal[1], v.normal[2]);
        EXPECT_GT(glm::dot(face, n), 0.0f) << "triangle " << i / 3 << " is wound against its normal";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Primitives,
                         ::testing::Values(Case{MeshPrimitive::Box, {1, 1, 1}}, Case{MeshPrimitive::Box, {20, 0.2f, 3}},
                                           Case{MeshPrimitive::Sphere, {1, 1, 1}}, Case{MeshPrimitive::Sphere, {0.4f, 1.2f, 0.6f}},
                                           Case{MeshPrimitive::Cylinder, {0.3f, 1.5f, 0.3f}},
                                           Case{MeshPrimitive::Capsule, {0.4f, 1.6f, 0.4f}},
                                           Case{MeshPrimitive::Capsule, {0.6f, 0.4f, 0.6f}},
                                           Case{MeshPrimitive::Box, {1, 1, 1}, 0.1f}, Case{MeshPrimitive::Box, {0.05f, 0.014f, 0.9f}, -1},
                                           Case{MeshPrimitive::Box, {20, 0.2f, 3}, 5}, Case{MeshPrimitive::Cylinder, {0.4f, 0.05f, 0.4f}, -1},
                                           Case{MeshPrimitive::Cylinder, {0.3f, 1.5f, 0.5f}, 0.05f}));

}  // namespace
#endif
