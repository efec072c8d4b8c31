#pragma once
// Small OpenGL helpers shared by the 3D renderer and the 2D layer.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace vollary::gl {

// Compiles and links a program from sources written without a version line; the right one
// ("330 core" or "300 es") is put in front, then `defines` (lines of "#define NAME VALUE").
GLuint buildProgram(bool gles, const char* vertex, const char* fragment, std::string& error,
                    const std::string& defines = {});

}  // namespace vollary::gl
