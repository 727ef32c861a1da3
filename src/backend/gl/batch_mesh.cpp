#include "backend/gl/batch_mesh.h"

#include <algorithm>
#include <cmath>

#include "backend/gl/primitives.h"

namespace sdl {

using engine::Vec3;

namespace {

uint8_t unit8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void setColour(BatchVertex& v, const engine::Color& c, float metallic) {
    v.color[0] = unit8(c.r);
    v.color[1] = unit8(c.g);
    v.color[2] = unit8(c.b);
    v.color[3] = unit8(metallic);
}

// Catmull-Rom through the profile's points, evaluated at u in [0, n-1].
Vec3 profileAt(const std::vector<Vec3>& p, float u) {
    const int n = static_cast<int>(p.size());
    int i = std::clamp(static_cast<int>(std::floor(u)), 0, n - 2);
    float t = u - static_cast<float>(i);
    Vec3 p0 = p[static_cast<size_t>(std::max(i - 1, 0))], p1 = p[static_cast<size_t>(i)], p2 = p[static_cast<size_t>(i + 1)],
         p3 = p[static_cast<size_t>(std::min(i + 2, n - 1))];
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// A superellipse: squareness 0 is a circle, 1 nearly a square with round corners.
void crossSection(float angle, float squareness, float& c, float& s) {
    float exponent = 2.0f / (2.0f + 6.0f * std::clamp(squareness, 0.0f, 1.0f));
    float ca = std::cos(angle), sa = std::sin(angle);
    c = std::copysign(std::pow(std::fabs(ca), exponent), ca);
    s = std::copysign(std::pow(std::fabs(sa), exponent), sa);
}

constexpr int kBodySegments = 18;      // around a shape's axis
constexpr int kRingsPerProfileSpan = 4;  // rings between two profile points, at most
// A ring whose radii lie this close (metres) to the straight line between the rings kept around
// it adds nothing to the outline, and is left out unless a joint bends there.
constexpr float kOutlineTolerance = 0.001f;

}  // namespace

void appendPrimitive(BatchMesh& out, const engine::MeshRenderer& mesh, uint16_t slot) {
    MeshData data = buildPrimitive(mesh.primitive, mesh.size, mesh.bevel);
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (const MeshVertex& mv : data.vertices) {
        BatchVertex v{};
        std::copy(mv.position, mv.position + 3, v.position);
        std::copy(mv.normal, mv.normal + 3, v.normal);
        setColour(v, mesh.color, mesh.metallic);
        v.slots[0] = slot;
        v.weights[0] = 255;
        out.vertices.push_back(v);
    }
    for (uint16_t i : data.indices) out.indices.push_back(base + i);
}

namespace {
void appendModelVertices(BatchMesh& out, const engine::ModelData& model, const engine::Color& tint) {
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (const engine::ModelVertex& m : model.vertices) {
        BatchVertex v{};
        for (int k = 0; k < 3; ++k) {
            v.position[k] = m.position[k];
            v.normal[k] = m.normal[k];
        }
        const float rgb[3] = {tint.r, tint.g, tint.b};
        for (int k = 0; k < 3; ++k) v.color[k] = unit8(static_cast<float>(m.color[k]) / 255.0f * rgb[k]);
        v.color[3] = m.color[3];
        v.weights[0] = 255;
        out.vertices.push_back(v);
    }
    for (uint32_t i : model.indices) out.indices.push_back(base + i);
}
}  // namespace

void appendModel(BatchMesh& out, const engine::ModelData& model, const engine::Color& tint, uint16_t slot) {
    const size_t first = out.vertices.size();
    appendModelVertices(out, model, tint);
    for (size_t i = first; i < out.vertices.size(); ++i) out.vertices[i].slots[0] = slot;
}

void appendSkinnedModel(BatchMesh& out, const engine::ModelData& model, const std::vector<uint16_t>& jointSlots) {
    const size_t first = out.vertices.size();
    appendModelVertices(out, model, {1, 1, 1, 1});
    for (size_t i = 0; i < model.vertices.size(); ++i) {
        const engine::ModelVertex& m = model.vertices[i];
        BatchVertex& v = out.vertices[first + i];
        for (int k = 0; k < 4; ++k) {
            v.slots[k] = m.joints[k] < jointSlots.size() ? jointSlots[m.joints[k]] : jointSlots[0];
            v.weights[k] = m.weights[k];
        }
    }
}

int appendBody(BatchMesh& out, const engine::SkinnedBody& body, const std::vector<BodyBone>& bones) {
    int skipped = 0;
    std::vector<Vec3> profile, ringProfile, joints;
    std::vector<size_t> kept;
    std::vector<bool> needed;
    for (const engine::BodyShape& shape : body.shapes) {
        int bone = -1;
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == shape.bone) bone = static_cast<int>(i);
        if (bone < 0 || shape.profile.size() < 2) {
            ++skipped;
            continue;
        }
        profile = shape.profile;
        std::stable_sort(profile.begin(), profile.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
        const glm::mat4& rest = bones[static_cast<size_t>(bone)].rest;
        Vec3 axis = shape.to - shape.from;
        float length = glm::length(axis);
        Vec3 d = length > 1e-6f ? axis / length : Vec3(0, 1, 0);
        // "Across" is the bone's x made square to the axis; front-to-back completes a right-handed frame.
        Vec3 u = Vec3(1, 0, 0) - d * d.x;
        if (glm::length(u) < 1e-3f) u = Vec3(0, 0, 1) - d * d.z;
        u = glm::normalize(u);
        Vec3 w = glm::cross(u, d);
        auto at = [&](float t) { return shape.from + axis * t; };

        // Rings along the axis through the profile's curve, closed by a pole at each end: the
        // curve sampled kRingsPerProfileSpan times a span, less the rings that neither shape the
        // outline nor carry a joint's bend (within the blend radius of one, or the first ring past
        // it, where the bend ends), so a straight tube is two rings and a curved cap keeps all of
        // its own.
        const BodyBone& own = bones[static_cast<size_t>(bone)];
        joints.clear();
        if (own.parent >= 0) joints.push_back(Vec3(own.rest[3]));
        for (const BodyBone& b : bones)
            if (b.parent == bone) joints.push_back(Vec3(b.rest[3]));
        const int spans = static_cast<int>(profile.size()) - 1;
        ringProfile.clear();
        for (int r = 0; r <= spans * kRingsPerProfileSpan; ++r)
            ringProfile.push_back(profileAt(profile, static_cast<float>(r) / kRingsPerProfileSpan));
        auto ringPoint = [&](const Vec3& p, int segment) {
            float c = 0, sn = 0;
            crossSection(2.0f * engine::kPi * static_cast<float>(segment) / kBodySegments, shape.squareness, c, sn);
            return at(p.x) + u * (std::max(p.y, 0.0f) * c) + w * (std::max(p.z, 0.0f) * sn);
        };
        auto bends = [&](size_t r) {
            if (body.blendRadius <= 0) return false;
            for (int s = 0; s < kBodySegments; ++s) {
                const Vec3 point = Vec3(rest * glm::vec4(ringPoint(ringProfile[r], s), 1.0f));
                for (const Vec3& joint : joints)
                    if (glm::distance(point, joint) < body.blendRadius) return true;
            }
            return false;
        };
        // A joint's rings, and the first ring past them on each side, where its pull ends.
        needed.assign(ringProfile.size(), false);
        for (size_t r = 0; r < ringProfile.size(); ++r)
            if (bends(r))
                for (size_t k = r > 0 ? r - 1 : 0; k <= r + 1 && k < ringProfile.size(); ++k) needed[k] = true;
        // How far ring k's radii are from the straight line between rings a and b.
        auto offLine = [&](size_t a, size_t b, size_t k) {
            const Vec3 &pa = ringProfile[a], &pb = ringProfile[b], &pk = ringProfile[k];
            const float f = std::fabs(pb.x - pa.x) > 1e-6f ? (pk.x - pa.x) / (pb.x - pa.x) : 0.5f;
            return std::max(std::fabs(pk.y - (pa.y + (pb.y - pa.y) * f)), std::fabs(pk.z - (pa.z + (pb.z - pa.z) * f)));
        };
        kept.assign(1, 0);
        for (size_t next = 2; next < ringProfile.size(); ++next) {
            bool drop = true;
            for (size_t k = kept.back() + 1; k < next && drop; ++k)
                drop = !needed[k] && offLine(kept.back(), next, k) <= kOutlineTolerance;
            if (!drop) kept.push_back(next - 1);
        }
        kept.push_back(ringProfile.size() - 1);
        const int rings = static_cast<int>(kept.size());

        const auto base = static_cast<uint32_t>(out.vertices.size());
        std::vector<Vec3> positions;
        positions.reserve(static_cast<size_t>(rings * kBodySegments + 2));
        positions.push_back(at(profile.front().x));
        for (size_t r : kept) {
            const Vec3 p = ringProfile[r];
            for (int s = 0; s < kBodySegments; ++s) positions.push_back(ringPoint(p, s));
        }
        positions.push_back(at(profile.back().x));
        const uint32_t south = 0, north = static_cast<uint32_t>(positions.size() - 1);
        auto ringVertex = [](int r, int s) { return static_cast<uint32_t>(1 + r * kBodySegments + (s % kBodySegments)); };
        std::vector<uint32_t> tris;
        for (int s = 0; s < kBodySegments; ++s) {
            tris.insert(tris.end(), {south, ringVertex(0, s + 1), ringVertex(0, s)});
            tris.insert(tris.end(), {north, ringVertex(rings - 1, s), ringVertex(rings - 1, s + 1)});
        }
        for (int r = 0; r + 1 < rings; ++r)
            for (int s = 0; s < kBodySegments; ++s) {
                uint32_t a = ringVertex(r, s), b = ringVertex(r, s + 1), c = ringVertex(r + 1, s), e = ringVertex(r + 1, s + 1);
                // Going round from "across" toward "front-to-back" the outside is to the right.
                tris.insert(tris.end(), {a, c, b});
                tris.insert(tris.end(), {b, c, e});
            }
        // Smooth normals: the area-weighted normals of the faces around each vertex.
        std::vector<Vec3> normals(positions.size(), Vec3(0));
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            Vec3 n = glm::cross(positions[tris[i + 1]] - positions[tris[i]], positions[tris[i + 2]] - positions[tris[i]]);
            for (int k = 0; k < 3; ++k) normals[tris[i + static_cast<size_t>(k)]] += n;
        }
        normals[south] = -d;
        normals[north] = d;

        const glm::mat3 restRotation(rest);
        for (size_t i = 0; i < positions.size(); ++i) {
            Vec3 p = Vec3(rest * glm::vec4(positions[i], 1.0f));
            Vec3 n = glm::length(normals[i]) > 1e-12f ? glm::normalize(restRotation * normals[i]) : restRotation * d;
            BatchVertex v{};
            v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
            v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
            setColour(v, shape.color, shape.metallic);

            // Shares of the bones meeting this shape's bone at joints within the blend radius:
            // its own joint (with its parent) and the joints of its children.
            struct Share {
                int bone;
                float weight;
            } shares[4] = {{bone, 1.0f}, {-1, 0}, {-1, 0}, {-1, 0}};
            int count = 1;
            auto consider = [&](int other, Vec3 joint) {
                if (other < 0 || body.blendRadius <= 0) return;
                float x = std::clamp(glm::distance(p, joint) / body.blendRadius, 0.0f, 1.0f);
                float share = 0.5f * (1.0f - x * x * (3.0f - 2.0f * x));
                if (share <= 0.004f) return;
                if (count < 4) shares[count++] = {other, share};
                else {  // keep the largest shares
                    Share* smallest = std::min_element(shares + 1, shares + 4, [](const Share& a, const Share& b) { return a.weight < b.weight; });
                    if (smallest->weight < share) *smallest = {other, share};
                }
            };
            consider(own.parent, Vec3(own.rest[3]));
            for (size_t c = 0; c < bones.size(); ++c)
                if (bones[c].parent == bone) consider(static_cast<int>(c), Vec3(bones[c].rest[3]));
            float others = 0;
            for (int k = 1; k < count; ++k) others += shares[k].weight;
            if (others > 0.5f)  // several joints close together: at most half leaves the own bone
                for (int k = 1; k < count; ++k) shares[k].weight *= 0.5f / others;
            others = std::min(others, 0.5f);
            shares[0].weight = 1.0f - others;
            int total = 0;
            for (int k = 0; k < count; ++k) {
                v.slots[k] = bones[static_cast<size_t>(shares[k].bone)].slot;
                v.weights[k] = static_cast<uint8_t>(std::lround(shares[k].weight * 255.0f));
                total += v.weights[k];
            }
            v.weights[0] = static_cast<uint8_t>(v.weights[0] + (255 - total));  // exact sum despite rounding
            out.vertices.push_back(v);
        }
        for (uint32_t i : tris) out.indices.push_back(base + i);
    }
    return skipped;
}

}  // namespace sdl
