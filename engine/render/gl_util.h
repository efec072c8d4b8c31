#pragma once
// Small OpenGL helpers shared by the 3D renderer and the 2D layer.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <filesystem>
#include <string>

namespace vollary::gl {

// Linked programs kept between runs in `dir` (the window gives its data dir's "shaders"), where the
// driver hands out program binaries: a program found there is loaded instead of compiled, and one
// the driver no longer takes (another driver, another version) is compiled again and replaced. The
// file names are a hash of the driver's name and version and the program's sources. Empty (the
// default, and always in the page, whose browser keeps its own) keeps nothing.
void setProgramCache(const std::filesystem::path& dir);
// Programs built since the start, by how.
struct ProgramBuilds {
    int fromCache = 0;
    int compiled = 0;
};
ProgramBuilds programBuilds();

// Compiles and links a program from sources written without a version line; the right one
// ("330 core" or "300 es") is put in front, then `defines` (lines of "#define NAME VALUE").
GLuint buildProgram(bool gles, const char* vertex, const char* fragment, std::string& error,
                    const std::string& defines = {});

}  // namespace vollary::gl
