#pragma once
// The scene renderer's shaders, written once in the common subset of GLSL 3.30 and GLSL ES 3.00
// (gl_util adds the version line). Colours arrive in sRGB and are lit in linear light (gamma 2:
// a square on the way in, a square root on the way out, cheap on software renderers).
//
// The lit shader comes in variants chosen per draw, each leaving out work its draw does not need
// (a software rasteriser runs both sides of a branch, so a skipped branch still costs there):
// SD_SKINNED blends up to four slots a vertex (else one), SD_METAL adds the highlight of metal,
// SD_GRADED applies the camera's grade, SD_UNSHADOWED leaves out the shadow lookup for meshes no
// shadow falls on (receiveShadows false). A variant draws the same pixels as the full shader would
// for the draws it is chosen for.
//
// Matte, rigid meshes (the arena, the menus' stands) take the vertex-lit kind (SD_VERTEX_LIT): with
// no highlight, their light is worked out per vertex, tone map and fog included, as the colour
// without the key light and what each unit of the key light's angle adds to it; a pixel adds that
// for its own angle (the signed cosine interpolates smoothly, so a curved shape's shadow side turns
// where it would per pixel) times its shadow, and goes back to sRGB. The colour is the full
// shader's at every vertex; below a cosine of a quarter the key light's share is a straight line
// from none, and the tone map applies to the lit and the shadowed colour rather than to the
// penumbra's blend of them. A pixel then interpolates 7 values (10 with the shadow) instead of 17.
namespace sdl::shaders {

// Slots: four vec4s each in a uniform block bound at the batch's first slot: three rows of the
// model matrix, then the emission colour. Normals turn with the model matrix's 3 × 3 and are
// renormalised (object scales are uniform; shapes' sizes are in their vertices).
#define SD_SLOT_FETCH                                                                         \
    "layout(std140) uniform Slots { vec4 uSlotRows[1024]; };\n"                              \
    "vec3 slotPoint(int s, vec4 p) { return vec3(dot(uSlotRows[s * 4], p), dot(uSlotRows[s * 4 + 1], p), dot(uSlotRows[s * 4 + 2], p)); }\n" \
    "vec3 slotNormal(int s, vec3 n) { return vec3(dot(uSlotRows[s * 4].xyz, n), dot(uSlotRows[s * 4 + 1].xyz, n), dot(uSlotRows[s * 4 + 2].xyz, n)); }\n"

// The camera's grade: saturation (1 as is, 0 grey) and a vignette darkening the corners.
#define SD_GRADE                                                                     \
    "uniform vec4 uGrade;  // saturation, vignette, viewport width and height\n"   \
    "uniform vec2 uGradeOrigin;  // the viewport's lower left corner in the window\n" \
    "vec3 gradeAlways(vec3 c) {\n"                                                   \
    "    float grey = dot(c, vec3(0.299, 0.587, 0.114));\n"                          \
    "    c = mix(vec3(grey), c, uGrade.x);\n"                                        \
    "    vec2 p = (gl_FragCoord.xy - uGradeOrigin) / uGrade.zw - 0.5;\n"             \
    "    return c * (1.0 - uGrade.y * smoothstep(0.2, 0.75, length(p)));\n"          \
    "}\n"                                                                            \
    "vec3 graded(vec3 c) { return uGrade.x == 1.0 && uGrade.y == 0.0 ? c : gradeAlways(c); }\n"

// A filmic curve on luminance, keeping hue: mid tones pass nearly as they are, highlights roll off.
#define SD_TONE_MAP                                                            \
    "vec3 toneMap(vec3 c) {\n"                                                 \
    "    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));\n"                    \
    "    float x = l * 0.75;\n"                                                \
    "    float m = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);\n" \
    "    return c * (m / max(l, 1e-4));\n"                                     \
    "}\n"

inline const char* kSceneVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "layout(location = 3) in uvec4 aSlots;\n"
    "layout(location = 4) in vec4 aWeights;\n"
    "uniform mat4 uViewProj;\n"
    SD_SLOT_FETCH
    SD_TONE_MAP
    R"(
uniform mat4 uShadowFromWorld;  // the light's orthographic view, scaled to the map's 0..1
uniform vec3 uEye;
uniform float uFogDensity;
#ifndef SD_UNSHADOWED
out vec3 vShadow;  // the point in the shadow map: place (xy) and depth (z), each 0..1 inside it
#endif
#ifdef SD_VERTEX_LIT
uniform vec3 uLightDir;  // the direction the light travels, normalized
uniform vec3 uFogColor;  // linear
out vec3 vBase;    // the finished colour in linear light without the key light
out vec3 vPerKey;  // what each unit of the key light's angle adds to it
out float vAngle;  // the cosine of the key light's angle, signed
#else
#ifdef SD_METAL
out vec3 vWorld;  // for the highlight's view direction
#endif
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec3 vSoft;    // the light that no shadow touches: ambient and rim, per vertex
out float vFog;
#endif

const vec3 kKey = vec3(2.35, 2.05, 1.62);  // warm sun

const vec3 kSky = vec3(0.20, 0.24, 0.32);
const vec3 kGround = vec3(0.13, 0.10, 0.07);
const vec3 kRim = vec3(0.55, 0.62, 0.78);  // cool back light
void main() {
    // Linear blend skinning over up to four slots; rigid meshes ride on one with weight 1.
    vec4 p = vec4(aPosition, 1.0);
    int s0 = int(aSlots.x);
    vec3 world = aWeights.x * slotPoint(s0, p), normal = aWeights.x * slotNormal(s0, aNormal);
#ifdef SD_SKINNED
    if (aWeights.y > 0.0) {
        int s1 = int(aSlots.y), s2 = int(aSlots.z), s3 = int(aSlots.w);
        world += aWeights.y * slotPoint(s1, p) + aWeights.z * slotPoint(s2, p) + aWeights.w * slotPoint(s3, p);
        normal += aWeights.y * slotNormal(s1, aNormal) + aWeights.z * slotNormal(s2, aNormal) + aWeights.w * slotNormal(s3, aNormal);
    }
#endif
    vec3 albedo = aColor.rgb * aColor.rgb;  // sRGB to linear, near enough (gamma 2)
    vec3 emission = uSlotRows[s0 * 4 + 3].rgb;
#ifndef SD_UNSHADOWED
    vShadow = (uShadowFromWorld * vec4(world, 1.0)).xyz;  // orthographic: w is 1
#endif
    vec3 n = normalize(normal), v = normalize(uEye - world);
    float metal = aColor.a;
    vec3 ambient = mix(kGround, kSky, n.y * 0.5 + 0.5);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge * (0.35 + 0.65 * max(n.y, 0.0));
    vec3 soft = albedo * ambient * (1.0 + metal * 1.4) + kRim * rim * (0.25 + 0.75 * metal) * 0.5;
    float fog = clamp(1.0 - exp(-uFogDensity * max(length(uEye - world) - 6.0, 0.0)), 0.0, 0.6);
#ifdef SD_VERTEX_LIT
    // The pixel's colour as the full shader makes it, for a key light at `angle`, in linear light.
    vAngle = dot(n, -uLightDir);
    float angle = max(vAngle, 0.25);
    vec3 key = albedo * (1.0 - 0.55 * metal) * kKey;
    vBase = max(mix(toneMap(soft) + emission, uFogColor, fog), vec3(0.0));
    vPerKey = (max(mix(toneMap(soft + key * angle) + emission, uFogColor, fog), vec3(0.0)) - vBase) / angle;
#else
#ifdef SD_METAL
    vWorld = world;
#endif
    vNormal = normal;
    vColor = vec4(albedo, metal);
    vEmission = emission;
    vSoft = soft;
    vFog = fog;
#endif
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The vertex-lit kind's pixels.
inline const char* kVertexLitFragment = "precision highp float;\n" SD_GRADE R"(
in vec3 vBase;
in vec3 vPerKey;
in float vAngle;
#ifndef SD_UNSHADOWED
in vec3 vShadow;
uniform highp sampler2DShadow uShadow;
#endif
uniform float uAlpha;
out vec4 fragColor;

void main() {
    float ndl = max(vAngle, 0.0);
#ifdef SD_UNSHADOWED
    float shadow = 1.0;
#else
    // As the full shader's: a slope-scaled bias, one bilinear comparison, nothing outside the map.
    vec3 s = vShadow;
    float shadow = s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0
                       ? 1.0 : textureLod(uShadow, vec3(s.xy, s.z - (0.0008 + 0.002 * (1.0 - ndl))), 0.0);
#endif
    vec3 c = sqrt(vBase + vPerKey * (ndl * shadow));  // back to sRGB (gamma 2)
#ifdef SD_GRADED
    c = gradeAlways(c);
#endif
    fragColor = vec4(c, uAlpha);
}
)";

inline const char* kSceneFragment = "precision highp float;\n" SD_GRADE SD_TONE_MAP R"(
#ifdef SD_METAL
in vec3 vWorld;
#endif
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
#ifndef SD_UNSHADOWED
in vec3 vShadow;
#endif
in vec3 vSoft;
in float vFog;
uniform vec3 uEye;
uniform vec3 uLightDir;  // the direction the light travels, normalized
uniform highp sampler2DShadow uShadow;
uniform vec3 uFogColor;  // linear
uniform float uAlpha;
out vec4 fragColor;

const vec3 kKey = vec3(2.35, 2.05, 1.62);  // warm sun, as in the vertex shader

#ifndef SD_UNSHADOWED
float shadowAt(float ndl) {
    vec3 c = vShadow;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    // A slope-scaled bias, and one bilinear comparison (four texels blended by the hardware
    // filter): a soft edge for the price of one lookup.
    float bias = 0.0008 + 0.002 * (1.0 - ndl);
    return textureLod(uShadow, vec3(c.xy, c.z - bias), 0.0);
}
#endif


void main() {
    vec3 albedo = vColor.rgb;
    float metal = vColor.a;
    vec3 n = normalize(vNormal);
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
#ifdef SD_UNSHADOWED
    float shadow = ndl > 0.0 ? 1.0 : 0.0;
#else
    float shadow = ndl > 0.0 ? shadowAt(ndl) : 0.0;
#endif
    // Metal reflects more and sharper, tinted by its own colour; cloth and skin barely shine
    // (and skip the highlight: whole meshes are one or the other, so the branch stays coherent).
    vec3 lit = albedo * ndl * (1.0 - 0.55 * metal);
#ifdef SD_METAL
    if (metal > 0.01 && shadow > 0.0) {
        vec3 h = normalize(l + normalize(uEye - vWorld));
        float highlight = pow(max(dot(n, h), 0.0), mix(20.0, 90.0, metal)) * mix(0.04, 1.6, metal);
        lit += mix(vec3(1.0), albedo * 1.6 + 0.15, metal) * highlight;
    }
#endif
    vec3 c = vSoft + lit * kKey * shadow;
    c = sqrt(max(mix(toneMap(c) + vEmission, uFogColor, vFog), vec3(0.0)));  // back to sRGB (gamma 2)
#ifdef SD_GRADED
    c = gradeAlways(c);
#endif
    fragColor = vec4(c, uAlpha);
}
)";

inline const char* kDepthVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 3) in uvec4 aSlots;\n"
    "layout(location = 4) in vec4 aWeights;\n"
    "uniform mat4 uViewProj;\n"
    SD_SLOT_FETCH
    R"(
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = aWeights.x * slotPoint(int(aSlots.x), p);
    if (aWeights.y > 0.0)
        world += aWeights.y * slotPoint(int(aSlots.y), p) + aWeights.z * slotPoint(int(aSlots.z), p) +
                 aWeights.w * slotPoint(int(aSlots.w), p);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Particles and trails: camera-facing quads and ribbons built on the CPU, in sRGB, blended
// (alpha, or additive for glowing sparks). uv: a particle's corner in -1..1, so it fades
// round; a ribbon's (0, across) so it fades toward its edges.
inline const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline const char* kParticleFragment = SD_GRADE R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv);
    float a = clamp(1.0 - r, 0.0, 1.0);
    fragColor = vec4(graded(vColor.rgb * (1.0 + 0.6 * a)), vColor.a * a * a * (3.0 - 2.0 * a));
}
)";

// The sky of a graded picture: the background colour over the whole viewport, graded.
inline const char* kSkyVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* kSkyFragment = SD_GRADE R"(
uniform vec3 uColor;
out vec4 fragColor;
void main() { fragColor = vec4(graded(uColor), 1.0); }
)";

#undef SD_SLOT_FETCH
#undef SD_GRADE
#undef SD_TONE_MAP

}  // namespace sdl::shaders
