/*
 * Draws a world's meshes, ground shadows and particles with a single OpenGL program. draw() clears
 * the target, picks a camera, and has collect() walk the object tree into an opaque and a
 * see-through list; drawItem() then renders those entries with buffers that meshFor() builds on
 * first use and caches. The passes run as opaque, shadows, see-through, particles, and each relies
 * on the depth contents and GL state left by the ones before, so they can't be reordered freely.
 * init() has to succeed before draw(), and a GL context must be current for both and for the
 * destructor.
 */
#include "backend/sdl/scene_renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/sdl/gl_util.h"
#include "backend/sdl/primitives.h"
#include "platform/animation.h"

namespace sdl {

using engine::Vec3;

namespace {

// Attribute locations 0 and 1 must match the pointers set up in meshFor().
const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormalMat;
out vec3 vNormal;
void main() {
    vNormal = uNormalMat * aNormal;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

// Shadows and particles take the unlit path, which skips normals and emission but still grades. A
// saturation of 1 keeps the colour, 0 gives grey, and above 1 pushes away from grey. The vignette
// measures from the screen centre in viewport fractions: at the middle of an edge the distance is
// 0.5 and smoothstep gives about 0.57, so a strength of 0.5 darkens there by about 28%.
const char* kFragment = R"(
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDir;  // the direction the light travels, normalized
uniform float uUnlit;
uniform vec3 uEmission;
uniform vec3 uGrade;     // saturation, vignette strength, unused
uniform vec2 uViewport;  // pixels
out vec4 fragColor;
vec3 graded(vec3 c) {
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(grey), c, uGrade.x);
    vec2 p = gl_FragCoord.xy / uViewport - 0.5;
    return c * (1.0 - uGrade.y * smoothstep(0.2, 0.75, length(p)));
}
void main() {
    if (uUnlit > 0.5) {
        fragColor = vec4(graded(uColor.rgb), uColor.a);
        return;
    }
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    // Sky above, warm ground below: a cheap hemisphere ambient keeps shaded sides readable.
    vec3 ambient = mix(vec3(0.26, 0.24, 0.22), vec3(0.40, 0.43, 0.50), n.y * 0.5 + 0.5);
    vec3 lit = uColor.rgb * (ambient + vec3(0.80, 0.77, 0.70) * diffuse) + uEmission;
    fragColor = vec4(graded(lit), uColor.a);
}
)";

// The sun: from above, behind the camera's usual place and to its left.
const Vec3 kLightDir = glm::normalize(Vec3(0.35f, -0.9f, 0.6f));
// Blended as black, this leaves 65% of the ground's colour.
constexpr float kShadowAlpha = 0.35f;
// Shadows lie this far above the ground: over the floor and over flat markings on it (rings,
// lines) thinner than this, which would otherwise hide them.
constexpr float kShadowLift = 0.02f;

// Flattens points onto the plane y = kShadowLift along the light's direction.
glm::mat4 planarShadow() {
    glm::mat4 m(1.0f);
    // glm indexes by column, then row, so this makes x depend on height: x' = x - y * Lx / Ly.
    // With this light a point 1.8 up lands 0.7 further along x and 1.2 further along z.
    m[1][0] = -kLightDir.x / kLightDir.y;
    m[1][1] = 0;
    m[1][2] = -kLightDir.z / kLightDir.y;
    m[3][1] = kShadowLift;
    return m;
}

// Applies scale first, then rotation, then translation.
glm::mat4 localMatrix(Vec3 position, engine::Quat rotation, Vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::init(std::string& error) {
    program_ = buildProgram(kVertex, kFragment, error);
    if (!program_) return false;
    uMvp_ = glGetUniformLocation(program_, "uMvp");
    uNormalMat_ = glGetUniformLocation(program_, "uNormalMat");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uLightDir_ = glGetUniformLocation(program_, "uLightDir");
    uUnlit_ = glGetUniformLocation(program_, "uUnlit");
    uEmission_ = glGetUniformLocation(program_, "uEmission");
    uGrade_ = glGetUniformLocation(program_, "uGrade");
    uViewport_ = glGetUniformLocation(program_, "uViewport");
    GLint stencilBits = 0;
    // The stencil size is asked of the window's own framebuffer, where the attachment is named
    // GL_STENCIL, so framebuffer 0 has to be bound first. A failed query leaves the size at 0, and
    // shadows are then drawn without the stencil: two overlapping ones leave 0.65 * 0.65, about
    // 42%, of the ground's colour.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    hasStencil_ = glGetError() == GL_NO_ERROR && stencilBits > 0;
    return true;
}

// Returns the first enabled camera in findAll()'s order, or null when there is none. The scratch
// list is passed in so its storage is reused between frames.
engine::Camera* SceneRenderer::activeCamera(engine::World& world, std::vector<engine::Camera*>& scratch) {
    scratch.clear();
    world.findAll<engine::Camera>(scratch);
    for (engine::Camera* c : scratch)
        if (c->enabled && !c->gameObject().destroyed()) return c;
    return nullptr;
}

const SceneRenderer::GpuMesh& SceneRenderer::meshFor(engine::MeshPrimitive primitive, Vec3 size) {
    // The exact size is part of the key, and entries stay until the destructor. Changing an
    // object's scale reuses its mesh, while each new size uploads another set of buffers.
    auto key = std::make_tuple(static_cast<int>(primitive), size.x, size.y, size.z);
    auto it = meshes_.find(key);
    if (it != meshes_.end()) return it->second;
    MeshData data = buildPrimitive(primitive, size);
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    // The vertex array records the index buffer binding and the attribute pointers, so it is bound
    // before them and released after. Callers must bind the returned array themselves, since
    // building a mesh leaves none bound.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    return meshes_.emplace(key, m).first->second;
}

void SceneRenderer::collect(const engine::GameObject& o, const glm::mat4& parent) {
    // Returning here drops the whole subtree, not just this object.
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
    // Poses form a stack that mirrors the path down the tree. This object's animators are sampled
    // after its own pose was looked up, so they affect its descendants and not itself. Cutting
    // back to this length after the children keeps the poses from leaking to siblings.
    const size_t scope = poses_.size();
    for (const auto& c : o.components()) {
        if (!c->enabled) continue;
        if (auto* mesh = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
            // The offset is applied inside the object's space, so it turns and scales with the
            // object.
            Item item{mesh, glm::translate(m, mesh->offset)};
            (mesh->color.a < 0.999f ? transparent_ : opaque_).push_back(item);
        } else if (auto* animator = dynamic_cast<const engine::Animator*>(c.get())) {
            if (const engine::AnimationStateData* state = poseSource(*animator)) samplePoses(*state, animator->stateTime(), poses_);
        }
    }
    for (const engine::GameObject* child : o.children()) collect(*child, m);
    poses_.resize(scope);
}

void SceneRenderer::drawItem(const Item& item, const glm::mat4& viewProj, bool shadow) {
    const GpuMesh& gpu = meshFor(item.mesh->primitive, item.mesh->size);
    const engine::Color& c = item.mesh->color;
    // The flattening multiplies from the left because it works on world positions, after the model
    // matrix.
    glm::mat4 model = shadow ? planarShadow() * item.model : item.model;
    glm::mat4 mvp = viewProj * model;
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    if (!shadow) {
        // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1,
        // 1), normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched surface
        // direction (2, -1, 0). The shadow pass skips this block so that the black set once by
        // draw() stays in force.
        glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
        glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4f(uColor_, c.r, c.g, c.b, c.a);
        glUniform3f(uEmission_, item.mesh->emission.r, item.mesh->emission.g, item.mesh->emission.b);
    }
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls_;
}

void SceneRenderer::draw(engine::World& world, int width, int height, FrameStats& stats) {
    drawCalls_ = 0;
    glViewport(0, 0, width, height);
    engine::Camera* camera = activeCamera(world, cameras_);
    engine::Color bg = camera ? camera->backgroundColor : engine::Color{0.08f, 0.08f, 0.1f, 1};
    if (camera) {  // the sky takes the grade's saturation too
        float grey = 0.299f * bg.r + 0.587f * bg.g + 0.114f * bg.b, k = std::clamp(camera->gradeSaturation, 0.0f, 2.0f);
        bg = {grey + (bg.r - grey) * k, grey + (bg.g - grey) * k, grey + (bg.b - grey) * k, 1};
    }
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearStencil(0);
    // glClear obeys the depth mask, so writing must be on or old depth would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!camera) return;

    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const engine::GameObject& eye = camera->gameObject();
    // The eye's scale is left out, so a scaled camera object doesn't stretch the view.
    glm::mat4 view = glm::inverse(localMatrix(eye.position(), eye.rotation(), Vec3(1)));
    // Keeps the planes apart and in order, as the projection divides by their difference: near 0.3
    // with far 0.1 gives a far plane of 0.6.
    float nearClip = std::max(camera->nearClip, 1e-4f), farClip = std::max(camera->farClip, nearClip * 2);
    glm::mat4 projection;
    if (camera->orthographic) {
        // This is half the visible height: a size of 5 shows 10 units from bottom to top, and the
        // width follows from the aspect.
        float h = camera->orthographicSize;
        projection = glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
    } else {
        projection = glm::perspectiveLH_NO(glm::radians(camera->fieldOfView), aspect, nearClip, farClip);
    }
    glm::mat4 viewProj = projection * view;

    // The lists hold plain pointers into the world, so they are rebuilt for each draw.
    opaque_.clear();
    transparent_.clear();
    poses_.clear();
    for (const engine::GameObject* root : world.roots()) collect(*root, glm::mat4(1.0f));

    glUseProgram(program_);
    glUniform3f(uLightDir_, kLightDir.x, kLightDir.y, kLightDir.z);
    glUniform1f(uUnlit_, 0);
    glUniform3f(uGrade_, std::clamp(camera->gradeSaturation, 0.0f, 2.0f), std::clamp(camera->gradeVignette, 0.0f, 1.0f), 0);
    glUniform2f(uViewport_, static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes are wound counter-clockwise about their outward normals; with +z into the screen
    // that shows as clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    for (const Item& item : opaque_) drawItem(item, viewProj, false);

    // Shadows: each caster flattened onto the ground, darkened once per pixel (the stencil
    // keeps overlapping shadows from stacking).
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.35 + 1 * 0.65 = 1, where
    // the colour factors would give about 0.77.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // flattening mirrors some faces
    if (hasStencil_) {
        glEnable(GL_STENCIL_TEST);
        // A pixel passes while its stencil is 0, and a shadow that also passes the depth test
        // raises it to 1, which rejects later ones. Shadow parts hidden behind opaque meshes leave
        // no mark.
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls shadows slightly towards the viewer in depth, in addition to the lift, against flicker
    // where depth values are too coarse to separate them from the floor.
    glPolygonOffset(-1, -1);
    glUniform1f(uUnlit_, 1);
    glUniform4f(uColor_, 0, 0, 0, kShadowAlpha);
    for (const Item& item : opaque_)
        if (item.mesh->castShadows) drawItem(item, viewProj, true);
    // See-through casters darken the ground as much as solid ones, since their own alpha isn't
    // used here.
    for (const Item& item : transparent_)
        if (item.mesh->castShadows) drawItem(item, viewProj, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);

    // See-through meshes, far to near, lit but not writing depth.
    glEnable(GL_CULL_FACE);
    glUniform1f(uUnlit_, 0);
    Vec3 eyePos = eye.position();
    std::sort(transparent_.begin(), transparent_.end(), [&](const Item& a, const Item& b) {
        // Distance is taken to the mesh's origin with its offset included, so large or
        // intersecting meshes are ordered by that point alone.
        return glm::distance(Vec3(a.model[3]), eyePos) > glm::distance(Vec3(b.model[3]), eyePos);
    });
    for (const Item& item : transparent_) drawItem(item, viewProj, false);

    // Particles: small unlit cubes fading out over their lifetime.
    particleSystems_.clear();
    world.findAll<engine::ParticleSystem>(particleSystems_);
    glUniform1f(uUnlit_, 1);
    const GpuMesh& cube = meshFor(engine::MeshPrimitive::Box, Vec3(1));
    glBindVertexArray(cube.vao);
    for (const engine::ParticleSystem* ps : particleSystems_) {
        if (!ps->enabled) continue;
        for (const auto& p : ps->particles()) {
            // A particle aged 1.5 with a lifetime of 2 keeps a quarter of its alpha. A lifetime of
            // zero or less means no fading, which also avoids dividing by zero.
            float life = ps->lifetime > 0 ? 1.0f - p.age / ps->lifetime : 1.0f;
            // No parent matrix is applied, so particle positions are taken as world coordinates.
            glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), p.position), Vec3(ps->size));
            glm::mat4 mvp = viewProj * model;
            glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniform4f(uColor_, ps->color.r, ps->color.g, ps->color.b, ps->color.a * std::clamp(life, 0.0f, 1.0f));
            glDrawElements(GL_TRIANGLES, cube.indexCount, GL_UNSIGNED_SHORT, nullptr);
            ++drawCalls_;
        }
    }

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Meshes are counted once, without their shadows, while draw calls include shadows and
    // particles and are added to what the caller already has. Without a camera neither is touched.
    stats.meshes = static_cast<int>(opaque_.size() + transparent_.size());
    stats.drawCalls += drawCalls_;
}

}  // namespace sdl
