/*
 * Draws small RGBA pictures in memory from colours and simple geometry. A factory gets a
 * transparent buffer from blank(), writes its pixels through put(), and returns it as a handle to
 * a const image, so changes happen only before the return. Solid fills and gradients write rows
 * directly, while the curved and pointed shapes pass a signed distance function to shade(), which
 * derives coverage, border and alpha from it. The tick of a check box is a second pass that reads
 * back what shade() stored, so it has to run afterwards.
 */
#include "engine/text/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vollary {
namespace {

// Clamping first keeps an out-of-range channel from wrapping in the byte; 0.5 gives 127.5, which
// rounds to 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Negative sizes become 0, which leaves an empty buffer and makes the drawing loops do nothing.
// The zero fill is transparent black, so shapes can skip the pixels outside them.
std::shared_ptr<Image> blank(std::string name, int w, int h) {
    auto img = std::make_shared<Image>();
    img->name = std::move(name);
    img->width = std::max(0, w);
    img->height = std::max(0, h);
    img->pixels.assign(static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4, 0);
    return img;
}

// No bounds check: x and y must lie inside the image. Widening to size_t before multiplying keeps
// the index from overflowing int.
void put(Image& img, int x, int y, glm::vec4 c) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
    img.pixels[i] = toByte(c.r);
    img.pixels[i + 1] = toByte(c.g);
    img.pixels[i + 2] = toByte(c.b);
    img.pixels[i + 3] = toByte(c.a);
}

// Colour `over` with coverage `k` laid over `under` (straight alpha).
glm::vec4 blend(glm::vec4 under, glm::vec4 over, float k) {
    const float a = over.a * k + under.a * (1 - over.a * k);
    // Two fully transparent layers have no colour to recover, and the division below would be by
    // zero.
    if (a <= 0) return {0, 0, 0, 0};
    glm::vec4 out = (over * (over.a * k) + under * (under.a * (1 - over.a * k))) / a;
    out.a = a;
    return out;
}

// Signed distance from the pixel centre to a rounded rectangle's edge (negative inside).
float roundedRectDistance(float px, float py, float w, float h, float r) {
    // Measures against an inner box shrunk by r, then subtracts r. For 64 x 64 and r = 12 the box
    // reaches 20 from the centre: the point (0.5, 32) gives 11.5 - 12 = -0.5, just inside, while
    // (0.5, 0.5) gives about 16.3 - 12 = 4.3, outside the round corner.
    const float cx = w * 0.5f, cy = h * 0.5f;
    const float qx = std::abs(px - cx) - (cx - r), qy = std::abs(py - cy) - (cy - r);
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Fills by a signed distance function: inside is `fill`, the outer `borderWidth` pixels `border`.
template <class Dist>
void shade(Image& img, Dist dist, glm::vec4 fill, float borderWidth, glm::vec4 border) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float d = dist(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Coverage falls from 1 at d = -0.5 to 0 at d = 0.5, a ramp one pixel wide with half
            // coverage on the edge itself.
            const float inside = std::clamp(0.5f - d, 0.f, 1.f);
            if (inside <= 0) continue;
            glm::vec4 c = fill;
            if (borderWidth > 0) {
                // The same ramp moved inwards by the border width. With a width of 3, d = -3 gives
                // 0.5, an even mix of fill and border.
                const float inner = std::clamp(0.5f - (d + borderWidth), 0.f, 1.f);
                c = blend(border, fill, inner);
                if (inner <= 0) c = border;
            }
            // Alpha is straight, so coverage scales alpha alone; scaling the colour too would
            // darken the edges.
            c.a *= inside;
            put(img, x, y, c);
        }
}

}  // namespace

glm::vec4 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return glm::vec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]) / 255.f;
}

ImageHandle Image::solid(std::string name, int width, int height, glm::vec4 colour) {
    auto img = blank(std::move(name), width, height);
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) put(*img, x, y, colour);
    return img;
}

ImageHandle Image::roundedRect(std::string name, int width, int height, float radius, glm::vec4 fill, float borderWidth,
                               glm::vec4 borderColour) {
    auto img = blank(std::move(name), width, height);
    const float w = static_cast<float>(img->width), h = static_cast<float>(img->height);
    // A radius above half the shorter side would turn the inner box inside out; 12 on a 64 x 20
    // image becomes 10.
    const float r = std::clamp(radius, 0.f, std::min(w, h) * 0.5f);
    shade(
        *img, [&](float x, float y) { return roundedRectDistance(x, y, w, h, r); }, fill, borderWidth, borderColour);
    return img;
}

ImageHandle Image::verticalGradient(std::string name, int width, int height, glm::vec4 top, glm::vec4 bottom) {
    auto img = blank(std::move(name), width, height);
    for (int y = 0; y < img->height; ++y) {
        // Dividing by height - 1 makes the last row exactly `bottom`; a single row takes `top` and
        // avoids dividing by zero.
        const float t = img->height > 1 ? static_cast<float>(y) / static_cast<float>(img->height - 1) : 0.f;
        const glm::vec4 c = top + (bottom - top) * t;
        for (int x = 0; x < img->width; ++x) put(*img, x, y, c);
    }
    return img;
}

ImageHandle Image::disc(std::string name, int size, glm::vec4 fill, float borderWidth, glm::vec4 borderColour) {
    auto img = blank(std::move(name), size, size);
    const float c = static_cast<float>(img->width) * 0.5f;
    shade(
        *img, [&](float x, float y) { return std::hypot(x - c, y - c) - c; }, fill, borderWidth, borderColour);
    return img;
}

ImageHandle Image::star(std::string name, int size, glm::vec4 fill, glm::vec4 outline) {
    auto img = blank(std::move(name), size, size);
    const float c = static_cast<float>(img->width) * 0.5f, outer = c * 0.95f, inner = outer * 0.45f;
    // Ten corners alternating between the outer and inner radius, first point up.
    float vx[10], vy[10];
    for (int i = 0; i < 10; ++i) {
        // Rows grow downwards, so -pi/2 points up; corners follow every 36 degrees.
        const float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
        const float r = i % 2 == 0 ? outer : inner;
        vx[i] = c + r * std::cos(a);
        vy[i] = c + r * std::sin(a);
    }
    const auto dist = [&](float x, float y) {
        float best = 1e9f;
        bool in = false;
        for (int i = 0, j = 9; i < 10; j = i++) {
            // Even-odd test: an edge crossed by the ray to the right flips `in`. The first
            // condition also rules out horizontal edges, so the division is never by zero.
            if (((vy[i] > y) != (vy[j] > y)) && (x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i])) in = !in;
            const float ex = vx[j] - vx[i], ey = vy[j] - vy[i];
            // Clamping t keeps the nearest point on the edge segment rather than on its infinite
            // line.
            const float t = std::clamp(((x - vx[i]) * ex + (y - vy[i]) * ey) / (ex * ex + ey * ey), 0.f, 1.f);
            best = std::min(best, std::hypot(x - (vx[i] + t * ex), y - (vy[i] + t * ey)));
        }
        return in ? -best : best;
    };
    // An outline with zero alpha means no border, so the fill reaches the edge. Otherwise the
    // width is size / 24, at least one pixel: 2 for a size of 48.
    shade(*img, dist, fill, outline.a > 0 ? std::max(1.f, static_cast<float>(size) / 24.f) : 0.f, outline);
    return img;
}

ImageHandle Image::checkBox(std::string name, int size, bool ticked, glm::vec4 fill, glm::vec4 border, glm::vec4 tick) {
    auto img = blank(std::move(name), size, size);
    const float s = static_cast<float>(img->width);
    const float bw = std::max(1.f, s / 12.f);
    shade(
        *img, [&](float x, float y) { return roundedRectDistance(x, y, s, s, s * 0.15f); }, fill, bw, border);
    if (ticked) {
        // Two strokes of a tick: distance to the polyline (0.25, 0.55) - (0.42, 0.72) - (0.76, 0.3).
        const float ax = 0.25f * s, ay = 0.55f * s, bx = 0.42f * s, by = 0.72f * s, cx = 0.76f * s, cy = 0.3f * s;
        const float half = std::max(1.f, s / 10.f);
        const auto seg = [](float x, float y, float x0, float y0, float x1, float y1) {
            const float ex = x1 - x0, ey = y1 - y0;
            const float t = std::clamp(((x - x0) * ex + (y - y0) * ey) / (ex * ex + ey * ey), 0.f, 1.f);
            return std::hypot(x - (x0 + t * ex), y - (y0 + t * ey));
        };
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Taking the nearer stroke before computing coverage merges both into one shape,
                // so a translucent tick isn't blended twice at the joint. `half` is half the
                // stroke's thickness.
                const float d = std::min(seg(px, py, ax, ay, bx, by), seg(px, py, bx, by, cx, cy)) - half;
                const float k = std::clamp(0.5f - d, 0.f, 1.f);
                if (k > 0) put(*img, x, y, blend(img->pixel(x, y), tick, k));
            }
    }
    return img;
}

}  // namespace vollary
