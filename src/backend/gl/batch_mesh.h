#pragma once
// CPU-side building of the meshes the renderer draws in one call each: every shape of an object
// tree (primitives, lathed body shapes) baked into one vertex list, each vertex riding on up to
// four slots (a slot is one transform the renderer uploads per frame: a mesh renderer's place, or
// a bone). Built once per change of the tree's looks, never per frame; tested without a GPU.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/mesh.h"
#include "platform/media/model.h"
#include "platform/media/skinned_body.h"

namespace sdl {

struct BatchVertex {
    float position[3];  // in the space of the vertex's first slot at rest
    float normal[3];
    uint8_t color[4];    // sRGB colour; the alpha channel carries how metallic the surface is
    uint16_t slots[4];   // slot indices, relative to the batch's first slot
    uint8_t weights[4];  // summing to 255
};

struct BatchMesh {
    std::vector<BatchVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    void clear() {
        vertices.clear();
        indices.clear();
    }
    uint32_t triangles() const { return static_cast<uint32_t>(indices.size() / 3); }
};

/// Appends `mesh`'s primitive (centred on its own origin; MeshRenderer::offset is the slot's job)
/// in the mesh's colour, riding on `slot` alone.
void appendPrimitive(BatchMesh& out, const engine::MeshRenderer& mesh, uint16_t slot);

/// Appends a rigid model riding on `slot` alone, its colours multiplied by `tint`.
void appendModel(BatchMesh& out, const engine::ModelData& model, const engine::Color& tint, uint16_t slot);

/// Appends a skinned model, each of its joints riding on the slot `jointSlots` gives it.
void appendSkinnedModel(BatchMesh& out, const engine::ModelData& model, const std::vector<uint16_t>& jointSlots);

/// A bone of a skinned body: its slot, its parent among the body's bones (-1 for none) and its
/// placement at rest in the body's space.
struct BodyBone {
    std::string name;
    int parent = -1;
    uint16_t slot = 0;
    glm::mat4 rest{1.0f};
};

/// Appends every shape of `body` whose bone is in `bones`, in body space, skinned: a vertex
/// within the body's blend radius of a joint follows both bones that meet there, the share of
/// the other bone falling smoothly from a half at the joint to none at the radius.
/// Returns the number of shapes skipped because their bone is missing.
int appendBody(BatchMesh& out, const engine::SkinnedBody& body, const std::vector<BodyBone>& bones);

}  // namespace sdl
