/*
 * Draws the 2D layer (solid rectangles, images and text) in screen pixels with y growing
 * downwards. The drawing calls only queue quads, grouped into batches by texture, coverage and
 * clip, though they may upload a new image or glyph on the way. flush() then draws the queue,
 * either straight to the screen or, once the same layer has come several frames running, through a
 * kept texture, and empties it for the next frame. init() has to succeed before anything is drawn,
 * and the GL context must be current for every step, destruction included.
 */
#include "engine/render/gl_canvas.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_util.h"

namespace vollary {
namespace {

// Positions arrive in pixels and uProjection, set in flush(), takes them to clip space. The
// locations 0, 1 and 2 have to match the attribute pointers set in init().
const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* kFragment = R"(
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
uniform int uCoverage;  // 1: the texture holds glyph coverage in its red channel
out vec4 fragColour;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uCoverage != 0) fragColour = vec4(vColour.rgb, vColour.a * t.r);
    else fragColour = vColour * t;
}
)";

// Where a glyph sits on its atlas page and how far its bitmap lies from the pen, in pixels.
// present stays false for a glyph without pixels, such as a space. The page is an index, as a
// pointer would dangle when the page vector grows.
struct Glyph {
    bool present = false;
    int w = 0, h = 0, xOffset = 0, yOffset = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    size_t page = 0;
};

// Glyphs of one face at one pixel size, packed in rows on one or more pages.
struct Atlas {
    FontFace face = FontFace::Regular;
    int px = 0;
    int pageSize = 256;
    // The pen is the top left corner of the next free place. Glyphs fill a row from left to right,
    // and rowHeight, the tallest glyph in the row, decides where the next row starts.
    struct Page {
        GLuint texture = 0;
        int penX = 1, penY = 1, rowHeight = 0;
    };
    std::vector<Page> pages;
    std::unordered_map<uint32_t, Glyph> glyphs;  // by PlacedGlyph::key
};

// A run of consecutive quads drawn by one call. The clip is x, y, width and height; a negative
// width or height means no clipping, while a zero one hides everything.
struct Batch {
    GLuint texture = 0;
    int coverage = 0;
    glm::vec4 clip{0, 0, -1, -1};
    size_t first = 0, count = 0;  // in vertices
};

// The smallest power of two not below v: 400 gives 512, 512 stays 512, and anything up to 1 gives
// 1.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// FNV-1a over raw bytes: what the 2D layer drew last, to tell whether a frame draws it again.
uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

}  // namespace

// Holds the GL objects, the queue of the current frame and the texture caches. The queue lives
// from one flush to the next; atlases stay until destruction, and image textures until their image
// is gone.
struct Canvas2D::Impl {
    GLuint program = 0, vao = 0, vbo = 0, white = 0;
    GLint uProjection = -1, uTexture = -1, uCoverage = -1;
    // The layer as last drawn, kept in a texture of the screen's size: a frame that queues exactly
    // what the one before did only lays that texture over the screen, one draw where the layer's own
    // quads would be many (each with its texture and its clip).
    GLuint keptFbo = 0, keptTexture = 0;
    int keptW = 0, keptH = 0;
    bool keptValid = false, keepFailed = false;
    uint64_t lastHash = 0;
    int sameFrames = 0;
    uint64_t uploads = 0;  // texture contents changed: glyphs added, images uploaded
    std::vector<glm::vec4> boxes;  // where the kept layer is laid, and its quads
    std::vector<float> composite;
    std::vector<float> vertices;  // x, y, u, v, r, g, b, a
    std::vector<Batch> batches;
    glm::vec4 clip{0, 0, -1, -1};
    std::map<std::pair<int, int>, Atlas> atlases;
    struct ImageTex {
        std::weak_ptr<const Image> owner;
        GLuint id = 0;
    };
    std::unordered_map<const Image*, ImageTex> images;
    size_t flushes = 0;

    ~Impl() {
        for (auto& [k, a] : atlases)
            for (auto& p : a.pages) glDeleteTextures(1, &p.texture);
        for (auto& [k, t] : images) glDeleteTextures(1, &t.id);
        if (white) glDeleteTextures(1, &white);
        if (keptTexture) glDeleteTextures(1, &keptTexture);
        if (keptFbo) glDeleteFramebuffers(1, &keptFbo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (program) glDeleteProgram(program);
    }

    // Quads are blended in the order they are queued, so a new one may only join the last batch,
    // never an earlier one. Two rectangles in a row under the same clip make one batch of 12
    // vertices; an image between them makes three batches.
    void quad(GLuint texture, int coverage, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const glm::vec4& c) {
        if (batches.empty() || batches.back().texture != texture || batches.back().coverage != coverage ||
            batches.back().clip != clip)
            batches.push_back({texture, coverage, clip, vertices.size() / 8, 0});
        const float v[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                               {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
        // Eight floats a vertex, six vertices a quad. The division by 8 in the batch's start, the
        // stride in init() and the vertex reads in flush() all rely on this layout.
        for (const auto& p : v) vertices.insert(vertices.end(), {p[0], p[1], p[2], p[3], c.r, c.g, c.b, c.a});
        batches.back().count += 6;
    }

    GLuint imageTexture(const ImageHandle& img) {
        ImageTex& t = images[img.get()];
        // The map is keyed by address, and a new image can be created where a freed one was. The
        // expired owner tells them apart: the texture name is then used again, but the pixels are
        // uploaded anew.
        if (t.id && !t.owner.expired()) return t.id;
        if (!t.id) glGenTextures(1, &t.id);
        t.owner = img;
        ++uploads;
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL reads width * height * 4 bytes, so an image with fewer, or without a size, gets a
        // single transparent pixel instead and draws nothing visible.
        const bool ok = img->width > 0 && img->height > 0 &&
                        img->pixels.size() >= static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4;
        const uint8_t clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ok ? img->width : 1, ok ? img->height : 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, ok ? img->pixels.data() : clear);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t.id;
    }

    Atlas& atlas(FontFace face, int px) {
        auto& a = atlases[{static_cast<int>(face), px}];
        // A size of 0 marks an entry the map has just created; text() lets no such size through.
        if (a.px == 0) {
            a.face = face;
            a.px = px;
            // Room for about ten glyphs a row, within limits: 20 px gives 256, 40 px gives 512,
            // and 512 px would give 8192 but is held to 2048.
            a.pageSize = std::clamp(nextPow2(px * 10), 256, 2048);
        }
        return a;
    }

    // May move the pages in memory, so references and pointers to earlier pages are invalid after
    // it.
    Atlas::Page& newPage(Atlas& a) {
        Atlas::Page p;
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        // The page starts as zero coverage, so the gaps between glyphs add nothing when linear
        // filtering reaches into them.
        std::vector<uint8_t> zero(static_cast<size_t>(a.pageSize) * static_cast<size_t>(a.pageSize), 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.pageSize, a.pageSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
        // Glyphs are drawn at their own size, so plain linear filtering keeps the edges smooth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        a.pages.push_back(p);
        return a.pages.back();
    }

    const Glyph& glyph(Atlas& a, uint32_t key) {
        auto it = a.glyphs.find(key);
        if (it != a.glyphs.end()) return it->second;
        // The entry is made before rasterizing, so a glyph without pixels is remembered too and is
        // not rasterized again. References into an unordered_map stay valid when it grows, so the
        // caller may hold the result.
        Glyph& g = a.glyphs[key];
        const GlyphBitmap bm = Font::get(a.face).rasterizeGlyph(key, static_cast<float>(a.px));
        g.xOffset = bm.xOffset;
        g.yOffset = bm.yOffset;
        g.w = bm.width;
        g.h = bm.height;
        if (bm.width <= 0 || bm.height <= 0) return g;
        // One texel is kept free on each side, so a glyph larger than the page is cut to pageSize
        // - 2. The bitmap keeps its own row length, which is why the rows are copied one by one
        // below.
        const int w = std::min(bm.width, a.pageSize - 2), h = std::min(bm.height, a.pageSize - 2);
        if (a.pages.empty()) newPage(a);
        Atlas::Page* page = &a.pages.back();
        // The extra 1 is the gap to the right-hand neighbour. On a page of 256 with the pen at
        // 240, a glyph 16 wide needs 257 and starts a new row.
        if (page->penX + w + 1 > a.pageSize) {
            page->penX = 1;
            page->penY += page->rowHeight + 1;
            page->rowHeight = 0;
        }
        // Only the last page is ever filled. Space left on it when a glyph does not fit in height
        // stays unused.
        if (page->penY + h + 1 > a.pageSize) page = &newPage(a);
        glBindTexture(GL_TEXTURE_2D, page->texture);
        // Rows of one-byte texels are packed without padding. GL's default alignment of 4 would
        // expect each row of a 13-wide glyph to take 16 bytes and read past the data.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(bm.pixels.begin() + static_cast<ptrdiff_t>(y) * bm.width, w,
                        rows.begin() + static_cast<ptrdiff_t>(y) * w);
        glTexSubImage2D(GL_TEXTURE_2D, 0, page->penX, page->penY, w, h, GL_RED, GL_UNSIGNED_BYTE, rows.data());
        // Counted into the hash in flush(), so that a texture whose content changed under the same
        // name does not pass for an unchanged layer.
        ++uploads;
        const float s = 1.f / static_cast<float>(a.pageSize);
        g.present = true;
        g.w = w;
        g.h = h;
        g.page = a.pages.size() - 1;
        g.u0 = static_cast<float>(page->penX) * s;
        g.v0 = static_cast<float>(page->penY) * s;
        g.u1 = static_cast<float>(page->penX + w) * s;
        g.v1 = static_cast<float>(page->penY + h) * s;
        page->penX += w + 1;
        page->rowHeight = std::max(page->rowHeight, h);
        return g;
    }
};

Canvas2D::Canvas2D() : impl_(std::make_unique<Impl>()) {}
Canvas2D::~Canvas2D() = default;

// Returns false when the program cannot be built, before any other GL object is made. The vertex
// array records the attribute layout together with the buffer bound here, so flush() only has to
// bind it.
bool Canvas2D::init(bool gles, std::string& error) {
    Impl& I = *impl_;
    I.program = gl::buildProgram(gles, kVertex, kFragment, error);
    if (!I.program) return false;
    I.uProjection = glGetUniformLocation(I.program, "uProjection");
    I.uTexture = glGetUniformLocation(I.program, "uTexture");
    I.uCoverage = glGetUniformLocation(I.program, "uCoverage");
    glGenVertexArrays(1, &I.vao);
    glGenBuffers(1, &I.vbo);
    glBindVertexArray(I.vao);
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    // A vertex takes 32 bytes: position at 0, texture coordinates at 8, colour at 16.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    glGenTextures(1, &I.white);
    glBindTexture(GL_TEXTURE_2D, I.white);
    // Solid rectangles use this white pixel, so they go through the same shader as images: the
    // colour times 1 is the colour itself.
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void Canvas2D::rect(float x, float y, float w, float h, const glm::vec4& colour) {
    if (w <= 0 || h <= 0 || colour.a <= 0) return;
    impl_->quad(impl_->white, 0, x, y, x + w, y + h, 0, 0, 1, 1, colour);
}

void Canvas2D::image(const ImageHandle& img, float x, float y, float w, float h, const glm::vec4& tint, glm::vec4 uv) {
    if (!img || w <= 0 || h <= 0 || tint.a <= 0) return;
    impl_->quad(impl_->imageTexture(img), 0, x, y, x + w, y + h, uv.x, uv.y, uv.z, uv.w, tint);
}

void Canvas2D::text(FontFace face, int px, std::string_view utf8, float x, float baselineY, const glm::vec4& colour) {
    if (px <= 0 || utf8.empty() || colour.a <= 0) return;
    // Capped before the atlas is looked up, so all larger sizes share the atlas of 512 and are
    // drawn at that size.
    px = std::min(px, 512);
    Impl& I = *impl_;
    Atlas& a = I.atlas(face, px);
    const auto placed = Font::get(face).layoutLine(utf8, static_cast<float>(px));
    // Whole-pixel pen positions keep the coverage exactly as rasterized.
    const float bx = std::round(x), by = std::round(baselineY);
    for (const auto& pg : placed) {
        const Glyph& g = I.glyph(a, pg.key);
        if (!g.present) continue;
        const float gx = bx + std::round(pg.x) + static_cast<float>(g.xOffset);
        const float gy = by + std::round(pg.y) + static_cast<float>(g.yOffset);
        // The page is looked up by index after glyph() has run, as that call may have added a page
        // and moved the others.
        I.quad(a.pages[g.page].texture, 1, gx, gy, gx + static_cast<float>(g.w), gy + static_cast<float>(g.h), g.u0,
               g.v0, g.u1, g.v1, colour);
    }
}

// Applies to what is queued from now on; quads already in the queue keep the clip they were given.
// flush() takes it off again.
void Canvas2D::setClip(float x, float y, float w, float h) { impl_->clip = {x, y, w, h}; }

// Counts pairs of face and pixel size, not texture pages.
size_t Canvas2D::atlasCount() const { return impl_->atlases.size(); }

namespace {

void drawBatches(const std::vector<Batch>& batches, GLint uCoverage, int height) {
    for (const Batch& b : batches) {
        if (b.clip.z >= 0 && b.clip.w >= 0) {
            glEnable(GL_SCISSOR_TEST);
            // GL measures the scissor box from the bottom of the screen, the clip from the top. On
            // a screen 1920 high, a clip at y 100 and 50 high starts at 1920 - 100 - 50 = 1770.
            glScissor(static_cast<GLint>(std::floor(b.clip.x)),
                      static_cast<GLint>(std::floor(static_cast<float>(height) - b.clip.y - b.clip.w)),
                      static_cast<GLsizei>(std::ceil(b.clip.z)), static_cast<GLsizei>(std::ceil(b.clip.w)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glUniform1i(uCoverage, b.coverage);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    // The scissor test also limits glClear, so it must not stay on for whatever comes next.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

void Canvas2D::flush(int width, int height) {
    Impl& I = *impl_;
    // With nothing queued there is nothing to draw and no GL state is touched. The count of equal
    // frames starts over, so a layer that returns is drawn straight at first.
    if (I.vertices.empty()) {
        I.batches.clear();
        I.sameFrames = 0;
        I.keptValid = false;
        return;
    }
    // The same quads with the same textures and clips as the frame before, on a screen of the same size?
    uint64_t h = 1469598103934665603ull;
    h = hashBytes(h, I.vertices.data(), I.vertices.size() * sizeof(float));
    for (const Batch& b : I.batches) {
        h = hashBytes(h, &b.texture, sizeof b.texture);
        h = hashBytes(h, &b.coverage, sizeof b.coverage);
        h = hashBytes(h, &b.clip, sizeof b.clip);
    }
    h = hashBytes(h, &I.uploads, sizeof I.uploads);
    h = hashBytes(h, &width, sizeof width);
    h = hashBytes(h, &height, sizeof height);
    if (h == I.lastHash) {
        ++I.sameFrames;
    } else {
        I.lastHash = h;
        I.sameFrames = 0;
        I.keptValid = false;
    }

    glViewport(0, 0, width, height);
    // The state the layer needs is set here rather than assumed. Depth testing and culling are
    // still off when flush() returns, so a later 3D pass has to turn on what it uses.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glUseProgram(I.program);
    // Bottom is the height and top is 0, which puts the origin in the top left corner.
    const glm::mat4 proj = glm::ortho(0.f, static_cast<float>(width), static_cast<float>(height), 0.f, -1.f, 1.f);
    glUniformMatrix4fv(I.uProjection, 1, GL_FALSE, glm::value_ptr(proj));
    glUniform1i(I.uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(I.vao);
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);

    // A layer that stays as it is (a menu, a paused game) is kept after a few frames of the same; one
    // that changes every frame (a score, an energy readout) is drawn straight, as keeping it would
    // only add a pass.
    const bool keep = I.sameFrames >= 2 && !I.keepFailed;
    if (keep && !I.keptValid) {
        // The same texture and framebuffer names are used again after a resize; only the storage
        // is allocated anew.
        if (!I.keptFbo || I.keptW != width || I.keptH != height) {
            if (!I.keptTexture) glGenTextures(1, &I.keptTexture);
            if (!I.keptFbo) glGenFramebuffers(1, &I.keptFbo);
            glBindTexture(GL_TEXTURE_2D, I.keptTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, I.keptFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, I.keptTexture, 0);
            I.keptW = width;
            I.keptH = height;
            // A failure is remembered for good: from then on each frame takes the straight path
            // below instead of trying again.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) I.keepFailed = true;
        }
        if (!I.keepFailed) {
            glBindFramebuffer(GL_FRAMEBUFFER, I.keptFbo);
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Over transparent black this leaves premultiplied colour: laid over the screen with
            // (1, 1 - alpha) it gives what drawing the quads there would.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.vertices.size() * sizeof(float)),
                         I.vertices.data(), GL_STREAM_DRAW);
            drawBatches(I.batches, I.uCoverage, height);
            I.keptValid = true;
        }
        // Back to the screen, where the kept texture is laid next.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (keep && I.keptValid) {
        // Only where the layer has something: the boxes around its batches, joined where they
        // overlap (a pixel laid over twice would darken).
        std::vector<glm::vec4>& boxes = I.boxes;  // x0, y0, x1, y1
        boxes.clear();
        for (const Batch& bt : I.batches) {
            // Starts inside out, so the first vertex sets all four sides.
            glm::vec4 r{static_cast<float>(width), static_cast<float>(height), 0.f, 0.f};
            for (size_t v = bt.first; v < bt.first + bt.count; ++v) {
                const float x = I.vertices[v * 8], y = I.vertices[v * 8 + 1];
                r = {std::min(r.x, x), std::min(r.y, y), std::max(r.z, x), std::max(r.w, y)};
            }
            // Whole pixels, rounded outwards and held to the screen: a quad from 10.4 to 50.2
            // gives 10 to 51. A batch wholly off the screen ends up without area and is left out.
            r = {std::max(0.f, std::floor(r.x)), std::max(0.f, std::floor(r.y)),
                 std::min(static_cast<float>(width), std::ceil(r.z)), std::min(static_cast<float>(height), std::ceil(r.w))};
            if (r.z > r.x && r.w > r.y) boxes.push_back(r);
        }
        // Starts over after each join, as the grown box may now reach one it missed before. Each
        // join removes a box, so this ends.
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t i = 0; i < boxes.size() && !joined; ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    const glm::vec4 &p = boxes[i], &q = boxes[j];
                    // Strict comparisons: boxes that merely share an edge have no pixel in common
                    // and may stay apart.
                    if (p.x < q.z && q.x < p.z && p.y < q.w && q.y < p.w) {
                        boxes[i] = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.z, q.z), std::max(p.w, q.w)};
                        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                        joined = true;
                        break;
                    }
                }
        }
        std::vector<float>& quads = I.composite;
        quads.clear();
        for (const glm::vec4& r : boxes) {
            // The texture's rows run bottom-up.
            const float u0 = r.x / static_cast<float>(width), u1 = r.z / static_cast<float>(width);
            // On a screen 1920 high, a top edge at y 480 reads the texture at 1 - 0.25 = 0.75.
            const float v0 = 1.f - r.y / static_cast<float>(height), v1 = 1.f - r.w / static_cast<float>(height);
            quads.insert(quads.end(), {r.x, r.y, u0, v0, 1, 1, 1, 1, r.z, r.y, u1, v0, 1, 1, 1, 1,
                                       r.z, r.w, u1, v1, 1, 1, 1, 1, r.x, r.y, u0, v0, 1, 1, 1, 1,
                                       r.z, r.w, u1, v1, 1, 1, 1, 1, r.x, r.w, u0, v1, 1, 1, 1, 1});
        }
        if (!quads.empty()) {
            // Replaces the buffer's content but keeps the vertex layout, so the same vertex array
            // serves. White with coverage 0 passes the kept colours through unchanged.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
                         GL_STREAM_DRAW);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBindTexture(GL_TEXTURE_2D, I.keptTexture);
            glUniform1i(I.uCoverage, 0);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size() / 8));
        }
    } else {
        // Alpha has its own factors so an opaque screen stays opaque: half-transparent over 1
        // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.5 * 0.5 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.vertices.size() * sizeof(float)), I.vertices.data(),
                     GL_STREAM_DRAW);
        drawBatches(I.batches, I.uCoverage, height);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    // Clearing keeps the memory, so the next frame of similar size queues without allocating.
    I.vertices.clear();
    I.batches.clear();
    I.clip = {0, 0, -1, -1};
    // Forget GPU copies of images nobody holds any more.
    if (++I.flushes % 600 == 0)
        for (auto it = I.images.begin(); it != I.images.end();) {
            // An image dropped between two sweeps keeps its texture until the next, about ten
            // seconds at 60 flushes a second. erase() returns the following entry, so the iterator
            // advances by itself only when nothing is removed.
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = I.images.erase(it);
            } else ++it;
        }
}

}  // namespace vollary
