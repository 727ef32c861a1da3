/*
 * Reads a binary glTF model into one flat list of vertices and triangle indices, with joints when
 * the mesh is skinned. tinygltf decodes the container; each attribute is then reached through a
 * bounds-checked Reader, and every failure becomes a LoadError that names the file. Only the mesh
 * of the first node that has one is used, with its node's and parents' transforms baked into
 * positions and normals. A separate check compares a loaded model's joints with the rest positions
 * of named parts.
 */
#include "platform/media/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/base/read_file.h"
#include "platform/scene/registry.h"

// The one translation unit that compiles tinygltf. Models carry vertex colours, not pictures, and
// are read from memory: no image decoding, no file access of its own.
#include <fstream>  // its writer uses files even without file access of its own
#include <sstream>
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

namespace engine {

namespace {

[[noreturn]] void failModel(const std::string& file, const std::string& what) { throw LoadError(file + ": " + what); }

// One accessor's elements, checked to lie inside its buffer.
struct Reader {
    // Points into the tinygltf model's buffer and does not own it, so a Reader must not outlive
    // that model.
    const uint8_t* data = nullptr;
    // `count` is in elements, `stride` in bytes from one element to the next, and `components` in
    // numbers per element (3 for a VEC3).
    size_t count = 0, stride = 0, components = 0;
    int type = 0;  // the glTF component type
    bool normalized = false;

    // Does no bounds check: callers keep `i` below `count` and `k` below `components`, and
    // reader() has checked that this range lies in the buffer. A double holds every 32-bit index
    // exactly, which a float would not. Values are copied with memcpy because the file's offsets
    // need not suit the type's alignment.
    double get(size_t i, size_t k) const {
        const uint8_t* p = data + i * stride;
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + 4 * k, 4);
                return f;
            }
            // A normalized integer stands for a fraction, so byte 255 reads as 1.0; otherwise it
            // is the plain number, as joint indexes need.
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[k] / 255.0 : p[k];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v;
                std::memcpy(&v, p + 2 * k, 2);
                return normalized ? v / 65535.0 : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t v;
                std::memcpy(&v, p + 4 * k, 4);
                return v;
            }
            default: return 0;
        }
    }
};

// Checks the whole chain from accessor to buffer view to buffer before any byte is read. `types`
// and `shapes` list what the caller can use, and `what` names the data in errors.
Reader reader(const tinygltf::Model& m, int index, const std::string& file, const char* what, std::initializer_list<int> types,
              std::initializer_list<int> shapes) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) failModel(file, std::string(what) + " names no accessor");
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) failModel(file, std::string(what) + " is a sparse accessor (not supported)");
    bool typeOk = false, shapeOk = false;
    for (int t : types) typeOk = typeOk || a.componentType == t;
    for (int s : shapes) shapeOk = shapeOk || a.type == s;
    if (!typeOk || !shapeOk) failModel(file, std::string(what) + " has a component type or shape the game does not read");
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) failModel(file, std::string(what) + " has no buffer view");
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) failModel(file, std::string(what) + "'s buffer view names no buffer");
    const std::vector<unsigned char>& buffer = m.buffers[static_cast<size_t>(v.buffer)].data;
    Reader r;
    r.count = a.count;
    r.type = a.componentType;
    r.normalized = a.normalized;
    r.components = static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)));
    const size_t element = r.components * static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)));
    // A stride of 0 means tightly packed: float VEC3 elements then follow each other every 12
    // bytes.
    r.stride = v.byteStride ? v.byteStride : element;
    const size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: three float VEC3s at stride 16
    // need 2 × 16 + 12 = 44 bytes, not 48. The zero count is handled apart because `count - 1`
    // would wrap.
    const size_t need = a.count == 0 ? 0 : a.byteOffset + (a.count - 1) * r.stride + element;
    // `need` is measured from the view's start, so the accessor is held to its view and the view
    // to its buffer.
    if (r.stride < element || need > v.byteLength || v.byteOffset + v.byteLength > buffer.size())
        failModel(file, std::string(what) + " reaches past the end of its buffer");
    r.data = buffer.data() + start;
    return r;
}

glm::mat4 nodeMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        // glTF and glm both store matrices column by column, so the numbers copy straight across.
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return m;
    }
    // Built as translation × rotation × scale, so a point is scaled first and moved last. Parts
    // the node does not give are left out and act as identity.
    glm::mat4 m(1.0f);
    if (n.translation.size() == 3)
        m = glm::translate(m, Vec3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]), static_cast<float>(n.translation[2])));
    // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first.
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                                      static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, Vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])));
    return m;
}

// Clamps before scaling, so out-of-range colours saturate instead of wrapping: 1.2 becomes 255 and
// 0.5 becomes 128.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

ModelData parseModel(std::string_view bytes, const std::string& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string error, warning;
    bool ok = false;
    try {
        ok = loader.LoadBinaryFromMemory(&m, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()));
    } catch (const std::exception& e) {
        // `ok` is still false here, so an exception takes the same path as an ordinary load
        // failure.
        error = e.what();
    }
    if (!ok) {
        // Line breaks become spaces to keep the reason on one line of the error message.
        for (char& c : error)
            if (c == '\n') c = ' ';
        while (!error.empty() && error.back() == ' ') error.pop_back();
        failModel(file, "not a glTF binary the game can read (" + (error.empty() ? std::string("no reason given") : error) + ")");
    }
    // The node that holds the first mesh, and its place in the model (its parents' transforms too).
    int meshNode = -1;
    for (size_t i = 0; i < m.nodes.size() && meshNode < 0; ++i)
        if (m.nodes[i].mesh >= 0) meshNode = static_cast<int>(i);
    if (meshNode < 0 || m.meshes.empty()) failModel(file, "holds no mesh");
    // glTF nodes list only their children, so this table is built to allow walking upwards; -1
    // marks a root.
    std::vector<int> parentOf(m.nodes.size(), -1);
    for (size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children)
            if (c >= 0 && static_cast<size_t>(c) < m.nodes.size()) parentOf[static_cast<size_t>(c)] = static_cast<int>(i);
    const tinygltf::Node& node = m.nodes[static_cast<size_t>(meshNode)];
    glm::mat4 place(1.0f);
    // Each parent is multiplied on the left, so the mesh's own transform applies first and the
    // root's last. The guard stops after 64 levels, so nodes that form a cycle cannot loop
    // forever.
    for (int n = meshNode, guard = 0; n >= 0 && guard < 64; n = parentOf[static_cast<size_t>(n)], ++guard)
        place = nodeMatrix(m.nodes[static_cast<size_t>(n)]) * place;
    if (node.mesh < 0 || static_cast<size_t>(node.mesh) >= m.meshes.size()) failModel(file, "a node names no mesh");
    // Normals need the inverse transpose to stay perpendicular under uneven scale: with x scaled
    // by 2, the normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
    const glm::mat3 normalPlace = glm::transpose(glm::inverse(glm::mat3(place)));

    ModelData out;
    const bool skinned = node.skin >= 0;
    if (skinned) {
        if (static_cast<size_t>(node.skin) >= m.skins.size()) failModel(file, "the mesh names no skin");
        const tinygltf::Skin& skin = m.skins[static_cast<size_t>(node.skin)];
        // Vertices store joint indexes in one byte, which bounds the number of joints.
        if (skin.joints.empty() || skin.joints.size() > 255) failModel(file, "the skin has " + std::to_string(skin.joints.size()) + " joints (1 to 255)");
        Reader bind = reader(m, skin.inverseBindMatrices, file, "the skin's inverse bind matrices", {TINYGLTF_COMPONENT_TYPE_FLOAT},
                             {TINYGLTF_TYPE_MAT4});
        if (bind.count != skin.joints.size()) failModel(file, "the skin's inverse bind matrices do not match its joints");
        for (size_t j = 0; j < skin.joints.size(); ++j) {
            const int n = skin.joints[j];
            if (n < 0 || static_cast<size_t>(n) >= m.nodes.size()) failModel(file, "a joint of the skin names no node");
            glm::mat4 inverseBind;
            for (int k = 0; k < 16; ++k) glm::value_ptr(inverseBind)[k] = static_cast<float>(bind.get(j, static_cast<size_t>(k)));
            // Names and origins are added in the skin's joint order, because the vertices' joint
            // numbers index these lists.
            out.joints.push_back(m.nodes[static_cast<size_t>(n)].name);
            // The inverse bind matrix takes model space to joint space, so the last column of its
            // inverse is the joint's rest position: a translation of (0, -1.2, 0) yields the
            // origin (0, 1.2, 0).
            out.jointOrigins.push_back(Vec3(glm::inverse(inverseBind)[3]));
        }
    }
    for (const tinygltf::Primitive& prim : m.meshes[static_cast<size_t>(node.mesh)].primitives) {
        // A mode of -1 is accepted as triangles as well.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) failModel(file, "a primitive is not made of triangles");
        auto attribute = [&](const char* name) {
            auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        const int positionIndex = attribute("POSITION"), normalIndex = attribute("NORMAL");
        if (positionIndex < 0 || normalIndex < 0) failModel(file, "a primitive has no POSITION or no NORMAL");
        Reader position = reader(m, positionIndex, file, "POSITION", {TINYGLTF_COMPONENT_TYPE_FLOAT}, {TINYGLTF_TYPE_VEC3});
        Reader normal = reader(m, normalIndex, file, "NORMAL", {TINYGLTF_COMPONENT_TYPE_FLOAT}, {TINYGLTF_TYPE_VEC3});
        if (normal.count != position.count) failModel(file, "NORMAL and POSITION differ in length");
        // All primitives share one vertex list. `base` is where this one starts, and its
        // attributes and indices are shifted by it.
        const size_t base = out.vertices.size();
        // Checked before the resize, so a file's vertex count cannot ask for more than 16777216
        // vertices in total.
        if (base + position.count > (1u << 24)) failModel(file, "too many vertices");
        out.vertices.resize(base + position.count);
        for (size_t i = 0; i < position.count; ++i) {
            ModelVertex& v = out.vertices[base + i];
            v.position = Vec3(place * glm::vec4(position.get(i, 0), position.get(i, 1), position.get(i, 2), 1));
            Vec3 n = normalPlace * Vec3(normal.get(i, 0), normal.get(i, 1), normal.get(i, 2));
            const float length = glm::length(n);
            // A normal of nearly zero length has no direction and would divide by about zero, so
            // it points up instead.
            v.normal = length > 1e-8f ? n / length : Vec3(0, 1, 0);
        }
        // Colours are optional; without them the vertices keep the default colour of ModelVertex.
        if (const int c = attribute("COLOR_0"); c >= 0) {
            Reader color = reader(m, c, file, "COLOR_0",
                                  {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                  {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4});
            if (color.count != position.count) failModel(file, "COLOR_0 and POSITION differ in length");
            // A VEC3 colour has no fourth component to read, so that byte is set to 0.
            for (size_t i = 0; i < color.count; ++i)
                for (size_t k = 0; k < 4; ++k)
                    out.vertices[base + i].color[k] = k < color.components ? toByte(color.get(i, k)) : 0;
        }
        if (skinned) {
            const int ji = attribute("JOINTS_0"), wi = attribute("WEIGHTS_0");
            if (ji < 0 || wi < 0) failModel(file, "a skinned primitive has no JOINTS_0 or no WEIGHTS_0");
            Reader joints = reader(m, ji, file, "JOINTS_0", {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                   {TINYGLTF_TYPE_VEC4});
            Reader weights = reader(m, wi, file, "WEIGHTS_0",
                                    {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                    {TINYGLTF_TYPE_VEC4});
            if (joints.count != position.count || weights.count != position.count) failModel(file, "JOINTS_0 or WEIGHTS_0 and POSITION differ in length");
            for (size_t i = 0; i < joints.count; ++i) {
                ModelVertex& v = out.vertices[base + i];
                double w[4], sum = 0;
                // Negative weights count as 0, and the sum lets weights that do not add up to 1 be
                // scaled below.
                for (size_t k = 0; k < 4; ++k) sum += w[k] = std::max(0.0, weights.get(i, k));
                // Also keeps the division by `sum` from dividing by zero.
                if (sum <= 0) failModel(file, "a vertex has no weight");
                int given = 0;
                for (size_t k = 0; k < 4; ++k) {
                    const double joint = joints.get(i, k);
                    // Only slots with weight have their joint checked; an unused slot may hold any
                    // number and is stored as joint 0.
                    if (w[k] > 0 && joint >= static_cast<double>(out.joints.size())) failModel(file, "a vertex names a joint the skin does not have");
                    v.joints[k] = w[k] > 0 ? static_cast<uint8_t>(joint) : 0;
                    v.weights[k] = static_cast<uint8_t>(std::lround(w[k] / sum * 255.0));
                    given += v.weights[k];
                }
                // Rounding can miss 255, so the first weight absorbs the difference: 0.5 and 0.5
                // round to 128 each, 256 in all, and the first becomes 127. The sort has to follow
                // this step, since here the second weight is now the heavier.
                v.weights[0] = static_cast<uint8_t>(std::clamp(v.weights[0] + 255 - given, 0, 255));  // sums to 255
                // Heaviest first: the renderer skips a vertex's other joints when its second weighs nothing.
                for (int a = 0; a < 4; ++a)
                    for (int b = a + 1; b < 4; ++b)
                        if (v.weights[b] > v.weights[a]) {
                            // Weight and joint move together, otherwise a weight would pull the
                            // vertex towards another slot's joint.
                            std::swap(v.weights[a], v.weights[b]);
                            std::swap(v.joints[a], v.joints[b]);
                        }
            }
        }
        if (prim.indices >= 0) {
            Reader idx = reader(m, prim.indices, file, "the indices",
                                {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                                {TINYGLTF_TYPE_SCALAR});
            if (idx.count % 3 != 0) failModel(file, "the indices are not whole triangles");
            for (size_t i = 0; i < idx.count; ++i) {
                const double k = idx.get(i, 0);
                if (k >= static_cast<double>(position.count)) failModel(file, "an index names a vertex past the end");
                // File indexes count from the primitive's own first vertex: with `base` 100, index
                // 2 becomes 102. The check above uses this primitive's count, so an index cannot
                // reach into a later one.
                out.indices.push_back(static_cast<uint32_t>(base + static_cast<size_t>(k)));
            }
        } else {
            // Without indices, each three consecutive vertices form a triangle.
            if (position.count % 3 != 0) failModel(file, "the vertices are not whole triangles");
            for (size_t i = 0; i < position.count; ++i) out.indices.push_back(static_cast<uint32_t>(base + i));
        }
    }
    if (out.indices.empty()) failModel(file, "holds no triangles");
    // There is at least one vertex, since every index was checked to name one. Starting from a
    // real vertex, not from zero, keeps the origin out of the bounds of a model that lies away
    // from it.
    out.lo = out.hi = out.vertices[0].position;
    for (const ModelVertex& v : out.vertices) {
        out.lo = glm::min(out.lo, v.position);
        out.hi = glm::max(out.hi, v.position);
    }
    return out;
}

// The path doubles as the name in errors, both for a failed read and for bad contents.
ModelData loadModel(std::string_view assetsDir, std::string_view name) {
    const std::string path = std::string(assetsDir) + "/models/" + std::string(name) + ".glb";
    std::string bytes, error;
    if (!readFileLimited(path, file_limits::kModel, bytes, error)) failModel(path, error);
    return parseModel(bytes, path);
}

// Returns a description of the first joint that does not fit, or an empty string when all do.
// Parts that no joint names are not reported, and a model without joints always matches.
std::string jointMismatch(const ModelData& model, const std::vector<PartRest>& parts, float tolerance) {
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const PartRest* part = nullptr;
        // Runs through the whole list, so if two parts share a name, the later one is used.
        for (const PartRest& p : parts)
            if (p.name == model.joints[j]) part = &p;
        if (!part) return "the joint \"" + model.joints[j] + "\" is no part of the fighter";
        const float off = glm::distance(part->origin, model.jointOrigins[j]);
        // `tolerance` is in the same unit as the origins. The message multiplies by 100 and
        // rounds, so a distance of 0.034 is reported as 3 cm.
        if (off > tolerance)
            return "the joint \"" + model.joints[j] + "\" rests " + std::to_string(static_cast<int>(std::lround(off * 100))) +
                   " cm from its part";
    }
    return "";
}

}  // namespace engine
