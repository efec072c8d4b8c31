/*
 * Builds the pieces an adventure level is strung together from: the start, the obstacles and the
 * bird house at the end. A table of shapes gives each obstacle its look and its gates, and
 * buildShape turns one entry into a corridor, a pair of pipes per gate and the look's decoration.
 * The template functions register a piece in the world under its name the first time it is asked
 * for and return the registered one afterwards. All positions are local to the segment's root,
 * which the templates place on the corridor's centre line.
 */
#include "game/scenes/adventure_segments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/physics/colliders.h"
#include "engine/platform/exact_math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/bird/level_end_position.h"
#include "game/scenes/adventure_layout.h"
#include "game/scenes/flight_scene_kit.h"

namespace vollary::adventure {
namespace {

// Picks the colours and the decoration. Pipe is the ordinary obstacle; isSpecialObstacle counts
// all the others as special.
enum class Look { Pipe, Flip, Stone, Thorn, Twin };

struct Gate {
    float x = 0, centre = 0, height = 0;
};

struct Shape {
    const char* name;
    Look look;
    std::vector<Gate> gates;
};

// The list is static and never changes, which the templates depend on: their build functions hold
// references to its entries. Names must be unique, as the lookup takes the first match. The low
// and high variants mirror each other, so a segment turned half a turn about x shows the other
// one's gap.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all{
        {"open-low", Look::Pipe, {{0, -2.5f, 6.4f}}},
        {"open-mid", Look::Pipe, {{0, 0.f, 6.4f}}},
        {"open-high", Look::Pipe, {{0, 2.5f, 6.4f}}},
        {"wide-low", Look::Pipe, {{0, -3.f, 5.6f}}},
        {"wide-mid", Look::Pipe, {{0, 0.f, 5.6f}}},
        {"wide-high", Look::Pipe, {{0, 3.f, 5.6f}}},
        {"narrow-low", Look::Pipe, {{0, -3.f, 4.8f}}},
        {"narrow-mid", Look::Pipe, {{0, 0.f, 4.8f}}},
        {"narrow-high", Look::Pipe, {{0, 3.f, 4.8f}}},
        {"tight-low", Look::Pipe, {{0, -2.6f, 4.3f}}},
        {"tight-mid", Look::Pipe, {{0, 0.f, 4.3f}}},
        {"tight-high", Look::Pipe, {{0, 2.6f, 4.3f}}},
        // Special obstacles.
        {"flip-gate", Look::Flip, {{0, 0.f, 5.6f}}},
        {"stone-pillar", Look::Stone, {{0, 0.f, 10.8f}}},
        {"thorn-gate", Look::Thorn, {{0, 1.5f, 4.6f}}},
        {"twin-gates", Look::Twin, {{-2.5f, -1.5f, 5.2f}, {2.5f, 1.5f, 5.2f}}},
    };
    return all;
}

const Shape& shapeNamed(std::string_view name) {
    for (const Shape& s : shapes())
        if (name == s.name) return s;
    // An unknown name stops the caller here instead of giving an empty segment.
    throw std::invalid_argument("no adventure obstacle named \"" + std::string(name) + "\"");
}

// Made on first use and shared by the segments built after that.
const Material& groundMaterial() {
    static const Material m = material("Ground", {0.36f, 0.24f, 0.14f, 1.f}, {0.03f, 0.02f, 0.01f, 0.f});
    return m;
}
const Material& rockMaterial() {
    static const Material m = material("Rock", {0.34f, 0.36f, 0.42f, 1.f}, {0.02f, 0.02f, 0.03f, 0.f});
    return m;
}

// Floor and ceiling of a stretch `width` wide centred at localX. The first floor of a segment is
// its first child: its rendered box decides where the segment ends.
void corridor(World& w, SceneObject& root, const std::string& suffix, float localX, float width) {
    // The blocks are placed by their centres. With a half height of 7.6 and a depth of 2.5 the
    // floor's centre is at -8.85, so its top lies exactly at -7.6; the ceiling uses the negated
    // value and its underside lies at 7.6.
    const float floorY = -kHalfHeight - kFloorDepth * 0.5f;
    solidBlock(w, root, "Ground" + suffix, {width, kFloorDepth, kDepth}, {localX, floorY, 0.f}, groundMaterial());
    // Only drawn: it covers the lowest 0.3 of the corridor, while the surface that stops the bird
    // remains the top of the ground block.
    meshPart(w, root, "Grass" + suffix, Mesh::box({width, 0.3f, kDepth}),
             material("Grass", {0.30f, 0.62f, 0.22f, 1.f}, {0.02f, 0.05f, 0.02f, 0.f}),
             {localX, -kHalfHeight + 0.15f, 0.f});
    solidBlock(w, root, "Rock" + suffix, {width, kFloorDepth, kDepth}, {localX, -floorY, 0.f}, rockMaterial());
    // A few hanging stones under the rock, clear of every gap.
    for (float dx : {-0.35f, 0.15f, 0.4f})
        meshPart(w, root, "Stalactite" + suffix, Mesh::box({0.5f, 0.6f, 0.5f}), rockMaterial(),
                 {localX + dx * width, kHalfHeight - 0.2f, 1.5f}, {0.f, 45.f, 0.f});
}

struct Palette {
    Material pipe, lip;
};

// The materials are made anew at each call, so a caller with several gates fetches the palette
// once and passes it on.
Palette paletteFor(Look look) {
    switch (look) {
        case Look::Flip:
            return {material("FlipPipe", {0.55f, 0.25f, 0.85f, 1.f}, {0.25f, 0.08f, 0.40f, 0.f}),
                    material("FlipLip", {0.80f, 0.55f, 1.f, 1.f}, {0.40f, 0.25f, 0.55f, 0.f})};
        case Look::Stone:
            return {material("StonePipe", {0.50f, 0.50f, 0.52f, 1.f}, {0.04f, 0.04f, 0.04f, 0.f}),
                    material("StoneLip", {0.62f, 0.62f, 0.64f, 1.f}, {0.05f, 0.05f, 0.05f, 0.f})};
        case Look::Thorn:
            return {material("ThornPipe", {0.75f, 0.12f, 0.10f, 1.f}, {0.20f, 0.02f, 0.02f, 0.f}),
                    material("ThornLip", {0.90f, 0.25f, 0.18f, 1.f}, {0.25f, 0.04f, 0.03f, 0.f})};
        case Look::Twin:
            return {material("TwinPipe", {0.95f, 0.55f, 0.10f, 1.f}, {0.20f, 0.10f, 0.01f, 0.f}),
                    material("TwinLip", {1.f, 0.75f, 0.30f, 1.f}, {0.25f, 0.15f, 0.04f, 0.f})};
        case Look::Pipe:
        // Shares the plain pipe's colours, so a look without a case of its own still gets a usable
        // palette.
        default:
            return {material("Pipe", {0.18f, 0.66f, 0.22f, 1.f}, {0.03f, 0.12f, 0.04f, 0.f}),
                    material("PipeLip", {0.22f, 0.76f, 0.26f, 1.f}, {0.04f, 0.14f, 0.05f, 0.f})};
    }
}

// A pipe from `bottom` to `top` at localX with a lip at its gap end.
void pipe(World& w, SceneObject& root, const std::string& name, const Palette& p, float localX, float bottom, float top,
          bool lipAtTop) {
    // `top` must lie above `bottom`. For the lower pipe of "open-mid" they are -3.2 and -8.1,
    // which gives a height of 4.9 centred at -5.65.
    const float h = top - bottom;
    SceneObject& t =
        meshPart(w, root, name, Mesh::cylinder(kTubeRadius, h, 12), p.pipe, {localX, bottom + h * 0.5f, 0.f});
    // The box is as wide as the pipe's diameter, so in the plane the bird flies in it matches the
    // visible outline.
    t.addComponent<BoxCollider>().size = {kTubeRadius * 2.f, h, kTubeRadius * 2.f};
    const float lipH = 0.5f;
    // The lip lies within the pipe's own length, flush with its gap end, so it widens the pipe but
    // does not narrow the opening: a pipe ending at -3.2 has its lip from -3.7 to -3.2.
    const float lipY = lipAtTop ? top - lipH * 0.5f : bottom + lipH * 0.5f;
    SceneObject& l =
        meshPart(w, root, name + "Lip", Mesh::cylinder(kTubeLipRadius, lipH, 12), p.lip, {localX, lipY, 0.f});
    l.addComponent<BoxCollider>().size = {kTubeLipRadius * 2.f, lipH, kTubeLipRadius * 2.f};
}

// What sets a special obstacle apart at a glance, beyond its colour; none of it is solid.
void decorate(World& w, SceneObject& root, Look look, const Gate& g) {
    const float low = g.centre - g.height * 0.5f, high = g.centre + g.height * 0.5f;
    switch (look) {
        case Look::Flip: {
            // A ring of glowing beads around the opening.
            const Material bead = material("FlipBead", {0.95f, 0.85f, 1.f, 1.f}, {0.70f, 0.55f, 0.95f, 0.f});
            for (int k = 0; k < 8; ++k) {
                // Eight steps of 45 degrees, in radians. With a gap of 5.6 the ring is an ellipse
                // reaching 1.6 to each side and 2.4 up and down; z -1.2 brings it in front of the
                // pipes and lips, towards the camera.
                const float a = static_cast<float>(k) * 0.785398f;
                meshPart(w, root, "FlipBead", Mesh::sphere(0.22f, 8, 6), bead,
                         {g.x + 1.6f * exact::cos(a), g.centre + (g.height * 0.5f - 0.4f) * exact::sin(a), -1.2f});
            }
            break;
        }
        case Look::Thorn: {
            const Material thorn = material("Thorn", {0.30f, 0.05f, 0.05f, 1.f}, {0.10f, 0.01f, 0.01f, 0.f});
            // The offsets put the thorns on the pipes' shafts, clear of the 0.5 high lips. The gap
            // of "thorn-gate" runs from -0.8 to 3.8, so they sit at -1.7, -2.7, 4.7 and 5.7,
            // turned 45 degrees to point a corner outwards.
            for (float y : {low - 0.9f, low - 1.9f, high + 0.9f, high + 1.9f})
                for (float side : {-1.f, 1.f})
                    meshPart(w, root, "Thorn", Mesh::box({0.45f, 0.45f, 0.45f}), thorn,
                             {g.x + side * (kTubeRadius + 0.1f), y, 0.f}, {0.f, 0.f, 45.f});
            break;
        }
        case Look::Twin: {
            const Material stripe = material("TwinStripe", {0.15f, 0.1f, 0.05f, 1.f});
            // The stripe's radius is slightly larger than the pipe's; at the same radius the two
            // surfaces would coincide and flicker.
            for (float y : {low - 1.2f, high + 1.2f})
                meshPart(w, root, "TwinStripe", Mesh::cylinder(kTubeRadius + 0.03f, 0.25f, 12), stripe, {g.x, y, 0.f});
            break;
        }
        // The stone look's boulder is an obstacle and not decoration, so buildShape makes it.
        case Look::Stone:
        case Look::Pipe:
            break;
    }
}

void buildShape(World& w, SceneObject& root, const Shape& s) {
    root.addComponent<LevelEndPosition>();
    // Has to come before the pipes, so that the segment's own floor is the root's first child.
    corridor(w, root, "", 0.f, kSegmentWidth);
    const Palette p = paletteFor(s.look);
    const float floorTop = -kHalfHeight, ceiling = kHalfHeight;
    for (const Gate& g : s.gates) {
        // Both pipes run 0.5 into the floor or the ceiling, so no seam shows. The last argument
        // puts the lip at the gap: on top of the lower pipe, at the bottom of the upper one.
        pipe(w, root, "TubeBottom", p, g.x, floorTop - 0.5f, g.centre - g.height * 0.5f, true);
        pipe(w, root, "TubeTop", p, g.x, g.centre + g.height * 0.5f, ceiling + 0.5f, false);
        decorate(w, root, s.look, g);
    }
    if (s.look == Look::Stone) {
        // A boulder floats in the middle of the tall gap: over it or under it.
        const Material stone = material("Boulder", {0.45f, 0.44f, 0.42f, 1.f}, {0.03f, 0.03f, 0.03f, 0.f});
        // Uses the first gate, the only one this shape has. The gap of 10.8 less the boulder's 1.8
        // leaves 4.5 above it and 4.5 below.
        solidBlock(w, root, "Boulder", {1.8f, 1.8f, 1.8f}, {0.f, s.gates[0].centre, 0.f}, stone);
        meshPart(w, root, "BoulderMoss", Mesh::box({1.2f, 0.25f, 1.2f}), material("Moss", {0.25f, 0.5f, 0.2f, 1.f}),
                 {0.f, s.gates[0].centre + 1.f, 0.f});
    }
}

// The 10 wide stretch is built first, so the segment's end is taken from it and not from the 40
// wide one. The two meet without a gap: the first covers x -5 to 5, the one behind it -45 to -5.
void buildStart(World& w, SceneObject& root) {
    root.addComponent<StartLevelEndPosition>();
    corridor(w, root, "", 0.f, kSegmentWidth);
    // The corridor behind the first piece, under the bird's start and restart place.
    corridor(w, root, "Behind", -25.f, 40.f);
}

// As at the start, the segment's own floor comes first; the stretch beyond it covers x 5 to 45, so
// the corridor does not end in view behind the house.
void buildBirdHouse(World& w, SceneObject& root) {
    root.addComponent<LevelEndPosition>();
    corridor(w, root, "", 0.f, kSegmentWidth);
    corridor(w, root, "Beyond", 25.f, 40.f);
    // Nothing of the house is solid: the bird glides into its nest through whatever stands there.
    const Material wood = material("HouseWood", {0.72f, 0.22f, 0.16f, 1.f}, {0.10f, 0.03f, 0.02f, 0.f});
    const Material roof = material("HouseRoof", {0.30f, 0.18f, 0.10f, 1.f});
    const Material twig = material("Nest", {0.55f, 0.40f, 0.22f, 1.f}, {0.05f, 0.04f, 0.02f, 0.f});
    const float nestX = 3.6f, nestY = 5.35f;
    // The post ends 0.75 under the resting height and the nest sits on it. With nestY at 5.35 the
    // post's top is 4.6 and the nest's is 4.875, just under a bird of radius 0.45 centred at
    // nestY, whose lowest point is 4.9. Change these offsets together.
    const float postTop = nestY - 0.75f;
    // Reaches from the floor to postTop: 12.2 long, centred at -1.5. It stands at z 0.6, behind
    // the line of flight.
    meshPart(w, root, "Post", Mesh::box({0.35f, postTop + kHalfHeight, 0.35f}), roof,
             {nestX, (postTop - kHalfHeight) * 0.5f, 0.6f});
    meshPart(w, root, "House", Mesh::box({1.8f, 1.8f, 1.6f}), wood, {nestX + 1.7f, nestY + 0.3f, 0.6f});
    meshPart(w, root, "RoofLeft", Mesh::box({1.5f, 0.2f, 1.9f}), roof, {nestX + 1.2f, nestY + 1.55f, 0.6f},
             {0.f, 0.f, 35.f});
    meshPart(w, root, "RoofRight", Mesh::box({1.5f, 0.2f, 1.9f}), roof, {nestX + 2.2f, nestY + 1.55f, 0.6f},
             {0.f, 0.f, -35.f});
    // The house reaches from z -0.2 to 1.4, so each door's centre lies 0.01 outside one of its
    // faces; the z scale of 0.2 flattens the ball to a disc.
    for (float z : {-0.21f, 1.41f})
        meshPart(w, root, "Door", Mesh::sphere(0.35f, 10, 6), material("Door", {0.05f, 0.04f, 0.04f, 1.f}),
                 {nestX + 1.7f, nestY + 0.3f, z}, glm::vec3(0.f), {1.f, 1.f, 0.2f});
    // The nest: a flat bowl of twigs around the place the bird comes to rest.
    meshPart(w, root, "Nest", Mesh::cylinder(0.8f, 0.35f, 14), twig, {nestX, postTop + 0.1f, 0.f});
    for (int k = 0; k < 6; ++k) {
        // The same 60 degree step as in the twig's rotation below, here in radians.
        const float a = static_cast<float>(k) * 1.047f;
        meshPart(w, root, "Twig", Mesh::box({0.9f, 0.1f, 0.1f}), twig,
                 {nestX + 0.6f * exact::cos(a), postTop + 0.3f, 0.6f * exact::sin(a)},
                 {0.f, static_cast<float>(k) * 60.f + 90.f, 10.f});
    }
    meshPart(w, root, "Flag", Mesh::box({0.9f, 0.6f, 0.05f}),
             material("Flag", {1.f, 0.85f, 0.2f, 1.f}, {0.4f, 0.3f, 0.05f, 0.f}), {nestX + 2.8f, nestY + 2.1f, 0.6f});
}

// The name is the key: when it is already registered, `at` and `build` are ignored. A new piece
// therefore needs a name that no obstacle, "StartLevel" or "BirdHouse" uses. `build` is kept by
// the template, so whatever it captures must live as long as the template does.
ObjectTemplate& once(World& w, const std::string& name, glm::vec3 at, std::function<void(SceneObject&)> build) {
    if (ObjectTemplate* t = w.findTemplate(name)) return *t;
    return w.addTemplate({name, at, {1, 0, 0, 0}, glm::vec3(1.f), std::move(build)});
}

}  // namespace

// The names come in the table's order.
const std::vector<std::string>& obstacleTemplateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Shape& s : shapes()) out.emplace_back(s.name);
        return out;
    }();
    return names;
}

// Throws for an unknown name, like the other lookups by name.
bool isSpecialObstacle(std::string_view name) { return shapeNamed(name).look != Look::Pipe; }

ObjectTemplate& obstacleTemplate(World& w, std::string_view name) {
    const Shape& s = shapeNamed(name);
    // Capturing the shape by reference holds because it lives in the static table. The root's
    // height of 3 puts the corridor between -4.6 and 10.6 in world units.
    return once(w, s.name, {0.f, kCorridorCentre, 0.f}, [&w, &s](SceneObject& root) { buildShape(w, root, s); });
}

ObjectTemplate& startTemplate(World& w) {
    return once(w, "StartLevel", {kStartRootX, kCorridorCentre, 0.f}, [&w](SceneObject& root) { buildStart(w, root); });
}

ObjectTemplate& birdHouseTemplate(World& w) {
    return once(w, "BirdHouse", {0.f, kCorridorCentre, 0.f}, [&w](SceneObject& root) { buildBirdHouse(w, root); });
}

// Builds straight under the caller's root and registers no template. The name is looked up first,
// so an unknown one throws before anything is added to the root.
void buildObstacle(World& w, SceneObject& root, std::string_view name) { buildShape(w, root, shapeNamed(name)); }

}  // namespace vollary::adventure
