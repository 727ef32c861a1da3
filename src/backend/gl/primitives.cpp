#include "backend/gl/primitives.h"

#include <algorithm>
#include <cmath>

namespace sdl {

using engine::Vec3;

namespace {

// Segments around the y axis: a round shape narrower than a metre (a head, a hand, a pillar)
// gets fewer, as its outline then misses a true circle by under a pixel wherever the game shows
// it; wider ones (rocks, hills) keep more.
constexpr int kSegmentsSmall = 16, kSegmentsLarge = 24;
constexpr float kLargeAcross = 1.0f;  // metres across the y axis from which a shape is large

int segmentsAround(Vec3 half) {
    return 2 * std::max(half.x, half.z) >= kLargeAcross ? kSegmentsLarge : kSegmentsSmall;
}

void addVertex(MeshData& m, Vec3 p, Vec3 n) {
    n = glm::normalize(n);
    m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
}

void addTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(static_cast<uint16_t>(a));
    m.indices.push_back(static_cast<uint16_t>(b));
    m.indices.push_back(static_cast<uint16_t>(c));
}

MeshData box(Vec3 half) {
    MeshData m;
    // One quad per face with its own normal, so the faces shade flat.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, with u × v = n so the winding faces outward.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(0, 0, n.y) : Vec3(-n.z, 0, n.x);
        Vec3 v = glm::cross(n, u);
        auto base = static_cast<uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) addVertex(m, (n + u * c[0] + v * c[1]) * half, n);
        addTriangle(m, base, base + 1, base + 2);
        addTriangle(m, base, base + 2, base + 3);
    }
    return m;
}

// A box whose edges and corners are rounded over `radius`: each face a 4 × 4 grid whose outer
// rows lie half-way round the edges, every vertex pushed out from the inner box along its normal.
MeshData roundedBox(Vec3 half, float radius) {
    MeshData m;
    const Vec3 inner = half - Vec3(radius);
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(0, 0, n.y) : Vec3(-n.z, 0, n.x);
        Vec3 v = glm::cross(n, u);
        auto base = static_cast<uint32_t>(m.vertices.size());
        // Along each of the face's axes: its edge, the inner box's edge, and the same on the far side.
        float hu = glm::dot(glm::abs(u), half), hv = glm::dot(glm::abs(v), half);
        float iu = glm::dot(glm::abs(u), inner), iv = glm::dot(glm::abs(v), inner), hn = glm::dot(glm::abs(n), half);
        const float su[4] = {-hu, -iu, iu, hu}, sv[4] = {-hv, -iv, iv, hv};
        for (float b : sv)
            for (float a : su) {
                Vec3 q = n * hn + u * a + v * b;
                Vec3 clamped = glm::clamp(q, -inner, inner);
                Vec3 normal = glm::normalize(q - clamped);
                addVertex(m, clamped + normal * radius, normal);
            }
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 3; ++c) {
                uint32_t a = base + r * 4 + c;
                addTriangle(m, a, a + 1, a + 5);
                addTriangle(m, a, a + 5, a + 4);
            }
    }
    return m;
}

// A surface of revolution about y from a profile of (radius, height, normal radial, normal y)
// points, listed from the bottom up.
struct ProfilePoint {
    float radius, y, nr, ny;
};

void revolve(MeshData& m, const std::vector<ProfilePoint>& profile, float scaleX, float scaleZ, int segments) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (const auto& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * engine::kPi * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::cos(a), sz = std::sin(a);
            // Normals of a stretched surface scale by the inverse of the stretch.
            Vec3 n(p.nr * cx / std::max(scaleX, 1e-6f), p.ny, p.nr * sz / std::max(scaleZ, 1e-6f));
            addVertex(m, Vec3(p.radius * cx * scaleX, p.y, p.radius * sz * scaleZ), glm::length(n) > 0 ? n : Vec3(0, p.ny, 0));
        }
    }
    const auto row = static_cast<uint32_t>(segments + 1);
    for (size_t r = 0; r + 1 < profile.size(); ++r) {
        for (uint32_t s = 0; s + 1 < row; ++s) {
            uint32_t a = base + static_cast<uint32_t>(r) * row + s, b = a + 1, c = a + row, d = c + 1;
            // Going round with increasing angle from +x toward +z, the outside is to the right.
            addTriangle(m, a, c, b);
            addTriangle(m, b, c, d);
        }
    }
}

void disc(MeshData& m, float y, float ny, float rx, float rz, int segments) {
    auto centre = static_cast<uint32_t>(m.vertices.size());
    addVertex(m, Vec3(0, y, 0), Vec3(0, ny, 0));
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * engine::kPi * static_cast<float>(s) / static_cast<float>(segments);
        addVertex(m, Vec3(rx * std::cos(a), y, rz * std::sin(a)), Vec3(0, ny, 0));
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        if (ny > 0) addTriangle(m, centre, centre + s + 2, centre + s + 1);
        else addTriangle(m, centre, centre + s + 1, centre + s + 2);
    }
}

MeshData sphere(Vec3 half) {
    MeshData m;
    const int segments = segmentsAround(half), rings = segments / 2;  // pole to pole, as fine as around
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        float t = -0.5f * engine::kPi + engine::kPi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({std::cos(t), std::sin(t) * half.y, std::cos(t), std::sin(t) / std::max(half.y, 1e-6f)});
    }
    revolve(m, profile, half.x, half.z, segments);
    return m;
}

MeshData cylinder(Vec3 half, float radius) {
    MeshData m;
    const int segments = segmentsAround(half);
    if (radius <= 0) {
        revolve(m, {{1, -half.y, 1, 0}, {1, half.y, 1, 0}}, half.x, half.z, segments);
        disc(m, half.y, 1, half.x, half.z, segments);
        disc(m, -half.y, -1, half.x, half.z, segments);
        return m;
    }
    // Flat caps that round over into the side: a quarter circle of `radius` at each rim, in
    // units of the cylinder's radius across (the profile is stretched by half.x and half.z).
    float br = radius / std::max(std::min(half.x, half.z), 1e-6f);
    std::vector<ProfilePoint> profile{{0, -half.y, 0, -1}};
    for (int k = 0; k <= 3; ++k) {
        float a = 0.5f * engine::kPi * static_cast<float>(k) / 3;
        profile.push_back({1 - br + br * std::sin(a), -half.y + radius - radius * std::cos(a), std::sin(a), -std::cos(a)});
    }
    for (int k = 0; k <= 3; ++k) {
        float a = 0.5f * engine::kPi * static_cast<float>(k) / 3;
        profile.push_back({1 - br + br * std::cos(a), half.y - radius + radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    profile.push_back({0, half.y, 0, 1});
    revolve(m, profile, half.x, half.z, segments);
    return m;
}

MeshData capsule(Vec3 half) {
    MeshData m;
    // The caps are half-spheres of the smaller radius; a capsule shorter than its width is a sphere.
    float radius = std::min(half.x, half.z);
    float sx = radius > 0 ? half.x / radius : 1, sz = radius > 0 ? half.z / radius : 1;
    float straight = std::max(half.y - radius, 0.0f);
    float capHeight = std::min(radius, half.y);
    // Each cap a quarter turn, in steps as fine as the segments around.
    const int segments = segmentsAround(half), rings = segments / 4;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {  // bottom cap, from the pole up to the equator
        float t = -0.5f * engine::kPi + 0.5f * engine::kPi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), -straight + capHeight * std::sin(t), std::cos(t), std::sin(t)});
    }
    for (int r = 0; r <= rings; ++r) {  // top cap, from the equator up to the pole
        float t = 0.5f * engine::kPi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), straight + capHeight * std::sin(t), std::cos(t), std::sin(t)});
    }
    revolve(m, profile, sx, sz, segments);
    return m;
}

}  // namespace

float bevelRadius(Vec3 half, float bevel) {
    float smallest = std::min({half.x, half.y, half.z});
    float r = bevel < 0 ? std::min(0.25f * smallest, 0.025f) : bevel;
    return std::clamp(r, 0.0f, 0.95f * smallest);
}

MeshData buildPrimitive(engine::MeshPrimitive primitive, Vec3 size, float bevel) {
    Vec3 half = glm::abs(size) * 0.5f;
    float radius = bevelRadius(half, bevel);
    switch (primitive) {
        case engine::MeshPrimitive::Box: return radius > 1e-5f ? roundedBox(half, radius) : box(half);
        case engine::MeshPrimitive::Sphere: return sphere(half);
        case engine::MeshPrimitive::Capsule: return capsule(half);
        case engine::MeshPrimitive::Cylinder: return cylinder(half, radius > 1e-5f ? radius : 0);
    }
    return box(half);
}

}  // namespace sdl
