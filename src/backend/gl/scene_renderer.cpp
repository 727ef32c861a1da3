#include "backend/gl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gl/gl_util.h"
#include "backend/gl/scene_shaders.h"
#include "platform/systems/animation.h"
#include "platform/base/log.h"

namespace sdl {

using engine::Vec3;

namespace {

// The sun: from above, behind the camera's usual place and to its left.
const Vec3 kLightDir = glm::normalize(Vec3(0.35f, -0.9f, 0.6f));
constexpr int kShadowSize = 1024;
// The shadow map covers the camera's view out to this distance.
constexpr float kShadowDistance = 11;
constexpr float kFogDensity = 0.018f;
constexpr int kSlotFloats = 16;
constexpr int kParticleFloats = 9;  // position, uv, rgba

glm::mat4 localMatrix(Vec3 position, engine::Quat rotation, Vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

Vec3 toLinear(engine::Color c) { return Vec3(c.r * c.r, c.g * c.g, c.b * c.b); }  // gamma 2, as the shaders

GLint location(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// How far the meshes under `hand` reach along its +z (a blade's tip), leaving out `skip`;
// `modelOf` gives a mesh's model (nullptr for a primitive).
template <class ModelOf>
float reachAlongZ(const engine::GameObject& o, const engine::GameObject* skip, float z, ModelOf&& modelOf) {
    float reach = 0;
    for (const auto& c : o.components())
        if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(c.get()); mesh && mesh->enabled) {
            if (const engine::ModelData* model = modelOf(*mesh)) reach = std::max(reach, z + mesh->offset.z + model->hi.z);
            else reach = std::max(reach, z + mesh->offset.z + std::fabs(mesh->size.z) * 0.5f);
        }
    for (const engine::GameObject* child : o.children())
        if (child != skip && child->activeSelf() && !child->destroyed())
            reach = std::max(reach, reachAlongZ(*child, skip, z + child->localPosition.z, modelOf));
    return reach;
}

// The lit variant's bits a mesh's vertices need: skinning where one rides on more than one slot,
// the highlight where one is metal (as the shader reads it: above 0.01).
int litBitsOf(const BatchMesh& mesh, int skinned, int metal) {
    int bits = 0;
    for (const BatchVertex& v : mesh.vertices) {
        if (v.weights[1] > 0) bits |= skinned;
        if (v.color[3] / 255.0f > 0.01f) bits |= metal;
    }
    return bits;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    auto drop = [](GLuint& vao, GLuint& vbo, GLuint& ibo) {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    };
    for (auto& [key, b] : batches_) drop(b.vao, b.vbo, b.ibo);
    for (auto& [key, m] : transparentMeshes_) drop(m.vao, m.vbo, m.ibo);
    GLuint none = 0;
    drop(particleVao_, particleVbo_, none);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (slotBuffer_) glDeleteBuffers(1, &slotBuffer_);
    if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    for (const LitProgram& lit : lit_)
        if (lit.program) glDeleteProgram(lit.program);
    for (GLuint p : {depthProgram_, particleProgram_, skyProgram_})
        if (p) glDeleteProgram(p);
}

bool SceneRenderer::init(std::string& error) {
    for (int bits = 0; bits < kLitVariants; ++bits) {
        const bool vertexLit = (bits & kVertexLit) != 0;
        if (vertexLit && (bits & (kSkinned | kMetal))) continue;  // matte and rigid only
        std::string defines;
        if (bits & kSkinned) defines += "#define SD_SKINNED\n";
        if (bits & kMetal) defines += "#define SD_METAL\n";
        if (bits & kGraded) defines += "#define SD_GRADED\n";
        if (bits & kUnshadowed) defines += "#define SD_UNSHADOWED\n";
        if (vertexLit) defines += "#define SD_VERTEX_LIT\n";
        LitProgram& lit = lit_[static_cast<size_t>(bits)];
        lit.program = buildProgram((defines + shaders::kSceneVertex).c_str(),
                                   (defines + (vertexLit ? shaders::kVertexLitFragment : shaders::kSceneFragment)).c_str(), error);
        if (!lit.program) return false;
        const GLuint p = lit.program;
        lit.viewProj = location(p, "uViewProj");
        lit.eye = location(p, "uEye");
        lit.lightDir = location(p, "uLightDir");
        lit.shadowFromWorld = location(p, "uShadowFromWorld");
        lit.shadow = location(p, "uShadow");
        lit.fogColor = location(p, "uFogColor");
        lit.fogDensity = location(p, "uFogDensity");
        lit.alpha = location(p, "uAlpha");
        lit.grade = location(p, "uGrade");
        lit.gradeOrigin = location(p, "uGradeOrigin");
    }
    depthProgram_ = buildProgram(shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (!depthProgram_) return false;
    particleProgram_ = buildProgram(shaders::kParticleVertex, shaders::kParticleFragment, error);
    if (!particleProgram_) return false;
    skyProgram_ = buildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) return false;
    uDepthViewProj_ = location(depthProgram_, "uViewProj");
    std::vector<GLuint> slotted{depthProgram_};
    for (const LitProgram& lit : lit_)
        if (lit.program) slotted.push_back(lit.program);
    for (GLuint program : slotted) {
        GLuint block = glGetUniformBlockIndex(program, "Slots");
        if (block == GL_INVALID_INDEX) {
            error = "the shaders have no Slots block";
            return false;
        }
        glUniformBlockBinding(program, block, 0);
    }
    uParticleViewProj_ = location(particleProgram_, "uViewProj");
    uParticleGrade_ = location(particleProgram_, "uGrade");
    uParticleGradeOrigin_ = location(particleProgram_, "uGradeOrigin");
    uSkyColor_ = location(skyProgram_, "uColor");
    uSkyGrade_ = location(skyProgram_, "uGrade");
    uSkyGradeOrigin_ = location(skyProgram_, "uGradeOrigin");
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    samples_ = std::max(samples, 1);

    glGenBuffers(1, &slotBuffer_);
    GLint align = 16;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    slotAlign_ = std::max(1, (align + kSlotFloats * 4 - 1) / (kSlotFloats * 4));

    // The shadow map: depth with hardware comparison; linear filtering blends four comparisons.
    glGenTextures(1, &shadowDepth_);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!shadowOk) {
        error = "the shadow map's framebuffer is incomplete";
        return false;
    }

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const GLsizei stride = kParticleFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glGenVertexArrays(1, &emptyVao_);
    glBindVertexArray(0);
    return true;
}

engine::Camera* SceneRenderer::activeCamera(engine::World& world, std::vector<engine::Camera*>& scratch) {
    scratch.clear();
    world.findAll<engine::Camera>(scratch);
    for (engine::Camera* c : scratch)
        if (c->enabled && !c->gameObject().destroyed()) return c;
    return nullptr;
}

namespace {
// Where a slot's transform puts its origin (the model matrix's translation column).
Vec3 slotOrigin(const std::vector<float>& slots, int slot) {
    const float* d = slots.data() + static_cast<size_t>(slot) * kSlotFloats;
    return {d[3], d[7], d[11]};
}
}  // namespace

int SceneRenderer::addSlot(const glm::mat4& model, const engine::Color& emission) {
    const int slot = slotCount_++;
    const size_t need = static_cast<size_t>(slotCount_) * kSlotFloats;
    if (slotData_.size() < need) slotData_.resize(std::max(need, slotData_.size() * 2));
    float* d = slotData_.data() + static_cast<size_t>(slot) * kSlotFloats;
    // Rows of the model matrix, then the emission.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) d[r * 4 + c] = model[c][r];
    Vec3 e = toLinear(emission);
    d[12] = e.x, d[13] = e.y, d[14] = e.z, d[15] = 0;
    return slot;
}

int SceneRenderer::alignedSlot() {
    while (slotCount_ % slotAlign_ != 0) addSlot(glm::mat4(1.0f), {0, 0, 0, 0});
    return slotCount_;
}

void SceneRenderer::bindSlots(int firstSlot) {
    // The block always sees kMaxBatchSlots slots: the buffer is padded so the range fits.
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, slotBuffer_, static_cast<GLintptr>(firstSlot) * kSlotFloats * 4,
                      static_cast<GLsizeiptr>(kMaxBatchSlots) * kSlotFloats * 4);
}

void SceneRenderer::collect(const engine::GameObject& o, const glm::mat4& parent, const glm::mat4& rest, int bone) {
    if (!o.activeSelf() || o.destroyed()) return;
    Vec3 position = o.localPosition;
    engine::Quat rotation = o.localRotation;
    // The nearest enclosing animator that keys a part of this name poses it.
    for (size_t i = poses_.size(); i-- > 0;) {
        if (*poses_[i].part == o.name()) {
            rotation = rotation * poses_[i].rotation;
            position += poses_[i].offset;
            break;
        }
    }
    glm::mat4 m = parent * localMatrix(position, rotation, o.localScale);
    glm::mat4 r = rest * localMatrix(o.localPosition, o.localRotation, o.localScale);
    const size_t poseScope = poses_.size(), bodyScope = openBodies_.size();

    // A bone of the innermost body being gathered: its slot follows the posed part.
    if (!openBodies_.empty()) {
        PendingBody& body = bodyPool_[openBodies_.back()];
        for (size_t i = 0; i < body.bones.size(); ++i) {
            if (body.found[i] || body.bones[i].name != o.name()) continue;
            body.found[i] = true;
            body.bones[i].parent = bone;
            body.bones[i].rest = r;
            float* d = slotData_.data() + static_cast<size_t>(body.bones[i].slot) * kSlotFloats;
            glm::mat4 skin = m * glm::inverse(r);
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < 4; ++c) d[row * 4 + c] = skin[c][row];
            bone = static_cast<int>(i);
            break;
        }
    }

    // A tree too big for one batch continues in the next one, between objects outside bodies.
    if (openBodies_.empty()) {
        int wanted = 0;
        for (const auto& c : o.components())
            if (c->enabled) {
                if (dynamic_cast<const engine::MeshRenderer*>(c.get())) ++wanted;
                else if (dynamic_cast<const engine::SkinnedBody*>(c.get())) wanted += kMaxBatchSlots / 2;  // its bones and pieces
            }
        if (slotCount_ - chunkBase_ + wanted > kMaxBatchSlots) {
            finishChunk();
            ++chunk_;
            chunkBase_ = alignedSlot();
        }
    }
    for (const auto& c : o.components()) {
        if (!c->enabled) continue;
        const engine::Component* comp = c.get();
        if (auto* mesh = dynamic_cast<const engine::MeshRenderer*>(comp)) {
            if (!mesh->model.empty() && !modelNamed(mesh->model)) continue;
            int slot = addSlot(glm::translate(m, mesh->offset), mesh->emission);
            ++meshes_;
            if (mesh->color.a < 0.999f && mesh->model.empty()) transparent_.push_back({mesh, slot, 0});
            else pendingMeshes_.push_back({mesh, slot});
        } else if (auto* animator = dynamic_cast<const engine::Animator*>(comp)) {
            if (const engine::AnimationStateData* state = poseSource(*animator)) samplePoses(*state, animator->stateTime(), poses_);
        } else if (auto* body = dynamic_cast<const engine::SkinnedBody*>(comp)) {
            // Its bones: one slot each, resting on the body's own place until the part is found.
            if (bodyPoolUsed_ == bodyPool_.size()) bodyPool_.emplace_back();
            const size_t index = bodyPoolUsed_++;
            PendingBody& pb = bodyPool_[index];
            pb.body = body;
            pb.model = body->model.empty() ? nullptr : modelNamed(body->model);
            size_t bones = 0;
            auto addBone = [&](const std::string& name) {
                for (size_t b = 0; b < bones; ++b)
                    if (pb.bones[b].name == name) return;
                if (pb.bones.size() <= bones) pb.bones.emplace_back();
                BodyBone& b = pb.bones[bones++];
                b.name = name;  // reuses the string's storage
                b.parent = -1;
                b.rest = glm::mat4(1.0f);
                b.slot = static_cast<uint16_t>(addSlot(m, {0, 0, 0, 0}));
            };
            for (const engine::BodyShape& s : body->shapes) addBone(s.bone);
            if (pb.model)
                for (const std::string& joint : pb.model->joints) addBone(joint);
            pb.bones.resize(bones);
            pb.found.assign(bones, false);
            openBodies_.push_back(index);
            bone = -1;
            r = glm::mat4(1.0f);
        } else if (auto* trail = dynamic_cast<const engine::TrailRenderer*>(comp)) {
            trailPlaces_.push_back({const_cast<engine::TrailRenderer*>(trail), m});
        }
    }
    for (const engine::GameObject* child : o.children()) collect(*child, m, r, bone);
    poses_.resize(poseScope);
    // Bodies entered here are complete: hand them to the root's batch.
    while (openBodies_.size() > bodyScope) {
        const PendingBody& body = bodyPool_[openBodies_.back()];
        current_.push_back({body.body, -1, Vec3(static_cast<float>(body.body->shapes.size())), {}, body.body->blendRadius, 0, true, true, body.model});
        for (const BodyBone& b : body.bones) currentRests_.push_back(b.rest);
        rootBodies_.push_back(openBodies_.back());
        openBodies_.pop_back();
    }
}

void SceneRenderer::upload(GLuint& vao, GLuint& vbo, GLuint& ibo, const BatchMesh& mesh) {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(BatchVertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(BatchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_SHORT, stride, reinterpret_cast<void*>(offsetof(BatchVertex, slots)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, weights)));
    glBindVertexArray(0);
}

void SceneRenderer::bake(Batch& batch) {
    // Casters first, so the shadow pass draws a prefix of the same indices, and the receivers of
    // shadows together in the middle, so the scene draws each kind in one run. Within each part the
    // smaller pieces come first: the big ones (floors, hills, a ring under the fighters) are
    // usually under or behind them, and the depth test then rejects their hidden pixels before
    // they are shaded instead of the small piece painting over a shaded floor.
    scratch_.clear();
    bakeOrder_ = pendingMeshes_;
    auto largestFace = [](const engine::MeshRenderer& m) {
        const Vec3 s = glm::abs(m.size);
        return std::max({s.x * s.y, s.y * s.z, s.x * s.z});
    };
    std::stable_sort(bakeOrder_.begin(), bakeOrder_.end(),
                     [&](const PendingMesh& a, const PendingMesh& b) { return largestFace(*a.mesh) < largestFace(*b.mesh); });
    const int base = batch.slotBase;
    auto indexCount = [&] { return static_cast<GLsizei>(scratch_.indices.size()); };
    // Casters that receive no shadow, casters that do, the other receivers, the rest.
    constexpr struct {
        bool casters, receivers;
    } kParts[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    GLsizei partEnd[4] = {};
    for (int part = 0; part < 4; ++part) {
        const bool casters = kParts[part].casters, receivers = kParts[part].receivers;
        for (const PendingMesh& pm : bakeOrder_)
            if (pm.mesh->castShadows == casters && pm.mesh->receiveShadows == receivers && pm.slot - base < kMaxBatchSlots) {
                const auto slot = static_cast<uint16_t>(pm.slot - base);
                if (pm.mesh->model.empty()) appendPrimitive(scratch_, *pm.mesh, slot);
                else if (const engine::ModelData* model = modelNamed(pm.mesh->model)) appendModel(scratch_, *model, pm.mesh->color, slot);
            }
        if (casters && receivers)  // bodies cast and receive shadows
            for (size_t index : rootBodies_) {
                PendingBody& body = bodyPool_[index];
                for (BodyBone& b : body.bones) b.slot = static_cast<uint16_t>(b.slot - base);
                int skipped = appendBody(scratch_, *body.body, body.bones);
                if (body.model) appendBodyModel(body);
                for (BodyBone& b : body.bones) b.slot = static_cast<uint16_t>(b.slot + base);
                if (skipped > 0)
                    engine::logError(body.body->gameObject().path() + ": " + std::to_string(skipped) +
                                     " body shapes name no bone of the body, or have fewer than two profile points");
            }
        partEnd[part] = indexCount();
    }
    batch.casterIndices = partEnd[1];
    batch.allIndices = partEnd[3];
    batch.ranges = {IndexRange{0, partEnd[0], false}, IndexRange{partEnd[0], partEnd[2] - partEnd[0], true},
                    IndexRange{partEnd[2], partEnd[3] - partEnd[2], false}};
    // Each slot's box round the vertices riding on it (a skinned vertex rides on all of its
    // slots, and lies within the hull of their posed boxes), and which slots the casters and the
    // receivers use.
    batch.slotBoxes.assign(kMaxBatchSlots, SlotBox{});
    for (const BatchVertex& v : scratch_.vertices)
        for (int k = 0; k < 4; ++k)
            if (k == 0 || v.weights[k] > 0) {
                SlotBox& b = batch.slotBoxes[v.slots[k]];
                const Vec3 p(v.position[0], v.position[1], v.position[2]);
                b.lo = glm::min(b.lo, p);
                b.hi = glm::max(b.hi, p);
            }
    auto slotsOf = [&](GLsizei first, GLsizei end, std::vector<uint16_t>& out) {
        std::vector<bool> used(kMaxBatchSlots, false);
        for (GLsizei i = first; i < end; ++i) {
            const BatchVertex& v = scratch_.vertices[scratch_.indices[static_cast<size_t>(i)]];
            for (int k = 0; k < 4; ++k)
                if (k == 0 || v.weights[k] > 0) used[v.slots[k]] = true;
        }
        out.clear();
        for (size_t s = 0; s < used.size(); ++s)
            if (used[s]) out.push_back(static_cast<uint16_t>(s));
    };
    slotsOf(0, batch.casterIndices, batch.casterSlots);
    slotsOf(partEnd[0], partEnd[2], batch.receiverSlots);
    batch.litBits = litBitsOf(scratch_, kSkinned, kMetal);
    upload(batch.vao, batch.vbo, batch.ibo, scratch_);
}

const engine::ModelData* SceneRenderer::modelNamed(const std::string& name) {
    auto it = models_.find(name);
    if (it == models_.end()) {
        std::unique_ptr<engine::ModelData> model;
        try {
            model = std::make_unique<engine::ModelData>(engine::loadModel(assetsDir_, name));
        } catch (const engine::LoadError& e) {
            engine::logError(e.what());
        }
        it = models_.emplace(name, std::move(model)).first;
    }
    return it->second.get();
}

bool SceneRenderer::appendBodyModel(const PendingBody& body) {
    // The joints ride on the bones of their names, which must rest where the model's joints do.
    const engine::ModelData& model = *body.model;
    partRests_.resize(body.bones.size());
    for (size_t b = 0; b < body.bones.size(); ++b) {
        partRests_[b].name = body.found[b] ? body.bones[b].name : std::string();
        partRests_[b].origin = Vec3(body.bones[b].rest[3]);
    }
    const std::string mismatch = engine::jointMismatch(model, partRests_);
    if (!mismatch.empty()) {
        engine::logError(body.body->gameObject().path() + ": the model \"" + body.body->model + "\" does not fit the parts: " + mismatch);
        return false;
    }
    jointSlots_.assign(model.joints.size(), 0);
    for (size_t j = 0; j < model.joints.size(); ++j)
        for (const BodyBone& b : body.bones)
            if (b.name == model.joints[j]) jointSlots_[j] = b.slot;
    appendSkinnedModel(scratch_, model, jointSlots_);
    return true;
}

void SceneRenderer::finishChunk() {
    for (const PendingMesh& pm : pendingMeshes_) {
        const engine::MeshRenderer& m = *pm.mesh;
        current_.push_back({&m, static_cast<int>(m.primitive), m.size, m.color, m.metallic, m.bevel, m.castShadows, m.receiveShadows,
                            m.model.empty() ? nullptr : modelNamed(m.model)});
    }
    if (!current_.empty()) {
        Batch& batch = batches_[{chunkRoot_, chunk_}];
        batch.lastFrame = frame_;
        const bool changed = batch.baked != current_ || batch.bakedRests != currentRests_;
        batch.slotBase = chunkBase_;
        batch.slotEnd = slotCount_;
        if (changed) {
            ++rebakes_;
            bake(batch);
            batch.baked = current_;
            batch.bakedRests = currentRests_;
        }
        drawn_.push_back(&batch);
    }
    current_.clear();
    currentRests_.clear();
    pendingMeshes_.clear();
    rootBodies_.clear();
}

const SceneRenderer::GpuMesh& SceneRenderer::transparentMesh(const engine::MeshRenderer& mesh) {
    uint32_t rgb = static_cast<uint32_t>(mesh.color.r * 255) << 16 | static_cast<uint32_t>(mesh.color.g * 255) << 8 |
                   static_cast<uint32_t>(mesh.color.b * 255);
    auto key = std::make_tuple(static_cast<int>(mesh.primitive), mesh.size.x, mesh.size.y, mesh.size.z, rgb, mesh.metallic + 10 * mesh.bevel);
    auto it = transparentMeshes_.find(key);
    if (it != transparentMeshes_.end()) return it->second;
    scratch_.clear();
    appendPrimitive(scratch_, mesh, 0);
    GpuMesh g;
    upload(g.vao, g.vbo, g.ibo, scratch_);
    g.indexCount = static_cast<GLsizei>(scratch_.indices.size());
    g.litBits = litBitsOf(scratch_, kSkinned, kMetal);
    return transparentMeshes_.emplace(key, g).first->second;
}

void SceneRenderer::addSlotBox(int slot, const SlotBox& local, const glm::mat4& space, Vec3& lo, Vec3& hi) const {
    if (local.lo.x > local.hi.x) return;
    const float* d = slotData_.data() + static_cast<size_t>(slot) * kSlotFloats;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p(corner & 1 ? local.hi.x : local.lo.x, corner & 2 ? local.hi.y : local.lo.y, corner & 4 ? local.hi.z : local.lo.z, 1);
        const glm::vec4 world(d[0] * p.x + d[1] * p.y + d[2] * p.z + d[3], d[4] * p.x + d[5] * p.y + d[6] * p.z + d[7],
                              d[8] * p.x + d[9] * p.y + d[10] * p.z + d[11], 1);
        const Vec3 q(space * world);
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
}

void SceneRenderer::drawReceivers(const Batch& batch, const IndexRange& range, const Viewport& area) {
    auto drawWith = [&](bool shadowed) {
        useLit(litVariant(batch.litBits, shadowed));
        drawOpaque(range);
    };
    // A skinned body's vertices would be shaded once per part of the screen: it keeps the lookup.
    if (batch.litBits & kSkinned) return drawWith(true);
    // The receivers' points a shadow may reach: within the casters' outline seen from the light,
    // and farther along the light than the casters' nearest point. Elsewhere the shadow map holds
    // nothing, and the lookup would find the point lit.
    Vec3 lo(1e30f), hi(-1e30f), worldLo(1e30f), worldHi(-1e30f);
    for (uint16_t s : batch.receiverSlots) {
        addSlotBox(batch.slotBase + s, batch.slotBoxes[s], reach_.lightView, lo, hi);
        addSlotBox(batch.slotBase + s, batch.slotBoxes[s], glm::mat4(1.0f), worldLo, worldHi);
    }
    lo = glm::max(lo, reach_.lo);
    hi = Vec3(std::min(hi.x, reach_.hi.x), std::min(hi.y, reach_.hi.y), hi.z);
    if (!reach_.any || lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return drawWith(false);
    // On the screen: the part of that box (in the light's view) inside the receivers' box in the
    // world, whose corners lie on the edges of one box where they cross the other.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool behind = false;
    auto addPoint = [&](const Vec3& world) {
        const glm::vec4 clip = reach_.viewProj * glm::vec4(world, 1);
        if (clip.w <= 1e-4f) {
            behind = true;
            return;
        }
        const float x = static_cast<float>(area.x) + (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(area.width);
        const float y = static_cast<float>(area.y) + (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(area.height);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    // Clips each edge of the box [blo, bhi] (in the space `toWorld` maps from) to the box [clo, chi]
    // (in the space `toClip` maps the world into), and adds what is left of it.
    auto clipEdges = [&](const Vec3& blo, const Vec3& bhi, const glm::mat4& toWorld, const Vec3& clo, const Vec3& chi,
                         const glm::mat4& toClip) {
        for (int axis = 0; axis < 3; ++axis)
            for (int other = 0; other < 4; ++other) {
                Vec3 a = blo, b;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                a[u] = other & 1 ? bhi[u] : blo[u];
                a[v] = other & 2 ? bhi[v] : blo[v];
                b = a;
                a[axis] = blo[axis];
                b[axis] = bhi[axis];
                const Vec3 wa(toWorld * glm::vec4(a, 1)), wb(toWorld * glm::vec4(b, 1));
                const Vec3 ca(toClip * glm::vec4(wa, 1)), cb(toClip * glm::vec4(wb, 1));
                float t0 = 0, t1 = 1;
                for (int k = 0; k < 3 && t0 <= t1; ++k) {
                    const float d = cb[k] - ca[k];
                    if (std::fabs(d) < 1e-9f) {
                        if (ca[k] < clo[k] || ca[k] > chi[k]) t0 = 2;
                        continue;
                    }
                    float ta = (clo[k] - ca[k]) / d, tb = (chi[k] - ca[k]) / d;
                    if (ta > tb) std::swap(ta, tb);
                    t0 = std::max(t0, ta), t1 = std::min(t1, tb);
                }
                if (t0 > t1) continue;
                addPoint(wa + (wb - wa) * t0);
                addPoint(wa + (wb - wa) * t1);
            }
    };
    const glm::mat4 identity(1.0f);
    clipEdges(lo, hi, reach_.worldFromLight, worldLo, worldHi, identity);
    clipEdges(worldLo, worldHi, identity, lo, hi, reach_.lightView);
    if (behind) return drawWith(true);  // reaches behind the eye: the whole view
    if (x0 > x1) return drawWith(false);  // the boxes do not meet
    const int left = area.x, bottom = area.y, right = area.x + area.width, top = area.y + area.height;
    const int rx0 = std::clamp(static_cast<int>(std::floor(x0)) - 1, left, right), rx1 = std::clamp(static_cast<int>(std::ceil(x1)) + 1, left, right);
    const int ry0 = std::clamp(static_cast<int>(std::floor(y0)) - 1, bottom, top), ry1 = std::clamp(static_cast<int>(std::ceil(y1)) + 1, bottom, top);
    if (rx0 >= rx1 || ry0 >= ry1) return drawWith(false);
    if (rx0 == left && ry0 == bottom && rx1 == right && ry1 == top) return drawWith(true);
    glScissor(rx0, ry0, rx1 - rx0, ry1 - ry0);
    drawWith(true);
    // The rest of the view: the strips below and above the rectangle, and beside it.
    const int strips[4][4] = {{left, bottom, right, ry0}, {left, ry1, right, top}, {left, ry0, rx0, ry1}, {rx1, ry0, right, ry1}};
    for (const auto& s : strips) {
        if (s[2] <= s[0] || s[3] <= s[1]) continue;
        glScissor(s[0], s[1], s[2] - s[0], s[3] - s[1]);
        drawWith(false);
    }
    glScissor(area.x, area.y, area.width, area.height);
}

void SceneRenderer::drawOpaque(const IndexRange& range) {
    // A software rasteriser bins a whole submission before its threads rasterise any of it:
    // handing over what was drawn so far lets them shade it while this thread shades and bins
    // the next draw's vertices. (On a GPU a flush only hands over the commands.)
    if (opaqueDraws_++ > 0) glFlush();
    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * sizeof(uint32_t)));
    countDraw(range.count);
}

void SceneRenderer::countDraw(GLsizei indices) {
    ++drawCalls_;
    triangles_ += indices / 3;
}

void SceneRenderer::draw(engine::World& world, const Viewport& viewport, FrameStats& stats, GLuint framebuffer) {
    drawCalls_ = 0;
    triangles_ = 0;
    meshes_ = 0;
    rebakes_ = 0;
    ++frame_;
    if (assetsDir_ != world.assetsDir()) {  // models come from the world's assets
        assetsDir_ = world.assetsDir();
        models_.clear();
    }
    const int width = std::max(viewport.width, 1), height = std::max(viewport.height, 1);
    const Viewport area{viewport.x, viewport.y, width, height};
    const glm::vec2 origin{static_cast<float>(area.x), static_cast<float>(area.y)};
    engine::Camera* camera = activeCamera(world, cameras_);
    engine::Color bg = camera ? camera->backgroundColor : engine::Color{0.08f, 0.08f, 0.1f, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    area.apply();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!camera) return;
    const float saturation = std::clamp(camera->gradeSaturation, 0.0f, 2.0f), vignette = std::clamp(camera->gradeVignette, 0.0f, 1.0f);
    const bool graded = saturation != 1.0f || vignette != 0.0f;

    float aspect = static_cast<float>(width) / static_cast<float>(height);
    const engine::GameObject& eye = camera->gameObject();
    glm::mat4 view = glm::inverse(localMatrix(eye.position(), eye.rotation(), Vec3(1)));
    float nearClip = std::max(camera->nearClip, 1e-4f), farClip = std::max(camera->farClip, nearClip * 2);
    glm::mat4 projection;
    if (camera->orthographic) {
        float h = camera->orthographicSize;
        projection = glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
    } else {
        projection = glm::perspectiveLH_NO(glm::radians(camera->fieldOfView), aspect, nearClip, farClip);
    }
    glm::mat4 viewProj = projection * view;
    const Vec3 eyePos = eye.position();

    // Gather: one batch per root, every mesh renderer and bone a slot.
    slotCount_ = 0;
    drawn_.clear();
    transparent_.clear();
    trailPlaces_.clear();
    poses_.clear();
    openBodies_.clear();
    bodyPoolUsed_ = 0;
    for (const engine::GameObject* root : world.roots()) {
        chunkRoot_ = root;
        chunk_ = 0;
        chunkBase_ = alignedSlot();
        collect(*root, glm::mat4(1.0f), glm::mat4(1.0f), -1);
        finishChunk();
    }
    // See-through meshes are drawn one by one: each gets a copy of its slot where a binding may start.
    for (Transparent& t : transparent_) {
        const int from = t.slot;
        t.slot = alignedSlot();
        addSlot(glm::mat4(1.0f), {0, 0, 0, 0});
        std::copy_n(slotData_.data() + static_cast<size_t>(from) * kSlotFloats, kSlotFloats,
                    slotData_.data() + static_cast<size_t>(t.slot) * kSlotFloats);
    }
    // Opaque batches go front to back, so the depth test rejects hidden fragments before they
    // are shaded (a software rasteriser pays for every shaded one). The key is how far a batch's
    // slots reach from the eye: compact fighters come before the arena around them.
    for (Batch* batch : drawn_) {
        Vec3 sum(0);
        for (int s = batch->slotBase; s < batch->slotEnd; ++s) sum += slotOrigin(slotData_, s);
        const Vec3 centre = sum / static_cast<float>(std::max(batch->slotEnd - batch->slotBase, 1));
        float radius = 0;
        for (int s = batch->slotBase; s < batch->slotEnd; ++s) radius = std::max(radius, glm::distance(slotOrigin(slotData_, s), centre));
        batch->reach = glm::distance(centre, eyePos) + radius;
    }
    std::sort(drawn_.begin(), drawn_.end(), [](const Batch* a, const Batch* b) {
        return a->reach != b->reach ? a->reach < b->reach : a->slotBase < b->slotBase;
    });
    // Batches of roots gone for a while give their buffers back.
    for (auto it = batches_.begin(); it != batches_.end();) {
        if (frame_ - it->second.lastFrame > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = batches_.erase(it);
        } else {
            ++it;
        }
    }

    // The frame's slots, in one upload, padded so that every batch's binding range fits.
    {
        const size_t bytes = (static_cast<size_t>(slotCount_) + kMaxBatchSlots) * kSlotFloats * sizeof(float);
        if (slotData_.size() * sizeof(float) < bytes) slotData_.resize(bytes / sizeof(float));
        glBindBuffer(GL_UNIFORM_BUFFER, slotBuffer_);
        if (bytes > slotBufferBytes_) {
            slotBufferBytes_ = std::max(bytes, slotBufferBytes_ * 2);
            glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(slotBufferBytes_), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), slotData_.data());
    }

    // The light's view: an orthographic box round the part of the camera's view nearest to it.
    Vec3 centre = eyePos + glm::normalize(Vec3(glm::inverse(view) * glm::vec4(0, 0, 1, 0))) * (kShadowDistance * 0.5f);
    float radius = kShadowDistance * 0.75f;
    if (camera->orthographic) {
        centre = eyePos + glm::normalize(Vec3(glm::inverse(view) * glm::vec4(0, 0, 1, 0))) * 8.0f;
        radius = camera->orthographicSize * std::max(aspect, 1.0f) * 1.2f;
    }
    // Snap the centre to the map's texels so shadow edges hold still as the camera moves.
    glm::mat4 lightView = glm::lookAtLH(Vec3(0), kLightDir, std::fabs(kLightDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
    Vec3 lc = Vec3(lightView * glm::vec4(centre, 1));
    const float texel = 2 * radius / kShadowSize;
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    glm::mat4 lightProj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - 40.0f, lc.z + radius);
    glm::mat4 lightViewProj = lightProj * lightView;
    // The same, scaled and moved from -1..1 to the shadow map's 0..1 (place and depth).
    const glm::mat4 shadowFromWorld = glm::translate(glm::mat4(1.0f), Vec3(0.5f)) * glm::scale(glm::mat4(1.0f), Vec3(0.5f)) * lightViewProj;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Meshes are wound counter-clockwise about their outward normals; with +z into the screen
    // that shows as clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);

    // Shadow pass: depth from the light, casters only.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glDisable(GL_SCISSOR_TEST);  // the whole map
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(uDepthViewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    for (const Batch* batch : drawn_) {
        if (batch->casterIndices == 0) continue;
        bindSlots(batch->slotBase);
        glBindVertexArray(batch->vao);
        glDrawElements(GL_TRIANGLES, batch->casterIndices, GL_UNSIGNED_INT, nullptr);
        countDraw(batch->casterIndices);
    }
    for (const Transparent& t : transparent_) {
        if (!t.mesh->castShadows) continue;
        const GpuMesh& g = transparentMesh(*t.mesh);
        bindSlots(t.slot);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        countDraw(g.indexCount);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Main pass, into the window's (multisampled) framebuffer or the scaled scene's. A graded
    // picture first gets its sky drawn, so the grade reaches it too.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    area.apply();
    if (graded) {
        glDisable(GL_DEPTH_TEST);
        glUseProgram(skyProgram_);
        glUniform3f(uSkyColor_, bg.r, bg.g, bg.b);
        glUniform4f(uSkyGrade_, saturation, vignette, static_cast<float>(width), static_cast<float>(height));
        glUniform2f(uSkyGradeOrigin_, origin.x, origin.y);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(3);
        glEnable(GL_DEPTH_TEST);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glActiveTexture(GL_TEXTURE0);
    litFrame_.viewProj = viewProj;
    litFrame_.shadowFromWorld = shadowFromWorld;
    litFrame_.eye = eyePos;
    litFrame_.fogColor = toLinear(bg);
    litFrame_.fogDensity = camera->orthographic ? 0.0f : kFogDensity;
    litFrame_.grade = {saturation, vignette, static_cast<float>(width), static_cast<float>(height)};
    litFrame_.gradeOrigin = origin;
    litFrame_.graded = graded ? kGraded : 0;
    // Where the casters are, seen from the light (their shadows can fall nowhere else), with a
    // margin of the two texels the filtered lookup may blend in.
    reach_.any = false;
    reach_.lo = Vec3(1e30f);
    reach_.hi = Vec3(-1e30f);
    reach_.lightView = lightView;
    reach_.worldFromLight = glm::inverse(lightView);
    reach_.viewProj = viewProj;
    for (const Batch* batch : drawn_)
        for (uint16_t s : batch->casterSlots) addSlotBox(batch->slotBase + s, batch->slotBoxes[s], lightView, reach_.lo, reach_.hi);
    for (const Transparent& t : transparent_)
        if (t.mesh->castShadows) addSlotBox(t.slot, {-glm::abs(t.mesh->size) * 0.5f, glm::abs(t.mesh->size) * 0.5f}, lightView, reach_.lo, reach_.hi);
    reach_.any = reach_.lo.x <= reach_.hi.x;
    reach_.lo -= Vec3(2 * texel, 2 * texel, 0);
    reach_.hi += Vec3(2 * texel, 2 * texel, 0);
    opaqueDraws_ = 0;
    for (const Batch* batch : drawn_) {
        bindSlots(batch->slotBase);
        glBindVertexArray(batch->vao);
        // Pieces no shadow falls on skip the lookup.
        for (const IndexRange& range : batch->ranges) {
            if (range.count == 0) continue;
            if (range.receives) {
                drawReceivers(*batch, range, area);
                continue;
            }
            useLit(litVariant(batch->litBits, false));
            drawOpaque(range);
        }
    }

    // See-through meshes, far to near, lit but not writing depth.
    for (Transparent& t : transparent_) {
        t.distance = glm::distance(slotOrigin(slotData_, t.slot), eyePos);
    }
    std::sort(transparent_.begin(), transparent_.end(), [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Transparent& t : transparent_) {
        const GpuMesh& g = transparentMesh(*t.mesh);
        glUniform1f(useLit(litVariant(g.litBits, t.mesh->receiveShadows)).alpha, t.mesh->color.a);
        bindSlots(t.slot);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        countDraw(g.indexCount);
    }

    glUseProgram(particleProgram_);
    glUniform4f(uParticleGrade_, saturation, vignette, static_cast<float>(width), static_cast<float>(height));
    glUniform2f(uParticleGradeOrigin_, origin.x, origin.y);
    drawParticlesAndTrails(world, viewProj, eyePos);

    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    stats.meshes = meshes_;
    stats.batches = static_cast<int>(drawn_.size());
    stats.rebakes = rebakes_;
    stats.drawCalls += drawCalls_;
    stats.triangles += triangles_;
}

int SceneRenderer::litVariant(int bits, bool receivesShadows) {
    if (!(bits & (kSkinned | kMetal))) bits |= kVertexLit;
    return receivesShadows ? bits : bits | kUnshadowed;
}

SceneRenderer::LitProgram& SceneRenderer::useLit(int bits) {
    LitProgram& lit = lit_[static_cast<size_t>(bits | litFrame_.graded)];
    glUseProgram(lit.program);
    if (lit.setUpFrame == frame_) return lit;
    lit.setUpFrame = frame_;
    const LitFrame& f = litFrame_;
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniformMatrix4fv(lit.shadowFromWorld, 1, GL_FALSE, glm::value_ptr(f.shadowFromWorld));
    glUniform3f(lit.eye, f.eye.x, f.eye.y, f.eye.z);
    glUniform3f(lit.lightDir, kLightDir.x, kLightDir.y, kLightDir.z);
    glUniform1i(lit.shadow, 1);
    glUniform3f(lit.fogColor, f.fogColor.x, f.fogColor.y, f.fogColor.z);
    glUniform1f(lit.fogDensity, f.fogDensity);
    glUniform4f(lit.grade, f.grade.x, f.grade.y, f.grade.z, f.grade.w);
    glUniform2f(lit.gradeOrigin, f.gradeOrigin.x, f.gradeOrigin.y);
    glUniform1f(lit.alpha, 1);
    return lit;
}

void SceneRenderer::drawParticlesAndTrails(engine::World& world, const glm::mat4& viewProj, Vec3 eye) {
    particleData_.clear();
    auto vertex = [&](Vec3 p, float u, float v, const engine::Color& c, float alpha) {
        particleData_.insert(particleData_.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, alpha});
    };
    particleSystems_.clear();
    world.findAll<engine::ParticleSystem>(particleSystems_);
    int alphaVertices = 0;
    // Alpha-blended first (dust), additive after (sparks, trails): two draws.
    for (int additive = 0; additive < 2; ++additive) {
        for (const engine::ParticleSystem* ps : particleSystems_) {
            if (!ps->enabled || ps->additive != (additive == 1) || !ps->gameObject().activeInHierarchy()) continue;
            for (const auto& p : ps->particles()) {
                float life = ps->lifetime > 0 ? std::clamp(1.0f - p.age / ps->lifetime, 0.0f, 1.0f) : 1.0f;
                float size = ps->size * (1.0f + ps->growth * (1.0f - life)) * 0.5f;
                Vec3 toEye = glm::normalize(eye - p.position);
                Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), toEye));
                if (!std::isfinite(right.x)) right = Vec3(1, 0, 0);
                Vec3 up = glm::cross(toEye, right);
                // Sparks stretch along their flight, so they read as streaks.
                if (additive) {
                    Vec3 along = p.velocity - toEye * glm::dot(p.velocity, toEye);
                    float speed = glm::length(along);
                    if (speed > 1e-3f) {
                        up = along / speed * (1.0f + std::min(speed * 0.08f, 2.0f));
                        right = glm::normalize(glm::cross(up, toEye));
                    }
                }
                Vec3 a = p.position - right * size - up * size, b = p.position + right * size - up * size,
                     c = p.position + right * size + up * size, d = p.position - right * size + up * size;
                float alpha = ps->color.a * life;
                vertex(a, -1, -1, ps->color, alpha), vertex(b, 1, -1, ps->color, alpha), vertex(c, 1, 1, ps->color, alpha);
                vertex(a, -1, -1, ps->color, alpha), vertex(c, 1, 1, ps->color, alpha), vertex(d, -1, 1, ps->color, alpha);
            }
        }
        if (additive == 1) {
            // Blade trails: a band between the edge's places over the last moments.
            for (auto& place : trailPlaces_) {
                // Named, not a structured binding: the lambda below captures the trail.
                auto* trail = place.first;
                const auto& m = place.second;
                // A length of 0 or less follows the blade in the hand the trail rides on.
                float length = trail->length;
                if (length <= 0) {
                    const engine::GameObject* hand = trail->gameObject().parent();
                    auto modelOf = [this](const engine::MeshRenderer& mesh) { return mesh.model.empty() ? nullptr : modelNamed(mesh.model); };
                    length = hand ? reachAlongZ(*hand, &trail->gameObject(), 0, modelOf) - trail->start : 0;
                    if (length <= 0.05f) continue;
                }
                Vec3 base = Vec3(m * glm::vec4(0, 0, trail->start, 1)), tip = Vec3(m * glm::vec4(0, 0, trail->start + length, 1));
                trail->addSample(base, tip);
                const engine::TrailRenderer::Sample* previous = nullptr;
                trail->forEachLive([&](const engine::TrailRenderer::Sample& s) {
                    if (previous) {
                        float a0 = trail->color.a * (1.0f - trail->age(*previous));
                        float a1 = trail->color.a * (1.0f - trail->age(s));
                        Vec3 mid0 = (previous->base + previous->tip) * 0.5f, mid1 = (s.base + s.tip) * 0.5f;
                        // Each segment is two strips, edge to middle to edge, fading toward both edges.
                        vertex(previous->base, 0, -1, trail->color, a0), vertex(mid0, 0, 0, trail->color, a0), vertex(s.base, 0, -1, trail->color, a1);
                        vertex(s.base, 0, -1, trail->color, a1), vertex(mid0, 0, 0, trail->color, a0), vertex(mid1, 0, 0, trail->color, a1);
                        vertex(mid0, 0, 0, trail->color, a0), vertex(previous->tip, 0, 1, trail->color, a0), vertex(mid1, 0, 0, trail->color, a1);
                        vertex(mid1, 0, 0, trail->color, a1), vertex(previous->tip, 0, 1, trail->color, a0), vertex(s.tip, 0, 1, trail->color, a1);
                    }
                    previous = &s;
                });
            }
        } else {
            alphaVertices = static_cast<int>(particleData_.size() / kParticleFloats);
        }
    }
    const int total = static_cast<int>(particleData_.size() / kParticleFloats);
    if (total == 0) return;
    glUniformMatrix4fv(uParticleViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (alphaVertices > 0) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, alphaVertices);
        countDraw(alphaVertices);
    }
    if (total > alphaVertices) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, alphaVertices, total - alphaVertices);
        countDraw(total - alphaVertices);
    }
    glEnable(GL_CULL_FACE);
}

}  // namespace sdl
