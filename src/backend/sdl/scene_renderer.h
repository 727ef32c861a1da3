#pragma once
// Draws the 3D scene from the active camera: every MeshRenderer at its object's world transform
// (with the animators' poses on their parts), lit by one directional light and an ambient term,
// planar shadows on the ground plane y = 0, and the particles of particle systems.
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "backend/sdl/pose.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/particles.h"
#include "platform/world.h"

namespace sdl {

struct FrameStats {
    int drawCalls = 0;
    int meshes = 0;     // mesh renderers drawn
    int uiQuads = 0;    // images and glyphs drawn
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the shaders; false with the compiler's message on failure. Needs a current context.
    bool init(std::string& error);
    /// Clears to the camera's background and draws the scene into a viewport of w × h pixels.
    void draw(engine::World& world, int width, int height, FrameStats& stats);
    /// The camera the scene is drawn from: the first enabled Camera on an active object.
    static engine::Camera* activeCamera(engine::World& world, std::vector<engine::Camera*>& scratch);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Item {  // one mesh renderer to draw this frame
        const engine::MeshRenderer* mesh;
        glm::mat4 model;
    };
    const GpuMesh& meshFor(engine::MeshPrimitive primitive, engine::Vec3 size);
    void collect(const engine::GameObject& o, const glm::mat4& parent);
    void drawItem(const Item& item, const glm::mat4& viewProj, bool shadow);

    GLuint program_ = 0;
    GLint uMvp_ = -1, uNormalMat_ = -1, uColor_ = -1, uLightDir_ = -1, uUnlit_ = -1, uEmission_ = -1, uGrade_ = -1, uViewport_ = -1;
    std::map<std::tuple<int, float, float, float>, GpuMesh> meshes_;
    std::vector<Item> opaque_, transparent_;
    std::vector<PartPose> poses_;  // poses of the animators enclosing the object being visited
    std::vector<engine::Camera*> cameras_;
    std::vector<engine::ParticleSystem*> particleSystems_;
    bool hasStencil_ = false;
    int drawCalls_ = 0;
};

}  // namespace sdl
