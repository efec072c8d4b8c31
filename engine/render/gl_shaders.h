#pragma once
// The OpenGL backend's shader sources, written to the shared part of GLSL 3.30 core and GLSL ES 3.00
// (gl::buildProgram puts the version line in front).
namespace vollary::gl_shaders {

// Lit, fogged, optionally textured meshes.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The sky gradient with the sun, one triangle over the screen.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Camera-facing soft particles.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace vollary::gl_shaders
