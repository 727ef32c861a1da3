#pragma once
// Draws the 3D scene from the active camera. Every root object's tree is one batch: its meshes
// (primitives and skinned bodies) baked once into one vertex buffer, each vertex riding on slots
// (a mesh renderer's place or a bone, posed by the animators) whose transforms go to the GPU in
// one texture per frame, so a whole fighter or the whole arena is one draw call. Light: sky and
// ground ambient, a warm key light with a soft shadow map, rim light, specular for metal, light
// fog, a filmic tone map in linear colour, the camera's grade (saturation, vignette); into the
// window's framebuffer (4x multisampled where the backend got one) or, at a render scale below 1,
// into a smaller offscreen one (scene_target.h). See-through meshes, particles
// and blade trails come after, blended.
#include "backend/gl/gl_api.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "backend/gl/batch_mesh.h"
#include "backend/gl/gl_util.h"
#include "backend/gl/pose.h"
#include "platform/systems/camera.h"
#include "platform/media/mesh.h"
#include "platform/media/model.h"
#include "platform/systems/particles.h"
#include "platform/media/skinned_body.h"
#include "platform/systems/trail.h"
#include "platform/scene/world.h"

namespace sdl {

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;  // submitted in every pass (shadow map included)
    int meshes = 0;     // mesh renderers drawn
    int batches = 0;    // scene draws that carry baked meshes
    int rebakes = 0;    // batches rebuilt this frame (0 in a steady frame)
    int uiQuads = 0;    // images and glyphs drawn
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the shaders and the shadow map; false with the compiler's message on failure.
    /// Needs a current context.
    bool init(std::string& error);
    /// Draws the scene into `framebuffer` (0: the window's), inside the viewport (the camera's
    /// aspect is the viewport's; nothing is drawn outside it).
    void draw(engine::World& world, const Viewport& viewport, FrameStats& stats, GLuint framebuffer = 0);
    /// The camera the scene is drawn from: the first enabled Camera on an active object.
    static engine::Camera* activeCamera(engine::World& world, std::vector<engine::Camera*>& scratch);
    /// Samples per pixel of the window's framebuffer (4, or 1 where the driver has none).
    int samples() const { return samples_; }

private:
    // What a batch was baked from, compared every frame: a change rebakes the batch.
    struct BakedItem {
        const void* source;
        int primitive;
        engine::Vec3 size;
        engine::Color color;
        float metallic, bevel;
        bool castShadows, receiveShadows;
        const void* model;
        friend bool operator==(const BakedItem&, const BakedItem&) = default;
    };
    // The box round the vertices that ride on a slot, in that slot's space at rest (lo above hi
    // when none does): the posed mesh lies within the slots' boxes as posed.
    struct SlotBox {
        engine::Vec3 lo{1e30f}, hi{-1e30f};
    };
    // A run of a batch's indices drawn with one program: with the shadow lookup or without it.
    struct IndexRange {
        GLsizei first = 0, count = 0;
        bool receives = true;
    };
    struct Batch {
        GLuint vao = 0, vbo = 0, ibo = 0;
        // Indices: shadow casters first (the shadow pass draws that prefix), those that receive
        // shadows in the middle, so each kind is one run: casters that receive none, every
        // receiver, the rest.
        GLsizei casterIndices = 0, allIndices = 0;
        std::array<IndexRange, 3> ranges{};
        std::vector<SlotBox> slotBoxes;  // by slot, from the batch's first
        std::vector<uint16_t> casterSlots, receiverSlots;  // the slots the casters and the receivers ride on
        int litBits = 0;  // kSkinned and kMetal, as its vertices need
        std::vector<BakedItem> baked;
        std::vector<glm::mat4> bakedRests;  // the bones' rest placements the bodies were built on
        int slotBase = 0;  // this frame's first slot (aligned for the uniform block's binding)
        int slotEnd = 0;   // one past this frame's last slot
        float reach = 0;   // this frame: how far from the eye its slots reach (the draw order)
        uint64_t lastFrame = 0;
    };
    // Per-frame gathering of one root's tree.
    struct PendingMesh {
        const engine::MeshRenderer* mesh;
        int slot;
    };
    struct PendingBody {
        const engine::SkinnedBody* body;
        const engine::ModelData* model;  // the body's skinned model, if it has one that loaded
        std::vector<BodyBone> bones;
        std::vector<bool> found;
    };
    struct Transparent {
        const engine::MeshRenderer* mesh;
        int slot;
        float distance;
    };
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        int litBits = 0;
    };

    // The model of this name under the assets' models/, loaded on first use; nullptr (and one
    // line in the log, the first time) when it cannot be read.
    const engine::ModelData* modelNamed(const std::string& name);
    // Appends a body's skinned model, its joints riding on the body's bones; false (with one
    // line in the log) when the joints do not match the parts.
    bool appendBodyModel(const PendingBody& body);
    void collect(const engine::GameObject& o, const glm::mat4& parent, const glm::mat4& rest, int bone);
    int addSlot(const glm::mat4& model, const engine::Color& emission);
    void finishChunk();
    void bake(Batch& batch);
    void upload(GLuint& vao, GLuint& vbo, GLuint& ibo, const BatchMesh& mesh);
    const GpuMesh& transparentMesh(const engine::MeshRenderer& mesh);
    void drawParticlesAndTrails(engine::World& world, const glm::mat4& viewProj, engine::Vec3 eye);
    void countDraw(GLsizei indices);
    // Draws `range` of the bound batch in the scene pass, handing the draws before it over first.
    void drawOpaque(const IndexRange& range);
    int opaqueDraws_ = 0;  // this frame's, so far
    // Widens [lo, hi] to the box `local` on `slot` (this frame's place), in `space`.
    void addSlotBox(int slot, const SlotBox& local, const glm::mat4& space, engine::Vec3& lo, engine::Vec3& hi) const;
    // Draws a batch's receivers of shadows: the shadow lookup only inside the screen rectangle
    // where the casters' shadows may fall on them, the lookup-free variant elsewhere.
    void drawReceivers(const Batch& batch, const IndexRange& range, const Viewport& area);
    // This frame's casters in the light's view (the box round them) and what the receivers need.
    struct ShadowReach {
        bool any = false;
        engine::Vec3 lo{0}, hi{0};
        glm::mat4 lightView{1.0f}, worldFromLight{1.0f}, viewProj{1.0f};
    };
    ShadowReach reach_;

    // The lit shader's variants, indexed by their bits (scene_shaders.h): each draw takes the one
    // that leaves out what it does not need.
    // kVertexLit: the light worked out per vertex, for matte and rigid meshes only.
    enum LitBits { kSkinned = 1, kMetal = 2, kGraded = 4, kUnshadowed = 8, kVertexLit = 16, kLitVariants = 32 };
    // The variant for vertices needing `bits` (kSkinned, kMetal), with or without the shadow lookup.
    static int litVariant(int bits, bool receivesShadows);
    struct LitProgram {
        GLuint program = 0;
        GLint viewProj = -1, eye = -1, lightDir = -1, shadowFromWorld = -1, shadow = -1, fogColor = -1,
              fogDensity = -1, alpha = -1, grade = -1, gradeOrigin = -1;
        uint64_t setUpFrame = 0;  // the frame whose uniforms it holds
    };
    // The frame's values of the lit programs' uniforms, given to each program the first time the
    // frame uses it.
    struct LitFrame {
        glm::mat4 viewProj{1.0f}, shadowFromWorld{1.0f};
        engine::Vec3 eye{0}, fogColor{0};
        float fogDensity = 0;
        glm::vec4 grade{1, 0, 1, 1};
        glm::vec2 gradeOrigin{0, 0};  // the viewport's corner, for the vignette
        int graded = 0;  // kGraded when the camera grades, else 0
    };
    LitProgram& useLit(int bits);
    std::array<LitProgram, kLitVariants> lit_{};
    LitFrame litFrame_;
    GLuint depthProgram_ = 0, particleProgram_ = 0, skyProgram_ = 0;
    GLint uDepthViewProj_ = -1;
    GLint uParticleViewProj_ = -1, uParticleGrade_ = -1, uParticleGradeOrigin_ = -1;
    GLint uSkyColor_ = -1, uSkyGrade_ = -1, uSkyGradeOrigin_ = -1;

    // The frame's slots: 16 floats each, uploaded once as a uniform buffer; a batch binds the
    // range from its first slot. A batch holds at most kMaxBatchSlots slots; bigger trees are
    // split into several batches.
    static constexpr int kMaxBatchSlots = 256;
    GLuint slotBuffer_ = 0;
    size_t slotBufferBytes_ = 0;
    int slotAlign_ = 1;  // slots per GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    std::vector<float> slotData_;
    int slotCount_ = 0;
    int alignedSlot();  // starts a slot range where a binding may begin
    void bindSlots(int firstSlot);
    // The root being gathered, the batch of it being filled and that batch's first slot.
    const engine::GameObject* chunkRoot_ = nullptr;
    int chunk_ = 0, chunkBase_ = 0;

    GLuint shadowFbo_ = 0, shadowDepth_ = 0;
    int samples_ = 1;
    GLuint emptyVao_ = 0;

    std::map<std::pair<const engine::GameObject*, int>, Batch> batches_;  // by root and part of it
    std::vector<Batch*> drawn_;  // this frame's batches
    std::vector<PendingMesh> pendingMeshes_;
    std::vector<PendingMesh> bakeOrder_;  // a batch's meshes in the order they are baked
    // Bodies live in a pool reused every frame (no allocation in steady frames).
    std::vector<PendingBody> bodyPool_;
    size_t bodyPoolUsed_ = 0;
    std::vector<size_t> openBodies_;  // being gathered, innermost last
    std::vector<size_t> rootBodies_;  // gathered, for the root's batch
    std::vector<BakedItem> current_;
    std::vector<glm::mat4> currentRests_;
    std::vector<Transparent> transparent_;
    std::map<std::tuple<int, float, float, float, uint32_t, float>, GpuMesh> transparentMeshes_;
    BatchMesh scratch_;
    uint64_t frame_ = 0;

    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::vector<float> particleData_;

    std::map<std::string, std::unique_ptr<engine::ModelData>, std::less<>> models_;  // nullptr: failed to load
    std::string assetsDir_ = "assets";
    std::vector<uint16_t> jointSlots_;
    std::vector<engine::PartRest> partRests_;
    std::vector<PartPose> poses_;  // poses of the animators enclosing the object being visited
    std::vector<engine::Camera*> cameras_;
    std::vector<engine::ParticleSystem*> particleSystems_;
    std::vector<engine::TrailRenderer*> trails_;
    std::vector<std::pair<engine::TrailRenderer*, glm::mat4>> trailPlaces_;
    int drawCalls_ = 0, triangles_ = 0, meshes_ = 0, rebakes_ = 0;
};

}  // namespace sdl
