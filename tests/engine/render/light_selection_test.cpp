/*
 * Checks which lights are chosen for an object's box and how scene lights become the packed form
 * used for shading. Gathering turns `Light` components into `ShadedLight` values, and picking then
 * returns indices into that list. The two steps are tested apart: the picking tests build packed
 * lights by hand, the last test starts from a world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/light.h"
#include "engine/render/light_selection.h"
#include "engine/scene/world.h"

using namespace vollary;

namespace {
// The w of the position tells the kinds apart: 1 for a point light, 0 for a sun. A point light
// carries its range in the alpha of its colour.
ShadedLight point(glm::vec3 at, float range) { return {glm::vec4(at, 1.f), glm::vec4(1.f, 1.f, 1.f, range)}; }
// With w = 0 the xyz part is the direction toward the light, here straight up, and no place.
ShadedLight sun() { return {glm::vec4(0.f, 1.f, 0.f, 0.f), glm::vec4(1.f)}; }

std::vector<int> picked(const std::vector<ShadedLight>& lights, const Bounds& box) {
    LightPick pick{};
    const int n = lightsReaching(lights, box, pick);
    // Only the first n entries are filled in by the call, so the rest of the fixed-size array is
    // cut off.
    return std::vector<int>(pick.begin(), pick.begin() + n);
}
}  // namespace

TEST(LightSelection, AnObjectGetsTheLightsThatReachItsBox) {
    const Bounds unit{{-1, -1, -1}, {1, 1, 1}};
    struct Case {
        const char* what;
        std::vector<ShadedLight> lights;
        std::vector<int> expect;
    } cases[] = {
        {"a sun reaches everything", {sun()}, {0}},
        {"inside the box", {point({0, 0, 0}, 0.1f)}, {0}},
        {"just reaching a face", {point({3, 0, 0}, 2.01f)}, {0}},
        {"just short of a face", {point({3.1f, 0, 0}, 2.f)}, {}},
        // A corner is farther than the faces' planes: 2 along each axis is 3.46 away.
        {"short of a corner though within range of each plane", {point({3, 3, 3}, 3.f)}, {}},
        {"reaching the corner", {point({3, 3, 3}, 3.5f)}, {0}},
        {"order kept, the far one left out",
         {point({0, 5, 0}, 10.f), point({50, 0, 0}, 10.f), sun(), point({-2, 0, 0}, 1.5f)},
         {0, 2, 3}},
    };
    // The faces are at 1 on each axis, so a light at x = 3 is 2 away and a range of 2.01 just
    // reaches.
    for (const auto& c : cases) EXPECT_EQ(picked(c.lights, unit), c.expect) << c.what;
}

TEST(LightSelection, AtMostEightAndTheFirstOnes) {
    std::vector<ShadedLight> many;
    for (int i = 0; i < 12; ++i) many.push_back(point({0, 0, 0}, 5.f));
    EXPECT_EQ(picked(many, {{0, 0, 0}, {1, 1, 1}}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Lights that do not reach do not take a place.
    std::vector<ShadedLight> mixed;
    // These are 99 from the box with a range of 1, so indices 0 to 5 drop out and the eight places
    // go to 6 to 13.
    for (int i = 0; i < 6; ++i) mixed.push_back(point({100, 0, 0}, 1.f));
    for (int i = 0; i < 10; ++i) mixed.push_back(sun());
    EXPECT_EQ(picked(mixed, {{0, 0, 0}, {1, 1, 1}}), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(LightSelection, GatheringSkipsDarkLightsAndReadsTheTransform) {
    World w;
    auto& off = w.create("Off");
    off.addComponent<Light>(LightType::Point, Colour(1.f), 0.f, 4.f);
    auto& lamp = w.create("Lamp");
    lamp.setPosition({1, 2, 3});
    // The intensity of 2 is multiplied into the colour: (1, 0.5, 0.25) becomes (2, 1, 0.5).
    lamp.addComponent<Light>(LightType::Point, Colour(1.f, 0.5f, 0.25f, 1.f), 2.f, 0.f);
    auto& sunObject = w.create("Sun");
    sunObject.setEulerAngles({90.f, 0.f, 0.f});  // shining straight down
    sunObject.addComponent<Light>(LightType::Directional, Colour(1.f), 1.f);
    std::vector<Light*> lights = {off.getComponent<Light>(), lamp.getComponent<Light>(),
                                  sunObject.getComponent<Light>()};
    std::vector<ShadedLight> out;
    gatherShadedLights(lights, out);
    // The light with zero intensity is dropped, so the lamp moves up to index 0 and the sun to 1.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].position, glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(glm::vec3(out[0].colour), glm::vec3(2.f, 1.f, 0.5f));
    EXPECT_GT(out[0].colour.a, 0.f) << "a zero range is kept above zero, as the shader divides by it";
    EXPECT_EQ(out[1].position.w, 0.f);
    EXPECT_NEAR(out[1].position.y, 1.f, 1e-5f) << "the direction toward the light: up";
}
