#pragma once
// The 2D layer: rectangles, images and text in screen pixels (top-left origin), batched and drawn
// over the 3D view. Text comes from a glyph atlas per face and pixel size, so it is rasterized at
// the size it is shown and stays crisp from small labels to large titles.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/text/font.h"
#include "engine/text/image.h"

namespace vollary {

class Canvas2D {
public:
    Canvas2D();
    ~Canvas2D();
    Canvas2D(const Canvas2D&) = delete;
    Canvas2D& operator=(const Canvas2D&) = delete;

    bool init(bool gles, std::string& error);

    void rect(float x, float y, float w, float h, const glm::vec4& colour);
    // An image stretched over the rectangle; uv picks the part of the image (0..1, top-left origin).
    void image(const ImageHandle& img, float x, float y, float w, float h, const glm::vec4& tint,
               glm::vec4 uv = {0, 0, 1, 1});
    // One line of text with its pen starting at (x, baselineY).
    void text(FontFace face, int px, std::string_view utf8, float x, float baselineY, const glm::vec4& colour);
    // Clipping in pixels (top-left origin); a width or height below 0 turns it off.
    void setClip(float x, float y, float w, float h);

    // Draws everything queued and empties the queue. A layer queued the same for a few frames running
    // is drawn once into a texture of the screen's size and from then on laid over the screen in one
    // draw, until the queue (a quad, a text, a clip, an image or glyph upload) or the size changes.
    void flush(int width, int height);
    size_t atlasCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vollary
