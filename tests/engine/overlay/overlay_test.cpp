/*
 * Checks how text and image overlays are listed for inspection and turned into pixel rectangles.
 * The tests place objects in a World, attach overlay components, then read them back through
 * overlayDump, resolveOverlay or resolveOverlays. Positions are fractions of the screen with y
 * counted up from the bottom, while resolved rectangles are in pixels counted down from the top,
 * so the expected values flip y. The z of the position comes out as the depth that orders the
 * resolved list.
 */
#include <gtest/gtest.h>

#include "engine/overlay/overlay.h"
#include "engine/overlay/overlay_dump.h"
#include "engine/scene/world.h"

namespace vollary {
namespace {

TEST(Overlay, DumpListsEveryOverlayWithItsFields) {
    World world;
    SceneObject& popup = world.create("AchievementGUI");
    popup.setPosition({0.5f, 1.9f, 0});
    // The title gets no position of its own, so the y of 1.9 expected in the dump can only come
    // from the popup above it.
    SceneObject& title = world.create("AchievementTitleText", &popup);
    auto& t = title.addComponent<TextOverlay>();
    t.text = "First Flight";
    t.fontSize = 38;
    t.color = {1, 0.5f, 0, 1};
    t.pixelInset = {3, 4, 0, 0};
    SceneObject& help = world.create("HelpTexture");
    auto& img = help.addComponent<ImageOverlay>();
    img.image = Image::solid("Help", 8, 8, {1, 1, 1, 1});
    // An inactive overlay must stay in the dump with active set to false. Resolving for the screen
    // differs: it leaves inactive objects out.
    help.setActive(false);

    const auto d = overlayDump(world);
    ASSERT_EQ(d.size(), 2u);
    std::vector<std::string> keys;
    // The entries are ordered JSON, which iterates in insertion order, so this comparison pins the
    // order of the keys as well as their names.
    for (const auto& [k, v] : d[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"object", "kind", "text", "fontSize", "color", "position", "pixelInset",
                                              "active"}));
    EXPECT_EQ(d[0]["object"], "AchievementTitleText");
    EXPECT_EQ(d[0]["kind"], "text");
    EXPECT_EQ(d[0]["text"], "First Flight");
    EXPECT_EQ(d[0]["fontSize"], 38);
    EXPECT_EQ(d[0]["color"], nlohmann::ordered_json::parse("[1.0, 0.5, 0.0, 1.0]"));
    // 1.9 has no exact float form, and widening the stored float to double keeps its error, so
    // this needs a tolerance. The color components 1, 0.5 and 0 are exact and compare directly.
    EXPECT_NEAR(d[0]["position"][1].get<double>(), 1.9, 1e-6);  // follows the parent
    EXPECT_EQ(d[0]["pixelInset"], nlohmann::ordered_json::parse("[3.0, 4.0, 0.0, 0.0]"));
    EXPECT_EQ(d[0]["active"], true);
    EXPECT_EQ(d[1]["kind"], "image");
    EXPECT_EQ(d[1]["image"], "Help");
    EXPECT_EQ(d[1]["active"], false);

    // Every field is in the object dump too.
    const auto fields = t.fieldsToJson();
    EXPECT_EQ(fields["text"], "First Flight");
    EXPECT_EQ(fields["fontSize"], 38);
    EXPECT_EQ(img.fieldsToJson()["image"], "Help");
    std::string err;
    // The value looks like a number but must be stored as the text it is.
    EXPECT_TRUE(t.setField("text", "12", err));
    EXPECT_EQ(t.text, "12");
}

TEST(Overlay, TextResolvesFromScreenUnitsWithTheAnchor) {
    World world;
    SceneObject& o = world.create("DistanceText");
    o.setPosition({0.5f, 0.75f, 2});
    auto& t = o.addComponent<TextOverlay>();
    t.text = "12";
    t.fontSize = 40;
    struct Case {
        Alignment anchor;
        float fx, fy;  // fraction of the text box left of / above the point
    };
    const Case cases[] = {
        {Alignment::UpperLeft, 0, 0}, {Alignment::MiddleCenter, 0.5f, 0.5f}, {Alignment::LowerRight, 1, 1}};
    // The expected box comes from the same font face and size as the overlay, so the test holds
    // whatever the glyph widths are.
    const float w = Font::get(FontFace::Regular).measureLine("12", 40);
    const float h = Font::get(FontFace::Regular).lineHeight(40);
    for (const auto& c : cases) {
        t.anchor = c.anchor;
        const auto r = resolveOverlay(t, 1000, 2000);
        // 0.5 of 1000 pixels puts the point at x 500. MiddleCenter then moves the box left by half
        // its width and LowerRight by all of it. The tolerance of one pixel leaves room for
        // rounding.
        EXPECT_NEAR(r.rect.x, 500 - w * c.fx, 1.0);
        EXPECT_NEAR(r.rect.y, 500 - h * c.fy, 1.0);  // y = 0.75 up from the bottom is 500 px from the top
        EXPECT_EQ(r.depth, 2);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].text, "12");
    }
}

TEST(Overlay, AboveOneIsOutOfView) {
    World world;
    SceneObject& o = world.create("AchievementDescriptionText");
    o.setPosition({0.1f, 1.9f, 0});
    auto& t = o.addComponent<TextOverlay>();
    t.text = "Pass 10 tubes";
    const auto r = resolveOverlay(t, 1080, 1920);
    // The point lies at (1 - 1.9) * 1920 = -1728, so even the lower edge of the line stays above
    // the top of the screen.
    EXPECT_LT(r.rect.bottom(), 0);
}

TEST(Overlay, ImageRectFromInsetScreenSizeAndPivot) {
    World world;
    SceneObject& o = world.create("LevelIntro");
    auto& img = o.addComponent<ImageOverlay>();
    img.image = Image::solid("1-1", 64, 32, {1, 1, 1, 1});
    // Own size at the bottom-left corner.
    auto r = resolveOverlay(img, 1000, 2000);
    // With no size given, the image keeps its own 64 x 32 pixels. Its bottom edge is on the screen
    // bottom, which puts the top at 2000 - 32 = 1968.
    EXPECT_EQ(r.rect, (GuiRect{0, 2000 - 32, 64, 32}));
    // Whole screen.
    img.screenSize = {1, 1};
    img.pixelInset = {0, 0, 0, 0};
    r = resolveOverlay(img, 1000, 2000);
    EXPECT_EQ(r.rect, (GuiRect{0, 0, 1000, 2000}));
    // Centred on the middle, 200 x 100.
    o.setPosition({0.5f, 0.5f, 0});
    // With no screen fraction left, the size comes from the inset alone. The middle is (500,
    // 1000), and the centred pivot takes off half the size: 500 - 100 = 400 and 1000 - 50 = 950.
    img.screenSize = {0, 0};
    img.pixelInset = {0, 0, 200, 100};
    img.pivot = {0.5f, 0.5f};
    r = resolveOverlay(img, 1000, 2000);
    EXPECT_EQ(r.rect, (GuiRect{400, 950, 200, 100}));
}

TEST(Overlay, ResolveSkipsInactiveAndSortsByDepth) {
    World world;
    SceneObject& a = world.create("A");
    a.setPosition({0, 0, 5});
    a.addComponent<TextOverlay>().text = "front";
    SceneObject& b = world.create("B");
    b.setPosition({0, 0, 1});
    // No image is assigned here, yet the overlay still has to resolve.
    b.addComponent<ImageOverlay>();
    SceneObject& c = world.create("C");
    c.addComponent<TextOverlay>().text = "hidden";
    c.setActive(false);
    const auto all = resolveOverlays(world, 100, 100);
    ASSERT_EQ(all.size(), 2u);
    // Lower depth comes first: B at 1 precedes A at 5 although A was created earlier.
    EXPECT_EQ(all[0].kind, ResolvedOverlay::Kind::Image);
    EXPECT_EQ(all[1].lines[0].text, "front");
}

}  // namespace
}  // namespace vollary
