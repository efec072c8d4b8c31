#pragma once
// Materials: a base colour, an emission colour, an optional texture with tiling and offset.
// Textures hold RGBA8 pixels made in code (procedural) or read from an image file.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/colour.h"
#include "engine/scene/field.h"

namespace vollary {

struct Texture;
using TextureHandle = std::shared_ptr<Texture>;

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows from the top
    bool smooth = true;         // linear filtering and mipmaps; false for crisp pixel art

    Texture();
    uint64_t id() const { return id_; }
    uint64_t revision() const { return revision_; }
    void changed() { ++revision_; }

    static TextureHandle solid(std::string name, const Colour& colour);
    // Two colours in a checkerboard of `cells` x `cells` squares.
    static TextureHandle checker(std::string name, int size, int cells, const Colour& a, const Colour& b);
    // Vertical gradient from top to bottom.
    static TextureHandle gradient(std::string name, int height, const Colour& top, const Colour& bottom);
    // PNG or JPEG; null (and a reason in `error`) when it cannot be read.
    static TextureHandle load(const std::filesystem::path& path, std::string* error = nullptr);

private:
    uint64_t id_;
    uint64_t revision_ = 1;
};

template <>
struct FieldTraits<TextureHandle> {
    static Json get(const TextureHandle& t) { return t ? Json(t->name) : Json(); }
};

class Material : public Reflected {
public:
    std::string name = "Default";
    Colour colour{1.f, 1.f, 1.f, 1.f};
    Colour emission{0.f, 0.f, 0.f, 0.f};  // added after lighting; alpha unused
    TextureHandle texture;                // null: untextured
    glm::vec2 tiling{1.f, 1.f};           // texture repeats across the mesh's 0..1 coordinates
    glm::vec2 offset{0.f, 0.f};
    // Unlit materials ignore lights and fog colour shading (sky boards, glowing parts).
    bool unlit = false;

    Material() = default;
    Material(std::string n, const Colour& c) : name(std::move(n)), colour(c) {}

    bool transparent() const { return colour.a < 0.999f; }

    VOLLARY_FIELDS(Material, name, colour, emission, texture, tiling, offset, unlit)
};

// A material held by reference dumps as its name.
template <>
struct FieldTraits<Material*> {
    static Json get(Material* const& m) { return m ? Json(m->name) : Json(); }
};

}  // namespace vollary
