#pragma once
// On-screen overlays: a text or an image drawn over the 3D view at a place given in screen units.
//
// The overlay's position is its scene object's world position: x and y in screen-relative units
// with (0, 0) the bottom-left and (1, 1) the top-right corner of the screen (so an overlay with
// y > 1 is above the screen, out of view), z its depth (higher z is drawn on top). Moving the object,
// or its parent, moves the overlay.
//
//   SceneObject& o = world.create("DistanceText");
//   o.setPosition({0.5f, 0.95f, 0});
//   auto& t = o.addComponent<TextOverlay>();
//   t.text = "12"; t.fontSize = 40; t.anchor = Alignment::UpperCenter;
//
// resolveOverlays() turns every active overlay into a screen rectangle (top-left origin pixels, the
// GUI's convention) for the renderer; overlayDump() lists them for the scenario runner.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gui/gui_fields.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "engine/text/font.h"
#include "engine/text/image.h"

namespace vollary {

class TextOverlay : public Component {
public:
    std::string text;
    int fontSize = 0;  // pixels; 0 means kDefaultFontSize
    glm::vec4 color{1, 1, 1, 1};
    // Pixel offset of the anchor point from the position (x right, y up); w and h are not used by text.
    glm::vec4 pixelInset{0, 0, 0, 0};
    // Which point of the text's box sits at the position: e.g. UpperLeft puts the text's top-left
    // corner there, MiddleCenter its centre.
    Alignment anchor = Alignment::UpperLeft;
    // How lines of different widths line up with each other (left, centre, right column).
    Alignment alignment = Alignment::UpperLeft;
    FontFace font = FontFace::Regular;
    float lineSpacing = 1;

    static constexpr int kDefaultFontSize = 16;
    int effectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
    // Position of the scene object (screen-relative x, y; depth z).
    glm::vec3 position() const;

    VOLLARY_COMPONENT(TextOverlay, text, fontSize, color, pixelInset, anchor, alignment, font, lineSpacing)
};

class ImageOverlay : public Component {
public:
    ImageHandle image;
    glm::vec4 color{1, 1, 1, 1};  // tint; white shows the image unchanged
    // Rectangle in pixels relative to the position: x, y offset of its bottom-left corner (y up),
    // w, h its size. A w or h of 0 uses the image's own size.
    glm::vec4 pixelInset{0, 0, 0, 0};
    // Extra size as a fraction of the screen (1, 1 with a zero inset covers the whole screen).
    glm::vec2 screenSize{0, 0};
    // Which point of the rectangle sits at the position + inset offset: (0, 0) bottom-left, (0.5, 0.5) centre.
    glm::vec2 pivot{0, 0};

    glm::vec3 position() const;

    VOLLARY_COMPONENT(ImageOverlay, image, color, pixelInset, screenSize, pivot)
};

// One overlay placed on the screen.
struct ResolvedOverlay {
    enum class Kind { Text, Image };
    Kind kind = Kind::Text;
    const Component* component = nullptr;
    GuiRect rect;     // pixels, top-left origin
    float depth = 0;  // the position's z
    glm::vec4 color{1, 1, 1, 1};
    // Text only: the lines with their own boxes (left, top, width, line height) and baselines.
    struct Line {
        std::string text;
        GuiRect rect;
        float baseline = 0;
    };
    std::vector<Line> lines;
    FontFace font = FontFace::Regular;
    int fontSize = 0;
    // Image only.
    ImageHandle image;
};

ResolvedOverlay resolveOverlay(const TextOverlay& overlay, int screenWidth, int screenHeight);
ResolvedOverlay resolveOverlay(const ImageOverlay& overlay, int screenWidth, int screenHeight);
// Every active overlay of the world, back to front (ascending depth, then creation order).
std::vector<ResolvedOverlay> resolveOverlays(World& world, int screenWidth, int screenHeight);

}  // namespace vollary
