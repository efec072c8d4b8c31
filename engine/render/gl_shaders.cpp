/*
 * Holds the GLSL text of the mesh, sky and particle programs as string constants, a vertex and a
 * fragment body for each. Text shared by two shaders sits in a macro and is joined in by literal
 * concatenation, so both mesh vertex shaders read the same attributes and both skies compute the
 * same colour. The two stages of a pair meet through out and in variables of equal name and type.
 * Uniform names and attribute locations are the contract with the code that fills them, so a
 * rename here has to be matched there.
 */
#include "engine/render/gl_shaders.h"

namespace vollary::gl_shaders {

// What both mesh vertex shaders take and hand on.
#define VOLLARY_MESH_VERTEX_IO \
    "layout(location = 0) in vec3 aPosition;\n" \
    "layout(location = 1) in vec3 aNormal;\n" \
    "layout(location = 2) in vec2 aUv;\n" \
    "layout(location = 3) in vec4 aColour;\n" \
    "uniform mat4 uViewProj;\n" \
    "uniform mat4 uModel;\n" \
    "uniform mat3 uNormalMat;\n" \
    "uniform vec4 uTilingOffset;\n" \
    "out vec3 vWorldPos;\n" \
    "out vec3 vNormal;\n" \
    "out vec2 vUv;\n" \
    "out vec4 vColour;\n"

// The normal goes out unnormalised because the fragment stage normalises it after interpolation.
// Texture coordinates are scaled first and then shifted: with uTilingOffset (2, 2, 0.5, 0), the
// coordinate (0.25, 1) becomes (1, 2).
const char* const kMeshVertex = VOLLARY_MESH_VERTEX_IO R"(
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv * uTilingOffset.xy + uTilingOffset.zw;
    vColour = aColour;
    gl_Position = uViewProj * world;
}
)";

// The arrays and the loop bound of 8 must match kMaxShadedLights. A directional light's xyz is
// used as it comes, so it must be unit length. A point light at half its range keeps (1 - 0.25)^2
// = 0.5625 of its strength and at full range exactly 0, which is why lightsReaching may drop
// lights without changing the picture. The roll-off scales all three channels by one factor: a
// peak of 1 becomes 2.54 / 3.16, about 0.80. Emission is added after it and so is not dimmed, and
// unlit meshes skip both lighting and roll-off but still take fog.
const char* const kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform int uUseTexture;
uniform int uUnlit;
uniform sampler2D uTexture;
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uLightCount;
uniform vec4 uLightPos[8];     // w = 0: direction toward the light; w = 1: position
uniform vec4 uLightColour[8];  // rgb already scaled by intensity; a = range
uniform vec4 uFog;             // start, end, on, unused
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
    vec4 base = uColour * vColour;
    if (uUseTexture != 0) base *= texture(uTexture, vUv);
    vec3 colour;
    if (uUnlit != 0) {
        colour = base.rgb + uEmission;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCameraPos - vWorldPos);
        // Hemisphere ambient: sky from above, ground from below.
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 l;
            float att = 1.0;
            if (uLightPos[i].w < 0.5) {
                l = uLightPos[i].xyz;
            } else {
                vec3 d = uLightPos[i].xyz - vWorldPos;
                float dist = max(length(d), 1e-4);
                l = d / dist;
                float x = clamp(dist / max(uLightColour[i].a, 1e-4), 0.0, 1.0);
                att = (1.0 - x * x) * (1.0 - x * x);
            }
            float ndl = dot(n, l);
            // Half-Lambert keeps the dark side soft instead of black.
            float wrap = ndl * 0.5 + 0.5;
            wrap *= wrap;
            vec3 h = normalize(l + v);
            // x^32 by squaring: a software rasterizer pays dearly for pow.
            float s = max(dot(n, h), 0.0);
            s *= s; s *= s; s *= s; s *= s; s *= s;
            float specular = s * 0.15 * step(0.0, ndl);
            light += uLightColour[i].rgb * (wrap + specular) * att;
        }
        float edge = 1.0 - max(dot(n, v), 0.0);
        float rim = edge * edge * edge;
        light += uAmbientSky * rim * 0.3;
        colour = base.rgb * light;
        // A soft filmic curve on the brightest channel: bright light rolls off instead of clipping
        // to flat colour, and the hue stays put.
        float peak = max(max(colour.r, colour.g), max(colour.b, 1e-5));
        float toned = clamp((peak * (2.51 * peak + 0.03)) / (peak * (2.43 * peak + 0.59) + 0.14), 0.0, 1.0);
        colour *= toned / peak;
        colour += uEmission;
    }
    float dist = length(vWorldPos - uCameraPos);
    float f = smoothstep(uFog.x, uFog.y, dist) * uFog.z;
    colour = mix(colour, uFogColour, f);
    fragColour = vec4(min(colour, vec3(1.0)), base.a);
}
)";

// The normal is normalised here since the light is computed in this stage: a face turned to a sun
// takes all of its colour, one side-on 0.5^2 = 0.25, one turned away nothing. There is room for
// four suns, so uSunCount beyond 4 adds no light. An unlit mesh gets a vLight of 1, the factor
// that leaves the base colour as it is. The vertex stage has no gl_FrontFacing, so suns and
// ambient use the normal as given.
const char* const kLeanMeshVertex = VOLLARY_MESH_VERTEX_IO R"(
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uUnlit;
uniform int uSunCount;
uniform vec4 uSunDir[4];     // toward the light
uniform vec4 uSunColour[4];  // rgb scaled by intensity
out vec3 vLight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vec3 n = normalize(uNormalMat * aNormal);
    vNormal = n;
    vUv = aUv * uTilingOffset.xy + uTilingOffset.zw;
    vColour = aColour;
    if (uUnlit != 0) {
        vLight = vec3(1.0);
    } else {
        // Hemisphere ambient and half-Lambert suns, as the full shader has them (its specular and
        // rim are what this one leaves out). Faces are flat, so per vertex is per face here.
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        for (int i = 0; i < 4; ++i) {
            if (i >= uSunCount) break;
            float wrap = dot(n, uSunDir[i].xyz) * 0.5 + 0.5;
            light += uSunColour[i].rgb * wrap * wrap;
        }
        vLight = light;
    }
    gl_Position = uViewProj * world;
}
)";

// POINT_LIGHTS and TEXTURED must both come in through buildProgram's defines, and the #if around
// the arrays is needed because GLSL has no arrays of size zero. The loop runs over every slot
// without a count, so a slot with no light in it needs a black colour, and its range must be above
// zero as it is a divisor. The roll-off is already divided by the peak: at peak 4 the factor is
// 10.07 / 41.38, about 0.243, giving 0.97. The upper limit of 1 / peak matters for very bright
// light, where the curve would climb past 1.
const char* const kLeanMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColour;
in vec3 vLight;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform vec3 uCameraPos;
uniform vec4 uFog;  // start, end, on, unused
uniform vec3 uFogColour;
#if POINT_LIGHTS > 0
uniform vec4 uPointPos[POINT_LIGHTS];     // xyz position
uniform vec4 uPointColour[POINT_LIGHTS];  // rgb scaled by intensity; a = range
#endif
out vec4 fragColour;
void main() {
    vec4 base = uColour * vColour;
#if TEXTURED
    base *= texture(uTexture, vUv);
#endif
    vec3 light = vLight;
#if POINT_LIGHTS > 0
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 d = uPointPos[i].xyz - vWorldPos;
        float dist = max(length(d), 1e-4);
        float x = clamp(dist / uPointColour[i].a, 0.0, 1.0);
        float att = (1.0 - x * x) * (1.0 - x * x);
        float wrap = dot(n, d / dist) * 0.5 + 0.5;
        light += uPointColour[i].rgb * wrap * wrap * att;
    }
#endif
    vec3 colour = base.rgb * light;
    // The full shader's roll-off on the brightest channel, so strong light keeps its hue here too.
    float peak = max(max(colour.r, colour.g), max(colour.b, 1e-5));
    colour *= clamp((2.51 * peak + 0.03) / (peak * (2.43 * peak + 0.59) + 0.14), 0.0, 1.0 / peak);
    colour += uEmission;
    // Fog stays per pixel: a large face reaches from near to far.
    float fog = smoothstep(uFog.x, uFog.y, length(vWorldPos - uCameraPos)) * uFog.z;
    fragColour = vec4(min(mix(colour, uFogColour, fog), vec3(1.0)), base.a);
}
)";

// The sky's colour for a view direction; the full sky runs it per pixel, the lean one per vertex.
#define VOLLARY_SKY_COLOUR \
    "uniform vec3 uTop;\n" \
    "uniform vec3 uHorizon;\n" \
    "uniform vec3 uSunDir;\n" \
    "uniform vec3 uSunColour;\n" \
    "uniform vec4 uFog;\n" \
    "uniform vec3 uFogColour;\n" \
    "vec3 skyColour(vec3 dir) {\n" \
    "    float h = dir.y;\n" \
    "    vec3 colour = mix(uHorizon, uTop, smoothstep(0.0, 0.65, h));\n" \
    /* Below the horizon a slightly deeper tone, so the world does not float in white. */ \
    "    colour = mix(colour, uHorizon * 0.88, smoothstep(0.0, -0.5, h));\n" \
    /* sun^12 and sun^256 by squaring, as in the mesh shader. */ \
    "    float sun = max(dot(dir, uSunDir), 0.0);\n" \
    "    float s2 = sun * sun;\n" \
    "    float s4 = s2 * s2, s8 = s4 * s4;\n" \
    "    float s256 = s8 * s8;\n" \
    "    s256 *= s256; s256 *= s256; s256 *= s256; s256 *= s256;\n" \
    "    colour += uSunColour * (s256 * 0.6 + s8 * s4 * 0.12);\n" \
    /* Meet the fog at the horizon. */ \
    "    return mix(colour, uFogColour, uFog.z * (1.0 - smoothstep(0.0, 0.3, abs(h))) * 0.8);\n" \
    "}\n"

// Drawn as three vertices with no attributes: indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1,
// 3), a triangle whose clipped part is exactly the screen. Having z equal to w puts the sky at the
// far plane, depth 1, so a strict less-than test against a depth cleared to 1 would reject it.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle over the whole screen, made from the vertex index.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The pixel is unprojected onto the far plane and the eye subtracted to get its view direction, so
// uInvViewProj and uCameraPos must belong to the same view. skyColour needs that direction at unit
// length, as it reads y as the height and the dot product with the sun as a cosine. With fog on,
// the horizon takes 80 percent of the fog colour, fading to none at a height of 0.3. The noise
// stays within half a step of an 8-bit channel.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
out vec4 fragColour;
)" VOLLARY_SKY_COLOUR R"(
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 colour = skyColour(normalize(far.xyz / far.w - uCameraPos));
    // A touch of noise breaks up banding in the gradient.
    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    colour += (noise - 0.5) / 255.0;
    fragColour = vec4(colour, 1.0);
}
)";

// The grid's positions are already in clip space and must span -1 to 1 on both axes to cover the
// screen. Colours are blended linearly between vertices, so the grid's spacing limits how sharp
// the sun can look.
const char* const kLeanSkyVertex = R"(
layout(location = 0) in vec2 aNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
out vec3 vColour;
)" VOLLARY_SKY_COLOUR R"(
void main() {
    vec4 far = uInvViewProj * vec4(aNdc, 1.0, 1.0);
    vColour = skyColour(normalize(far.xyz / far.w - uCameraPos));
    gl_Position = vec4(aNdc, 1.0, 1.0);
}
)";

const char* const kLeanSkyFragment = R"(
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

// There is no model matrix: aPosition is the finished corner of the quad in world space, so the
// turn toward the camera has to be done before upload. Location 2 is the colour here, whereas the
// mesh layout has its texture coordinates there.
const char* const kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColour;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColour;
out vec3 vWorldPos;
void main() {
    vCorner = aCorner;
    vColour = aColour;
    vWorldPos = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Fog changes only the rgb, so a particle deep in fog takes the fog colour but keeps its opacity.
// The rgb is not multiplied by alpha, so blending has to weight it by the source alpha.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColour;
in vec3 vWorldPos;
uniform vec3 uCameraPos;
uniform vec4 uFog;
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
    float r = length(vCorner);
    float a = smoothstep(1.0, 0.15, r);
    float f = smoothstep(uFog.x, uFog.y, length(vWorldPos - uCameraPos)) * uFog.z;
    fragColour = vec4(mix(vColour.rgb, uFogColour, f), vColour.a * a);
}
)";

}  // namespace vollary::gl_shaders
