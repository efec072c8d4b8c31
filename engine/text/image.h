#pragma once
// Images made in code: RGBA8, rows top-down. The game ships no picture files; skin backgrounds,
// toggle ticks, stars and level pictures are generated and shared through ImageHandle.
//
//   ImageHandle bg = Image::roundedRect("ButtonNormal", 64, 64, 12, {0.2f, 0.3f, 0.6f, 1}, 3, {1, 1, 1, 1});
//   style.normal.background = bg;
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vollary {

struct Image;
// Shared, immutable once made. Null means "no image".
using ImageHandle = std::shared_ptr<const Image>;

struct Image {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes: r, g, b, a

    glm::vec4 pixel(int x, int y) const;  // 0..1 per channel; outside the image reads as transparent

    // Colours are r, g, b, a in 0..1.
    static ImageHandle solid(std::string name, int width, int height, glm::vec4 colour);
    // A filled rectangle with round corners of `radius` pixels and a border `borderWidth` pixels
    // wide inside its edge; outside the corners it is transparent. Edges are anti-aliased.
    static ImageHandle roundedRect(std::string name, int width, int height, float radius, glm::vec4 fill,
                                   float borderWidth = 0, glm::vec4 borderColour = {0, 0, 0, 0});
    // Top to bottom from `top` to `bottom`.
    static ImageHandle verticalGradient(std::string name, int width, int height, glm::vec4 top, glm::vec4 bottom);
    // A filled circle (e.g. a star or a dot) centred in the image, transparent around it.
    static ImageHandle disc(std::string name, int size, glm::vec4 fill, float borderWidth = 0,
                            glm::vec4 borderColour = {0, 0, 0, 0});
    // A five-pointed star, transparent around it.
    static ImageHandle star(std::string name, int size, glm::vec4 fill, glm::vec4 outline = {0, 0, 0, 0});
    // A square box with a tick (`ticked`) or empty, for toggles.
    static ImageHandle checkBox(std::string name, int size, bool ticked, glm::vec4 fill, glm::vec4 border,
                                glm::vec4 tick);
};

}  // namespace vollary
