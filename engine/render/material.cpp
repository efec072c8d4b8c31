/*
 * Makes textures as RGBA8 pixels, from plain colours and patterns or from an image file. Each
 * maker gets a zeroed buffer of the right size from make() and then fills it in full. A new
 * texture takes its id from a shared counter, so ids are not reused while the program runs.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vollary {
namespace {

// Atomic so that textures made on different threads get distinct ids; 0 is never handed out first.
std::atomic<uint64_t> nextTextureId{1};

// Clamping comes first, as a value above 1 would wrap in the cast. 0.5 gives 127.5 and rounds to
// 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

void put(Texture& t, int x, int y, const Colour& c) {
    // Widened before multiplying so large images do not overflow int. x and y are not checked and
    // must lie inside the texture.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    t.rgba[i] = toByte(c.r);
    t.rgba[i + 1] = toByte(c.g);
    t.rgba[i + 2] = toByte(c.b);
    t.rgba[i + 3] = toByte(c.a);
}

TextureHandle make(std::string name, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    t->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    return t;
}

}  // namespace

Texture::Texture() : id_(nextTextureId.fetch_add(1)) {}

TextureHandle Texture::solid(std::string name, const Colour& colour) {
    auto t = make(std::move(name), 1, 1);
    put(*t, 0, 0, colour);
    return t;
}

TextureHandle Texture::checker(std::string name, int size, int cells, const Colour& a, const Colour& b) {
    size = std::max(size, 1);
    // More cells than pixels could not be shown, and the lower limit keeps at least one.
    cells = std::clamp(cells, 1, size);
    auto t = make(std::move(name), size, size);
    // With size 8 and 2 cells, pixel (5, 1) lies in cell (1, 0); the sum is odd, so it takes `b`.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) put(*t, x, y, ((x * cells / size + y * cells / size) % 2) ? b : a);
    return t;
}

TextureHandle Texture::gradient(std::string name, int height, const Colour& top, const Colour& bottom) {
    // Two rows at least, because the step below divides by height - 1.
    height = std::max(height, 2);
    auto t = make(std::move(name), 1, height);
    for (int y = 0; y < height; ++y) {
        const float f = static_cast<float>(y) / static_cast<float>(height - 1);
        put(*t, 0, y, top + (bottom - top) * f);
    }
    return t;
}

TextureHandle Texture::load(const std::filesystem::path& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes the decoder return four channels whatever the file holds; `n` only reports
    // the file's own count.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = std::string("cannot read image: ") + stbi_failure_reason();
        return nullptr;
    }
    auto t = make(path.stem().string(), w, h);
    std::copy(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4, t->rgba.begin());
    // The pixels were copied into the texture, so the decoder's buffer is released here.
    stbi_image_free(data);
    return t;
}

}  // namespace vollary
