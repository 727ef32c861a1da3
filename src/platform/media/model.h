#pragma once
// Models made by the modelling scripts (tools/models/): glTF 2.0 binaries under assets/models/.
// A model is one triangle mesh with vertex colours (the game's sRGB values; alpha is how
// metallic the surface is) and, for a fighter's body, a skin whose joints are named after the
// parts the animations move. Parsed on the CPU; headless runs only check them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace engine {

struct ModelVertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    uint8_t color[4] = {255, 255, 255, 0};
    uint8_t joints[4] = {0, 0, 0, 0};   // indices into ModelData::joints
    uint8_t weights[4] = {255, 0, 0, 0}; // summing to 255
};

struct ModelData {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    std::vector<std::string> joints;  // the skin's joints (empty for a rigid model)
    std::vector<Vec3> jointOrigins;   // where each joint rests, in the model's space
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};    // the box round the vertices
    size_t triangles() const { return indices.size() / 3; }
};

/// Parses a .glb: its first mesh's triangles (all its primitives), positions, normals, COLOR_0
/// and, with a skin, JOINTS_0 and WEIGHTS_0. Throws LoadError with one line naming `file`.
ModelData parseModel(std::string_view bytes, const std::string& file);
/// Loads `assetsDir`/models/NAME.glb (at most file_limits::kModel bytes). Throws LoadError.
ModelData loadModel(std::string_view assetsDir, std::string_view name);

/// A part of the fighter that wears a model: its name and where it rests, in the same space as
/// the model's joints.
struct PartRest {
    std::string name;
    Vec3 origin{0, 0, 0};
};
/// What is wrong between a skinned model and the parts it is skinned to, as one line (a joint
/// no part is named after, or one resting more than `tolerance` metres from its part); "" when
/// they match.
std::string jointMismatch(const ModelData& model, const std::vector<PartRest>& parts, float tolerance = 0.01f);

}  // namespace engine
