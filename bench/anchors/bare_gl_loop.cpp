// The yardsticks the window's benches measure the game against: a bare SDL2 + OpenGL program with the
// game's window and context attributes, and nothing of the game. `clear` clears and swaps; `boxes`
// draws what a flight frame needs at its simplest: a sky gradient over the screen and 52 boxes (a
// floor, tubes and rocks along the way) lit per pixel by a sun and a hemisphere ambient, with fog.
//
//   bare_gl_loop clear|boxes [--frames N] [--size WxH]
//
// At the first swap it prints "first frame drawn after start" on stderr (the bench times that line);
// after N frames it exits.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws one triangle that covers the screen, without a vertex buffer: gl_VertexID 0, 1 and 2 give
// (-1,-1), (3,-1) and (-1,3). Depth is 1, the far plane, and vHeight runs from -1 at the bottom
// edge to 1 at the top.
const char* kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
// vHeight is mapped from -1..1 to 0..1 to blend the pale lower colour into the blue upper one. The
// pale colour is also the fog colour of the boxes, so the two should change together.
const char* kSkyFragment = R"(#version 330 core
in float vHeight;
out vec4 colour;
void main() { colour = vec4(mix(vec3(0.75, 0.85, 0.95), vec3(0.3, 0.5, 0.85), vHeight * 0.5 + 0.5), 1.0); }
)";
// The unit box is scaled first and then moved, so uPlace is the box's centre. The normals need no
// correction for the scale: they lie along the axes and the scales are positive.
const char* kBoxVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform vec4 uPlace;  // xyz offset, w unused
uniform vec3 uScale;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec3 w = aPosition * uScale + uPlace.xyz;
    vNormal = aNormal;
    vWorld = w;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";
// The ambient light blends from a ground colour at n.y = -1 to a sky colour at n.y = 1, and the
// sun adds to it. Fog is absent up to 40 units from the eye, half at 100 and complete from 160,
// just inside the far plane at 170.
const char* kBoxFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec3 uColour;
uniform vec3 uEye;
out vec4 colour;
void main() {
    vec3 n = normalize(vNormal);
    vec3 sun = normalize(vec3(0.4, 0.8, -0.45));
    vec3 light = mix(vec3(0.25, 0.22, 0.2), vec3(0.55, 0.6, 0.7), n.y * 0.5 + 0.5) + vec3(1.0, 0.95, 0.85) * max(dot(n, sun), 0.0);
    float fog = smoothstep(40.0, 160.0, length(vWorld - uEye));
    colour = vec4(mix(uColour * light, vec3(0.75, 0.85, 0.95), fog), 1.0);
}
)";

// The null length array tells GL that the source ends at its null character. The caller owns the
// returned shader.
GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// Deleting an attached shader only marks it; GL keeps it until the program lets go of it. The
// program itself lasts until the context is deleted at the end of main.
GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint a = compile(GL_VERTEX_SHADER, vs), b = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, a);
    glAttachShader(p, b);
    glLinkProgram(p);
    glDeleteShader(a);
    glDeleteShader(b);
    return p;
}

// Centre, full size and colour. Sizes are full extents because the unit box spans -0.5 to 0.5: a
// centre y of -0.5 with a height of 1 puts the top of the floor at y = 0.
struct Box {
    float x, y, z, sx, sy, sz, r, g, b;
};

// A perspective camera at `eye` looking along +z (the game's side view), column-major.
void viewProj(float* m, float aspect, const float* eye) {
    // f is the cotangent of half the vertical field of view, so 30 degrees here means 60 in total,
    // and f is about 1.73.
    const float f = 1.f / std::tan(30.f * 3.14159265f / 180.f), n = 0.3f, far = 170.f;
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + n) / (far - n);
    // Makes w the distance in front of the eye, z - eye z, once m[15] is set below. Together with
    // m[10] and m[14] this maps the near plane to depth -1 and the far plane to 1.
    m[11] = 1.f;
    m[14] = -2.f * far * n / (far - n);
    // The move by -eye is multiplied into the last column, which uses m[0], m[5] and m[10], so
    // these must be set first. m[14] already holds the projection's own term, hence the +=.
    m[12] = -eye[0] * m[0];
    m[13] = -eye[1] * m[5];
    m[14] += -eye[2] * m[10];
    m[15] = -eye[2];
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before SDL starts, so the time printed after the first swap includes the window, the
    // context and, for boxes, the shaders and buffers.
    const auto start = SDL_GetPerformanceCounter();
    // Any first argument other than "boxes", or none, selects the plain clear.
    const bool boxes = argc > 1 && std::strcmp(argv[1], "boxes") == 0;
    int frames = 1, width = 1280, height = 720;
    // Options are read as name and value pairs after the mode; an unknown name is skipped together
    // with its value.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 3;
    // The game's window: a 3.3 core context, double-buffered, 24-bit depth, no multisampling.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    // SDL applies the GL attributes when it creates the window and context, so they have to be set
    // before this call.
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!w) return 3;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) return 3;
    // Asks for swaps in step with the display's refresh, which then limits the frame rate.
    SDL_GL_SetSwapInterval(1);

    GLuint sky = 0, lit = 0, vao = 0, vbo = 0, ibo = 0, empty = 0;
    GLint uViewProj = -1, uPlace = -1, uScale = -1, uColour = -1, uEye = -1;
    std::vector<Box> level;
    if (boxes) {
        sky = program(kSkyVertex, kSkyFragment);
        lit = program(kBoxVertex, kBoxFragment);
        uViewProj = glGetUniformLocation(lit, "uViewProj");
        uPlace = glGetUniformLocation(lit, "uPlace");
        uScale = glGetUniformLocation(lit, "uScale");
        uColour = glGetUniformLocation(lit, "uColour");
        uEye = glGetUniformLocation(lit, "uEye");
        // A unit box: 6 faces of 4 vertices with their normals.
        std::vector<float> v;
        std::vector<unsigned> idx;
        const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& n : faces) {
            const float u[3] = {n[1] != 0 ? 1.f : 0.f, 0.f, n[1] != 0 ? 0.f : 1.f};
            const float t[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
            // A vertex is 6 floats, so this counts the vertices already stored: 0 for the first
            // face, 4 for the second.
            const unsigned base = static_cast<unsigned>(v.size() / 6);
            for (int c = 0; c < 4; ++c) {
                const float a = (c == 1 || c == 2) ? 0.5f : -0.5f, b = c >= 2 ? 0.5f : -0.5f;
                for (int k = 0; k < 3; ++k) v.push_back(n[k] * 0.5f + u[k] * a + t[k] * b);
                for (int k = 0; k < 3; ++k) v.push_back(n[k]);
            }
            // Two triangles share the diagonal from corner 0 to corner 2; the second face gets 4 5
            // 6 and 4 6 7.
            for (unsigned k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
        }
        glGenVertexArrays(1, &vao);
        // Must be bound before the calls below: the vertex array records the index buffer binding
        // and the attribute layout, so the frame loop only has to bind it again.
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The attribute keeps the buffer bound to GL_ARRAY_BUFFER at this moment. Position and
        // normal alternate, with a stride of 24 bytes and the normal 12 bytes in.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        // The core profile needs a vertex array bound for every draw, even for the sky, which
        // reads no attributes.
        glGenVertexArrays(1, &empty);
        // 13 segments of 12 units: a floor block, a low and a high tube, a rock.
        for (int i = 0; i < 13; ++i) {
            // In each segment the low tube spans y 0 to 3 and the high one 7 to 12, leaving a gap
            // of 4. The last segment starts at x = 144, so the floor ends at 156.
            const float x = static_cast<float>(i) * 12.f;
            level.push_back({x + 6, -0.5f, 0, 12, 1, 6, 0.45f, 0.7f, 0.4f});
            level.push_back({x + 6, 1.5f, 0, 1.6f, 3, 1.6f, 0.3f, 0.75f, 0.45f});
            level.push_back({x + 6, 9.5f, 0, 1.6f, 5, 1.6f, 0.3f, 0.75f, 0.45f});
            level.push_back({x + 2, 0.4f, 1.5f, 1, 0.8f, 1, 0.75f, 0.72f, 0.68f});
        }
    }

    bool running = true;
    // A frame count of zero or less runs until the window is closed. A quit event still lets the
    // current frame finish.
    for (int frame = 0; running && (frames <= 0 || frame < frames); ++frame) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) running = false;
        int dw = 0, dh = 0;
        // Asked again each frame because the window can be resized, and on a high-density display
        // the drawable has more pixels than the window has units.
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        glViewport(0, 0, dw, dh);
        glClearColor(0.55f, 0.72f, 0.88f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (boxes) {
            // The sky lies at depth 1, the value the buffer was cleared to, and would fail the
            // default less-than test. With the test off it writes no depth either, so the boxes
            // draw over it.
            glDisable(GL_DEPTH_TEST);
            glUseProgram(sky);
            glBindVertexArray(empty);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            glUseProgram(lit);
            // The camera flies on as in flight.
            const float eye[3] = {20.f + 0.05f * static_cast<float>(frame), 4.f, -12.f};
            float vp[16];
            // The height is kept at 1 or more so that an empty drawable does not divide by zero.
            viewProj(vp, static_cast<float>(dw) / static_cast<float>(std::max(dh, 1)), eye);
            // GL_FALSE because viewProj already writes column-major order.
            glUniformMatrix4fv(uViewProj, 1, GL_FALSE, vp);
            glUniform3fv(uEye, 1, eye);
            glBindVertexArray(vao);
            for (const Box& b : level) {
                glUniform4f(uPlace, b.x, b.y, b.z, 0.f);
                glUniform3f(uScale, b.sx, b.sy, b.sz);
                glUniform3f(uColour, b.r, b.g, b.b);
                // 36 indices are 6 faces of two triangles. One draw call per box makes 52 for the
                // level.
                glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr);
            }
            glDisable(GL_CULL_FACE);
        }
        SDL_GL_SwapWindow(w);
        if (frame == 0) {
            const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                              static_cast<double>(SDL_GetPerformanceFrequency());
            std::fprintf(stderr, "bare: first frame drawn %.1f ms after start\n", ms);
        }
    }
    // The context goes before its window, and takes the programs and buffers with it.
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
