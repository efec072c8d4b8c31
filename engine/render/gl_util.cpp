/*
 * Turns shader sources into a linked program, from a binary kept on disk if the driver accepts it,
 * otherwise by compiling. buildProgram derives a file name from the driver and the sources, tries
 * that file, and after a fresh link writes the binary there for the next run. The folder and the
 * build counts are globals without a lock, and a folder set later does not affect programs already
 * built. Building needs a current GL context.
 */
#include "engine/render/gl_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace vollary::gl {
namespace {

std::filesystem::path gCacheDir;
ProgramBuilds gBuilds;

// The line end matters, since the defines follow directly. GLSL ES has no default float precision
// in fragment shaders, hence the precision lines.
const char* versionHeader(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

#if !defined(__EMSCRIPTEN__)
// FNV-1a, 64 bits: enough to tell programs apart in one folder.
uint64_t hashOf(const std::vector<std::string_view>& parts) {
    uint64_t h = 1469598103934665603ull;
    for (std::string_view p : parts) {
        for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xffu) * 1099511628211ull;  // parts "ab","c" and "a","bc" differ
    }
    return h;
}

std::string glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString gives null on an error, and a std::string must not be built from null.
    return s ? s : "";
}

// Asked once and remembered, so the first call already needs a current context. A driver may
// support the calls yet offer zero formats, and then nothing can be kept.
bool binariesOffered() {
    static const bool offered = [] {
        if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary")) return false;
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        return formats > 0;
    }();
    return offered;
}

// A kept file is these 4 bytes, 4 bytes of binary format in the machine's byte order, then the
// driver's binary from byte 8 on.
constexpr char kMagic[4] = {'V', 'P', 'B', '1'};

std::filesystem::path cacheFile(bool gles, const char* vertex, const char* fragment, const std::string& defines) {
    const std::string vendor = glString(GL_VENDOR), renderer = glString(GL_RENDERER), version = glString(GL_VERSION);
    // Any change to the driver, the defines or a source gives another name, so an edited shader is
    // never served from its old binary; the old file stays in the folder.
    const uint64_t h = hashOf({vendor, renderer, version, versionHeader(gles), defines, vertex, fragment});
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
    return gCacheDir / name;
}

// A program from its kept binary, or 0 when there is none the driver takes.
GLuint loadKept(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first so that the comparison cannot read past the end of a short file.
    if (bytes.size() <= 8 || !std::equal(kMagic, kMagic + 4, bytes.begin())) return 0;
    uint32_t format = 0;
    std::copy_n(bytes.begin() + 4, 4, reinterpret_cast<char*>(&format));
    GLuint p = glCreateProgram();
    glProgramBinary(p, format, bytes.data() + 8, static_cast<GLsizei>(bytes.size() - 8));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // The driver may refuse a binary it once wrote. Returning 0 makes buildProgram compile, and
    // keep then replaces this file.
    if (!ok) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Keeps a linked program's binary; a failure only costs the next start a compile.
void keep(GLuint program, const std::filesystem::path& file) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> data(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei got = 0;
    glGetProgramBinary(program, length, &got, &format, data.data());
    if (got <= 0) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a start never finds half a file.
    const std::filesystem::path part = file.string() + ".part";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const uint32_t f = format;
        out.write(kMagic, 4);
        out.write(reinterpret_cast<const char*>(&f), 4);
        out.write(data.data(), got);
        if (!out) {
            out.close();
            std::filesystem::remove(part, ec);
            return;
        }
    }
    // Replaces an existing file of that name. Errors land in ec instead of being thrown, so a full
    // or read-only disk does not stop the program.
    std::filesystem::rename(part, file, ec);
    if (ec) std::filesystem::remove(part, ec);
}
#endif

GLuint compile(GLenum kind, bool gles, const char* body, const std::string& defines) {
    // GLSL wants the version line before everything else, and the defines must precede the body
    // that tests them.
    const char* parts[3] = {versionHeader(gles), defines.c_str(), body};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    return s;
}

// Why a shader did not compile; empty when it did.
std::string compileError(GLuint s, GLenum kind) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return {};
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as an empty string.
    std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    return std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
}
}  // namespace

void setProgramCache(const std::filesystem::path& dir) { gCacheDir = dir; }
ProgramBuilds programBuilds() { return gBuilds; }

// The caller owns the returned program. On failure the result is 0 and `error` says why; on
// success `error` is left untouched.
GLuint buildProgram(bool gles, const char* vertex, const char* fragment, std::string& error,
                    const std::string& defines) {
#if !defined(__EMSCRIPTEN__)
    const bool cached = !gCacheDir.empty() && binariesOffered();
    const std::filesystem::path file = cached ? cacheFile(gles, vertex, fragment, defines) : std::filesystem::path();
    if (cached) {
        if (GLuint p = loadKept(file)) {
            ++gBuilds.fromCache;
            return p;
        }
    }
#endif
    // Compiled and linked without asking in between: each question waits for the driver (in a
    // browser, for another process), and a program that links had shaders that compiled.
    const GLuint vs = compile(GL_VERTEX_SHADER, gles, vertex, defines);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, gles, fragment, defines);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
#if !defined(__EMSCRIPTEN__)
    // The hint only takes effect at the next link, so it has to be set before glLinkProgram.
    if (cached) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        // Shader errors are looked at first because a shader that did not compile also fails the
        // link; the link log is used only when both compiled.
        error = compileError(vs, GL_VERTEX_SHADER);
        if (error.empty()) error = compileError(fs, GL_FRAGMENT_SHADER);
        if (error.empty()) {
            GLint len = 0;
            glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
            std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
            glGetProgramInfoLog(p, len, nullptr, log.data());
            error = std::string("link: ") + log.data();
        }
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteProgram(p);
        return 0;
    }
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    ++gBuilds.compiled;
#if !defined(__EMSCRIPTEN__)
    if (cached) keep(p, file);
#endif
    return p;
}

}  // namespace vollary::gl
