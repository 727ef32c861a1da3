// Baking meshes for one-draw batches: primitives ride on their slot, and a skinned body's
// vertices follow both bones near a joint (so the joint bends without a seam) and only their own
// bone elsewhere.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#include <map>
#include <set>

#include "backend/gl/batch_mesh.h"

namespace {

using engine::Vec3;

Vec3 positionOf(const sdl::BatchVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

TEST(BatchMesh, PrimitivesKeepTheirColourAndRideOnTheirSlot) {
    engine::MeshRenderer blade;
    blade.primitive = engine::MeshPrimitive::Box;
    blade.size = {0.06f, 0.02f, 0.9f};
    blade.color = {0.8f, 0.85f, 0.9f, 1};
    blade.metallic = 1;
    sdl::BatchMesh m;
    sdl::appendPrimitive(m, blade, 3);
    const size_t first = m.vertices.size();
    sdl::appendPrimitive(m, blade, 7);
    ASSERT_GT(first, 0u);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const auto& v = m.vertices[i];
        EXPECT_EQ(v.slots[0], i < first ? 3 : 7);
        EXPECT_EQ(v.weights[0], 255);
        EXPECT_EQ(v.weights[1] + v.weights[2] + v.weights[3], 0);
        EXPECT_EQ(v.color[2], 230);
        EXPECT_EQ(v.color[3], 255) << "the alpha channel carries the metal";
    }
    for (size_t i = 0; i < m.indices.size(); ++i) ASSERT_LT(m.indices[i], m.vertices.size());
    EXPECT_GE(m.indices[m.indices.size() - 1], first) << "the second copy's indices point at its own vertices";
}

// An upper arm at the origin with a forearm hanging from its end (0.5 below), as a body's part
// tree places them; one lathed shape on each.
struct Arm {
    engine::SkinnedBody body;
    std::vector<sdl::BodyBone> bones;
    Arm() {
        body.blendRadius = 0.12f;
        std::vector<Vec3> tube{{0, 0.05f, 0.05f}, {0.5f, 0.06f, 0.06f}, {1, 0.05f, 0.05f}};
        body.shapes.push_back({"Upper", {0, 0, 0}, {0, -0.5f, 0}, tube, 0, {1, 0, 0, 1}, 0});
        body.shapes.push_back({"Lower", {0, 0, 0}, {0, -0.5f, 0}, tube, 0.5f, {0, 0, 1, 1}, 0});
        bones.push_back({"Upper", -1, 10, glm::mat4(1.0f)});
        bones.push_back({"Lower", 0, 11, glm::translate(glm::mat4(1.0f), Vec3(0, -0.5f, 0))});
    }
};

TEST(BatchMesh, BodyVerticesBlendTheBonesThatMeetAtAJointAndNoOthers) {
    Arm arm;
    sdl::BatchMesh m;
    EXPECT_EQ(sdl::appendBody(m, arm.body, arm.bones), 0);
    ASSERT_FALSE(m.vertices.empty());
    int nearJoint = 0, far = 0;
    for (const auto& v : m.vertices) {
        EXPECT_EQ(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 255);
        Vec3 p = positionOf(v);
        EXPECT_LE(p.y, 0.001f);
        EXPECT_GE(p.y, -1.001f) << "the forearm's shape is placed by its bone's rest";
        EXPECT_NEAR(glm::length(Vec3(v.normal[0], v.normal[1], v.normal[2])), 1.0f, 1e-3f);
        bool red = v.color[0] == 255;
        const int own = red ? 10 : 11, other = red ? 11 : 10;
        EXPECT_EQ(v.slots[0], own);
        float fromJoint = glm::distance(p, Vec3(0, -0.5f, 0));
        if (fromJoint > 0.12f) {
            EXPECT_EQ(v.weights[0], 255) << "a vertex away from the elbow follows its own bone alone, at y " << p.y;
            ++far;
        } else if (fromJoint < 0.07f) {
            ASSERT_EQ(v.slots[1], other) << "a vertex at the elbow follows the other bone too, at y " << p.y;
            EXPECT_GT(v.weights[1], 40);
            EXPECT_LE(v.weights[1], 128);
            ++nearJoint;
        }
    }
    EXPECT_GT(nearJoint, 20);
    EXPECT_GT(far, 100);
    // The shapes are closed: every edge is shared by exactly two triangles.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            uint32_t a = m.indices[i + k], b = m.indices[i + (k + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, count] : edges) ASSERT_EQ(count, 2) << "edge " << edge.first << "-" << edge.second;
}

// A tube's rings where the outline is straight add nothing and are left out, but a joint keeps
// every ring its bend moves, and the first one past them, where the bend ends.
TEST(BatchMesh, StraightStretchesLoseTheirRingsButNotWhereAJointBends) {
    Arm arm;
    const std::vector<Vec3> straight{{0, 0.05f, 0.05f}, {0.5f, 0.05f, 0.05f}, {1, 0.05f, 0.05f}};
    for (auto& shape : arm.body.shapes) shape.profile = straight;
    sdl::BatchMesh m;
    ASSERT_EQ(sdl::appendBody(m, arm.body, arm.bones), 0);
    // Heights of the upper arm's rings (its red vertices off the axis), in metres below the shoulder.
    std::set<int> heights;
    for (const auto& v : m.vertices)
        if (v.color[0] == 255 && std::hypot(v.position[0], v.position[2]) > 0.01f)
            heights.insert(static_cast<int>(std::lround(-v.position[1] * 10000)));
    // Of the nine rings sampled along it: the shoulder's end, and at the elbow's end the ring that
    // the elbow's 12 cm reach touches, the ring past it, and the end itself.
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(*heights.begin(), 0);
    EXPECT_EQ(*heights.rbegin(), 5000);
    for (int h : heights) {
        if (h == 0) continue;
        EXPECT_GT(h, 5000 - 1200 - 1000) << "a ring kept away from the elbow, at " << h / 10000.0;
    }
}

TEST(BatchMesh, ShapesOfMissingBonesOrWithoutAProfileAreSkipped) {
    Arm arm;
    arm.body.shapes.push_back({"Tail", {0, 0, 0}, {0, 1, 0}, {{0, 0.1f, 0.1f}, {1, 0.1f, 0.1f}}, 0, {}, 0});
    arm.body.shapes.push_back({"Upper", {0, 0, 0}, {0, 1, 0}, {{0, 0.1f, 0.1f}}, 0, {}, 0});
    sdl::BatchMesh m;
    EXPECT_EQ(sdl::appendBody(m, arm.body, arm.bones), 2);
    sdl::BatchMesh two;
    Arm plain;
    sdl::appendBody(two, plain.body, plain.bones);
    EXPECT_EQ(m.vertices.size(), two.vertices.size());
}

}  // namespace
#endif
