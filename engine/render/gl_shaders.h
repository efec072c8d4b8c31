#pragma once
// The OpenGL backend's shader sources, written to the shared part of GLSL 3.30 core and GLSL ES 3.00
// (gl::buildProgram puts the version line in front).
namespace vollary::gl_shaders {

// Lit, fogged, optionally textured meshes.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The same, lean, for renderers that pay for every pixel: the ambient and the directional lights per
// vertex (faces are flat, so that is per face); per pixel only what changes across a large face: the
// point lights' pools of light, the fog and the texture. No specular or rim. Built per variant with POINT_LIGHTS (0 to 4) and TEXTURED (0 or 1) defined, so no pixel
// runs a branch or a loop that a software rasterizer would run for every case.
extern const char* const kLeanMeshVertex;
extern const char* const kLeanMeshFragment;
// The sky gradient with the sun, one triangle over the screen.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// The same sky made per vertex of a grid over the screen, for the lean level: a pixel only fills in
// its colour (no dither: the grid's gradient is smooth enough).
extern const char* const kLeanSkyVertex;
extern const char* const kLeanSkyFragment;
// Camera-facing soft particles.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace vollary::gl_shaders
